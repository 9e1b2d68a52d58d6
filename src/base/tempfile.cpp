#include "base/tempfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

bool IsReplaceableFile(const std::string& host_path) {
    struct stat st;
    if (stat(host_path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

int CreateTempBeside(const std::string& host_path, std::string& temp_path) {
    static std::atomic<unsigned> counter{0};
    // mkstemp would make the file private; the process-wide umask is not ours to touch
    // (other threads create files too), so the mode goes to open, which applies it.
    const unsigned long long seed =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (static_cast<unsigned long long>(getpid()) << 20);
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned long long v = seed + 0x9E3779B97F4A7C15ull * (counter.fetch_add(1) + 1);
        char suffix[8] = {'.'};
        static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int i = 1; i < 7; ++i, v /= 62) suffix[i] = kChars[v % 62];
        const std::string candidate = host_path + suffix;
        const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp_path = candidate;
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}
