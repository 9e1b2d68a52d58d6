// Tape image files built in the tests: a data area and a P6T footer, laid out byte by byte so
// that a test can also break any field of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tape/p6t.h"

namespace tapetest {

struct Entry {
    int id = 0;
    std::string name;
    int baud = 1200;
    int silence_ms = 0;
    int pilot_ms = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct Image {
    std::vector<uint8_t> data;
    int version = 2;
    int autostart = 0;
    int mode = 1;
    int page = 1;
    std::vector<uint8_t> command;
    std::vector<uint8_t> extension;
    std::vector<Entry> entries;
};

inline void Put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// The file: data, footer at the data's end, footer offset.
inline std::vector<uint8_t> Build(const Image& img) {
    std::vector<uint8_t> f = img.data;
    const uint32_t footer = static_cast<uint32_t>(f.size());
    f.insert(f.end(), {'P', '6'});
    f.push_back(static_cast<uint8_t>(img.version));
    f.push_back(static_cast<uint8_t>(img.entries.size()));
    f.push_back(static_cast<uint8_t>(img.autostart));
    f.push_back(static_cast<uint8_t>(img.mode));
    f.push_back(static_cast<uint8_t>(img.page));
    Put16(f, static_cast<unsigned>(img.command.size()));
    f.insert(f.end(), img.command.begin(), img.command.end());
    Put16(f, static_cast<unsigned>(img.extension.size()));
    f.insert(f.end(), img.extension.begin(), img.extension.end());
    for (const Entry& e : img.entries) {
        f.insert(f.end(), {'T', 'I'});
        f.push_back(static_cast<uint8_t>(e.id));
        std::string name = e.name;
        name.resize(16, '\0');
        f.insert(f.end(), name.begin(), name.end());
        Put16(f, static_cast<unsigned>(e.baud));
        Put16(f, static_cast<unsigned>(e.silence_ms));
        Put16(f, static_cast<unsigned>(e.pilot_ms));
        Put32(f, e.offset);
        Put32(f, e.size);
    }
    Put32(f, footer);
    return f;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// What the tape reader sees, step by step: silence and pilot steps counted, data bytes kept.
struct Trace {
    int silence = 0, pilot = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Trace&) const = default;
};

// Plays n data bytes, with the silence and pilot steps before and between them.
inline Trace Play(cP6T& tape, int n) {
    Trace t;
    while (static_cast<int>(t.bytes.size()) < n) {
        if (tape.TickSilence())
            t.silence++;
        else if (tape.TickPilot())
            t.pilot++;
        else
            t.bytes.push_back(tape.NextByte());
    }
    return t;
}

}  // namespace tapetest
