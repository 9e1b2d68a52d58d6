/*
 * Redraws the memory window on each Update: the bank names for reading and writing, then rows of
 * bytes in hex and as characters. Names and row addresses take their colour from the same table,
 * so a row can be matched to its bank.
 */
#include "debugwin/wndmem.h"

namespace {
constexpr int kBankColors[8] = {7, 9, 10, 11, 12, 13, 14, 15};
}

bool cWndMem::Init() {
    address_ = 0;
    return InitConsole(CellColumns, CellRows, "MEMORY");
}

int cWndMem::BankColor(WORD addr) { return kBankColors[addr >> 13]; }

void cWndMem::Update() {
    if (!Pixels()) return;
    const IMachineView& view = View();
    SetColor(15, 0);
    Cls();
    auto banks = [&](bool write) {
        for (int block = 0; block < 8; ++block) {
            if (block == 4) PutText("\n ");
            SetColor(kBankColors[block]);
            const std::string name = write ? view.WriteBankName(block) : view.ReadBankName(block);
            Print(" %-8s", name.c_str());
        }
    };
    PutText("R");
    banks(false);
    PutText("\nW");
    banks(true);
    PutText("\n");

    WORD addr = address_;
    // The bank lists fill four rows and a blank one follows, hence the 5.
    for (int row = 0; row < Rows() - 5; ++row) {
        PutText("\n");
        SetColor(BankColor(addr));
        Print("%04X:", addr);
        SetColor(15);
        BYTE bytes[8];
        for (int i = 0; i < 8; ++i) {
            // The cast wraps at the top of memory: FFFCH plus 4 reads 0000H.
            bytes[i] = view.Peek(static_cast<WORD>(addr + i));
            Print("%02X ", bytes[i]);
        }
        for (BYTE b : bytes) PutCharH(b);
        addr = static_cast<WORD>(addr + 8);
    }
}
