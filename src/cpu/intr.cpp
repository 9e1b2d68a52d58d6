/*
 * Collects interrupt requests as bits in IntrFlag and turns them into vectors when the CPU asks.
 * The scheduler's timer event and the sub-CPU set bits; IntrCheck picks one deliverable request,
 * clears it and returns its vector. Port writes change the enables, the timer vector and the timer
 * count, and a new count restarts the event. Saved states carry the fields together with the timer
 * event, which loading checks against the count.
 */
#include "cpu/intr.h"

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {
const char* const SECTION = "INTR";
}

// ---------------------------------------------------------------------------------------------
// INT6

INT6::INT6(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a)
    : P6DEVICE(vm, id, sche), port_a_(std::move(port_a)) {}

// The scheduler goes with the machine; the event is not deleted here, because the machine
// may have destroyed the scheduler first.
INT6::~INT6() = default;

void INT6::EventCallback(int id, int) {
    // Raised even while the timer interrupt is disabled, because the enable is tested only in
    // IntrCheck. Several ticks before delivery merge into one pending bit.
    if (id == EID_TIMER) ReqIntr(IREQ_TIMER);
}

int INT6::IntrCheck() {
    if (!IntrFlag) return -1;
    // A timer request that is pending but disabled keeps its bit and does not block the sub-CPU's
    // request below; it is delivered once the timer is enabled.
    if ((IntrFlag & IREQ_TIMER) && IsTimerIntrEnable()) {
        CancelIntr(IREQ_TIMER);
        return TimerAddr & 0xFE;
    }
    if (IntrFlag & IREQ_8049) {
        // Cleared before port A is read, so a request raised during that read would survive. The
        // read has handshake side effects and must happen once per request taken.
        CancelIntr(IREQ_8049);
        const BYTE vector = port_a_ ? port_a_() : 0xFF;
        return vector & 0xFE;
    }
    return -1;
}

// Active low: writing 00H enables the timer, 01H disables it. A pending request is left as it is.
void INT6::OutB0(int, BYTE data) { TimerIntrEnable = !(data & 0x01); }

void INT6::StartTimer() {
    // The reset count of 3 gives (3 + 1) x 2048 = 8192 clocks; the largest, 255, gives 524288.
    // Without a scheduler there is no timer.
    if (sche) sche->Add(this, EID_TIMER, GetTimerPeriod(), cSche::EV_REPEAT | cSche::EV_STATE);
}

void INT6::ResetCommon() {
    TimerAddr = 0x06;
    TimerCntUp = 3;
    TimerIntrEnable = false;
    IntrFlag = 0;
    // Must follow the assignment of TimerCntUp, from which the period is computed.
    StartTimer();
}

std::span<const doko::Field<INT6>> INT6::CommonFields() {
    using F = doko::Field<INT6>;
    static constexpr F fields[] = {
        F::Hex8<&INT6::IntrFlag>("IntrFlag"),
        F::Flag<&INT6::TimerIntrEnable>("TimerIntrEnable"),
        F::Hex2<&INT6::TimerAddr>("TimerAddr"),
        F::Dec<&INT6::TimerCntUp>("TimerCntUp"),
    };
    return fields;
}

void INT6::AddCommonKeys(doko::Section& s) {
    s.Fields(*this, CommonFields());
    if (sche) s.Add(sche->EventRecords(this, {EID_TIMER}));
}

doko::Section INT6::DokoSection() {
    doko::Section s(SECTION);
    AddCommonKeys(s);
    return s;
}

bool INT6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool INT6::DokoLoad(cIni* ini) {
    // PostLoad uses the scheduler unchecked, so a load without one is refused here.
    if (!sche || !DokoSection().Load(ini)) return false;
    PostLoad();
    return true;
}

// The timer runs with the period of the loaded count: a state without the timer's record, or
// with one that disagrees with the count, starts it afresh.
void INT6::PostLoad() {
    // With a count of 3, for example, a record whose period is 4096 instead of 8192 is replaced,
    // while a matching one keeps its loaded countdown.
    cSche::EventRecord rec;
    rec.device = this;
    rec.id = EID_TIMER;
    if (!sche->GetEventRecord(rec) || rec.period != GetTimerPeriod()) StartTimer();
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
    // Second of the two timer enables: delivery also needs bit 0 of the OutB0 latch to be 0.
    TimerIntrEnable2 = !(data & 0x04);
    Int1AddrOutput = !(data & 0x08);
    Int2AddrOutput = !(data & 0x10);
}

void INT62::OutF4(int, BYTE data) { Int1Addr = data; }
void INT62::OutF5(int, BYTE data) { Int2Addr = data; }

void INT62::OutF6(int, BYTE data) {
    TimerCntUp = data;
    // The running event keeps its old period until it is added again, so the new count takes
    // effect only through this restart.
    StartTimer();
}

void INT62::OutF7(int, BYTE data) { TimerAddr = data; }

// Rebuilds the byte OutF3 takes, with 0 meaning enabled and the top three bits reading as 1. After
// Reset only Int1IntrEnable is true, which gives FEH.
BYTE INT62::InF3(int) {
    return static_cast<BYTE>(0xE0 | (Int1IntrEnable ? 0 : 0x01) | (Int2IntrEnable ? 0 : 0x02) |
                             (TimerIntrEnable2 ? 0 : 0x04) | (Int1AddrOutput ? 0 : 0x08) | (Int2AddrOutput ? 0 : 0x10));
}

BYTE INT62::InF4(int) { return Int1Addr; }
BYTE INT62::InF5(int) { return Int2Addr; }
BYTE INT62::InF6(int) { return TimerCntUp; }
BYTE INT62::InF7(int) { return TimerAddr; }

// Written ahead of the common keys.
doko::Section INT62::DokoSection() {
    using F = doko::Field<INT62>;
    static constexpr F fields[] = {
        F::Flag<&INT62::TimerIntrEnable2>("TimerIntrEnable2"),
        F::Flag<&INT62::Int1IntrEnable>("Int1IntrEnable"),
        F::Flag<&INT62::Int2IntrEnable>("Int2IntrEnable"),
        F::Flag<&INT62::Int1AddrOutput>("Int1AddrOutput"),
        F::Flag<&INT62::Int2AddrOutput>("Int2AddrOutput"),
        F::Hex2<&INT62::Int1Addr>("Int1Addr"),
        F::Hex2<&INT62::Int2Addr>("Int2Addr"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    AddCommonKeys(s);
    return s;
}
