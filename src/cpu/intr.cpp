#include "cpu/intr.h"

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {
const char* const SECTION = "INTR";
}

using doko::GetRangedAs;
using doko::PutFlag;

// ---------------------------------------------------------------------------------------------
// INT6

INT6::INT6(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a)
    : P6DEVICE(vm, id, sche), port_a_(std::move(port_a)) {}

// The scheduler goes with the machine; the event is not deleted here, because the machine
// may have destroyed the scheduler first.
INT6::~INT6() = default;

void INT6::EventCallback(int id, int) {
    if (id == EID_TIMER) ReqIntr(IREQ_TIMER);
}

int INT6::IntrCheck() {
    if (!IntrFlag) return -1;
    if ((IntrFlag & IREQ_TIMER) && IsTimerIntrEnable()) {
        CancelIntr(IREQ_TIMER);
        return TimerAddr & 0xFE;
    }
    if (IntrFlag & IREQ_8049) {
        CancelIntr(IREQ_8049);
        const BYTE vector = port_a_ ? port_a_() : 0xFF;
        return vector & 0xFE;
    }
    return -1;
}

void INT6::OutB0(int, BYTE data) { TimerIntrEnable = !(data & 0x01); }

void INT6::StartTimer() {
    if (sche) sche->Add(this, EID_TIMER, GetTimerPeriod(), cSche::EV_REPEAT | cSche::EV_STATE);
}

void INT6::ResetCommon() {
    TimerAddr = 0x06;
    TimerCntUp = 3;
    TimerIntrEnable = false;
    IntrFlag = 0;
    StartTimer();
}

bool INT6::DokoSave(cIni* ini) {
    if (!ini) return false;
    if (!SaveModelKeys(ini)) return false;
    bool ok = PutEntry(ini, SECTION, nullptr, "IntrFlag", "0x%08X", static_cast<unsigned>(IntrFlag)) &&
              PutFlag(ini, SECTION, "TimerIntrEnable", TimerIntrEnable) &&
              PutEntry(ini, SECTION, nullptr, "TimerAddr", "0x%02X", TimerAddr) &&
              PutEntry(ini, SECTION, nullptr, "TimerCntUp", "%d", TimerCntUp);
    if (ok && sche) ok = sche->SaveEventRecords(ini, SECTION, this, {EID_TIMER});
    return ok;
}

// Every value is checked before any is applied; a bad one leaves the device as reset made it.
bool INT6::DokoLoad(cIni* ini) {
    if (!ini) return false;
    if (!LoadModelKeys(ini)) return false;
    DWORD flag = IntrFlag;
    bool enable = TimerIntrEnable;
    BYTE addr = TimerAddr;
    BYTE count = TimerCntUp;
    if (!GetRangedAs(ini, SECTION, "IntrFlag", flag, 0, 0xFFFFFFFFLL)) return false;
    doko::GetFlag(ini, SECTION, "TimerIntrEnable", enable);
    if (!GetRangedAs(ini, SECTION, "TimerAddr", addr, 0, 0xFF)) return false;
    if (!GetRangedAs(ini, SECTION, "TimerCntUp", count, 0, 0xFF)) return false;

    const bool has_event = doko::HasEventRecord(ini, SECTION, EID_TIMER);
    if (has_event && !(sche && sche->LoadEventRecords(ini, SECTION, this, {EID_TIMER}))) return false;

    CommitModelKeys();
    IntrFlag = flag;
    TimerIntrEnable = enable;
    TimerAddr = addr;
    TimerCntUp = count;
    // Without a record the timer would keep the reset period whatever count was loaded.
    if (!has_event) StartTimer();
    return true;
}

// ---------------------------------------------------------------------------------------------
// INT60

const std::array<PortOutFunc, INT60::kOutCount> INT60::outdef =
    HandlerTable<PortOutFunc>({{kOutTimerEnable, OutPortOf<INT60, &INT6::OutB0>}});
const PortDescriptor INT60::descriptor = {{}, outdef};

INT60::INT60(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a)
    : INT6(vm, id, sche, std::move(port_a)), Device(id) {}

void INT60::Reset() { ResetCommon(); }

// ---------------------------------------------------------------------------------------------
// INT62

