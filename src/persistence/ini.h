// INI reader and writer that keeps comments, blank lines and the order of lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

class cIni {
public:
    cIni();
    virtual ~cIni();
    cIni(const cIni&) = delete;
    cIni& operator=(const cIni&) = delete;

    // Replaces the lines with the file's; false (and not loaded) when it cannot be opened.
    bool Read(const std::string& path);
    // Writes the lines to the path given to Read, atomically (temporary file + rename);
    // false when not loaded or when the write fails (the old file is then left intact).
    bool Write();

    bool IsLoaded() const { return loaded_; }
    const std::string& Path() const { return path_; }

    // Each receives the default, then the value when the entry exists (and, for GetBool,
    // is recognised); the result says whether it was found.
    bool GetString(const char* section, const char* key, std::string& out, const std::string& def) const;
    bool GetInt(const char* section, const char* key, int& out, int def) const;
    bool GetBool(const char* section, const char* key, bool& out, bool def) const;

    // Sets or adds an entry; the value is formatted verbatim (no length limit). False when
    // not loaded. Use PutEntry() below for printf-style formatting.
    bool PutValue(const char* section, const char* comment, const char* key, const std::string& value);

    // Line records, exposed for tests and tools that inspect a file's structure.
    enum class Kind { Comment = 1, Section = 2, Entry = 3 };
    struct Line {
        Kind kind = Kind::Comment;
        bool has_comment = false;
        std::string comment;  // comment text, or trailing comment of an entry
        std::string name;     // section name, or key of an entry
        std::string value;    // value of an entry
    };
    const std::vector<Line>& Lines() const { return lines_; }

private:
    std::string path_;
    bool loaded_ = false;
    std::vector<Line> lines_;
};

// Sets or adds an entry with a printf-style formatted value; false when not loaded.
bool PutEntry(cIni* ini, const char* section, const char* comment, const char* key, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
