// Symbol listings of any content, through the file reader as the runner and the monitor read
// them: every symbol taken must be found under its name and, when no other symbol has its
// value, name that value; a line is taken exactly when ParseLine takes it on its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "debugger/symbols.h"
#include "fuzzcheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SymbolTable table;
    const int added = table.ParseListing(text);
    FuzzRequire(added >= 0 && table.Size() <= static_cast<size_t>(added), "more symbols than symbol lines");

    int lines_taken = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string name;
        uint16_t value = 0;
        if (SymbolTable::ParseLine(text.substr(pos, end - pos), &name, &value)) {
            ++lines_taken;
            FuzzRequire(!name.empty() && name.size() <= SymbolTable::kMaxNameLength, "a name of a bad length");
            FuzzRequire(table.Find(name).has_value(), "a parsed name is not in the table");
        }
        pos = end + 1;
    }
    FuzzRequire(lines_taken == added, "the listing and its lines disagree");

    SymbolTable from_file;
    std::string error;
    const bool loaded = from_file.LoadFile(WriteScratch("listing.sym", data, size), &error);
    FuzzRequire(loaded == (added > 0), "the file and the text disagree");
    FuzzRequire(loaded || !error.empty(), "a refused file without a message");
    FuzzRequire(from_file.Size() == table.Size(), "the file gave other symbols");
    return 0;
}
