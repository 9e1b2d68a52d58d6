/*
 * Times the CRT display and supplies the drawing core with bytes from display memory and the
 * character generators. Init must succeed first: it registers three repeating events, of which the
 * vertical sync restarts the line count and realigns the two line events, and those switch the bus
 * request on and off. Port writes store the page and mode bits, and each memory fetch turns them
 * into addresses through the model's DisplayRows, so a port write affects the next fetch. The
 * saved state is built from shared field lists, the model's own fields and the event records.
 */
#include "video/vdg6.h"

#include <algorithm>
#include <cstring>

#include "core/schedule.h"
#include "memory/mem6.h"
#include "persistence/ini.h"

namespace {

constexpr const char* kSection = "VDG";
// Display length of the N66 screen, in the units of the line length.
constexpr int kN66DisplayLength = 368;

}  // namespace

VDG6::VDG6(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem, int line_length, int display_length)
    : P6DEVICE(vm, id, sche), mem(mem), LineLength(line_length), DisplayLength(display_length) {}

VDG6::~VDG6() = default;

// The surface is created last, so it does not exist when the scheduler is absent or refuses an
// event.
bool VDG6::Init() {
    if (!sche) return false;
    const int flags = cSche::EV_REPEAT | cSche::EV_HZ;
    if (!sche->Add(this, EID_VSYNC, FieldRate, flags)) return false;
    if (!sche->Add(this, EID_DISPSTART, LineRate, flags)) return false;
    if (!sche->Add(this, EID_DISPEND, LineRate, flags)) return false;
    return InitSurface(ScreenWidth, ScreenHeight, 8);
}

void VDG6::EventCallback(int id, int) {
    switch (id) {
    case EID_VSYNC: {
        sche->SetVSYNC();
        // The line count and the timing follow the mode found at the sync, so a mode change in
        // mid-field alters them only from the next field on. With lengths of 304 and 456, f is
        // 2/3: the display starts a third of a line from now and lasts two thirds of each line.
        VLcnt = N60Win ? 192 : 200;
        const double f = static_cast<double>(N60Win ? DisplayLength : kN66DisplayLength) / LineLength;
        // The display starts (1 - f) of a line from now and ends one line from now.
        sche->SetProgress(this, EID_DISPSTART, f);
        sche->SetProgress(this, EID_DISPEND, 0.0);
        break;
    }
    case EID_DISPSTART:
        // 15720 / 60 gives 262 line events per field, but only the first 192 or 200 find VLcnt
        // above 0; after that OnDisp stays false until the next sync. With CrtDisp off the lines
        // are still counted, without a bus request.
        if (VLcnt > 0) {
            OnDisp = CrtDisp;
            --VLcnt;
        }
        break;
    case EID_DISPEND: OnDisp = false; break;
    default: break;
    }
}

void VDG6::OutB0H(int, BYTE data) { AddrOff = data; }

BYTE VDG6::FetchAttr() { return mem ? mem->ReadVram(GetAttrAddr()) : 0; }
BYTE VDG6::FetchData() { return mem ? mem->ReadVram(GetVramAddr()) : 0; }
BYTE VDG6::Font1(WORD index) { return mem ? mem->ReadCGrom1(index) : 0; }

// The mask makes the attributes repeat down the screen while the display bytes run on. On an N60
// screen at 4000H, VAddr = 17 and HAddr = 3 give offset 547: the attribute is at 4000H + (547 &
// 1FFH) = 4023H, the display byte at 4200H + 223H = 4423H.
WORD VDG6::GetAttrAddr() const {
    const RowLayout r = DisplayRows();
    return static_cast<WORD>(r.attr_base + ((VAddr * r.columns + HAddr) & r.attr_mask));
}

WORD VDG6::GetVramAddr() const {
    const RowLayout r = DisplayRows();
    return static_cast<WORD>(r.data_base + VAddr * r.columns + HAddr);
}

