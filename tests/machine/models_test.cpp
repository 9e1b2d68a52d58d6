// Each model's I/O map as the built machine has it: for every port of both buses, which
// devices' handlers answer, in which order, and the wait clocks an access costs, against
// the machines' port tables written out port by port.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cpu/intr.h"
#include "disk/dsk60.h"
#include "disk/dsk66.h"
#include "memory/mem60.h"
#include "memory/mem62.h"
#include "sound/psg6.h"
#include "sound/vce6.h"
#include "support/test_machine.h"
#include "tape/cmtl.h"
#include "video/vdg6.h"

namespace {

using enum PortDev;
using enum PortDir;

// One row of a written-out port table: the ports, the direction, and the device with the handler
// that must answer there. Rows for the same port and direction stand in the order in which the bus
// calls them, because Expect appends them as they come.
struct Served {
    const char* ports;  // "90 94 98 9C", or a range "B0-BF"
    PortDir dir;
    PortDev dev;
    // An index into the device's input or output handler table, depending on dir.
    BYTE handler;
    // Clocks that one access to the port adds.
    int wait = 0;
    // The row counts only when the machine is built with the Soldier cartridge.
    bool soldier_only = false;
};

// The PC-6001.
const Served k60[] = {
    {"7F", Out, Mem, MEM60::kOutSolBank, 0, true},
    {"90 94 98 9C", In, Pio, PIO6::kInPortA},
    {"90 94 98 9C", Out, Pio, PIO6::kOutPortA},
    {"91 95 99 9D", Out, Pio, PIO6::kOutPortB},
    {"92 96 9A 9E", In, Pio, PIO6::kInPortC},
    {"92 96 9A 9E", Out, Pio, PIO6::kOutPortC},
    {"93 97 9B 9F", In, Pio, PIO6::kInControl},
    {"93 97 9B 9F", Out, Pio, PIO6::kOutControl},
    {"A0 A4 A8 AC", Out, Psg, PSG6::kOutRegister, 1},
    {"A1 A5 A9 AD", Out, Psg, PSG6::kOutData, 1},
    {"A2 A6 AA AE", In, Psg, PSG6::kInData, 1},
    {"A3 A7 AB AF", Out, Psg, PSG6::kOutIgnored, 1},
    // A port's later rows are called in reverse order after its first one.
    {"B0-BF", Out, Intr, INT60::kOutTimerEnable},
    {"B0-BF", Out, Cmt, CMTL::kOutRelay},
    {"B0-BF", Out, Vdg, VDG60::kOutPage},
};

// The PC-6001mkII; the PC-6601 the same (its disk ports apart).
const Served k62[] = {
    {"7F", Out, Mem, MEM62::kOutSolBank, 0, true},
    {"90", In, Pio, PIO6::kInPortA},
    {"90", Out, Pio, PIO6::kOutPortA},
    {"91", Out, Pio, PIO6::kOutPortB},
    {"92", In, Pio, PIO6::kInPortC},
    {"92", Out, Pio, PIO6::kOutPortC},
    {"93", In, Pio, PIO6::kInControl},
    {"93", Out, Pio, PIO6::kOutControl},
    {"A0", Out, Psg, PSG6::kOutRegister, 1},
    {"A1", Out, Psg, PSG6::kOutData, 1},
    {"A2", In, Psg, PSG6::kInData, 1},
    {"A3", Out, Psg, PSG6::kOutIgnored, 1},
    {"B0", Out, Intr, INT62::kOutTimerEnable},
    {"B0", Out, Cmt, CMTL::kOutRelay},
    {"B0", Out, Vdg, VDG62::kOutPage},
    {"C0", Out, Vdg, VDG62::kOutColorSelect},
    {"C1", Out, Mem, MEM62::kOutCGRomSelect},
    {"C1", Out, Vdg, VDG62::kOutMode},
    {"C1", In, Vdg, VDG62::kInMode},
    {"C2", Out, Mem, MEM62::kOutKanjiRom},
    {"C3", Out, Mem, MEM62::kOutIgnored},
    {"E0 E4 E8 EC", In, Vce, VCE6::kInStatus},
    {"E0 E4 E8 EC", Out, Vce, VCE6::kOutParam},
    {"E2 E6 EA EE", In, Vce, VCE6::kInE2H},
    {"E2 E6 EA EE", Out, Vce, VCE6::kOutMode},
    {"E3 E7 EB EF", In, Vce, VCE6::kInE3H},
    {"E3 E7 EB EF", Out, Vce, VCE6::kOutCommand},
    {"F0", In, Mem, MEM62::kInRf0},
    {"F0", Out, Mem, MEM62::kOutRf0},
    {"F1", In, Mem, MEM62::kInRf1},
    {"F1", Out, Mem, MEM62::kOutRf1},
    {"F2", In, Mem, MEM62::kInRf2},
    {"F2", Out, Mem, MEM62::kOutRf2},
    {"F3", In, Intr, INT62::kInEnables},
    {"F3", In, Mem, MEM62::kInWaits},
    {"F3", Out, Intr, INT62::kOutEnables},
    {"F3", Out, Mem, MEM62::kOutWaits},
    {"F4", In, Intr, INT62::kInInt1Vector},
    {"F4", Out, Intr, INT62::kOutInt1Vector},
    {"F5", In, Intr, INT62::kInInt2Vector},
    {"F5", Out, Intr, INT62::kOutInt2Vector},
    {"F6", In, Intr, INT62::kInTimerCount},
    {"F6", Out, Intr, INT62::kOutTimerCount},
    {"F7", In, Intr, INT62::kInTimerVector},
    {"F7", Out, Intr, INT62::kOutTimerVector},
    {"F8", Out, Mem, MEM62::kOutCGAccess},
};

// The external mini-disk unit of the PC-6001 and the mkII, with "FDD" above 0.
const Served kUnit[] = {
    {"D0 D4 D8 DC", In, Disk60, DSK60::kInData},
    {"D1 D5 D9 DD", In, Disk60, DSK60::kInD1H},
    {"D1 D5 D9 DD", Out, Disk60, DSK60::kOutData},
    {"D2 D6 DA DE", In, Disk60, DSK60::kInPortC},
    {"D2 D6 DA DE", Out, Disk60, DSK60::kOutPortC},
    {"D3 D7 DB DF", Out, Disk60, DSK60::kOutControl},
};

// The PC-6601's controller, whatever "FDD" says.
const Served k66Disk[] = {
    {"B1", Out, Disk66, DSK66::kOutDio},
    {"B2", In, Disk66, DSK66::kInIntr},
    {"B3", Out, Disk66, DSK66::kOutB2Dir},
    {"D0-D3", In, Disk66, DSK66::kInBuffer},
    {"D0-D3", Out, Disk66, DSK66::kOutBuffer},
    {"D4", In, Disk66, DSK66::kInZero},
    {"D6 D8 DE", Out, Disk66, DSK66::kOutIgnored},
    {"DA", Out, Disk66, DSK66::kOutSendBytes},
    {"DC", In, Disk66, DSK66::kInStatus},
    {"DD", In, Disk66, DSK66::kInResult},
    {"DD", Out, Disk66, DSK66::kOutCommand},
};

// Every model's sub bus: the 8255's peripheral side.
const Served kSub[] = {
    {"00", In, Pio, PIO6::kInPeripheralA},
    {"00", Out, Pio, PIO6::kOutPeripheralA},
    {"03", In, Pio, PIO6::kInIBF},
    {"04", In, Pio, PIO6::kInOBF},
};

// Turns a port list into numbers. Words are hexadecimal and split at blanks; a word with a dash is
// an inclusive range, so "B0-BF" gives the 16 ports B0H to BFH and "90 94" gives two.
std::vector<int> Ports(const char* text) {
    std::vector<int> ports;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        const auto dash = word.find('-');
        // Without a dash the position is npos, and substr then takes the whole word.
        const int first = std::stoi(word.substr(0, dash), nullptr, 16);
        const int last = dash == std::string::npos ? first : std::stoi(word.substr(dash + 1), nullptr, 16);
        for (int p = first; p <= last; p++) ports.push_back(p);
    }
    return ports;
}

