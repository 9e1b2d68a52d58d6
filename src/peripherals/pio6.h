// The parallel interface device "8255": the 8255 core on the main CPU's bus and on the
// sub-CPU's bus, the printer on port B and port C bit 0, the display enable on bit 1 and
// the character-generator bank on bit 2.
#pragma once

#include <functional>

#include "core/device.h"
#include "peripherals/d8255.h"
#include "peripherals/printer.h"
#include "persistence/doko.h"

class PIO6 : public P6DEVICE, public Device, public cD8255, public cPRT, public IDoko {
public:
    // Main-bus handlers (the control port reads FFH; port B cannot be read), then the
    // sub-bus handlers of the peripheral side.
    enum InHandler : BYTE { kInPortA, kInPortC, kInControl, kInPeripheralA, kInIBF, kInOBF, kInCount };
    enum OutHandler : BYTE { kOutPortA, kOutPortB, kOutPortC, kOutControl, kOutPeripheralA, kOutCount };

    // Where the 8255's lines go; an empty hook goes nowhere.
    struct Hooks {
        // Port C bit 1: the video device's display enable (the bit's level).
        std::function<void(bool)> crt_disp;
        // Port C bit 2: the memory device's character-generator bank (true when the bit is 0).
        std::function<void(bool)> cg_bank;
        // The main CPU has put a byte into the mode-2 output buffer while the acknowledge
        // line is idle: the sub-CPU takes it at once (SUB6::OnDataFromMain).
        std::function<void()> data_from_main;
    };

    // id: "8255". The 8255 has no events; sche may be null.
    PIO6(VM6* vm, DeviceID id, cSche* sche, Hooks hooks);
    ~PIO6() override;

    // Reset state of the core (the printer keeps its file and strobe level).
    void Reset() { cD8255::Reset(); }

    BYTE InA(int port);
    BYTE InC(int port);
    BYTE InCtrl(int port);
    void OutA(int port, BYTE data);
    void OutB(int port, BYTE data);
    void OutC(int port, BYTE data);
    void OutCtrl(int port, BYTE data);
    BYTE InAPeripheral(int port);
    BYTE InIBF(int port);
    BYTE InOBF(int port);
    void OutAPeripheral(int port, BYTE data);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Section "8255".
    bool DokoLoad(cIni* ini) override { return DokoSection().Load(ini); }
    bool DokoSave(cIni* ini) override { return DokoSection().Save(ini); }

protected:
    void JobWriteA() override;
    void JobWriteB(BYTE data) override;
    void JobWriteC1(BYTE data) override;
    void JobWriteD(BYTE data) override;

private:
    void SetCrtDisp(bool on) {
        if (hooks_.crt_disp) hooks_.crt_disp(on);
    }
    void SetCGBank(bool on) {
        if (hooks_.cg_bank) hooks_.cg_bank(on);
    }

    const Hooks hooks_;

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