namespace {

// count bytes from ReadVram's addresses base + ((start + h) & mask), modulo 10000H, in runs
// that stay inside one page and one turn of the mask.
void CopyVram(const BYTE* const pages[8], BYTE* out, int base, int start, int mask, int count) {
    // Only a mask of the form 2^n - 1 gives consecutive offsets up to its end; with any other mask
    // the copy goes byte by byte.
    const bool whole_turns = (mask & (mask + 1)) == 0;
    for (int h = 0; h < count;) {
        const int off = (start + h) & mask;
        const WORD a = static_cast<WORD>(base + off);
        int run = std::min(count - h, MemBlock::Size - (a & MemBlock::Mask));
        // With mask 1FFH, start 1F0H and count 32, the first run stops after 16 bytes and the
        // second goes on at offset 0.
        run = whole_turns ? std::min(run, mask - off + 1) : 1;
        std::memcpy(out + h, pages[a >> 13] + (a & MemBlock::Mask), static_cast<size_t>(run));
        h += run;
    }
}

}  // namespace

// Reads from column 0 of row VAddr whatever HAddr is, unlike FetchAttr and FetchData, which read
// the single byte at HAddr.
void VDG6::FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) {
    if (!mem) {
        std::fill_n(attr, attr_count, BYTE{0});
        std::fill_n(data, data_count, BYTE{0});
        return;
    }
    const RowLayout r = DisplayRows();
    const int row = VAddr * r.columns;
    const BYTE* pages[8];
    if (mem->GetVramPages(pages)) {
        CopyVram(pages, attr, r.attr_base, row, r.attr_mask, attr_count);
        CopyVram(pages, data, r.data_base + row, 0, 0xFFFF, data_count);
        return;
    }
    // Without direct page pointers each byte goes through ReadVram, with the same addresses as the
    // block copy.
    for (int h = 0; h < attr_count; ++h)
        attr[h] = mem->ReadVram(static_cast<WORD>(r.attr_base + ((row + h) & r.attr_mask)));
    for (int h = 0; h < data_count; ++h) data[h] = mem->ReadVram(static_cast<WORD>(r.data_base + row + h));
}

std::span<const doko::Field<VDG6>> VDG6::HeadFields() {
    using F = doko::Field<VDG6>;
    static constexpr F fields[] = {
        F::Flag<&VDG6::CrtDisp>("CrtDisp"), F::Flag<&VDG6::N60Win>("N60Win"),         F::Hex4<&VDG6::VAddr>("VAddr"),
        F::Hex4<&VDG6::HAddr>("HAddr"),     F::Dec<&VDG6::RowCntA>("RowCntA", 0, 11),
    };
    return fields;
}

std::span<const doko::Field<VDG6>> VDG6::TailFields() {
    using F = doko::Field<VDG6>;
    static constexpr F fields[] = {
        F::Hex2<&VDG6::AT_AG>("AT_AG", 0, 1),   F::Hex2<&VDG6::AT_AS>("AT_AS", 0, 1),
        F::Hex2<&VDG6::AT_IE>("AT_IE", 0, 1),   F::Hex2<&VDG6::AT_GM>("AT_GM", 0, 7),
        F::Hex2<&VDG6::AT_CSS>("AT_CSS", 0, 1), F::Hex2<&VDG6::AT_INV>("AT_INV", 0, 1),
        F::Hex2<&VDG6::AddrOff>("AddrOff"),     F::Dec<&VDG6::VLcnt>("VLcnt", 0, 200),
        F::Flag<&VDG6::OnDisp>("OnDisp"),
    };
    return fields;
}

void VDG6::AddEventRecords(doko::Section& s) {
    if (sche) s.Add(sche->EventRecords(this, {EID_VSYNC, EID_DISPSTART, EID_DISPEND}));
}

// Saving and loading need the scheduler, because the section also carries the records of the three
// events.
bool VDG6::DokoSave(cIni* ini) { return sche && DokoSection().Save(ini); }

bool VDG6::DokoLoad(cIni* ini) { return sche && DokoSection().Load(ini); }

// ---------------------------------------------------------------------------------------------
// PC-6001

const std::array<PortOutFunc, VDG60::kOutCount> VDG60::outdef =
    HandlerTable<PortOutFunc>({{kOutPage, OutPortOf<VDG60, &VDG6::OutB0H>}});
const PortDescriptor VDG60::descriptor = {{}, outdef};

