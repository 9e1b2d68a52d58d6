#include "persistence/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <locale.h>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "base/pathutil.h"
#include "base/regularfile.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

void TrimRight(std::string& s) {
    while (!s.empty() && IsBlank(s.back())) s.pop_back();
}

std::string Trimmed(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Line ends inside a field would break the file's structure when written.
void AppendField(std::string& out, const std::string& field) {
    for (char c : field) out += (c == '\r' || c == '\n') ? ' ' : c;
}

void AppendTabs(std::string& out, int n) {
    for (; n > 0; n -= 4) out += '\t';
}

// A value that would not read back unchanged (a ';' would start a comment, blanks at the
// ends would be trimmed, quotes at the ends removed) is written inside double quotes; the
// reader removes them again.
bool NeedsQuotes(const std::string& v) {
    if (v.empty()) return false;
    if (v.find(';') != std::string::npos) return true;
    char f = v.front(), l = v.back();
    return IsBlank(f) || IsBlank(l) || f == '"' || l == '"';
}

int CurrentUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) return static_cast<int>(std::strtol(line.c_str() + 6, nullptr, 8));
    }
    return 022;
}

bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// Writes data to a temporary file beside target and renames it over target, so a failure
// at any point leaves the old file as it was.
bool AtomicReplace(const std::string& path, const std::string& data) {
    std::string target = ToHostEncoding(path);
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // Replace the file the link points to, not the link itself.
        char* real = realpath(target.c_str(), nullptr);
        if (!real) return false;
        target = real;
        std::free(real);
    }
    bool exists = stat(target.c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)) return false;
    mode_t mode = exists ? (st.st_mode & 07777) : static_cast<mode_t>(0666 & ~CurrentUmask());

    std::string tmp = target + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    (void)fchmod(fd, mode);  // best effort: keep the old file's permissions
    bool ok = WriteAll(fd, data);
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    size_t slash = target.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// The "C" locale, for number formatting and parsing that must not depend on the user's.
locale_t CLocale() {
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the C locale while it lives.
class CLocaleScope {
public:
    CLocaleScope() : previous_(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(0)) {}
    ~CLocaleScope() {
        if (previous_) uselocale(previous_);
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

bool ReadWholeFile(const std::string& path, std::string& data) {
    // A FIFO or device named like the settings file is refused, not waited on or read forever.
    return ReadRegularFile(ToHostEncoding(path), data.max_size(), data) == FileReadStatus::Ok;
}

}  // namespace

cIni::cIni() = default;
cIni::~cIni() = default;

void cIni::ParseEntry(const std::string& text, Line& line) {
    size_t eq = text.find('=');
    line.kind = Kind::Entry;
    line.name = Trimmed(text.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : text.substr(eq + 1);
    if (!value.empty() && value.back() == '\n') value.pop_back();
    if (!value.empty() && value.back() == '\r') value.pop_back();
    size_t b = 0;
    while (b < value.size() && IsBlank(value[b])) ++b;
    value.erase(0, b);
    // A value in double quotes may hold ';', so its comment starts after the last quote; an
    // unquoted value ends at its first ';', whatever quotes the comment holds.
    size_t semi = value.find(';', !value.empty() && value.front() == '"' ? value.rfind('"') : 0);
    if (semi != std::string::npos) {
        line.comment = value.substr(semi + 1);
        line.has_comment = true;
        value.resize(semi);
    }
    TrimRight(value);
    if (!value.empty() && value.front() == '"') value.erase(0, 1);
    if (!value.empty() && value.back() == '"') value.pop_back();
    line.value = std::move(value);
}

cIni::Line cIni::ParseLine(const std::string& text) {
    Line line;
    // Blanks before the ';' still make a comment (an indented, commented-out entry stays one).
    size_t first = text.find_first_not_of(" \t");
    if (first != std::string::npos && text[first] == ';') {
        line.kind = Kind::Comment;
        line.has_comment = true;
        line.comment = text.substr(first + 1);
        return line;
    }
    if (text.find('=') != std::string::npos) {
        ParseEntry(text, line);
        return line;
    }
    size_t lb = text.find('[');
    size_t rb = lb == std::string::npos ? std::string::npos : text.find(']', lb + 1);
    if (rb != std::string::npos) {
        line.kind = Kind::Section;
        line.name = text.substr(lb + 1, rb - lb - 1);
        return line;
    }
    line.kind = Kind::Comment;
    line.has_comment = true;
    line.comment = text;
    return line;
}

bool cIni::Read(const std::string& path) {
    path_ = path;
    lines_.clear();
    index_valid_ = false;
    loaded_ = false;
    std::string data;
    if (!ReadWholeFile(path, data)) return false;
    LoadText(path, data);
    return true;
}

void cIni::LoadText(const std::string& path, const std::string& data) {
    path_ = path;
    lines_.clear();
    index_valid_ = false;
    // Each of CR LF, LF and a lone CR ends a line; no CR is kept.
    size_t start = 0;
    const size_t size = data.size();
    while (start < size) {
        size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
        lines_.push_back(ParseLine(data.substr(start, end - start)));
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ++end;
        start = end + 1;
    }
    loaded_ = true;
}

std::string cIni::ToText() const {
    std::string out;
    for (const Line& line : lines_) {
        switch (line.kind) {
        case Kind::Section:
            out += '[';
            AppendField(out, line.name);
            out += "]\n";
            break;
        case Kind::Entry: {
            AppendField(out, line.name);
            AppendTabs(out, 16 - static_cast<int>(line.name.size()));
            std::string value = NeedsQuotes(line.value) ? '"' + line.value + '"' : line.value;
            out += "= ";
            AppendField(out, value);
            if (line.has_comment) {
                AppendTabs(out, 14 - static_cast<int>(value.size()));
                out += "\t;";
                AppendField(out, line.comment);
            }
            out += '\n';
            break;
        }
        case Kind::Comment:
            if (!line.comment.empty()) {
                out += ';';
                AppendField(out, line.comment);
            }
            out += '\n';
            break;
        }
    }
    return out;
}

std::string cIni::EntryText(const std::string& key, const std::string& value) {
    Line line;
    line.kind = Kind::Entry;
    line.name = key;
    line.value = value;
    cIni one;
    one.lines_.push_back(std::move(line));
    return one.ToText();
}

bool cIni::RemoveSection(const char* section) {
    const int sec = FindSection(section);
    if (sec < 0) return false;
    size_t end = static_cast<size_t>(sec) + 1;
    while (end < lines_.size() && lines_[end].kind != Kind::Section) ++end;
    lines_.erase(lines_.begin() + sec, lines_.begin() + static_cast<std::ptrdiff_t>(end));
    index_valid_ = false;
    return true;
}

bool cIni::Write() {
    if (!loaded_) return false;
    return AtomicReplace(path_, ToText());
}

namespace {

std::string Folded(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string EntryIndexKey(int sec, const char* key) {
    return std::to_string(sec) + '\n' + Folded(key);
}

}  // namespace

void cIni::IndexLine(std::size_t i) const {
    const Line& l = lines_[i];
    if (l.kind == Kind::Section) {
        index_section_ = static_cast<int>(i);
        index_section_first_ = section_index_.emplace(Folded(l.name), index_section_).second;
    } else if (l.kind == Kind::Entry && index_section_first_) {
        // Only the first header of a name is searched, and only its first entry of a key.
        entry_index_.emplace(EntryIndexKey(index_section_, l.name.c_str()), static_cast<int>(i));
    }
}

void cIni::BuildIndex() const {
    section_index_.clear();
    entry_index_.clear();
    index_section_ = -1;
    index_section_first_ = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) IndexLine(i);
    index_valid_ = true;
}

int cIni::FindSection(const char* section) const {
    if (!index_valid_) BuildIndex();
    const auto it = section_index_.find(Folded(section));
    return it == section_index_.end() ? -1 : it->second;
}

int cIni::FindEntry(int sec, const char* key) const {
    if (!index_valid_) BuildIndex();
    const auto it = entry_index_.find(EntryIndexKey(sec, key));
    return it == entry_index_.end() ? -1 : it->second;
}

const cIni::Line* cIni::Find(const char* section, const char* key) const {
    if (!loaded_ || !section || !key) return nullptr;
    int sec = FindSection(section);
    if (sec < 0) return nullptr;
    int idx = FindEntry(sec, key);
    return idx < 0 ? nullptr : &lines_[static_cast<size_t>(idx)];
}

bool cIni::GetString(const char* section, const char* key, std::string& out, const std::string& def) const {
    if (&out != &def) out = def;
    const Line* l = Find(section, key);
    if (!l) return false;
    out = l->value;
    return true;
}

bool cIni::GetInt(const char* section, const char* key, int& out, int def) const {
    out = def;
    const Line* l = Find(section, key);
    if (!l) return false;
    long v = std::strtol(l->value.c_str(), nullptr, 0);
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    out = static_cast<int>(v);
    return true;
}

bool cIni::GetBool(const char* section, const char* key, bool& out, bool def) const {
    out = def;
    const Line* l = Find(section, key);
    return l && ParseBool(l->value, out);
}

bool cIni::ParseBool(const std::string& text, bool& out) {
    const char* v = text.c_str();
    if (text == "1" || StrCmpNoCase(v, "yes") == 0 || StrCmpNoCase(v, "on") == 0 || StrCmpNoCase(v, "true") == 0) {
        out = true;
        return true;
    }
    if (text == "0" || StrCmpNoCase(v, "no") == 0 || StrCmpNoCase(v, "off") == 0 || StrCmpNoCase(v, "false") == 0) {
        out = false;
        return true;
    }
    return false;
}

bool cIni::GetDouble(const char* section, const char* key, double& out, double def) const {
    out = def;
    const Line* l = Find(section, key);
    if (!l) return false;
    CLocaleScope c_locale;
    out = std::strtod(l->value.c_str(), nullptr);
    return true;
}

cIni::Line& cIni::Slot(const char* section, const char* key) {
    int sec = FindSection(section);
    if (sec < 0) {
        Line header;
        header.kind = Kind::Section;
        header.name = section;
        lines_.push_back(std::move(header));
        IndexLine(lines_.size() - 1);
        Line entry;
        entry.kind = Kind::Entry;
        entry.name = key;
        lines_.push_back(std::move(entry));
        IndexLine(lines_.size() - 1);
        return lines_.back();
    }
    int idx = FindEntry(sec, key);
    if (idx >= 0) return lines_[static_cast<size_t>(idx)];
    size_t pos = static_cast<size_t>(sec) + 1;
    if (sec == index_section_)
        pos = lines_.size();  // the last header: its entries run to the end of the file
    else
        while (pos < lines_.size() && lines_[pos].kind != Kind::Section) ++pos;
    Line entry;
    entry.kind = Kind::Entry;
    entry.name = key;
    if (pos == lines_.size()) {
        // The section is the last one: nothing moves, the entry joins the index as it is.
        lines_.push_back(std::move(entry));
        IndexLine(lines_.size() - 1);
        return lines_.back();
    }
    index_valid_ = false;
    return *lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(entry));
}

bool cIni::PutValue(const char* section, const char* comment, const char* key, const std::string& value) {
    if (!loaded_ || !section || !key) return false;
    Line& l = Slot(section, key);
    l.name = key;  // a reused record takes the key as given, like a freshly parsed line
    if (comment) {
        l.comment = comment;
        l.has_comment = true;
    }
    l.value = value;
    return true;
}

bool PutEntry(cIni* ini, const char* section, const char* comment, const char* key, const char* format, ...) {
    if (!ini || !ini->IsLoaded() || !section || !key || !format) return false;
    CLocaleScope c_locale;
    va_list ap;
    va_start(ap, format);
    va_list ap2;
    va_copy(ap2, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string value;
    if (n > 0) {
        value.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(value.data(), value.size(), format, ap2);
        value.resize(static_cast<size_t>(n));
    }
    va_end(ap2);

    // The joined "key=value" is parsed like a file line: a ';' in the value starts a
    // comment and surrounding quotes are removed.
    std::string joined = std::string(key) + "=" + value;
    cIni::Line tmp = cIni::ParseLine(joined);
    if (tmp.kind != cIni::Kind::Entry) return false;
    if (!ini->PutValue(section, comment, tmp.name.c_str(), tmp.value)) return false;
    if (tmp.has_comment) ini->PutValue(section, tmp.comment.c_str(), tmp.name.c_str(), tmp.value);
    return true;
}
