// The parallel interface device "8255": the 8255 core on the main CPU's ports 90H-93H and
// on the sub-CPU's bus, the printer on port B and port C bit 0, the display enable on bit 1
// and the character-generator bank on bit 2.
#pragma once

#include <functional>

#include "core/device.h"
#include "core/iobus.h"
#include "peripherals/d8255.h"
#include "peripherals/printer.h"
#include "persistence/doko.h"

class PIO6 : public P6DEVICE, public Device, public cD8255, public cPRT, public IDoko {
public:
    // id: "8255".
    PIO6(VM6* vm, DeviceID id);
    ~PIO6() override;

    // Reset state of the core (the printer keeps its file and strobe level).
    void Reset() { cD8255::Reset(); }

    // Where port C bits 1 and 2 go: the video device's display enable (the bit's level) and
    // the memory device's character-generator bank (true when bit 2 is 0). Until set they
    // go nowhere.
    void SetCrtDispHook(std::function<void(bool)> hook) { crt_disp_ = std::move(hook); }
    void SetCGBankHook(std::function<void(bool)> hook) { cg_bank_ = std::move(hook); }
    // Called when the main CPU has put a byte into the mode-2 output buffer while the
    // acknowledge line is idle: the sub-CPU takes it at once (SUB6::OnDataFromMain).
    void SetDataFromMainHook(std::function<void()> hook) { data_from_main_ = std::move(hook); }

    // Main bus. In: 0 port A, 1 port C, 2 control (reads FFH). Out: 0 A, 1 B, 2 C, 3 control.
    BYTE InA(int port);
    BYTE InC(int port);
    BYTE InCtrl(int port);
    void OutA(int port, BYTE data);
    void OutB(int port, BYTE data);
    void OutC(int port, BYTE data);
    void OutCtrl(int port, BYTE data);
    // Sub bus. In: 3 port A peripheral side (port 0), 4 IBF (port 3), 5 OBF (port 4).
    // Out: 4 port A peripheral side (port 0).
    BYTE InAPeripheral(int port);
    BYTE InIBF(int port);
    BYTE InOBF(int port);
    void OutAPeripheral(int port, BYTE data);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Connection tables: the PC-6001 (90H-9FH, the four ports repeated), the other models
    // (90H-93H), and the sub bus (ports 0, 3, 4).
    static const IOBus::Connector c_ports60[];
    static const IOBus::Connector c_ports62[];
    static const IOBus::Connector c_subports[];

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
        if (crt_disp_) crt_disp_(on);
    }
    void SetCGBank(bool on) {
        if (cg_bank_) cg_bank_(on);
    }

    std::function<void(bool)> crt_disp_;
    std::function<void(bool)> cg_bank_;
    std::function<void()> data_from_main_;

    static const InFuncPtr indef[];
    static const OutFuncPtr outdef[];
    static const PortDescriptor descriptor;
};
