#include "video/vdg6.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "core/schedule.h"
#include "memory/mem6.h"
#include "persistence/ini.h"

namespace {

constexpr const char* kSection = "VDG";
// Display length of the N66 screen, in the units of the line length.
constexpr int kN66DisplayLength = 368;

enum class Got { Absent, Ok, Bad };

// An integer key in [lo, hi]: decimal or 0x-prefixed hexadecimal, nothing after it.
Got ReadInt(cIni* ini, const char* key, long lo, long hi, int& out) {
    std::string text;
    if (!ini->GetString(kSection, key, text, "")) return Got::Absent;
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 0);
    if (end == s || errno == ERANGE) return Got::Bad;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end || v < lo || v > hi) return Got::Bad;
    out = static_cast<int>(v);
    return Got::Ok;
}

Got ReadFlag(cIni* ini, const char* key, int& out) {
    std::string text;
    if (!ini->GetString(kSection, key, text, "")) return Got::Absent;
    bool v = false;
    if (!ini->GetBool(kSection, key, v, false)) return Got::Bad;
    out = v ? 1 : 0;
    return Got::Ok;
}

bool PutFlag(cIni* ini, const char* key, bool v) { return PutEntry(ini, kSection, nullptr, key, "%s", v ? "Yes" : "No"); }

}  // namespace

VDG6::VDG6(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem, int line_length, int display_length)
    : P6DEVICE(vm, id, sche), mem(mem), LineLength(line_length), DisplayLength(display_length) {}

VDG6::~VDG6() = default;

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
        VLcnt = N60Win ? 192 : 200;
        const double f = static_cast<double>(N60Win ? DisplayLength : kN66DisplayLength) / LineLength;
        // The display starts (1 - f) of a line from now and ends one line from now.
        sche->SetProgress(this, EID_DISPSTART, f);
        sche->SetProgress(this, EID_DISPEND, 0.0);
        break;
    }
    case EID_DISPSTART:
        if (VLcnt > 0) {
            OnDisp = CrtDisp;
            --VLcnt;
        }
        break;
    case EID_DISPEND:
        OnDisp = false;
        break;
    default:
        break;
    }
}

void VDG6::OutB0H(int, BYTE data) { AddrOff = data; }

BYTE VDG6::FetchAttr() { return mem ? mem->ReadVram(GetAttrAddr()) : 0; }
BYTE VDG6::FetchData() { return mem ? mem->ReadVram(GetVramAddr()) : 0; }
BYTE VDG6::Font1(WORD index) { return mem ? mem->ReadCGrom1(index) : 0; }

bool VDG6::DokoSave(cIni* ini) {
    if (!ini) return false;
    bool ok = PutFlag(ini, "CrtDisp", CrtDisp) && PutFlag(ini, "N60Win", N60Win) &&
              PutEntry(ini, kSection, nullptr, "VAddr", "0x%04X", VAddr) &&
              PutEntry(ini, kSection, nullptr, "HAddr", "0x%04X", HAddr) &&
              PutEntry(ini, kSection, nullptr, "RowCntA", "%d", RowCntA) && SaveCounterKeys(ini);
    const struct {
        const char* key;
        BYTE value;
    } latches[] = {{"AT_AG", AT_AG}, {"AT_AS", AT_AS}, {"AT_IE", AT_IE},
                   {"AT_GM", AT_GM}, {"AT_CSS", AT_CSS}, {"AT_INV", AT_INV}};
    for (const auto& l : latches) ok = ok && PutEntry(ini, kSection, nullptr, l.key, "0x%02X", l.value);
    ok = ok && PutEntry(ini, kSection, nullptr, "AddrOff", "0x%02X", AddrOff) &&
         PutEntry(ini, kSection, nullptr, "VLcnt", "%d", VLcnt) && PutFlag(ini, "OnDisp", OnDisp) &&
         SaveModeKeys(ini);
    return ok && sche && sche->SaveEventRecords(ini, kSection, this, {EID_VSYNC, EID_DISPSTART, EID_DISPEND});
}

