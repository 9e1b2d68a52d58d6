/*
 * Path clean-up, case-insensitive matching and file checks on UTF-8 strings, plus the shared
 * application folder. The folder is normalised when it is set and copied out under a mutex, so
 * CreateWorkFolders can append names to it directly. FileExists splits a path with '*' into folder
 * and pattern and runs the matcher over the directory's entries.
 */
#include "base/pathutil.h"

#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr char kNativeSeparator = '/';

// Bytes from 80H up pass unchanged, so UTF-8 sequences stay intact and the locale has no
// influence.
int FoldAscii(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::mutex app_folder_lock;
std::string app_folder = "./";
}  // namespace

int StrCmpNoCase(const char* a, const char* b) {
    if (!a) return -1;
    if (!b) return 1;
    // The terminator takes part in the comparison, so a shorter string sorts first: "rom" against
    // "ROMS" gives 0 - 's' = -115.
    for (;; ++a, ++b) {
        int ca = FoldAscii(static_cast<unsigned char>(*a));
        int cb = FoldAscii(static_cast<unsigned char>(*b));
        if (ca != cb) return ca - cb;
        if (ca == 0) return 0;
    }
}

void ToSlashPath(std::string& path) {
    for (char& c : path)
        if (c == '\\') c = '/';
}

void ToNativePath(std::string& path) {
    for (char& c : path)
        if (c == '/') c = kNativeSeparator;
}

void AddTrailingDelimiter(std::string& path) {
    if (path.empty()) {
        path.push_back('/');
        return;
    }
    char last = path.back();
    if (last != '/' && last != '\\') path += '/';
}

void DelTrailingDelimiter(std::string& path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
}

void SetApplicationFolder(const std::string& folder) {
    std::string f = folder;
    ToSlashPath(f);
    AddTrailingDelimiter(f);
    ToNativePath(f);
    std::lock_guard<std::mutex> guard(app_folder_lock);
    app_folder = f;
}

std::string GetApplicationFolder() {
    std::lock_guard<std::mutex> guard(app_folder_lock);
    return app_folder;
}

bool CreateWorkFolders() {
    static const char* const kFolders[] = {"rom", "tape", "disk", "extrom", "img", "font", "wave"};
    const std::string base = GetApplicationFolder();
    for (const char* name : kFolders) {
        std::error_code ec;
        fs::path p = fs::u8path(base + name);
        fs::create_directories(p, ec);
        // The folder's presence decides, not the result of create_directories, which also returns
        // false when the folder already exists.
        if (!fs::is_directory(p, ec)) return false;
    }
    return true;
}

std::string FileNamePart(const std::string& path) {
    size_t pos = path.find_last_of("/\\");
    // A path that ends in a separator gives an empty name.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

// A missing file also counts as read-only, because access fails for it too.
bool IsReadOnly(const std::string& path) { return access(ToHostEncoding(path).c_str(), W_OK) != 0; }

bool WildcardMatchNoCase(const char* pattern, const char* name) {
    // Iterative matcher with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' ||
                   FoldAscii(static_cast<unsigned char>(*pattern)) == FoldAscii(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // Lets the last '*' take one more byte and retries. With "*.rom" and "a.b.rom" the
            // first '.' matches, 'r' fails on 'b', and the scan moves on to the second '.'.
            // Earlier stars need no retry. '?' takes one byte, not one UTF-8 character.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // Without '*' a folder counts as existing too.
    if (path.find('*') == std::string::npos) return !path.empty() && fs::exists(fs::u8path(ToHostEncoding(path)), ec);

    std::string slashed = path;
    ToSlashPath(slashed);
    size_t pos = slashed.find_last_of('/');
    // The separator stays on the folder so that "/x*" searches "/" and not an empty path.
    std::string folder = pos == std::string::npos ? std::string(".") : slashed.substr(0, pos + 1);
    std::string pattern = pos == std::string::npos ? slashed : slashed.substr(pos + 1);
    fs::directory_iterator it(fs::u8path(ToHostEncoding(folder)), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        // Separate from ec, so an entry whose type cannot be read is skipped without ending the
        // scan.
        std::error_code type_ec;
        if (!it->is_regular_file(type_ec)) continue;
        if (WildcardMatchNoCase(pattern.c_str(), it->path().filename().string().c_str())) return true;
    }
    return false;
}

std::string ToHostEncoding(const std::string& utf8_path) { return utf8_path; }