using InChain = std::vector<std::pair<const Device*, PortInFunc>>;
using OutChain = std::vector<std::pair<const Device*, PortOutFunc>>;

// Finds the machine's object behind a table's device name, as a Device pointer, since the handler
// chains are compared by that pointer. The result is null if the machine has no such device.
Device* DeviceOf(VM6* vm, PortDev dev) {
    switch (dev) {
    // The dynamic casts here go from the type the machine holds to the Device part of the same
    // object, whose address may differ.
    case Intr: return dynamic_cast<Device*>(vm->intr);
    case Mem: return dynamic_cast<Device*>(vm->mem);
    case Vdg: return dynamic_cast<Device*>(vm->vdg);
    case Psg: return vm->psg;
    case Pio: return vm->pio;
    case Cmt: return vm->cmtl;
    case Vce: return vm->vce;
    // Both disk kinds share vm->disk. The cast gives null when the other kind, or none, is fitted,
    // so a table applied to the wrong model shows up in Expect.
    case Disk60: return dynamic_cast<DSK60*>(vm->disk);
    case Disk66: return dynamic_cast<DSK66*>(vm->disk);
    }
    return nullptr;
}

// What each port of a bus should have, from a table: the handlers in call order and the wait.
struct Expected {
    // A port without a row has no entry, which CheckBus reads as an empty chain and no wait.
    std::map<int, InChain> in;
    std::map<int, OutChain> out;
    std::map<int, int> in_wait, out_wait;
};