bool VDG6::DokoLoad(cIni* ini) {
    if (!ini || !sche) return false;
    // Everything is checked before anything changes.
    struct Value {
        const char* key;
        bool flag;
        long lo, hi;
        int v = -1;
    } values[] = {
        {"CrtDisp", true, 0, 1},   {"N60Win", true, 0, 1},  {"VAddr", false, 0, 0xFFFF},
        {"HAddr", false, 0, 0xFFFF}, {"RowCntA", false, 0, 11}, {"AT_AG", false, 0, 1},
        {"AT_AS", false, 0, 1},    {"AT_IE", false, 0, 1},  {"AT_GM", false, 0, 7},
        {"AT_CSS", false, 0, 1},   {"AT_INV", false, 0, 1}, {"AddrOff", false, 0, 0xFF},
        {"VLcnt", false, 0, 200},  {"OnDisp", true, 0, 1},
    };
    for (Value& v : values) {
        const Got g = v.flag ? ReadFlag(ini, v.key, v.v) : ReadInt(ini, v.key, v.lo, v.hi, v.v);
        if (g == Got::Bad) return false;
    }
    if (!LoadModelKeys(ini)) return false;
    if (!sche->LoadEventRecords(ini, kSection, this, {EID_VSYNC, EID_DISPSTART, EID_DISPEND})) return false;

    auto set = [&](int index, auto& field) {
        if (values[index].v >= 0) field = static_cast<std::remove_reference_t<decltype(field)>>(values[index].v);
    };
    set(0, CrtDisp);
    set(1, N60Win);
    set(2, VAddr);
    set(3, HAddr);
    set(4, RowCntA);
    set(5, AT_AG);
    set(6, AT_AS);
    set(7, AT_IE);
    set(8, AT_GM);
    set(9, AT_CSS);
    set(10, AT_INV);
    set(11, AddrOff);
    set(12, VLcnt);
    set(13, OnDisp);
    CommitModelKeys();
    return true;
}

// ---------------------------------------------------------------------------------------------
// PC-6001

const std::array<PortOutFunc, VDG60::kOutCount> VDG60::outdef =
    HandlerTable<PortOutFunc>({{kOutPage, OutPortOf<VDG60, &VDG6::OutB0H>}});
const PortDescriptor VDG60::descriptor = {{}, outdef};

VDG60::VDG60(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem) : VDG6(vm, id, sche, mem, 455, 296), Device(id) {
    static const BYTE an[5] = {17, 18, 19, 20, 16};
    static const BYTE sg[9] = {21, 22, 23, 24, 25, 26, 27, 28, 16};
    static const BYTE mono[4] = {37, 38, 39, 40};
    static const BYTE cg[10][8] = {
        {29, 30, 31, 32, 0, 0, 0, 0},     {33, 34, 35, 36, 0, 0, 0, 0},     {37, 41, 42, 38, 45, 46, 47, 48},
        {39, 53, 54, 40, 57, 58, 59, 60}, {37, 42, 41, 38, 47, 48, 45, 46}, {39, 54, 53, 40, 59, 60, 57, 58},
        {37, 43, 44, 38, 49, 50, 51, 52}, {39, 55, 56, 40, 61, 62, 63, 64}, {37, 44, 43, 38, 51, 52, 49, 50},
        {39, 56, 55, 40, 63, 64, 61, 62}};
    std::copy(std::begin(an), std::end(an), COL_AN);
    std::copy(std::begin(sg), std::end(sg), COL_SG);
    std::copy(std::begin(mono), std::end(mono), COL_MONO);
    for (int r = 0; r < 10; ++r) std::copy(std::begin(cg[r]), std::end(cg[r]), COL_CG[r]);
}

BYTE VDG60::Font0(WORD index) { return mem ? mem->ReadCGrom0(index) : 0; }

namespace {

// Bytes of a row: attributes at abase + ((arow + h) & amask), data at dbase + h (both 16-bit).
void ReadRow(const MEM6* mem, int abase, int arow, int amask, BYTE* attr, int attr_count, int dbase, BYTE* data,
             int data_count) {
    if (!mem) {
        std::fill_n(attr, attr_count, BYTE{0});
        std::fill_n(data, data_count, BYTE{0});
        return;
    }
    for (int h = 0; h < attr_count; ++h) attr[h] = mem->ReadVram(static_cast<WORD>(abase + ((arow + h) & amask)));
    for (int h = 0; h < data_count; ++h) data[h] = mem->ReadVram(static_cast<WORD>(dbase + h));
}

}  // namespace

// The addresses of AttrAddrAt and VramAddrAt, worked out once per row.
void VDG60::FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) {
    const int page = Page() * 0x1000, row = VAddr * 32;
    ReadRow(mem, page, row, 0x1FF, attr, attr_count, page + 0x200 + row, data, data_count);
}

bool VDG60::SaveCounterKeys(cIni* ini) { return PutEntry(ini, kSection, nullptr, "RowCntG", "%d", RowCntG); }
bool VDG60::SaveModeKeys(cIni*) { return true; }

bool VDG60::LoadModelKeys(cIni* ini) {
    pending_rowcntg_ = -1;
    return ReadInt(ini, "RowCntG", 0, 2, pending_rowcntg_) != Got::Bad;
}

