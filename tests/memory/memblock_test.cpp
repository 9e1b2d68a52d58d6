/*
 * Tests one 8 KB block on its own: its read and write waits, its protect flag, the fate of writes
 * it does not accept, and the limit on its name.
 */
#include <gtest/gtest.h>

#include <vector>

#include "memory/memblock.h"

namespace {

TEST(MemBlock, WaitsAreChargedOnlyWithACounterAndProtectDropsWrites) {
    std::vector<BYTE> page(MemBlock::Size, 0x11);
    BYTE sink[MemBlock::Size];
    MemBlock b;
    b.SetSink(sink);
    b.Set("IntRam0", page.data(), 2, 3);
    b.SetProtect(false);

    int wait = 0;
    // E123H & 1FFFH is 0123H, the same byte that the read at 2123H reaches.
    b.Write(0xE123, 0x5A, &wait);  // only the offset counts
    EXPECT_EQ(page[0x0123], 0x5A);
    EXPECT_EQ(b.Read(0x2123, &wait), 0x5A);
    EXPECT_EQ(wait, 3 + 2);
    b.Write(0x0124, 0x77);
    EXPECT_EQ(b.Read(0x0124), 0x77);
    EXPECT_EQ(wait, 5);

    b.SetProtect(true);
    b.Write(0x0123, 0x00, &wait);
    EXPECT_EQ(page[0x0123], 0x5A) << "protected block took a write";
    EXPECT_EQ(wait, 8) << "a dropped write still costs its wait";
    b.SetProtect(false);
    b.Write(0x0123, 0x01);
    EXPECT_EQ(page[0x0123], 0x01);

    EXPECT_EQ(b.GetWait(), 0x0302);  // write wait high, read wait low
    EXPECT_EQ(b.GetName(), "IntRam0");
}

TEST(MemBlock, SetKeepsProtectAndUnsetBlockReadsFF) {
    MemBlock b;
    EXPECT_EQ(b.Read(0x1FFF), 0xFF);
    b.Write(0x0000, 0x12);  // goes nowhere
    EXPECT_EQ(b.Read(0x0000), 0xFF);

    std::vector<BYTE> rom(MemBlock::Size, 0xC3);
    b.Set("MainRom0", rom.data(), 1, 1);
    // A new block starts out protected and Set leaves the flag alone, so RAM needs
    // SetProtect(false) before it takes writes.
    EXPECT_TRUE(b.GetProtect());
    b.Write(0x10, 0x00);
    EXPECT_EQ(rom[0x10], 0xC3);

    b.Set(std::string(40, 'x'), rom.data(), 0, 0);
    EXPECT_EQ(b.GetName().size(), MemBlock::MaxName);
}

}  // namespace
