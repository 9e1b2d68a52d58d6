// A machine's I/O map as data: one row per port range and handler, read like the hardware's
// port table, turned into bus attachments and wait clocks by ConnectPortMap.
//
//   //   first last  mirror dir  device handler          wait
//       {0xA0, 0xA0, 0x0C,  Out, Psg,   PSG6::kOutRegister, 1},
//
// serves A0H, A4H, A8H and ACH with the PSG's register select, one wait clock each.
#pragma once

#include <span>

#include "base/types.h"
#include "core/iobus.h"

// The devices that own ports.
enum class PortDev : BYTE { Intr, Mem, Vdg, Psg, Pio, Cmt, Vce, Disk60, Disk66 };

enum class PortDir : BYTE { In = IOBus::portin, Out = IOBus::portout };

// When a row is connected.
enum class PortIf : BYTE {
    Always,
    Soldier,  // "UseSoldier" is on
};

struct PortMapRow {
    BYTE first;   // first port of the range
    BYTE last;    // last port of the range
    BYTE mirror;  // address bits the device ignores: the range repeats at every combination
    PortDir dir;
    PortDev dev;
    BYTE handler;  // the device's InHandler or OutHandler
    BYTE wait;     // wait clocks added to every access
    PortIf when = PortIf::Always;
};

// The port-owning devices of one machine; a device left null has its rows left out.
struct PortDevices {
    Device* intr = nullptr;
    Device* mem = nullptr;
    Device* vdg = nullptr;
    Device* psg = nullptr;
    Device* pio = nullptr;
    Device* cmt = nullptr;
    Device* vce = nullptr;
    Device* disk60 = nullptr;  // the external unit, only with "FDD" above 0
    Device* disk66 = nullptr;  // the PC-6601's controller

    Device* Get(PortDev dev) const;
};

// What the conditional rows depend on.
struct PortMapOptions {
    bool soldier = false;  // "UseSoldier"
};

// Attaches the rows in map order (so on a shared port the first row's device answers first),
// each range in ascending order, and gives every attached port the largest wait of its rows
// in that direction. The whole map is checked before anything is attached: a malformed row
// (last before first, mirror bits inside the range) or one the bus refuses fails the call and
// attaches nothing (error 2 when memory runs out on the way).
bool ConnectPortMap(PortBus6& bus, std::span<const PortMapRow> map, const PortDevices& devices,
                    const PortMapOptions& options = {});
