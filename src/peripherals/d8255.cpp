/*
 * Models an 8255 parallel port chip, with the CPU on one side and a peripheral on the other. The
 * CPU methods update the latches and call Job hooks, through which a derived class connects its
 * device. In port A mode 2 bytes pass through a handshake: WriteA marks the output buffer full
 * until ReadAPeripheral takes the byte, and WriteAPeripheral fills the input buffer until ReadA
 * empties it. ReadC turns these flags into status bits and refreshes the interrupt flag HSINT0.
 */
#include "peripherals/d8255.h"

namespace {
const char* const SECTION = "8255";
}

cD8255::cD8255() { Reset(); }

void cD8255::Reset() {
    PortA = PortB = PortC = PortAbuf = 0;
    ModeA = ModeB = 0;
    // True means input, so CPU writes to A and B are ignored until WriteControl makes the ports
    // outputs.
    PortAdir = PortBdir = PortC1dir = PortC2dir = true;
    HSINT0 = HSWINT0 = HSRINT0 = false;
    HSSTB0 = true;
    HSIBF0 = false;
    HSDAK0 = true;
    HSOBF0 = true;
    RIE0 = WIE0 = false;
}

void cD8255::WriteA(BYTE data) {
    if (PortAdir) return;
    PortA = data;
    if (ModeA == 2) {
        HSWINT0 = false;
        // Flags change before JobWriteA: a hook that calls ReadAPeripheral at once marks the
        // buffer empty again, and setting it full afterwards would undo that.
        if (HSDAK0) HSOBF0 = false;  // output buffer full
    }
    JobWriteA();
}

void cD8255::WriteB(BYTE data) {
    if (PortBdir) return;
    PortB = data;
    JobWriteB(data);
}

void cD8255::WriteC(BYTE data) {
    if (ModeA != 0) {
        // Bits 3..7 belong to the port A handshake; only bits 0..2 are free.
        PortC = static_cast<BYTE>((PortC & 0xF8) | (data & 0x07));
        if (ModeB == 1) data = PortC;
    } else if (ModeB == 1) {
        // Port C's low four bits are kept, so the upper-half write below carries bit 3 over
        // unchanged.
        data = static_cast<BYTE>((data & 0xF0) | (PortC & 0x0F));
    }
    if (!PortC1dir && ModeB == 0) {
        // Outside mode 0, bit 3 belongs to the port A handshake and is left out of the mask.
        const BYTE mask = ModeA != 0 ? 0x07 : 0x0F;
        PortC = static_cast<BYTE>((PortC & ~mask) | (data & mask));
        JobWriteC1(PortC);
    }
    if (!PortC2dir && ModeA == 0) {
        PortC = static_cast<BYTE>((data & 0xF8) | (PortC & 0x07));
        JobWriteC2(PortC);
    }
}

void cD8255::WriteControl(BYTE data) {
    // Bit 7 set selects modes and directions; clear, it sets or resets one bit of port C. 92H, for
    // example, gives mode 0 with A and B as inputs and both halves of C as outputs.
    if (data & 0x80) {
        ModeA = (data & 0x40) ? 2 : ((data >> 5) & 1);
        PortAdir = data & 0x10;
        PortC2dir = data & 0x08;
        ModeB = (data >> 2) & 1;
        PortBdir = data & 0x02;
        PortC1dir = data & 0x01;
        PortA = PortB = 0;
        // In mode 2, bit 7 is the output buffer flag, and 1 means empty.
        PortC = ModeA == 2 ? 0x80 : 0;
        return;
    }
    const int bit = (data >> 1) & 7;
    const bool set = data & 1;
    if (ModeA == 2) {
        // Bits 4 and 6 are interrupt enables in this mode: 09H turns RIE0 on and 0DH turns WIE0
        // on. Bits 3, 5 and 7 are status that ReadC computes, so writes to them are dropped.
        switch (bit) {
        case 4: RIE0 = set; break;
        case 6: WIE0 = set; break;
        case 3:
        case 5:
        case 7: break;
        default: PortC = static_cast<BYTE>(set ? (PortC | (1 << bit)) : (PortC & ~(1 << bit))); break;
        }
    } else {
        PortC = static_cast<BYTE>(set ? (PortC | (1 << bit)) : (PortC & ~(1 << bit)));
    }
    JobWriteD(data);
}

