// Helpers shared by the fuzz targets: a failed property aborts with a message (libFuzzer then
// saves the input), and inputs that a parser reads from a file go through a scratch file.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

inline void FuzzRequire(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
}

// A file of this process for the given name, in memory when /dev/shm exists (the targets write
// one per input), removed at exit.
inline std::string ScratchPath(const char* name) {
    struct Dir {
        std::filesystem::path path;
        Dir() {
            std::error_code ec;
            std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                             ? std::filesystem::path("/dev/shm")
                                             : std::filesystem::temp_directory_path();
            path = base / ("harunoki-fuzz-" + std::to_string(getpid()));
            std::filesystem::create_directories(path);
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return (dir.path / name).string();
}

// Writes the bytes to ScratchPath(name) and returns that path.
inline std::string WriteScratch(const char* name, const uint8_t* data, size_t size) {
    std::string path = ScratchPath(name);
    FILE* fp = std::fopen(path.c_str(), "wb");
    FuzzRequire(fp != nullptr, "cannot create the scratch file");
    FuzzRequire(size == 0 || std::fwrite(data, 1, size, fp) == size, "cannot write the scratch file");
    FuzzRequire(std::fclose(fp) == 0, "cannot close the scratch file");
    return path;
}
