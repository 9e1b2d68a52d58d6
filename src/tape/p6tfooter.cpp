/*
 * Encodes a footer by appending its fields in file order to one buffer, low byte first. The footer
 * of a saved tape is a one-entry description sent through the same encoder, so both share one
 * layout.
 */
#include "tape/p6tfooter.h"

#include <algorithm>

namespace {

// The casts keep the low 16 bits: 1200 (0x04B0) becomes B0 04.
void Put16(std::vector<BYTE>& out, unsigned v) {
    out.push_back(static_cast<BYTE>(v));
    out.push_back(static_cast<BYTE>(v >> 8));
}

void Put32(std::vector<BYTE>& out, DWORD v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A length field holds 16 bits; a longer buffer is written cut to that.
void PutCounted(std::vector<BYTE>& out, const std::vector<BYTE>& bytes) {
    // The same n serves as length field and copy size, so a cut buffer does not shift the fields
    // after it.
    const std::size_t n = std::min<std::size_t>(bytes.size(), 0xFFFF);
    Put16(out, static_cast<unsigned>(n));
    out.insert(out.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace

std::vector<BYTE> EncodeP6TFooter(const P6TFooter& footer, DWORD footer_offset) {
    std::vector<BYTE> out;
    out.reserve(p6t::kHeadSize + footer.command.size() + footer.extension.size() +
                footer.entries.size() * p6t::kEntrySize + p6t::kTailSize);
    out.push_back('P');
    out.push_back('6');
    out.push_back(footer.version);
    // The count stops at 255, while the loop below still writes every entry.
    out.push_back(static_cast<BYTE>(std::min<std::size_t>(footer.entries.size(), 0xFF)));
    out.push_back(footer.autostart ? 1 : 0);
    out.push_back(footer.basic_mode);
    out.push_back(footer.page);
    PutCounted(out, footer.command);
    PutCounted(out, footer.extension);
    for (const P6TFooterEntry& e : footer.entries) {
        out.push_back('T');
        out.push_back('I');
        out.push_back(e.id);
        out.insert(out.end(), e.name.begin(), e.name.end());
        Put16(out, e.baud);
        Put16(out, e.silence_ms);
        Put16(out, e.pilot_ms);
        Put32(out, e.offset);
        Put32(out, e.size);
    }
    Put32(out, footer_offset);
    return out;
}

P6TFooter SavedTapeFooter(DWORD data_size, WORD baud) {
    P6TFooter f;
    P6TFooterEntry e;
    e.baud = baud;
    e.silence_ms = 3400;
    e.pilot_ms = 3400;
    e.offset = 0;
    e.size = data_size;
    f.entries.push_back(e);
    return f;
}

bool WriteP6TFooter(std::FILE* file, DWORD data_size, WORD baud) {
    if (!file) return false;
    // The footer starts where the data ends, so data_size is also the footer offset.
    const std::vector<BYTE> bytes = EncodeP6TFooter(SavedTapeFooter(data_size, baud), data_size);
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}
