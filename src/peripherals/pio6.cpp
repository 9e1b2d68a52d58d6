/*
 * Port handlers pass bus accesses to the 8255 core, whose Job hooks then drive the printer and the
 * outside callbacks. Port B must hold the character before port C bit 0 goes low, since that edge
 * prints it.
 */
#include "peripherals/pio6.h"

#include <utility>

PIO6::PIO6(VM6* vm, DeviceID id, cSche* sche, Hooks hooks)
    : P6DEVICE(vm, id, sche), Device(id), hooks_(std::move(hooks)) {}

PIO6::~PIO6() = default;

BYTE PIO6::InA(int) { return ReadA(); }
BYTE PIO6::InC(int) { return ReadC(); }
BYTE PIO6::InCtrl(int) { return 0xFF; }
void PIO6::OutA(int, BYTE data) { WriteA(data); }
void PIO6::OutB(int, BYTE data) { WriteB(data); }
void PIO6::OutC(int, BYTE data) { WriteC(data); }
void PIO6::OutCtrl(int, BYTE data) { WriteControl(data); }
BYTE PIO6::InAPeripheral(int) { return ReadAPeripheral(); }
BYTE PIO6::InIBF(int) { return GetIBF(); }
BYTE PIO6::InOBF(int) { return GetOBF(); }
void PIO6::OutAPeripheral(int, BYTE data) { WriteAPeripheral(data); }

void PIO6::JobWriteA() {
    // Runs only in mode 2 with the acknowledge line inactive and the output buffer full.
    if (ModeA == 2 && HSDAK0 && !HSOBF0 && hooks_.data_from_main) hooks_.data_from_main();
}

// The printer lines are inverted: 0xBE on port B prints as 0x41.
void PIO6::JobWriteB(BYTE data) { SetData(static_cast<BYTE>(~data)); }

void PIO6::JobWriteC1(BYTE data) {
    Strobe(!(data & 0x01));
    SetCrtDisp(data & 0x02);
    SetCGBank(!(data & 0x04));
}

void PIO6::JobWriteD(BYTE data) {
    const bool level = data & 1;
    // Bits 1 to 3 of the word select the port C bit and bit 0 is its new level: 0x00 starts a
    // strobe, 0x01 ends it and 0x03 turns the display on.
    switch ((data >> 1) & 7) {
    case 0: Strobe(!level); break;
    case 1: SetCrtDisp(level); break;
    case 2: SetCGBank(!level); break;
    default: break;
    }
}

const std::array<PortInFunc, PIO6::kInCount> PIO6::indef = HandlerTable<PortInFunc>({
    {kInPortA, InPort<&PIO6::InA>},
    {kInPortC, InPort<&PIO6::InC>},
    {kInControl, InPort<&PIO6::InCtrl>},
    {kInPeripheralA, InPort<&PIO6::InAPeripheral>},
    {kInIBF, InPort<&PIO6::InIBF>},
    {kInOBF, InPort<&PIO6::InOBF>},
});
const std::array<PortOutFunc, PIO6::kOutCount> PIO6::outdef = HandlerTable<PortOutFunc>({
    {kOutPortA, OutPort<&PIO6::OutA>},
    {kOutPortB, OutPort<&PIO6::OutB>},
    {kOutPortC, OutPort<&PIO6::OutC>},
    {kOutControl, OutPort<&PIO6::OutCtrl>},
    {kOutPeripheralA, OutPort<&PIO6::OutAPeripheral>},
});
// Must follow both tables, because statics in one source file are initialised in order of
// definition.
const PortDescriptor PIO6::descriptor = {indef, outdef};