// Adds a table's rows to e and returns the result. Taking e by value lets a caller lay a disk
// table over the expectations of the base model.
Expected Expect(VM6* vm, const Served* table, size_t rows, bool soldier, Expected e = {}) {
    for (size_t i = 0; i < rows; i++) {
        const Served& s = table[i];
        if (s.soldier_only && !soldier) continue;
        Device* dev = DeviceOf(vm, s.dev);
        // A fatal assertion needs a void function, so this one only records the failure and the
        // row is skipped before the null pointer is used.
        EXPECT_NE(dev, nullptr) << s.ports;
        if (!dev) continue;
        const PortDescriptor* d = dev->GetDescriptor();
        for (int p : Ports(s.ports)) {
            if (s.dir == In) {
                // Compares by device and function pointer, so the right handler number on the
                // wrong device still fails.
                e.in[p].push_back({dev, d->intbl[s.handler]});
                // The last row of a port sets its wait. Rows that share a port in these tables
                // carry the same wait, so their order does not matter here.
                e.in_wait[p] = s.wait;
            } else {
                e.out[p].push_back({dev, d->outtbl[s.handler]});
                e.out_wait[p] = s.wait;
            }
        }
    }
    return e;
}

// Every port of the bus: the attached handlers, a read's answer where nothing answers, and
// the wait clocks a read and a write add.
void CheckBus(PortBus6* bus, int nports, const Expected& e) {
    // Going through the whole bus, not just the listed ports, also catches a handler attached
    // where none belongs.
    for (int p = 0; p < nports; p++) {
        SCOPED_TRACE(::testing::Message() << "port " << std::hex << p);
        const InChain in = e.in.count(p) ? e.in.at(p) : InChain{};
        const OutChain out = e.out.count(p) ? e.out.at(p) : OutChain{};
        EXPECT_EQ(bus->GetBus()->InHandlers(p), in);
        EXPECT_EQ(bus->GetBus()->OutHandlers(p), out);
        int clocks = 0;
        // This really runs the handlers, as does the write below, so device state changes during
        // the scan. The chains and waits compared here belong to the bus, and the byte read is
        // checked only where nothing answers.
        const BYTE got = bus->In(p, &clocks);
        if (in.empty()) {
            EXPECT_EQ(got, 0xFF);
        }
        EXPECT_EQ(clocks, e.in_wait.count(p) ? e.in_wait.at(p) : 0) << "read";
        // The bus adds to the counter, so it starts from zero again before the write.
        clocks = 0;
        bus->Out(p, 0x00, &clocks);
        EXPECT_EQ(clocks, e.out_wait.count(p) ? e.out_wait.at(p) : 0) << "write";
    }
}

