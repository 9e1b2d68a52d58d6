// The VDG devices: their ports as each model's map connects them, display paging, CRT timing,
// save state.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

#include "core/iobus.h"
#include "machine/portmap.h"
#include "machine/vm60.h"
#include "machine/vm62.h"
#include "persistence/ini.h"
#include "support/video_fixture.h"
#include "video/vdg6.h"

using namespace vtest;

namespace {

// The video device on its own scheduler, on a bus connected through the model's port map.
struct Machine {
    // The scheduler has to know its clock before MakeVdg hands it to the device, and the port map
    // is connected last because it needs the finished device. The failures are EXPECTs, since a
    // constructor cannot use the ASSERT macros that return.
    explicit Machine(bool mk2) : sche(VdgClock(mk2)) {
        vdg = MakeVdg(mk2, &sche, &mem);
        EXPECT_TRUE(bus.Init(256));
        EXPECT_TRUE(ConnectPortMap(bus, mk2 ? VM62::MainPorts() : VM60::MainPorts(), {.vdg = Ports()}));
    }
    // Null on the PC-6001 model, so the tests dereference it only where mk2 is true.
    VDG62* mk2() { return dynamic_cast<VDG62*>(vdg.get()); }
    Device* Ports() { return dynamic_cast<Device*>(vdg.get()); }

    // Members are destroyed in reverse order, so vdg goes first while the scheduler, memory and
    // bus it was wired to still exist. Keep it declared last.
    cSche sche;
    FakeMem mem;
    PortBus6 bus;
    std::unique_ptr<VDG6> vdg;
};

TEST(Vdg, InitCreatesSurfaceAndEvents) {
    Machine m(false);
    EXPECT_EQ(m.vdg->Width(), 360);
    EXPECT_EQ(m.vdg->Height(), 230);
    EXPECT_EQ(m.vdg->Bpp(), 8);
    // A record is looked up by device and id together. Finding all three ids shows that the device
    // registered its events without any further call from the test.
    for (int id : {1, 2, 3}) {
        cSche::EventRecord rec;
        rec.device = m.vdg.get();
        rec.id = id;
        EXPECT_TRUE(m.sche.GetEventRecord(rec)) << id;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.Ports()->GetID()), 4), "VDG1");
}

TEST(Vdg, InitFailsWhenTheSchedulerIsFull) {
    cSche sche(3993600);
    FakeMem mem;
    std::vector<std::unique_ptr<P6DEVICE>> fillers;
    // Two slots stay free, but the device registers three events (see
    // InitCreatesSurfaceAndEvents), so the table runs out during Init, which must then report
    // failure.
    for (int i = 0; i < cSche::MaxEvents - 2; ++i) {
        fillers.push_back(std::make_unique<P6DEVICE>(nullptr, MakeDeviceID("FILL"), &sche));
        ASSERT_TRUE(sche.Add(fillers.back().get(), 1, 10.0, cSche::EV_HZ | cSche::EV_REPEAT));
    }
    VDG60 vdg(nullptr, MakeDeviceID("VDG1"), &sche, &mem);
    EXPECT_FALSE(vdg.Init());
}

TEST(Vdg, ConnectionTables) {
    Machine p60(false), mk2(true);
    IOBus* b60 = p60.bus.GetBus();
    IOBus* b62 = mk2.bus.GetBus();
    for (int port = 0; port < 256; ++port) {
        // The comparison with a bool makes the expected length exactly 1 on a connected port and 0
        // elsewhere, so a handler connected twice fails as well. The PC-6001 answers on sixteen
        // output ports, the mkII on just three, of which C1H can also be read.
        EXPECT_EQ(b60->OutChainLength(port), port >= 0xB0 && port <= 0xBF) << std::hex << port;
        EXPECT_EQ(b60->InChainLength(port), 0) << std::hex << port;
        EXPECT_EQ(b62->OutChainLength(port), port == 0xB0 || port == 0xC0 || port == 0xC1) << std::hex << port;
        EXPECT_EQ(b62->InChainLength(port), port == 0xC1) << std::hex << port;
    }
}

