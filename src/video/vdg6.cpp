#include "video/vdg6.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "core/schedule.h"
#include "machine/vm6.h"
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

VDG6::VDG6(VM6* vm, DeviceID id, const MEM6* mem, int line_length, int display_length)
    : P6DEVICE(vm, id), mem(mem), LineLength(line_length), DisplayLength(display_length) {}

VDG6::~VDG6() = default;

bool VDG6::Init() {
    if (!vm || !vm->sche) return false;
    const int flags = cSche::EV_REPEAT | cSche::EV_HZ;
    if (!vm->sche->Add(this, EID_VSYNC, FieldRate, flags)) return false;
    if (!vm->sche->Add(this, EID_DISPSTART, LineRate, flags)) return false;
    if (!vm->sche->Add(this, EID_DISPEND, LineRate, flags)) return false;
    return InitSurface(ScreenWidth, ScreenHeight, 8);
}

void VDG6::EventCallback(int id, int) {
    switch (id) {
    case EID_VSYNC: {
        vm->sche->SetVSYNC();
        VLcnt = N60Win ? 192 : 200;
        const double f = static_cast<double>(N60Win ? DisplayLength : kN66DisplayLength) / LineLength;
        // The display starts (1 - f) of a line from now and ends one line from now.
        vm->sche->SetProgress(this, EID_DISPSTART, f);
        vm->sche->SetProgress(this, EID_DISPEND, 0.0);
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

WORD VDG6::GetAttrAddr() const {
    const RowLayout r = DisplayRows();
    return static_cast<WORD>(r.attr_base + ((VAddr * r.columns + HAddr) & r.attr_mask));
}

WORD VDG6::GetVramAddr() const {
    const RowLayout r = DisplayRows();
    return static_cast<WORD>(r.data_base + VAddr * r.columns + HAddr);
}

void VDG6::FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) {
    if (!mem) {
        std::fill_n(attr, attr_count, BYTE{0});
        std::fill_n(data, data_count, BYTE{0});
        return;
    }
    const RowLayout r = DisplayRows();
    const int row = VAddr * r.columns;
    for (int h = 0; h < attr_count; ++h)
        attr[h] = mem->ReadVram(static_cast<WORD>(r.attr_base + ((row + h) & r.attr_mask)));
    for (int h = 0; h < data_count; ++h) data[h] = mem->ReadVram(static_cast<WORD>(r.data_base + row + h));
}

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
    return ok && vm && vm->sche && vm->sche->SaveEventRecords(ini, kSection, this, {EID_VSYNC, EID_DISPSTART, EID_DISPEND});
}

bool VDG6::DokoLoad(cIni* ini) {
    if (!ini || !vm || !vm->sche) return false;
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
    if (!vm->sche->LoadEventRecords(ini, kSection, this, {EID_VSYNC, EID_DISPSTART, EID_DISPEND})) return false;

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

const IOBus::Connector VDG60::c_vdg[] = {
    {0xB0, IOBus::portout, 0}, {0xB1, IOBus::portout, 0}, {0xB2, IOBus::portout, 0}, {0xB3, IOBus::portout, 0},
    {0xB4, IOBus::portout, 0}, {0xB5, IOBus::portout, 0}, {0xB6, IOBus::portout, 0}, {0xB7, IOBus::portout, 0},
    {0xB8, IOBus::portout, 0}, {0xB9, IOBus::portout, 0}, {0xBA, IOBus::portout, 0}, {0xBB, IOBus::portout, 0},
    {0xBC, IOBus::portout, 0}, {0xBD, IOBus::portout, 0}, {0xBE, IOBus::portout, 0}, {0xBF, IOBus::portout, 0},
    {0, IOBus::portend, 0}};

const Device::OutFuncPtr VDG60::outdef[] = {OutPortOf<VDG60, &VDG6::OutB0H>};
const PortDescriptor VDG60::descriptor = {{}, outdef};

VDG60::VDG60(VM6* vm, DeviceID id, const MEM6* mem) : VDG6(vm, id, mem, 455, 296), Device(id) {
    SetN60Colours({{17, 18, 19, 20, 16}, {21, 22, 23, 24, 25, 26, 27, 28, 16}, {{29, 30, 31, 32}, {33, 34, 35, 36}},
                   {37, 38, 39, 40}});
}

BYTE VDG60::Font0(WORD index) { return mem ? mem->ReadCGrom0(index) : 0; }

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

const IOBus::Connector VDG62::c_vdg[] = {
    {0xB0, IOBus::portout, 0}, {0xC0, IOBus::portout, 1}, {0xC1, IOBus::portout, 2},
    {0xC1, IOBus::portin, 0},  {0, IOBus::portend, 0}};

const Device::InFuncPtr VDG62::indef[] = {InPort<&VDG62::InC1H>};
const Device::OutFuncPtr VDG62::outdef[] = {OutPortOf<VDG62, &VDG6::OutB0H>, OutPort<&VDG62::OutC0H>,
                                            OutPort<&VDG62::OutC1H>};
const PortDescriptor VDG62::descriptor = {indef, outdef};

VDG62::VDG62(VM6* vm, DeviceID id, const MEM6* mem) : VDG6(vm, id, mem, 456, 304), Device(id) {
    SetN60Colours({{80, 73, 75, 73, 73}, {75, 76, 77, 74, 80, 79, 78, 66, 73}, {{75, 76, 77, 74}, {80, 79, 78, 66}},
                   {73, 75, 73, 80}});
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

VDG6::RowLayout VDG62::DisplayRows() const {
    if (N60Win) return N60Rows(Page() * 0x1000 | 0x8000);
    const int base = Page() * 0x2000;
    return {base, base + (Mk2CharMode ? 0x400 : 0x2000), 40, 0x1FFF};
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
