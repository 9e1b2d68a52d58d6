// PC-6001 memory: a fixed map that depends only on what is fitted.
#pragma once

#include "core/device.h"
#include "memory/mem6.h"

class MEM60 : public MEM6, public Device {
public:
    enum OutHandler : BYTE { kOutSolBank, kOutCount };

    // id: "MEM1"; use_ext_ram: INI "ExtRam".
    MEM60(DeviceID id, bool use_ext_ram);
    ~MEM60() override;

    bool Init(const std::string& rom_path, bool check_crc, bool use_soldier) override;
    void Reset() override;
    void SetCGBank(bool on) override;

    BYTE ReadMainRom(WORD addr) const override { return BasicRom[addr & 0x3FFF]; }
    // 0000H-3FFFH: external RAM; 4000H-FFFFH: internal RAM.
    BYTE ReadVram(WORD addr) const override { return addr < 0x4000 ? ExtRam[addr] : IntRam[addr & 0x3FFF]; }
    bool GetVramPages(const BYTE* pages[8]) const override;
    BYTE ReadCGrom0(WORD addr) const override;

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    static const RomInfo rom_set[];  // load order: BASIC, CGROM60S (optional), CG, internal RAM
    static constexpr int rom_set_count = 4;

protected:
    // Builds both maps (they are the same on this model).
    void SetMemBlock();

    DWORD SavedIntRamSize() const override { return 0x4000; }
    std::vector<std::pair<DWORD, DWORD>> SavedExtRamRanges() const override;
    void RebuildMaps() override { SetMemBlock(); }

    std::vector<BYTE> CGRom0;  // "CGROM60S.60"

private:
    MemBlock* Page3Block();

    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