TEST(Vdg, Mk2ModePorts) {
    Machine m(true);
    VDG62* v = m.mk2();
    EXPECT_EQ(m.bus.In(0xC1), 0x06);  // N60 screen, character mode after construction
    // 0x0C leaves bit 1 clear, which drops the N60 screen, and sets bits 2 and 3, which select
    // character and graphics mode together.
    m.bus.Out(0xC1, 0x0C);
    EXPECT_FALSE(v->N60Win);
    EXPECT_TRUE(v->Mk2CharMode);
    EXPECT_TRUE(v->Mk2GraphMode);
    EXPECT_EQ(m.bus.In(0xC1), 0x0C);
    // Only bits 1 to 3 are kept by the mode port, so writing 0xFF reads back as 0x0E.
    m.bus.Out(0xC1, 0xFF);
    EXPECT_EQ(m.bus.In(0xC1), 0x0E);
    // Each of the low three bits drives one CSS flag. 0x05 is binary 101, so the outer two flags
    // come on and Css2, on bit 1, goes off.
    m.bus.Out(0xC0, 0x05);
    EXPECT_EQ(v->Css1, 1);
    EXPECT_EQ(v->Css2, 0);
    EXPECT_EQ(v->Css3, 1);
    m.bus.Out(0xB0, 0xA6);
    EXPECT_EQ(v->GetAddrOff(), 0xA6);  // the whole byte is kept
}

// The core's colour tables opened up for a look.
template <class Vdg>
struct WithTables : Vdg {
    using Vdg::COL_AN;
    using Vdg::COL_CG;
    using Vdg::COL_MONO;
    using Vdg::COL_SG;
    using Vdg::Vdg;
};

// Init is not called here, so whatever the tables hold was put there by the constructor. Comparing
// whole vectors checks the table lengths too, and a failure prints both sequences.
template <class Vdg>
void ExpectColourTables(const char* model, const std::vector<BYTE>& text, const std::vector<BYTE>& semigraphics,
                        const std::vector<BYTE>& mono, const BYTE (&graphics)[10][8]) {
    cSche sche(3993600);
    FakeMem mem;
    const WithTables<Vdg> v(nullptr, MakeDeviceID("VDGX"), &sche, &mem);
    EXPECT_EQ(std::vector<BYTE>(std::begin(v.COL_AN), std::end(v.COL_AN)), text) << model;
    EXPECT_EQ(std::vector<BYTE>(std::begin(v.COL_SG), std::end(v.COL_SG)), semigraphics) << model;
    EXPECT_EQ(std::vector<BYTE>(std::begin(v.COL_MONO), std::end(v.COL_MONO)), mono) << model;
    for (int r = 0; r < 10; ++r)
        EXPECT_EQ(std::vector<BYTE>(std::begin(v.COL_CG[r]), std::end(v.COL_CG[r])),
                  std::vector<BYTE>(std::begin(graphics[r]), std::end(graphics[r])))
            << model << " graphic colour row " << r;
}

