// The PC-6001.
#pragma once

#include <span>

#include "machine/vm6.h"

class VM60 : public VM6 {
public:
    static constexpr int kClock = 3993600;
    static constexpr int kPsgClock = 1996800;

    explicit VM60(EL6* el) : VM6(el, kClock) {}
    bool Init(CFG6* cfg, std::span<const PaletteEntry> palette) override;

    // The port maps of the main CPU's bus and of the sub-CPU's bus.
    static std::span<const PortMapRow> MainPorts();
    static std::span<const PortMapRow> SubPorts();
};
