// Port sequences into the PC-6601's controller with a small disk in drive 1 (and an empty
// drive 2). Whatever the main CPU writes and reads, the command and result buffers stay in
// bounds, and once the events have run the controller answers: a pending result can be read
// to its end and it is back in the command phase.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/schedule.h"
#include "disk/d88.h"
#include "fuzzcheck.h"
#include "disk/dsk66.h"
#include "disk/newdisk.h"

namespace {

const std::vector<BYTE>& SmallDisk() {
    static const std::vector<BYTE> image = [] {
        DiskFormat f = *FindDiskFormat("1d");
        f.cylinders = 3;
        f.sectors = 4;
        return BlankD88(f);
    }();
    return image;
}

constexpr int kClock = 4000000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cSche sche(kClock);
    DSK66 fdc(nullptr, MakeDeviceID("DISK"), &sche);
    fdc.SetDrives(2);
    auto img = std::make_unique<cD88>();
    FuzzRequire(img->OpenBytes(SmallDisk(), "small.d88"), "the small disk opens");
    FuzzRequire(fdc.MountImage(0, std::move(img)), "the small disk mounts");

    size_t i = 0;
    auto next = [&]() -> BYTE { return i < size ? data[i++] : 0; };
    while (i < size) {
        const BYTE op = next();
        switch (op & 7) {
        case 0: fdc.OutCommand(0xDD, next()); break;
        case 1: fdc.InResult(0xDD); break;
        case 2: fdc.InStatus(0xDC); break;
        case 3: fdc.OutDAH(0xDA, next()); break;
        case 4: {
            const int port = (next() << 8) | (0xD0 + (op >> 6));
            fdc.OutBuffer(port, next());
            break;
        }
        case 5: fdc.InBuffer((next() << 8) | (0xD0 + (op >> 6))); break;
        case 6:
            fdc.OutB1H(0xB1, next());
            fdc.OutB3H(0xB3, next());
            fdc.InB2H(0xB2);
            break;
        case 7: sche.Update(next() * 4000); break;
        }
        FuzzRequire(fdc.CmdIn_Index >= 0 && fdc.CmdIn_Index < DSK66::kCommandMax, "command index out of bounds");
        FuzzRequire(fdc.CmdOut_Index >= 0 && fdc.CmdOut_Index <= DSK66::kCommandMax, "result index out of bounds");
    }
    // Every event has run after a minute; then a result is read to its end.
    for (int s = 0; s < 61 * 4; s++) sche.Update(kClock / 4);
    FuzzRequire(!(fdc.fdc_status & 0x10) || (fdc.fdc_status & 0x80), "busy without a request after the events");
    for (int n = 0; n <= DSK66::kCommandMax && (fdc.fdc_status & 0x40); n++) fdc.InResult(0xDD);
    FuzzRequire(!(fdc.fdc_status & 0x40), "a result that does not end");
    FuzzRequire((fdc.fdc_status & 0x80), "not back in the command phase");
    return 0;
}
