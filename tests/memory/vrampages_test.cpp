// The video's direct view of display memory must read what ReadVram reads, on every model
// and every address.
#include <gtest/gtest.h>

#include <string>

#include "memory/mem60.h"
#include "memory/mem62.h"
#include "support/memory_fixture.h"

namespace {

using memtest::MakeMem;
using memtest::RomFolder;

// Gives every RAM byte a value that differs between pages and offsets, so a page or offset
// taken from the wrong place shows.
void FillRam(MEM6& m) {
    for (int i = 0; i < MEM6::RamBlocks; ++i) {
        const MemBlock& b = m.GetRamBlock(i);
        if (b.GetName().rfind("IntRam", 0) != 0 && b.GetName().rfind("ExtRam", 0) != 0) continue;
        for (int j = 0; j < MemBlock::Size; ++j) b.GetData()[j] = static_cast<BYTE>(j * 7 + (j >> 8) + i * 37 + 1);
    }
}

void ExpectPagesMatchReadVram(const MEM6& m) {
    const BYTE* pages[8];
    ASSERT_TRUE(m.GetVramPages(pages));
    int mismatches = 0;
    for (int a = 0; a < 0x10000; ++a)
        if (pages[a >> 13][a & MemBlock::Mask] != m.ReadVram(static_cast<WORD>(a)) && mismatches++ < 5)
            ADD_FAILURE() << std::hex << "address " << a;
    EXPECT_EQ(mismatches, 0);
}

TEST(VramPages, AgreeWithReadVram) {
    RomFolder roms;
    for (bool ext_ram : {false, true}) {
        SCOPED_TRACE(ext_ram ? "external RAM" : "no external RAM");
        auto m60 = MakeMem<MEM60>(roms, ext_ram);
        FillRam(*m60);
        ExpectPagesMatchReadVram(*m60);
        auto m62 = MakeMem<MEM62>(roms, ext_ram);
        FillRam(*m62);
        ExpectPagesMatchReadVram(*m62);
        auto m66 = MakeMem<MEM66>(roms, ext_ram);
        FillRam(*m66);
        ExpectPagesMatchReadVram(*m66);
    }
}

}  // namespace
