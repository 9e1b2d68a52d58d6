// PC-6001mkII and PC-6601 memory: maps set by the bank registers F0H-F3H, F8H and C1H/C2H.
#pragma once

#include "core/device.h"
#include "memory/mem6.h"

class MEM62 : public MEM6, public Device {
public:
    enum InHandler : BYTE { kInRf0, kInRf1, kInRf2, kInWaits, kInCount };
    enum OutHandler : BYTE {
        kOutSolBank,      // the Soldier cartridge's bank register
        kOutCGRomSelect,  // which character generator the CG bank shows
        kOutKanjiRom,     // kanji ROM on or off, left or right half
        kOutIgnored,
        kOutRf0,       // read banks of 0000H-7FFFH
        kOutRf1,       // read banks of 8000H-FFFFH
        kOutRf2,       // write banks
        kOutWaits,     // M1, ROM and RAM waits
        kOutCGAccess,  // character generator page and wait
        kOutCount
    };

    // id: "MEM1"; use_ext_ram: INI "ExtRam".
    MEM62(DeviceID id, bool use_ext_ram);
    ~MEM62() override;

    bool Init(const std::string& rom_path, bool check_crc, bool use_soldier) override;
    void Reset() override;
    void SetCGBank(bool on) override;

    BYTE ReadMainRom(WORD addr) const override { return BasicRom[addr & 0x7FFF]; }
    BYTE ReadVram(WORD addr) const override { return IntRam[addr]; }
    bool GetVramPages(const BYTE* pages[8]) const override;
    BYTE ReadCGrom2(WORD addr) const override;

    // Bank registers as tables of port writes see them.
    BYTE GetRf0() const { return Rf0; }
    BYTE GetRf1() const { return Rf1; }
    BYTE GetRf2() const { return Rf2; }
    int GetCGPage() const { return CGPage; }
    bool GetCGRomSelect() const { return cgrom; }

    // The bank registers after "UseExtRam".
    doko::Section DokoSection() override;

    // Port handlers (public so that fixtures can drive them without a bus).
    void OutC1(int port, BYTE data);
    void OutC2(int port, BYTE data);
    void OutC3(int port, BYTE data);
    void OutF0(int port, BYTE data);
    void OutF1(int port, BYTE data);
    void OutF2(int port, BYTE data);
    void OutF3(int port, BYTE data);
    void OutF8(int port, BYTE data);
    BYTE InF0(int port);
    BYTE InF1(int port);
    BYTE InF2(int port);
    BYTE InF3(int port);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Load order: BASIC, CG, second CG, kanji, voice, internal RAM.
    static const RomInfo rom_set[];
    static constexpr int rom_set_count = 6;

protected:
    virtual const RomInfo* RomSet() const { return rom_set; }

    void SetMemBlockR();
    void SetMemBlockW();

    DWORD SavedIntRamSize() const override { return 0x10000; }
    std::vector<std::pair<DWORD, DWORD>> SavedExtRamRanges() const override { return {{0, ExtRamSize}}; }
    void RebuildMaps() override {
        SetMemBlockR();
        SetMemBlockW();
    }

    std::vector<BYTE> CGRom2;
    std::vector<BYTE> KanjiRom;
    std::vector<BYTE> VoiceRom;
    bool cgrom = true;
    bool kj_rom = true;
    bool kj_LR = true;
    int CGPage = 3;
    BYTE Rf0 = 0x71;
    BYTE Rf1 = 0xDD;
    BYTE Rf2 = 0x50;

private:
    // The two blocks an area's 4-bit read code selects.
    void AreaRead(int area, int code, MemBlock*& lo, MemBlock*& hi);

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};

// PC-6601: the mkII's memory with its own ROM file names.
class MEM66 : public MEM62 {
public:
    MEM66(DeviceID id, bool use_ext_ram) : MEM62(id, use_ext_ram) {}

    static const RomInfo rom_set[];

protected:
    const RomInfo* RomSet() const override { return rom_set; }
};
