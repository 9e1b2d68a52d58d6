// The machine: every device of one model, the two I/O buses and the event scheduler. The
// model classes (vm60.h, vm62.h) build their own devices and port maps; this is the part
// every model shares.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/hostif.h"
#include "machine/portmap.h"

class EL6;
class CFG6;
class cSche;
class PortBus6;
class CPU6;
class INT6;
class MEM6;
class BreakPoints;
class VDG6;
class PSG6;
class VCE6;
class PIO6;
class SUB6;
class KEY6;
class CMTL;
class CMTS;
class IDoko;
class DSK6;

class VM6 {
public:
    VM6(EL6* el, int clock);
    virtual ~VM6();
    VM6(const VM6&) = delete;
    VM6& operator=(const VM6&) = delete;

    // Builds and wires every device from the configuration (read, never written); the video
    // device's surface gets the palette (256 entries).
    virtual bool Init(CFG6* cfg, std::span<const PaletteEntry> palette) = 0;
    void Reset();
    // One instruction of the main CPU (or one stalled clock); the clocks it took, waits included.
    int Exec();
    // The model's master clock before "OverClock" scaling.
    int GetClock() const { return clock; }
    // The scheduler's clock: clock x OverClock / 100, computed without overflow.
    static int ScaledClock(int clock, int overclock);
    // The devices whose sections make up a save state, in the order they are written and
    // read back.
    std::vector<IDoko*> DokoDevices() const;

    const int clock;
    EL6* const el;

    cSche* sche = nullptr;
    PortBus6* iobus = nullptr;
    PortBus6* subbus = nullptr;
    INT6* intr = nullptr;
    CPU6* cpu = nullptr;
    MEM6* mem = nullptr;
    VDG6* vdg = nullptr;
    PSG6* psg = nullptr;
    VCE6* vce = nullptr;  // mkII and PC-6601 only
    PIO6* pio = nullptr;
    SUB6* sub = nullptr;
    KEY6* key = nullptr;
    CMTL* cmtl = nullptr;
    CMTS* cmts = nullptr;
    DSK6* disk = nullptr;
    BreakPoints* bp = nullptr;

protected:
    // What a model's devices are built on: the scheduler, both buses (not yet initialised)
    // and the breakpoint table.
    void CreateFoundation(CFG6* cfg);
    // The part of Init shared by every model, once the model's own devices exist: the main
    // CPU, the PSG, the parallel interface and the tape devices with their hooks, then the
    // set-up of every device in the order the machine starts them.
    bool InitCommon(CFG6* cfg, std::span<const PaletteEntry> palette);
    // Resets the sub-CPU, connects both buses through the model's maps and starts the PSG
    // at the model's clock: the steps after the common part.
    bool ConnectDevices(CFG6* cfg, std::span<const PortMapRow> main_map, std::span<const PortMapRow> sub_map,
                        const PortDevices& devices, int psg_clock);
};