BYTE cD8255::ReadA() {
    // The hook runs first, so a byte it delivers through WriteAPeripheral is returned by this same
    // read.
    JobReadA();
    if (ModeA != 2) return PortA;
    HSRINT0 = false;
    if (HSIBF0) PortA = PortAbuf;
    const BYTE result = PortA;
    if (HSSTB0) HSIBF0 = false;
    return result;
}

BYTE cD8255::ReadB() {
    JobReadB();
    return PortB;
}

BYTE cD8255::ReadC() {
    JobReadC();
    if (ModeA != 2) return PortC;
    // A write interrupt needs an empty output buffer and WIE0. With WIE0 on, no input waiting and
    // the low bits 0, the result is 80H + 40H + 08H = C8H.
    HSWINT0 = HSOBF0 && WIE0 && HSDAK0;
    if (HSIBF0 && RIE0 && HSSTB0) {
        HSRINT0 = true;
        HSINT0 = true;
    } else {
        HSRINT0 = false;
        HSINT0 = HSWINT0;
    }
    PortC = static_cast<BYTE>((HSOBF0 ? 0x80 : 0) | (WIE0 ? 0x40 : 0) | (HSIBF0 ? 0x20 : 0) | (RIE0 ? 0x10 : 0) |
                              (HSINT0 ? 0x08 : 0) | (PortC & 0x07));
    return PortC;
}

// Ignored outside mode 2. There is one byte of buffer, so a second byte before ReadA replaces the
// first.
void cD8255::WriteAPeripheral(BYTE data) {
    if (ModeA != 2) return;
    PortAbuf = data;
    if (HSSTB0) {
        HSIBF0 = true;
        HSRINT0 = true;
    } else if (HSIBF0) {
        HSRINT0 = true;
    }
    HSSTB0 = true;
}

// Outside mode 2 this just returns the latch and changes no flag.
BYTE cD8255::ReadAPeripheral() {
    if (ModeA == 2) {
        if (HSDAK0) {
            HSOBF0 = true;  // buffer empty
            HSWINT0 = true;
        } else if (HSOBF0) {
            HSWINT0 = true;
        }
        HSDAK0 = true;
    }
    return PortA;
}

doko::Section cD8255::DokoSection() {
    using F = doko::Field<cD8255>;
    static constexpr F fields[] = {
        F::Hex2<&cD8255::PortA>("PortA"),         F::Hex2<&cD8255::PortB>("PortB"),
        F::Hex2<&cD8255::PortC>("PortC"),         F::Hex2<&cD8255::PortAbuf>("PortAbuf"),
        F::Dec<&cD8255::ModeA>("ModeA", 0, 2),    F::Dec<&cD8255::ModeB>("ModeB", 0, 1),
        F::Flag<&cD8255::PortAdir>("PortAdir"),   F::Flag<&cD8255::PortBdir>("PortBdir"),
        F::Flag<&cD8255::PortC1dir>("PortC1dir"), F::Flag<&cD8255::PortC2dir>("PortC2dir"),
        F::Flag<&cD8255::HSINT0>("HSINT0"),       F::Flag<&cD8255::HSWINT0>("HSWINT0"),
        F::Flag<&cD8255::HSRINT0>("HSRINT0"),     F::Flag<&cD8255::HSSTB0>("HSSTB0"),
        F::Flag<&cD8255::HSIBF0>("HSIBF0"),       F::Flag<&cD8255::HSDAK0>("HSDAK0"),
        F::Flag<&cD8255::HSOBF0>("HSOBF0"),       F::Flag<&cD8255::RIE0>("RIE0"),
        F::Flag<&cD8255::WIE0>("WIE0"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    return s;
}
