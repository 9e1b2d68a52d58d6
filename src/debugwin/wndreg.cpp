/*
 * Prints one snapshot of the registers, with the flags spelled out and the instruction at PC
 * below. The instruction's text comes from a callback that is given the same view and the
 * snapshot's PC.
 */
#include "debugwin/wndreg.h"

bool cWndReg::Init() { return InitConsole(CellColumns, CellRows, "REGISTER"); }

std::string cWndReg::FlagText(BYTE f) {
    static const char kNames[] = "SZ.H.PNC";
    std::string text(8, '.');
    // Goes from bit 7 down to bit 0: F = 41H matches at i 1 and 7 and gives ".Z.....C". Bits 5 and
    // 3 look the same set or clear, as their name is a dot.
    for (int i = 0; i < 8; ++i)
        if (f & (0x80 >> i)) text[static_cast<size_t>(i)] = kNames[i];
    return text;
}

void cWndReg::Update() {
    if (!Pixels()) return;
    const cZ80::Register r = View().Registers();
    SetColor(15, 0);
    Cls();
    Locate(0, 0);
    Print("AF :%04X  BC :%04X  DE :%04X  HL :%04X", r.AF, r.BC, r.DE, r.HL);
    Locate(0, 1);
    Print("AF':%04X  BC':%04X  DE':%04X  HL':%04X", r.AF1, r.BC1, r.DE1, r.HL1);
    Locate(0, 2);
    Print("IX :%04X  IY :%04X  PC :%04X  SP :%04X", r.IX, r.IY, r.PC, r.SP);
    Locate(0, 3);
    Print("FLAG:[%s] I:%02X IFF:%d IM:%1d HALT:%1d", FlagText(static_cast<BYTE>(r.AF)).c_str(), r.I, r.IFF1 ? 1 : 0,
          r.IM, r.Halt ? 1 : 0);
    Locate(0, 4);
    Print("--------------------------------------");
    Locate(0, 5);
    std::string line = disassembler_ ? disassembler_(View(), r.PC) : std::string();
    // A longer line would wrap below the last row and scroll the window.
    if (line.size() > 36) line.resize(36);
    Print(" %-36s", line.c_str());
}
