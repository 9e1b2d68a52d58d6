// The PC-6001mkII and the PC-6601.
#pragma once

#include <span>

#include "machine/vm6.h"

class VM62 : public VM6 {
public:
    static constexpr int kClock = 4000000;
    static constexpr int kPsgClock = 2000000;

    explicit VM62(EL6* el) : VM6(el, kClock) {}
    bool Init(CFG6* cfg, std::span<const PaletteEntry> palette) override;

    // The port maps of the main CPU's bus and of the sub-CPU's bus (the PC-6601's too).
    static std::span<const PortMapRow> MainPorts();
    static std::span<const PortMapRow> SubPorts();

protected:
    // Builds a mkII-family machine: the PC-6601 differs in its memory and disk devices.
    bool InitMk2(CFG6* cfg, std::span<const PaletteEntry> palette, bool is6601);
};

class VM66 : public VM62 {
public:
    explicit VM66(EL6* el) : VM62(el) {}
    bool Init(CFG6* cfg, std::span<const PaletteEntry> palette) override;
};