// Each model's palette indices for the N60 screen, the artifact rows of every Mode4Color
// and CSS included.
TEST(Vdg, ConstructionFillsTheColourTables) {
    // Rows come in pairs, one for each CSS value. Rows 4 and 5 repeat rows 2 and 3 with columns 1
    // and 2 swapped and columns 4-5 exchanged with 6-7: 41, 42 becomes 42, 41 and 45, 46, 47, 48
    // becomes 47, 48, 45, 46. Rows 8 and 9 stand in the same relation to rows 6 and 7.
    static const BYTE p60[10][8] = {{29, 30, 31, 32, 0, 0, 0, 0},     {33, 34, 35, 36, 0, 0, 0, 0},
                                    {37, 41, 42, 38, 45, 46, 47, 48}, {39, 53, 54, 40, 57, 58, 59, 60},
                                    {37, 42, 41, 38, 47, 48, 45, 46}, {39, 54, 53, 40, 59, 60, 57, 58},
                                    {37, 43, 44, 38, 49, 50, 51, 52}, {39, 55, 56, 40, 61, 62, 63, 64},
                                    {37, 44, 43, 38, 51, 52, 49, 50}, {39, 56, 55, 40, 63, 64, 61, 62}};
    // In rows 2 to 9 only columns 0 and 3 differ from the PC-6001 table; the artifact colours in
    // the other columns are the same indices in both models. A change to one table's artifact
    // entries therefore normally belongs in the other as well.
    static const BYTE mk2[10][8] = {{75, 76, 77, 74, 0, 0, 0, 0},     {80, 79, 78, 66, 0, 0, 0, 0},
                                    {73, 41, 42, 75, 45, 46, 47, 48}, {73, 53, 54, 80, 57, 58, 59, 60},
                                    {73, 42, 41, 75, 47, 48, 45, 46}, {73, 54, 53, 80, 59, 60, 57, 58},
                                    {73, 43, 44, 75, 49, 50, 51, 52}, {73, 55, 56, 80, 61, 62, 63, 64},
                                    {73, 44, 43, 75, 51, 52, 49, 50}, {73, 56, 55, 80, 63, 64, 61, 62}};
    ExpectColourTables<VDG60>("PC-6001", {17, 18, 19, 20, 16}, {21, 22, 23, 24, 25, 26, 27, 28, 16}, {37, 38, 39, 40},
                              p60);
    ExpectColourTables<VDG62>("mkII", {80, 73, 75, 73, 73}, {75, 76, 77, 74, 80, 79, 78, 66, 73}, {73, 75, 73, 80},
                              mk2);
}

// Where a frame reads display memory for each page select of port B0H.
TEST(Vdg, DisplayPaging) {
    // Bits 1 and 2 of the B0H value choose the page. 0xF9 has both clear, so it gives the same
    // 0x4000 as 0x00, whatever the other bits hold. On the mkII the N60 screen (C1 0x02) uses the
    // same order of 8 KB pages 0x8000 higher, while the other modes use 16 KB pages. The PC-6001
    // rows write through B5H, BFH and B9H as well, to show that these ports act like B0H.
    const struct {
        bool mk2;
        BYTE c1;  // mkII mode port
        int port;
        BYTE b0;
        int base;
        int span;
    } cases[] = {
        {false, 0, 0xB0, 0x00, 0x4000, 0x2000},   {false, 0, 0xB5, 0x02, 0x6000, 0x2000},
        {false, 0, 0xBF, 0x04, 0x0000, 0x2000},   {false, 0, 0xB9, 0x06, 0x2000, 0x2000},
        {false, 0, 0xB0, 0xF9, 0x4000, 0x2000},   {true, 0x02, 0xB0, 0x00, 0xC000, 0x2000},
        {true, 0x02, 0xB0, 0x02, 0xE000, 0x2000}, {true, 0x02, 0xB0, 0x04, 0x8000, 0x2000},
        {true, 0x02, 0xB0, 0x06, 0xA000, 0x2000}, {true, 0x04, 0xB0, 0x00, 0x8000, 0x4000},
        {true, 0x04, 0xB0, 0x02, 0xC000, 0x4000}, {true, 0x00, 0xB0, 0x04, 0x0000, 0x4000},
        {true, 0x08, 0xB0, 0x06, 0x4000, 0x4000},
    };
    for (const auto& c : cases) {
        Machine m(c.mk2);
        if (c.mk2) m.bus.Out(0xC1, c.c1);
        m.bus.Out(c.port, c.b0);
        // Graphics on every byte of the page so that the whole data area is read.
        for (int k = 0; k < 0x4000; ++k) m.mem.vram[(c.base + k) & 0xFFFF] = 0x9C;
        // The range is reset just before rendering so that lo and hi describe the reads of
        // RenderFrame alone. The fill above always covers 16 KB and wraps at 64 KB: from base
        // 0xE000 it ends at 0x1FFF.
        m.mem.ResetRange();
        m.vdg->RenderFrame();
        // The lowest read must be the page base exactly, but the highest only has to stay inside
        // the page, because the screen data need not fill it.
        EXPECT_EQ(m.mem.lo, c.base) << "B0 " << int(c.b0) << " C1 " << int(c.c1);
        EXPECT_LT(m.mem.hi, c.base + c.span) << "B0 " << int(c.b0) << " C1 " << int(c.c1);
    }
}

