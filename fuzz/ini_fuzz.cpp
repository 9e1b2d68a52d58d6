// The INI engine on any file: reading, the typed getters, and writing the lines back, which must
// read as the same lines; a value stored with PutValue must come back unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "persistence/ini.h"

namespace {

using Kind = cIni::Kind;

bool Contains(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// The one kind of record the writer cannot put into a line that reads back the same: a value
// written in double quotes with a double quote in its comment (the reader ends a quoted value
// at its last quote, so the comment's quote extends the value). Unquoted values end at their
// first ';'.
bool Representable(const cIni::Line& l) {
    if (l.kind != Kind::Entry || !l.has_comment || !Contains(l.comment, '"')) return true;
    const std::string& v = l.value;
    if (v.empty()) return true;
    const bool quoted = Contains(v, ';') || v.front() == ' ' || v.front() == '\t' || v.back() == ' ' ||
                        v.back() == '\t' || v.front() == '"' || v.back() == '"';
    return !quoted;
}

bool SameLine(const cIni::Line& a, const cIni::Line& b) {
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case Kind::Section: return a.name == b.name;
    case Kind::Comment: return a.comment == b.comment;
    case Kind::Entry:
        return a.name == b.name && a.value == b.value && a.has_comment == b.has_comment &&
               (!a.has_comment || a.comment == b.comment);
    }
    return false;
}

// Every getter on one key, checked against GetString.
void CheckGetters(const cIni& ini, const char* section, const char* key) {
    std::string text;
    const bool found = ini.GetString(section, key, text, "default");
    FuzzRequire(found || text == "default", "GetString changed the default of a missing key");

    int i = 0;
    FuzzRequire(ini.GetInt(section, key, i, -7) == found, "GetInt and GetString disagree on presence");
    FuzzRequire(found || i == -7, "GetInt changed the default of a missing key");

    bool b = false, parsed = false;
    const bool recognised = found && cIni::ParseBool(text, parsed);
    FuzzRequire(ini.GetBool(section, key, b, true) == recognised, "GetBool and ParseBool disagree");
    FuzzRequire(b == (recognised ? parsed : true), "GetBool gave neither the value nor the default");

    double d = 0;
    FuzzRequire(ini.GetDouble(section, key, d, 0.5) == found, "GetDouble and GetString disagree on presence");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = WriteScratch("fuzz.ini", data, size);
    cIni ini;
    FuzzRequire(ini.Read(path), "Read failed on a regular file");

    size_t line_ends = 0;
    for (size_t i = 0; i < size; i++) {
        if (data[i] == '\n' || (data[i] == '\r' && !(i + 1 < size && data[i + 1] == '\n'))) line_ends++;
    }
    FuzzRequire(ini.Lines().size() <= line_ends + 1, "more lines than the file has");
    FuzzRequire(size == 0 || !ini.Lines().empty(), "a non-empty file read as no lines");

    // Lookups are linear, so only the first entries are looked up.
    std::string section;
    int lookups = 0;
    for (const cIni::Line& l : ini.Lines()) {
        if (l.kind == Kind::Section) section = l.name;
        if (l.kind == Kind::Entry && lookups++ < 64) CheckGetters(ini, section.c_str(), l.name.c_str());
    }
    CheckGetters(ini, "CONFIG", "Model");

    FuzzRequire(ini.Write(), "Write failed");
    cIni back;
    FuzzRequire(back.Read(path), "the written file cannot be read");
    FuzzRequire(back.Lines().size() == ini.Lines().size(), "the written file has another number of lines");
    for (size_t i = 0; i < ini.Lines().size(); i++) {
        if (Representable(ini.Lines()[i]))
            FuzzRequire(SameLine(ini.Lines()[i], back.Lines()[i]), "a line changed in a write and read");
    }

    // A value put verbatim survives a write and a read (line ends excepted: a line holds one).
    std::string value(reinterpret_cast<const char*>(data), size < 200 ? size : 200);
    for (char& c : value)
        if (c == '\r' || c == '\n') c = ' ';
    FuzzRequire(back.PutValue("FuzzProbe", nullptr, "Probe", value), "PutValue failed on a loaded file");
    bool probe_representable = true;
    for (const cIni::Line& l : back.Lines()) probe_representable = probe_representable && Representable(l);
    FuzzRequire(back.Write(), "Write failed after PutValue");
    cIni probe;
    FuzzRequire(probe.Read(path), "the written file cannot be read");
    std::string got;
    FuzzRequire(probe.GetString("FuzzProbe", "Probe", got, ""), "the value put is missing");
    FuzzRequire(!probe_representable || got == value, "the value put came back changed");
    return 0;
}