void VDG60::CommitModelKeys() {
    if (pending_rowcntg_ >= 0) RowCntG = pending_rowcntg_;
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
    static const BYTE an[5] = {80, 73, 75, 73, 73};
    static const BYTE sg[9] = {75, 76, 77, 74, 80, 79, 78, 66, 73};
    static const BYTE mono[4] = {73, 75, 73, 80};
    static const BYTE cg[10][8] = {
        {75, 76, 77, 74, 0, 0, 0, 0},     {80, 79, 78, 66, 0, 0, 0, 0},     {73, 41, 42, 75, 45, 46, 47, 48},
        {73, 53, 54, 80, 57, 58, 59, 60}, {73, 42, 41, 75, 47, 48, 45, 46}, {73, 54, 53, 80, 59, 60, 57, 58},
        {73, 43, 44, 75, 49, 50, 51, 52}, {73, 55, 56, 80, 61, 62, 63, 64}, {73, 44, 43, 75, 51, 52, 49, 50},
        {73, 56, 55, 80, 63, 64, 61, 62}};
    std::copy(std::begin(an), std::end(an), COL_AN);
    std::copy(std::begin(sg), std::end(sg), COL_SG);
    std::copy(std::begin(mono), std::end(mono), COL_MONO);
    for (int r = 0; r < 10; ++r) std::copy(std::begin(cg[r]), std::end(cg[r]), COL_CG[r]);
}

void VDG62::OutC0H(int, BYTE data) {
    Css1 = data & 1;
    Css2 = (data >> 1) & 1;
    Css3 = (data >> 2) & 1;
}

void VDG62::OutC1H(int, BYTE data) {
    N60Win = (data >> 1) & 1;
    Mk2CharMode = (data >> 2) & 1;
    Mk2GraphMode = (data >> 3) & 1;
}

BYTE VDG62::InC1H(int) {
    return static_cast<BYTE>((N60Win ? 0x02 : 0) | (Mk2CharMode ? 0x04 : 0) | (Mk2GraphMode ? 0x08 : 0));
}

BYTE VDG62::Font2(WORD index) { return mem ? mem->ReadCGrom2(index) : 0; }

WORD VDG62::AttrAddrAt(int h) const {
    if (N60Win) return static_cast<WORD>((Page() * 0x1000 | 0x8000) + ((VAddr * 32 + h) & 0x1FF));
    return static_cast<WORD>(Page() * 0x2000 + ((VAddr * 40 + h) & 0x1FFF));
}

WORD VDG62::VramAddrAt(int h) const {
    if (N60Win) return static_cast<WORD>((Page() * 0x1000 | 0x8200) + VAddr * 32 + h);
    return static_cast<WORD>(Page() * 0x2000 + (Mk2CharMode ? 0x400 : 0x2000) + VAddr * 40 + h);
}

// The addresses of AttrAddrAt and VramAddrAt, worked out once per row.
void VDG62::FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) {
    if (N60Win) {
        const int page = Page() * 0x1000, row = VAddr * 32;
        ReadRow(mem, page | 0x8000, row, 0x1FF, attr, attr_count, (page | 0x8200) + row, data, data_count);
    } else {
        const int page = Page() * 0x2000, row = VAddr * 40;
        ReadRow(mem, page, row, 0x1FFF, attr, attr_count, page + (Mk2CharMode ? 0x400 : 0x2000) + row, data,
                data_count);
    }
}

bool VDG62::SaveCounterKeys(cIni*) { return true; }

bool VDG62::SaveModeKeys(cIni* ini) {
    return PutFlag(ini, "Mk2CharMode", Mk2CharMode) && PutFlag(ini, "Mk2GraphMode", Mk2GraphMode) &&
           PutEntry(ini, kSection, nullptr, "Css1", "%d", Css1) && PutEntry(ini, kSection, nullptr, "Css2", "%d", Css2) &&
           PutEntry(ini, kSection, nullptr, "Css3", "%d", Css3);
}

bool VDG62::LoadModelKeys(cIni* ini) {
    pending_ = Pending{};
    if (ReadFlag(ini, "Mk2CharMode", pending_.charmode) == Got::Bad) return false;
    if (ReadFlag(ini, "Mk2GraphMode", pending_.graphmode) == Got::Bad) return false;
    const char* keys[3] = {"Css1", "Css2", "Css3"};
    for (int i = 0; i < 3; ++i)
        if (ReadInt(ini, keys[i], 0, 1, pending_.css[i]) == Got::Bad) return false;
    return true;
}

void VDG62::CommitModelKeys() {
    if (pending_.charmode >= 0) Mk2CharMode = pending_.charmode != 0;
    if (pending_.graphmode >= 0) Mk2GraphMode = pending_.graphmode != 0;
    if (pending_.css[0] >= 0) Css1 = pending_.css[0];
    if (pending_.css[1] >= 0) Css2 = pending_.css[1];
    if (pending_.css[2] >= 0) Css3 = pending_.css[2];
}