// Runs the scheduler for `clocks` in small steps; counts fields and display lines.
struct TimingCount {
    int fields = 0;
    std::vector<int> lines_per_field;  // display lines between consecutive fields
    long on_clocks = 0;
};

// A display line is counted when IsDisp goes from off to on between two steps, so the step must be
// shorter than both the displayed and the blank part of a line. Time is also measured in whole
// steps, which makes on_clocks approximate.
TimingCount RunTiming(Machine& m, long clocks, int step = 2) {
    TimingCount t;
    bool was = false;
    int lines = -1;  // not counting until the first field
    for (long c = 0; c < clocks; c += step) {
        m.sche.Update(step);
        if (m.sche.IsVSYNC()) {
            // The flag has to be cleared here, or the same field would be counted again on the
            // next step.
            m.sche.ResetVSYNC();
            ++t.fields;
            // The first VSYNC only starts the counting, as the field before it may be partial.
            // Four fields seen therefore give three entries.
            if (lines >= 0) t.lines_per_field.push_back(lines);
            lines = 0;
        }
        const bool on = m.vdg->IsDisp();
        if (on && !was && lines >= 0) ++lines;
        if (on && lines >= 0) t.on_clocks += step;
        was = on;
    }
    return t;
}

TEST(Vdg, SixtyFieldsPerEmulatedSecond) {
    for (bool mk2 : {false, true}) {
        Machine m(mk2);
        const int clock = VdgClock(mk2);
        // One emulated second plus 100 clocks, which leaves room for the sixtieth field to fall
        // just past the second without coming near a sixty-first.
        const TimingCount t = RunTiming(m, clock + 100, 8);
        EXPECT_EQ(t.fields, 60) << (mk2 ? "mkII" : "PC-6001");
    }
}

TEST(Vdg, DisplayLinesPerField) {
    // The fraction is the part of a scan line during which the display is on. With the CRT display
    // switched off no line may be seen at all, whatever the mode.
    const struct {
        bool mk2;
        BYTE c1;
        bool disp;
        int lines;
        double fraction;
    } cases[] = {
        {false, 0, true, 192, 296.0 / 455},
        {true, 0x02, true, 192, 304.0 / 456},
        {true, 0x04, true, 200, 368.0 / 456},
        {false, 0, false, 0, 0},
        {true, 0x04, false, 0, 0},
    };
    for (const auto& c : cases) {
        Machine m(c.mk2);
        if (c.mk2) m.bus.Out(0xC1, c.c1);
        m.vdg->SetCrtDisp(c.disp);
        const int clock = VdgClock(c.mk2);
        // About four fields are run, so at least two complete intervals between VSYNCs are left
        // after the partial one at the start.
        const TimingCount t = RunTiming(m, clock / 60 * 4);
        ASSERT_GE(t.lines_per_field.size(), 2u);
        for (int n : t.lines_per_field) EXPECT_EQ(n, c.lines) << "mk2 " << c.mk2 << " C1 " << int(c.c1);
        // The display fetches for the expected part of each of those lines.
        const double line = static_cast<double>(clock) / 15720.0;
        // On the PC-6001, 192 lines at 296/455 of a line each come to about 125 line times per
        // field, out of the 15720 / 60 = 262 a field lasts.
        const double expect = c.lines * line * c.fraction * t.lines_per_field.size();
        const long counted = t.on_clocks;
        // With no display lines the expected time is zero and cannot be divided by, so that case
        // demands an exact zero count.
        if (c.lines == 0)
            EXPECT_EQ(counted, 0);
        else
            EXPECT_NEAR(counted / expect, 1.0, 0.05);
    }
}

