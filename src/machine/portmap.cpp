/*
 * Expands port-map rows into one flat attachment list, mirrors included, and hands it to the bus
 * in a single call. Rows with a null device or an unmet condition drop out first. Wait clocks
 * travel in a parallel list, applied once the bus accepts the attachments.
 */
#include "machine/portmap.h"

#include <vector>

Device* PortDevices::Get(PortDev dev) const {
    switch (dev) {
    case PortDev::Intr: return intr;
    case PortDev::Mem: return mem;
    case PortDev::Vdg: return vdg;
    case PortDev::Psg: return psg;
    case PortDev::Pio: return pio;
    case PortDev::Cmt: return cmt;
    case PortDev::Vce: return vce;
    case PortDev::Disk60: return disk60;
    case PortDev::Disk66: return disk66;
    }
    return nullptr;
}

namespace {

bool Wanted(const PortMapRow& row, const PortMapOptions& options) {
    switch (row.when) {
    case PortIf::Always: return true;
    case PortIf::Soldier: return options.soldier;
    }
    return false;
}

}  // namespace

bool ConnectPortMap(PortBus6& bus, std::span<const PortMapRow> map, const PortDevices& devices,
                    const PortMapOptions& options) {
    std::vector<IOBus::Attachment> list;
    std::vector<BYTE> waits;  // one per attachment
    for (const PortMapRow& row : map) {
        // Tested before the skip below, so a malformed row fails the call even when its device is
        // absent.
        if (row.last < row.first || ((row.first | row.last) & row.mirror)) return false;
        Device* dev = devices.Get(row.dev);
        if (!dev || !Wanted(row, options)) continue;
        // Every combination of the mirror bits, from none upwards.
        unsigned copy = 0;
        do {
            for (unsigned port = row.first; port <= row.last; port++) {
                list.push_back({static_cast<int>(port | copy), static_cast<BYTE>(row.dir), dev, row.handler});
                waits.push_back(row.wait);
            }
            // Steps to the next subset of the mirror bits: for 0CH, copy runs 0, 4, 8, 0CH, then
            // wraps to 0 and ends.
            copy = (copy - row.mirror) & row.mirror;
        } while (copy != 0);
    }
    if (!bus.Connect(list)) return false;

    for (size_t i = 0; i < list.size(); i++) {
        const IOBus::Attachment& a = list[i];
        if (a.dir == IOBus::portin) {
            // Only ever raises the wait, so a larger one already on the bus stays.
            if (waits[i] > bus.GetInWait(a.port)) bus.SetInWait(a.port, waits[i]);
        } else if (waits[i] > bus.GetOutWait(a.port)) {
            bus.SetOutWait(a.port, waits[i]);
        }
    }
    return true;
}
