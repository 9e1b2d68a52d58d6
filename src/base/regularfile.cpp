/*
 * Opens a file, checks through the descriptor that it is a regular one, and only then hands it out
 * as a stdio stream. ReadRegularFile builds on that and collects the content in blocks up to the
 * caller's limit.
 */
#include "base/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::FILE* OpenRegularFile(const std::string& host_path, FileReadStatus* status) {
    FileReadStatus dummy;
    FileReadStatus& st = status ? *status : dummy;
    st = FileReadStatus::CannotOpen;
    // O_NONBLOCK makes opening a FIFO return at once; fstat then examines the very file that was
    // opened, even if the name is replaced meanwhile.
    const int fd = open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        st = FileReadStatus::NotRegular;
        return nullptr;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* fp = fdopen(fd, "rb");
    if (!fp) {
        // fdopen takes over the descriptor only on success; the status is still CannotOpen here.
        close(fd);
        return nullptr;
    }
    st = FileReadStatus::Ok;
    return fp;
}

// A failed open leaves data untouched; a later failure empties it.
FileReadStatus ReadRegularFile(const std::string& host_path, size_t max_bytes, std::string& data) {
    FileReadStatus status;
    std::FILE* fp = OpenRegularFile(host_path, &status);
    if (!fp) return status;
    data.clear();
    char buf[65536];
    size_t n;
    status = FileReadStatus::Ok;
    // The limit holds for what is read: the size stat reports may already be out of date.
    while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0) {
        // data.size() never exceeds max_bytes, so the subtraction cannot wrap, whereas adding n to
        // the size could for a huge limit.
        if (n > max_bytes - data.size()) {
            status = FileReadStatus::TooLarge;
            break;
        }
        data.append(buf, n);
    }
    if (status == FileReadStatus::Ok && std::ferror(fp)) status = FileReadStatus::ReadError;
    std::fclose(fp);
    if (status != FileReadStatus::Ok) data.clear();
    return status;
}

const char* FileReadStatusText(FileReadStatus status) {
    switch (status) {
    case FileReadStatus::Ok: return "read";
    case FileReadStatus::CannotOpen: return "cannot be opened";
    case FileReadStatus::NotRegular: return "not a regular file";
    case FileReadStatus::TooLarge: return "too large";
    case FileReadStatus::ReadError: return "cannot be read";
    }
    return "cannot be read";
}
