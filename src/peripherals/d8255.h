// uPD8255 programmable peripheral interface: modes 0, 1 and 2 of port A (2 with the
// bidirectional handshake), modes 0 and 1 of port B, port C bit set/reset.
//
// "Main" operations are the CPU side (ports A, B, C and the control word); WriteAPeripheral,
// ReadAPeripheral and the handshake flags are the peripheral side of port A in mode 2.
// Derived classes react to port changes through the Job* hooks, which do nothing here.
#pragma once

#include "base/types.h"
#include "persistence/dokosection.h"

class cD8255 {
public:
    cD8255();
    virtual ~cD8255() = default;

    void Reset();

    // CPU side.
    void WriteA(BYTE data);
    void WriteB(BYTE data);
    void WriteC(BYTE data);
    void WriteControl(BYTE data);
    BYTE ReadA();
    BYTE ReadB();
    BYTE ReadC();

    // Peripheral side of port A (mode 2 only).
    void WriteAPeripheral(BYTE data);
    BYTE ReadAPeripheral();
    // Input buffer full / output buffer flag as the peripheral sees them; 0 outside mode 2.
    BYTE GetIBF() const { return ModeA == 2 ? HSIBF0 : 0; }
    BYTE GetOBF() const { return ModeA == 2 ? HSOBF0 : 0; }

    // Section "8255": every core field.
    doko::Section DokoSection();

    // Read-only views for the debugger and the tests.
    BYTE GetPortA() const { return PortA; }
    BYTE GetPortB() const { return PortB; }
    BYTE GetPortC() const { return PortC; }
    BYTE GetPortAbuf() const { return PortAbuf; }
    int GetModeA() const { return ModeA; }
    int GetModeB() const { return ModeB; }
    bool GetINT() const { return HSINT0; }
    bool GetSTB() const { return HSSTB0; }
    bool GetDAK() const { return HSDAK0; }
    bool GetRIE() const { return RIE0; }
    bool GetWIE() const { return WIE0; }

protected:
    // After a CPU write of port A.
    virtual void JobWriteA() {}
    // After a write of port B, with the value.
    virtual void JobWriteB(BYTE) {}
    // After a change of the low half of port C, with the whole port C.
    virtual void JobWriteC1(BYTE) {}
    // After a change of the high half of port C, with the whole port C.
    virtual void JobWriteC2(BYTE) {}
    // After a bit set/reset control word, with the word.
    virtual void JobWriteD(BYTE) {}
    // Before a CPU read of port A, B, C.
    virtual void JobReadA() {}
    virtual void JobReadB() {}
    virtual void JobReadC() {}

    BYTE PortA, PortB, PortC, PortAbuf;
    int ModeA, ModeB;
    bool PortAdir, PortBdir, PortC1dir, PortC2dir;  // true = input
    bool HSINT0, HSWINT0, HSRINT0;
    bool HSSTB0;  // strobe input, true = inactive
    bool HSIBF0;  // input buffer full
    bool HSDAK0;  // acknowledge input, true = inactive
    bool HSOBF0;  // output buffer flag, true = empty
    bool RIE0, WIE0;
};