// ---------------------------------------------------------------------------------------------
// Save state

using IniFile = testutil::TempIni;

// The values must lie in the ranges a load accepts: AT_GM below 8, RowCntA below 12, RowCntG below
// 3. Otherwise RoundTrip would fail, and BadValuesAreRefused would refuse a file for the wrong
// reason.
void Scramble(VDG6& v) {
    v.CrtDisp = false;
    v.VAddr = 0x123;
    v.HAddr = 7;
    v.RowCntA = 5;
    v.RowCntG = 2;
    v.AT_AG = 1;
    v.AT_AS = 0;
    v.AT_IE = 1;
    v.AT_GM = 6;
    v.AT_CSS = 1;
    v.AT_INV = 1;
    v.OutB0H(0xB0, 0xA6);
}

TEST(VdgState, RoundTrip) {
    for (bool mk2 : {false, true}) {
        IniFile f;
        Machine a(mk2);
        Scramble(*a.vdg);
        if (mk2) {
            a.bus.Out(0xC1, 0x08);  // N66 graphics
            a.bus.Out(0xC0, 0x02);
        }
        // Running on moves the line counter and the event progress away from their starting point,
        // so the comparisons after the load have something to prove. VAddr has to come through
        // this run unchanged, as the saved text is still expected to be 0x0123.
        RunTiming(a, 66666 + 12345);
        ASSERT_TRUE(a.sche.DokoSave(&f.ini));
        ASSERT_TRUE(a.vdg->DokoSave(&f.ini));

        std::string text;
        EXPECT_TRUE(f.ini.GetString("VDG", "VAddr", text, ""));
        EXPECT_EQ(text, "0x0123");
        EXPECT_TRUE(f.ini.GetString("VDG", "AddrOff", text, ""));
        EXPECT_EQ(text, "0xA6");
        EXPECT_TRUE(f.ini.GetString("VDG", "CrtDisp", text, ""));
        EXPECT_EQ(text, "No");
        // GetString reports whether the key was found. RowCntG is written only by the PC-6001 and
        // Css1 only by the mkII.
        EXPECT_EQ(f.ini.GetString("VDG", "RowCntG", text, ""), !mk2);
        EXPECT_EQ(f.ini.GetString("VDG", "Css1", text, ""), mk2);
        EXPECT_TRUE(f.ini.GetString("VDG", "Event00000002", text, ""));

        // As a state load does it: the scheduler first (it clears its table), then the device.
        Machine b(mk2);
        ASSERT_TRUE(b.sche.DokoLoad(&f.ini));
        ASSERT_TRUE(b.vdg->DokoLoad(&f.ini));
        VDG6& x = *a.vdg;
        VDG6& y = *b.vdg;
        EXPECT_EQ(y.CrtDisp, x.CrtDisp);
        EXPECT_EQ(y.N60Win, x.N60Win);
        EXPECT_EQ(y.VAddr, x.VAddr);
        EXPECT_EQ(y.HAddr, x.HAddr);
        EXPECT_EQ(y.RowCntA, x.RowCntA);
        // The mkII file has no RowCntG, so the new device keeps its initial 0 and not the
        // scrambled 2.
        EXPECT_EQ(y.RowCntG, mk2 ? 0 : x.RowCntG);
        EXPECT_EQ(y.AT_AG, x.AT_AG);
        EXPECT_EQ(y.AT_IE, x.AT_IE);
        EXPECT_EQ(y.AT_GM, x.AT_GM);
        EXPECT_EQ(y.AT_CSS, x.AT_CSS);
        EXPECT_EQ(y.AT_INV, x.AT_INV);
        EXPECT_EQ(y.GetAddrOff(), x.GetAddrOff());
        EXPECT_EQ(y.GetVLcnt(), x.GetVLcnt());
        EXPECT_EQ(y.IsDisp(), x.IsDisp());
        if (mk2) {
            EXPECT_EQ(b.mk2()->Mk2CharMode, a.mk2()->Mk2CharMode);
            EXPECT_EQ(b.mk2()->Mk2GraphMode, a.mk2()->Mk2GraphMode);
            // The 0x02 written to C0H sets Css2 alone. A new mkII starts with Css1 at 1, so the 0
            // here can only come from the file.
            EXPECT_EQ(b.mk2()->Css1, 0);
            EXPECT_EQ(b.mk2()->Css2, 1);
            EXPECT_EQ(b.mk2()->Css3, 0);
        }
        // Progress is a fraction that has been through the saved text, hence the tolerance.
        for (int id : {1, 2, 3})
            EXPECT_NEAR(b.sche.GetProgress(b.vdg.get(), id), a.sche.GetProgress(a.vdg.get(), id), 1e-3) << id;
    }
}

