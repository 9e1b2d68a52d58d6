#include "peripherals/pio6.h"

PIO6::PIO6(VM6* vm, DeviceID id) : P6DEVICE(vm, id), Device(id) {}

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
    if (ModeA == 2 && HSDAK0 && !HSOBF0 && data_from_main_) data_from_main_();
}

void PIO6::JobWriteB(BYTE data) { SetData(static_cast<BYTE>(~data)); }

void PIO6::JobWriteC1(BYTE data) {
    Strobe(!(data & 0x01));
    SetCrtDisp(data & 0x02);
    SetCGBank(!(data & 0x04));
}

void PIO6::JobWriteD(BYTE data) {
    const bool level = data & 1;
    switch ((data >> 1) & 7) {
    case 0: Strobe(!level); break;
    case 1: SetCrtDisp(level); break;
    case 2: SetCGBank(!level); break;
    default: break;
    }
}

const Device::InFuncPtr PIO6::indef[] = {
    InPort<&PIO6::InA>,           InPort<&PIO6::InC>,   InPort<&PIO6::InCtrl>,
    InPort<&PIO6::InAPeripheral>, InPort<&PIO6::InIBF>, InPort<&PIO6::InOBF>,
};
const Device::OutFuncPtr PIO6::outdef[] = {
    OutPort<&PIO6::OutA>, OutPort<&PIO6::OutB>,           OutPort<&PIO6::OutC>,
    OutPort<&PIO6::OutCtrl>, OutPort<&PIO6::OutAPeripheral>,
};
const PortDescriptor PIO6::descriptor = {indef, outdef};

#define PIO_PORTS(base)                                                                                  \
    {(base) + 0, IOBus::portin, 0}, {(base) + 0, IOBus::portout, 0}, {(base) + 1, IOBus::portout, 1},    \
        {(base) + 2, IOBus::portin, 1}, {(base) + 2, IOBus::portout, 2}, {(base) + 3, IOBus::portin, 2}, \
        {(base) + 3, IOBus::portout, 3}

const IOBus::Connector PIO6::c_ports60[] = {
    PIO_PORTS(0x90), PIO_PORTS(0x94), PIO_PORTS(0x98), PIO_PORTS(0x9C), {0, IOBus::portend, 0},
};
const IOBus::Connector PIO6::c_ports62[] = {
    PIO_PORTS(0x90),
    {0, IOBus::portend, 0},
};
const IOBus::Connector PIO6::c_subports[] = {
    {0x00, IOBus::portin, 3}, {0x00, IOBus::portout, 4}, {0x03, IOBus::portin, 4},
    {0x04, IOBus::portin, 5}, {0, IOBus::portend, 0},
};

#undef PIO_PORTS