const std::array<PortInFunc, INT62::kInCount> INT62::indef = HandlerTable<PortInFunc>({
    {kInEnables, InPort<&INT62::InF3>},
    {kInInt1Vector, InPort<&INT62::InF4>},
    {kInInt2Vector, InPort<&INT62::InF5>},
    {kInTimerCount, InPort<&INT62::InF6>},
    {kInTimerVector, InPort<&INT62::InF7>},
});
const std::array<PortOutFunc, INT62::kOutCount> INT62::outdef = HandlerTable<PortOutFunc>({
    {kOutTimerEnable, OutPortOf<INT62, &INT6::OutB0>},
    {kOutEnables, OutPort<&INT62::OutF3>},
    {kOutInt1Vector, OutPort<&INT62::OutF4>},
    {kOutInt2Vector, OutPort<&INT62::OutF5>},
    {kOutTimerCount, OutPort<&INT62::OutF6>},
    {kOutTimerVector, OutPort<&INT62::OutF7>},
});
const PortDescriptor INT62::descriptor = {indef, outdef};

INT62::INT62(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a)
    : INT6(vm, id, sche, std::move(port_a)), Device(id) {}

void INT62::Reset() {
    TimerIntrEnable2 = false;
    Int1IntrEnable = true;
    Int2IntrEnable = false;
    Int1AddrOutput = false;
    Int2AddrOutput = false;
    Int1Addr = 0;
    Int2Addr = 0;
    ResetCommon();
}

void INT62::OutF3(int, BYTE data) {
    Int1IntrEnable = !(data & 0x01);
    Int2IntrEnable = !(data & 0x02);
    TimerIntrEnable2 = !(data & 0x04);
    Int1AddrOutput = !(data & 0x08);
    Int2AddrOutput = !(data & 0x10);
}

void INT62::OutF4(int, BYTE data) { Int1Addr = data; }
void INT62::OutF5(int, BYTE data) { Int2Addr = data; }

void INT62::OutF6(int, BYTE data) {
    TimerCntUp = data;
    StartTimer();
}

void INT62::OutF7(int, BYTE data) { TimerAddr = data; }

BYTE INT62::InF3(int) {
    return static_cast<BYTE>(0xE0 | (Int1IntrEnable ? 0 : 0x01) | (Int2IntrEnable ? 0 : 0x02) |
                             (TimerIntrEnable2 ? 0 : 0x04) | (Int1AddrOutput ? 0 : 0x08) |
                             (Int2AddrOutput ? 0 : 0x10));
}

BYTE INT62::InF4(int) { return Int1Addr; }
BYTE INT62::InF5(int) { return Int2Addr; }
BYTE INT62::InF6(int) { return TimerCntUp; }
BYTE INT62::InF7(int) { return TimerAddr; }

bool INT62::SaveModelKeys(cIni* ini) {
    return PutFlag(ini, SECTION, "TimerIntrEnable2", TimerIntrEnable2) &&
           PutFlag(ini, SECTION, "Int1IntrEnable", Int1IntrEnable) &&
           PutFlag(ini, SECTION, "Int2IntrEnable", Int2IntrEnable) &&
           PutFlag(ini, SECTION, "Int1AddrOutput", Int1AddrOutput) &&
           PutFlag(ini, SECTION, "Int2AddrOutput", Int2AddrOutput) &&
           PutEntry(ini, SECTION, nullptr, "Int1Addr", "0x%02X", Int1Addr) &&
           PutEntry(ini, SECTION, nullptr, "Int2Addr", "0x%02X", Int2Addr);
}

bool INT62::LoadModelKeys(cIni* ini) {
    Pending p{TimerIntrEnable2, Int1IntrEnable, Int2IntrEnable, Int1AddrOutput, Int2AddrOutput, Int1Addr, Int2Addr};
    doko::GetFlag(ini, SECTION, "TimerIntrEnable2", p.timer2);
    doko::GetFlag(ini, SECTION, "Int1IntrEnable", p.int1);
    doko::GetFlag(ini, SECTION, "Int2IntrEnable", p.int2);
    doko::GetFlag(ini, SECTION, "Int1AddrOutput", p.addr1);
    doko::GetFlag(ini, SECTION, "Int2AddrOutput", p.addr2);
    if (!GetRangedAs(ini, SECTION, "Int1Addr", p.vec1, 0, 0xFF) ||
        !GetRangedAs(ini, SECTION, "Int2Addr", p.vec2, 0, 0xFF))
        return false;
    pending_ = p;
    return true;
}

void INT62::CommitModelKeys() {
    TimerIntrEnable2 = pending_.timer2;
    Int1IntrEnable = pending_.int1;
    Int2IntrEnable = pending_.int2;
    Int1AddrOutput = pending_.addr1;
    Int2AddrOutput = pending_.addr2;
    Int1Addr = static_cast<BYTE>(pending_.vec1);
    Int2Addr = static_cast<BYTE>(pending_.vec2);
}