// A value out of range fails the load and changes nothing.
TEST(VdgState, BadValuesAreRefused) {
    // Several numbers are the first value past the limit, such as 0x08 for AT_GM or 0x10000 for a
    // 16-bit address. The others are text that is no number, no yes or no, or no event record.
    const struct {
        bool mk2;
        const char* key;
        const char* value;
    } cases[] = {
        {false, "AT_GM", "0x08"},
        {false, "AT_CSS", "2"},
        {false, "RowCntA", "12"},
        {false, "RowCntG", "3"},
        {false, "VLcnt", "201"},
        {false, "VAddr", "0x10000"},
        {false, "AddrOff", "zz"},
        {false, "AddrOff", "0x1FF"},
        {false, "CrtDisp", "maybe"},
        {false, "HAddr", "-1"},
        {true, "Css1", "2"},
        {true, "Mk2GraphMode", "2"},
        {false, "Event00000001", "garbage"},
    };
    for (const auto& c : cases) {
        IniFile f;
        Machine a(c.mk2);
        Scramble(*a.vdg);
        ASSERT_TRUE(a.vdg->DokoSave(&f.ini));
        // One key is spoilt in a file that is otherwise valid, so the refusal can only be due to
        // that key.
        ASSERT_TRUE(f.ini.PutValue("VDG", nullptr, c.key, c.value));
        Machine b(c.mk2);
        EXPECT_FALSE(b.vdg->DokoLoad(&f.ini)) << c.key << "=" << c.value;
        // The file holds AddrOff 0xA6, VAddr 0x123 and CrtDisp No, so a load that stored some
        // values before meeting the bad one would show up here.
        EXPECT_EQ(b.vdg->GetAddrOff(), 0) << c.key;
        EXPECT_EQ(b.vdg->VAddr, 0) << c.key;
        EXPECT_TRUE(b.vdg->CrtDisp) << c.key;
        if (c.mk2) {
            EXPECT_EQ(b.mk2()->Css1, 1) << c.key;
        }
    }
}

// A file holding just one key still loads. RowCntA keeps the value set beforehand, and event 1
// stays registered although the file does not mention it.
TEST(VdgState, MissingKeysKeepTheirValues) {
    IniFile f;
    ASSERT_TRUE(f.ini.PutValue("VDG", nullptr, "AddrOff", "0x04"));
    Machine m(false);
    m.vdg->RowCntA = 3;
    ASSERT_TRUE(m.vdg->DokoLoad(&f.ini));
    EXPECT_EQ(m.vdg->GetAddrOff(), 4);
    EXPECT_EQ(m.vdg->RowCntA, 3);
    cSche::EventRecord rec;
    rec.device = m.vdg.get();
    rec.id = 1;
    EXPECT_TRUE(m.sche.GetEventRecord(rec));
}

}  // namespace