VDG60::VDG60(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem) : VDG6(vm, id, sche, mem, 455, 296), Device(id) {
    SetN60Colours({{17, 18, 19, 20, 16},
                   {21, 22, 23, 24, 25, 26, 27, 28, 16},
                   {{29, 30, 31, 32}, {33, 34, 35, 36}},
                   {37, 38, 39, 40}});
}

BYTE VDG60::Font0(WORD index) { return mem ? mem->ReadCGrom0(index) : 0; }

doko::Section VDG60::DokoSection() {
    using F = doko::Field<VDG60>;
    static constexpr F fields[] = {F::Dec<&VDG60::RowCntG>("RowCntG", 0, 2)};
    doko::Section s(kSection);
    s.Fields(*this, HeadFields()).Fields(*this, fields).Fields(*this, TailFields());
    AddEventRecords(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// PC-6001mkII / PC-6601

const std::array<PortInFunc, VDG62::kInCount> VDG62::indef =
    HandlerTable<PortInFunc>({{kInMode, InPort<&VDG62::InC1H>}});
const std::array<PortOutFunc, VDG62::kOutCount> VDG62::outdef = HandlerTable<PortOutFunc>({
    {kOutPage, OutPortOf<VDG62, &VDG6::OutB0H>},
    {kOutColorSelect, OutPort<&VDG62::OutC0H>},
    {kOutMode, OutPort<&VDG62::OutC1H>},
});
const PortDescriptor VDG62::descriptor = {indef, outdef};

VDG62::VDG62(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem) : VDG6(vm, id, sche, mem, 456, 304), Device(id) {
    SetN60Colours({{80, 73, 75, 73, 73},
                   {75, 76, 77, 74, 80, 79, 78, 66, 73},
                   {{75, 76, 77, 74}, {80, 79, 78, 66}},
                   {73, 75, 73, 80}});
}

void VDG62::OutC0H(int, BYTE data) {
    Css1 = data & 1;
    Css2 = (data >> 1) & 1;
    Css3 = (data >> 2) & 1;
}

// DisplayRows uses the new N60Win at the next fetch, whereas EventCallback picks up its line count
// and timing at the next vertical sync.
void VDG62::OutC1H(int, BYTE data) {
    N60Win = (data >> 1) & 1;
    Mk2CharMode = (data >> 2) & 1;
    Mk2GraphMode = (data >> 3) & 1;
}

// Rebuilds the byte from the three stored flags, so the other bits read as 0: after writing FFH
// the port returns 0EH.
BYTE VDG62::InC1H(int) {
    return static_cast<BYTE>((N60Win ? 0x02 : 0) | (Mk2CharMode ? 0x04 : 0) | (Mk2GraphMode ? 0x08 : 0));
}

BYTE VDG62::Font2(WORD index) { return mem ? mem->ReadCGrom2(index) : 0; }

// With AddrOff = 0, Page() is 4, which puts the N60 screen at 4000H | 8000H = C000H and the N66
// screen at 8000H. In character mode the display bytes follow 400H bytes of attributes, room for
// 25 rows of 40; otherwise they follow the full 2000H that the mask spans.
VDG6::RowLayout VDG62::DisplayRows() const {
    if (N60Win) return N60Rows(Page() * 0x1000 | 0x8000);
    const int base = Page() * 0x2000;
    return {base, base + (Mk2CharMode ? 0x400 : 0x2000), 40, 0x1FFF};
}

doko::Section VDG62::DokoSection() {
    using F = doko::Field<VDG62>;
    static constexpr F fields[] = {
        F::Flag<&VDG62::Mk2CharMode>("Mk2CharMode"), F::Flag<&VDG62::Mk2GraphMode>("Mk2GraphMode"),
        F::Dec<&VDG62::Css1>("Css1", 0, 1),          F::Dec<&VDG62::Css2>("Css2", 0, 1),
        F::Dec<&VDG62::Css3>("Css3", 0, 1),
    };
    // The order of these calls is the order of the keys in the section, with the mode keys after
    // the shared ones and the event records last.
    doko::Section s(kSection);
    s.Fields(*this, HeadFields()).Fields(*this, TailFields()).Fields(*this, fields);
    AddEventRecords(s);
    return s;
}
