/*
 * Reads the machine for the debug windows and copes with parts that are absent: without a CPU the
 * registers are value-initialised, without memory Peek returns 0xFF, and a missing block has an
 * empty name.
 */
#include "debugwin/vmview.h"

#include "cpu/cpu6.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "memory/memblock.h"

cZ80::Register VmView::Registers() const {
    cZ80::Register reg{};
    if (vm_ && vm_->cpu) vm_->cpu->GetRegister(&reg);
    return reg;
}

BYTE VmView::Peek(WORD addr) const { return vm_ && vm_->mem ? vm_->mem->Read(addr) : 0xFF; }

std::string VmView::ReadBankName(int block) const {
    const MemBlock* b = vm_ && vm_->mem ? vm_->mem->GetReadBlock(block) : nullptr;
    return b ? b->GetName() : std::string();
}

std::string VmView::WriteBankName(int block) const {
    const MemBlock* b = vm_ && vm_->mem ? vm_->mem->GetWriteBlock(block) : nullptr;
    return b ? b->GetName() : std::string();
}
