// The application folder and the single-instance lock.
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "host/host.h"

namespace {

std::string ExecutableFolder() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath().toUtf8().toStdString();
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::mutex g_instance_lock;
std::unique_ptr<QLockFile> g_instance;

}  // namespace

std::string FindApplicationFolder() {
    std::string folder = ExecutableFolder();
    if (access(ToHostEncoding(folder).c_str(), W_OK) != 0) {
        QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (!data.isEmpty() && QDir().mkpath(data)) folder = data.toUtf8().toStdString();
    }
    ToSlashPath(folder);
    AddTrailingDelimiter(folder);
    return folder;
}

InstanceLock LockSingleInstance(std::string* error) {
    std::lock_guard<std::mutex> guard(g_instance_lock);
    if (g_instance) return InstanceLock::Acquired;
    std::string path = GetApplicationFolder() + "harunoki.instance.lock";
    // Something else by that name (a folder, say) would pass for a lock held by another
    // process, and the program would end silently every time.
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(ToHostEncoding(path), ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        if (error) *error = path;
        return InstanceLock::Failed;
    }
    auto lock = std::make_unique<QLockFile>(QString::fromUtf8(ToHostEncoding(path).c_str()));
    // Never stale by age; a lock whose process is gone is stale whatever its age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        const bool held = lock->error() == QLockFile::LockFailedError;
        if (!held || !lock->removeStaleLockFile() || !lock->tryLock(0)) {
            if (held && lock->error() == QLockFile::LockFailedError) return InstanceLock::HeldByOther;
            if (error) *error = path;
            return InstanceLock::Failed;
        }
    }
    g_instance = std::move(lock);
    return InstanceLock::Acquired;
}

bool AcquireSingleInstance() { return LockSingleInstance(nullptr) == InstanceLock::Acquired; }
