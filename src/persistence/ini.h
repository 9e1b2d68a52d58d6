// INI reader and writer that keeps comments, blank lines and the order of lines.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class cIni {
public:
    cIni();
    virtual ~cIni();
    cIni(const cIni&) = delete;
    cIni& operator=(const cIni&) = delete;

    // Replaces the lines with the file's; false (and not loaded) when it cannot be opened.
    bool Read(const std::string& path);
    // Replaces the lines with those of `text`, as if Read had found it in the file at `path`
    // (which need not exist yet: the first Write creates it).
    void LoadText(const std::string& path, const std::string& text);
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
    // The spellings GetBool recognises: 1/0, yes/no, on/off, true/false (any letter case).
    static bool ParseBool(const std::string& text, bool& out);
    // Parsed with the C locale's decimal point, whatever locale the program runs in.
    bool GetDouble(const char* section, const char* key, double& out, double def) const;

    // Sets or adds an entry (an existing one takes the key's spelling); the value is stored
    // verbatim (no length limit, no ';' comment or quote parsing, so any text survives a write
    // and read). A null comment keeps the entry's comment. False when not loaded. Use
    // PutEntry() below for printf-style formatting.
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

    // The text Write() puts in the file (LF line ends).
    std::string ToText() const;
    // One entry line (with its LF) as ToText() writes it, for files appended to line by line.
    static std::string EntryText(const std::string& key, const std::string& value);

    bool HasSection(const char* section) const { return FindSection(section) >= 0; }
    // Removes the first section of that name with its entries; false when there is none.
    bool RemoveSection(const char* section);

    // Parses one line (without its line end) the way Read() does.
    static Line ParseLine(const std::string& text);

private:
    // Index of the first header named `section`, or -1.
    int FindSection(const char* section) const;
    // Index of the first entry `key` after the header at `sec`, up to the next header, or -1.
    int FindEntry(int sec, const char* key) const;
    const Line* Find(const char* section, const char* key) const;
    // The entry record for section/key, created at its insertion position when missing.
    Line& Slot(const char* section, const char* key);
    static void ParseEntry(const std::string& text, Line& line);
    // The lookups FindSection and FindEntry make, kept in hash maps so that writing a file
    // of thousands of entries does not scan it once per entry. Rebuilt on the next lookup
    // after a change that moves lines; entries appended at the end are added in place.
    void BuildIndex() const;
    void IndexLine(std::size_t i) const;

    mutable bool index_valid_ = false;
    mutable int index_section_ = -1;  // the header the last indexed line belongs to
    mutable bool index_section_first_ = false;
    mutable std::unordered_map<std::string, int> section_index_;
    mutable std::unordered_map<std::string, int> entry_index_;

    std::string path_;
    bool loaded_ = false;
    std::vector<Line> lines_;
};

// Sets or adds an entry with a printf-style formatted value; false when not loaded. The
// value is formatted in the C locale ("%lf" always writes a decimal point), then parsed like
// a file line: a ';' starts the entry's comment and surrounding double quotes are removed.
bool PutEntry(cIni* ini, const char* section, const char* comment, const char* key, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