TEST(ModelPortMaps, EveryPortOfBothBusesOnEveryModel) {
    // Three models, with and without the cartridge, with 0 and 2 drives: 12 combinations, each on
    // a machine of its own, so writes made by one scan cannot reach the next.
    for (int model : {60, 62, 66}) {
        for (bool soldier : {false, true}) {
            for (int drives : {0, 2}) {
                SCOPED_TRACE(::testing::Message() << "model " << model << (soldier ? " with" : " without")
                                                  << " the Soldier cartridge, " << drives << " drives");
                TestMachine m(model, {}, [&](CFG6& cfg) {
                    cfg.SetUseSoldier(soldier);
                    cfg.SetFddNum(drives);
                });
                VM6* vm = m.vm();
                const bool pc6001 = model == 60;
                Expected e =
                    pc6001 ? Expect(vm, k60, std::size(k60), soldier) : Expect(vm, k62, std::size(k62), soldier);
                // The 66 gets its controller rows even with 0 drives, while the 60 and 62 get the
                // external unit only with 2. In the remaining case e stays as it is, and the scan
                // then proves that the disk ports are empty.
                if (model == 66)
                    e = Expect(vm, k66Disk, std::size(k66Disk), soldier, e);
                else if (drives > 0)
                    e = Expect(vm, kUnit, std::size(kUnit), soldier, e);
                CheckBus(vm->iobus, 256, e);
                // The sub bus is scanned over 10 ports, although its table lists only 00H, 03H and
                // 04H; the others must stay empty.
                CheckBus(vm->subbus, 10, Expect(vm, kSub, std::size(kSub), soldier));
            }
        }
    }
}

// The system latch reaches each device that takes bits of it, on every port of its range.
TEST(ModelPortMaps, SystemLatchReachesTheInterruptControllerAndTheVideo) {
    // The first port, one from the middle and the last of the range B0H-BFH.
    for (int port : {0xB0, 0xB7, 0xBF}) {
        SCOPED_TRACE(port);
        TestMachine m(60);
        VM6* vm = m.vm();
        // 06H sets bits 1 and 2 and leaves bits 0 and 3 clear. The video takes the two set bits as
        // its address offset, the clear bit 0 enables the timer interrupt, and the clear bit 3
        // leaves the relay off.
        vm->iobus->Out(port, 0x06);
        EXPECT_TRUE(vm->intr->GetTimerIntrEnable());
        EXPECT_EQ(vm->vdg->GetAddrOff(), 0x06);
        EXPECT_FALSE(vm->cmtl->IsRelayOn());
        // Bit 0 works inverted: setting it turns the timer interrupt off.
        vm->iobus->Out(port, 0x01);
        EXPECT_FALSE(vm->intr->GetTimerIntrEnable());
    }
}

// Bit 3 of the latch is the cassette relay, on the PC-6001's whole range and the mkII's B0H.
TEST(ModelPortMaps, SystemLatchBit3IsTheCassetteRelay) {
    struct Case {
        int model, port;
        bool relay;
    };
    // The last case is the counterpart: on the mkII the latch answers at B0H alone, so a write to
    // B1H must leave the relay off.
    for (const Case c : {Case{60, 0xB0, true}, Case{60, 0xBF, true}, Case{62, 0xB0, true}, Case{62, 0xB1, false}}) {
        SCOPED_TRACE(testing::Message() << c.model << " " << std::hex << c.port);
        TestMachine m(c.model);
        VM6* vm = m.vm();
        vm->iobus->Out(c.port, 0x08);
        EXPECT_EQ(vm->cmtl->IsRelayOn(), c.relay);
        // Clearing the bit must release the relay again, so the latch follows each write and does
        // not just switch on.
        vm->iobus->Out(c.port, 0x00);
        EXPECT_FALSE(vm->cmtl->IsRelayOn());
    }
}

}  // namespace
