/*
 * Bytes being saved stream into a ".part" file, which Close turns into a finished tape image by
 * appending the footer and renaming it to the name Open chose. The three steps share fp_, and
 * while it is null WriteByte and Close do nothing. The save counter moves only after a successful
 * rename, so a failed save does not count towards the numbering.
 */
#include "tape/cmts.h"

#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include "tape/p6tfooter.h"

namespace {

bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

CMTS::CMTS(VM6* vm, DeviceID id, ErrorReport report) : P6DEVICE(vm, id, nullptr), report_(std::move(report)) {}

CMTS::~CMTS() { Close(); }

void CMTS::SetPath(const std::string& path) {
    if (path.empty()) return;
    path_ = path;
    saves_ = 0;
}

std::string CMTS::NumberedPath(const std::string& path, int number) {
    if (number <= 1) return path;
    const size_t slash = path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    // A dot in a directory name or at the very start of the file name is no extension: "a.b/tape"
    // with number 2 gives "a.b/tape-2".
    if (dot == std::string::npos || dot <= name) dot = path.size();
    return path.substr(0, dot) + "-" + std::to_string(number) + path.substr(dot);
}

std::string CMTS::NextPath() const {
    if (path_.empty()) return {};
    if (saves_ == 0) return path_;
    // Later saves never replace an earlier file: the first number whose file is missing.
    for (int n = 2;; n++) {
        std::string candidate = NumberedPath(path_, n);
        if (!Exists(candidate)) return candidate;
    }
}

void CMTS::Report(const std::string& message) const {
    if (report_)
        report_(message);
    else
        std::fprintf(stderr, "%s\n", message.c_str());
}

bool CMTS::Open() {
    Close();
    target_ = NextPath();
    if (target_.empty()) return false;
    temp_ = target_ + ".part";
    fp_ = std::fopen(temp_.c_str(), "wb");
    if (!fp_) {
        Report("tape save: cannot create " + target_ + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

void CMTS::WriteByte(BYTE data) {
    if (fp_) std::fputc(data, fp_);
}

void CMTS::SetBaud(int rate) { baud_ = rate; }

void CMTS::Close() {
    if (!fp_) return;
    bool ok = std::fflush(fp_) == 0;
    // The position is taken before the footer goes in, so size counts the tape data alone.
    const long size = std::ftell(fp_);
    ok = ok && size >= 0 && WriteP6TFooter(fp_, static_cast<DWORD>(size), static_cast<WORD>(baud_));
    // fclose comes first in the condition so that the file is closed even when an earlier step
    // failed.
    ok = std::fclose(fp_) == 0 && ok;
    fp_ = nullptr;
    if (ok && std::rename(temp_.c_str(), target_.c_str()) == 0) {
        last_saved_ = target_;
        saves_++;
    } else {
        Report("tape save: cannot write " + target_ + ": " + std::strerror(errno));
        std::remove(temp_.c_str());
    }
}
