#include "cpu/intr.h"

#include "core/schedule.h"
#include "machine/vm6.h"

namespace {
const char* const SECTION = "INTR";
}

// ---------------------------------------------------------------------------------------------
// INT6

INT6::INT6(VM6* vm, DeviceID id) : P6DEVICE(vm, id) {}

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
    if (vm && vm->sche) vm->sche->Add(this, EID_TIMER, GetTimerPeriod(), cSche::EV_REPEAT | cSche::EV_STATE);
}

void INT6::ResetCommon() {
    TimerAddr = 0x06;
    TimerCntUp = 3;
    TimerIntrEnable = false;
    IntrFlag = 0;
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
    if (vm && vm->sche) s.Add(vm->sche->EventRecords(this, {EID_TIMER}));
}

doko::Section INT6::DokoSection() {
    doko::Section s(SECTION);
    AddCommonKeys(s);
    return s;
}

bool INT6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

bool INT6::DokoLoad(cIni* ini) {
    if (!vm || !vm->sche || !DokoSection().Load(ini)) return false;
    PostLoad();
    return true;
}

// The timer runs with the period of the loaded count: a state without the timer's record, or
// with one that disagrees with the count, starts it afresh.
void INT6::PostLoad() {
    cSche::EventRecord rec;
    rec.device = this;
    rec.id = EID_TIMER;
    if (!vm->sche->GetEventRecord(rec) || rec.period != GetTimerPeriod()) StartTimer();
}

// ---------------------------------------------------------------------------------------------
// INT60

const Device::OutFuncPtr INT60::outdef[] = {OutPortOf<INT60, &INT6::OutB0>};
const PortDescriptor INT60::descriptor = {{}, outdef};

const IOBus::Connector INT60::c_ports[] = {
    {0xB0, IOBus::portout, 0}, {0xB1, IOBus::portout, 0}, {0xB2, IOBus::portout, 0}, {0xB3, IOBus::portout, 0},
    {0xB4, IOBus::portout, 0}, {0xB5, IOBus::portout, 0}, {0xB6, IOBus::portout, 0}, {0xB7, IOBus::portout, 0},
    {0xB8, IOBus::portout, 0}, {0xB9, IOBus::portout, 0}, {0xBA, IOBus::portout, 0}, {0xBB, IOBus::portout, 0},
    {0xBC, IOBus::portout, 0}, {0xBD, IOBus::portout, 0}, {0xBE, IOBus::portout, 0}, {0xBF, IOBus::portout, 0},
    {0, IOBus::portend, 0},
};

INT60::INT60(VM6* vm, DeviceID id) : INT6(vm, id), Device(id) {}

void INT60::Reset() { ResetCommon(); }

// ---------------------------------------------------------------------------------------------
// INT62

const Device::InFuncPtr INT62::indef[] = {
    InPort<&INT62::InF3>, InPort<&INT62::InF4>, InPort<&INT62::InF5>, InPort<&INT62::InF6>, InPort<&INT62::InF7>,
};
const Device::OutFuncPtr INT62::outdef[] = {
    OutPortOf<INT62, &INT6::OutB0>, OutPort<&INT62::OutF3>, OutPort<&INT62::OutF4>,
    OutPort<&INT62::OutF5>,         OutPort<&INT62::OutF6>, OutPort<&INT62::OutF7>,
};
const PortDescriptor INT62::descriptor = {indef, outdef};

const IOBus::Connector INT62::c_ports[] = {
    {0xB0, IOBus::portout, 0}, {0xF3, IOBus::portout, 1}, {0xF4, IOBus::portout, 2}, {0xF5, IOBus::portout, 3},
    {0xF6, IOBus::portout, 4}, {0xF7, IOBus::portout, 5}, {0xF3, IOBus::portin, 0},  {0xF4, IOBus::portin, 1},
    {0xF5, IOBus::portin, 2},  {0xF6, IOBus::portin, 3},  {0xF7, IOBus::portin, 4},  {0, IOBus::portend, 0},
};

INT62::INT62(VM6* vm, DeviceID id) : INT6(vm, id), Device(id) {}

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
