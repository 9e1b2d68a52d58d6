// The memory device: ROM images, RAM, cartridges and the 8 x 8 KB read and write maps.
//
// Lifecycle: construct (no buffers) -> Init (buffers, blocks, Reset) -> running -> destroyed.
// The CPU calls Fetch/Read/Write with its wait counter; the debugger calls them without one.
#pragma once

#include <array>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/types.h"
#include "memory/memblock.h"
#include "memory/romimage.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class MEM6 : public IDoko {
public:
    static constexpr int RomBlocks = 20;
    static constexpr int RamBlocks = 16;
    static constexpr DWORD ExtRomSize = 0x20000;
    static constexpr DWORD ExtRamSize = 0x20000;
    // The save-state section of the memory device and its models.
    static constexpr const char* DokoSectionName = "MEMORY";

    // ROM-side block indices.
    enum : int {
        RB_EMPTY = 0,    // "EmptyRom"
        RB_DISCARD = 1,  // "EmptyRam" on the ROM side: reads FFH, drops writes
        RB_EXT0 = 2,
        RB_EXT1 = 3,
        RB_MAIN0 = 4,  // 4..7
        RB_CG1 = 12,
        RB_CG2 = 13,
        RB_KANJI0 = 14,  // 14..17
        RB_VOICE0 = 18,  // 18..19
    };
    // RAM-side block indices.
    enum : int { AB_INT0 = 0, AB_EXT0 = 8, AB_SOLRAM = 11 };

    // use_ext_ram: INI "ExtRam".
    explicit MEM6(bool use_ext_ram);
    bool DokoLoad(cIni* ini) override;
    bool DokoSave(cIni* ini) override;
    ~MEM6() override;
    MEM6(const MEM6&) = delete;
    MEM6& operator=(const MEM6&) = delete;

    // rom_path: folder of the ROM images (INI "RomPath"); check_crc: INI "CheckCRC";
    // use_soldier: INI "UseSoldier" (forces external RAM). Loads the model's ROM set and ends
    // with Reset. False with error 2, 4, 5 or 6 set; the device must then not be used.
    virtual bool Init(const std::string& rom_path, bool check_crc, bool use_soldier) = 0;
    // INI "RomPatch": makes the BASIC ROM's bytes at 1CB4H-1CB5H read E6H BFH (AND 0BFH).
    virtual void Patch();
    virtual void Reset() = 0;
    // The 8255's port C bit 2 is 0: the character generator is visible to the CPU.
    virtual void SetCGBank(bool on) = 0;

    virtual BYTE ReadMainRom(WORD addr) const = 0;
    virtual BYTE ReadVram(WORD addr) const = 0;
    // ReadVram's address space as eight 8 KB pages: pages[a >> 13][a & 1FFFH] is
    // ReadVram(a). False when the model cannot give them (the video then uses ReadVram).
    virtual bool GetVramPages(const BYTE* pages[8]) const;
    virtual BYTE ReadExtRom(WORD addr) const;
    virtual BYTE ReadCGrom0(WORD addr) const;
    virtual BYTE ReadCGrom1(WORD addr) const;
    virtual BYTE ReadCGrom2(WORD addr) const;
    virtual const MemBlock* GetReadBlock(int page) const { return rmap[page & 7]; }
    virtual const MemBlock* GetWriteBlock(int page) const { return wmap[page & 7]; }
    // Section "MEMORY".
    virtual doko::Section DokoSection();

    // Opcode fetch: charges M1Wait only.
    BYTE Fetch(WORD addr, int* wait = nullptr) const {
        if (wait) *wait += M1Wait;
        return rmap[addr >> 13]->Read(addr);
    }
    BYTE Read(WORD addr, int* wait = nullptr) const { return rmap[addr >> 13]->Read(addr, wait); }
    void Write(WORD addr, BYTE data, int* wait = nullptr) { wmap[addr >> 13]->Write(addr, data, wait); }

    // Reads up to 128 KB of the file into the extension ROM (a shorter file leaves the rest
    // FFH). Error 16 when it cannot be opened. Neither call rebuilds the maps: reset afterwards.
    bool MountExtRom(const std::string& path);
    void UnmountExtRom();
    bool IsExtRomMounted() const { return ExtRomMounted; }
    const std::string& GetExtRomPath() const { return FilePath; }

    // The Soldier cartridge's bank register: bank value & 0FH of the cartridge at ExtRom0;
    // bit 4 write-protects SolRam.
    void SetSolBank(BYTE data);
    void Out7F(int port, BYTE data) {
        (void)port;
        SetSolBank(data);
    }

    bool IsCGBank() const { return CGBank; }
    bool GetUseExtRam() const { return UseExtRam; }
    bool GetUseSoldier() const { return UseSoldier; }
    bool GetCheckCRC() const { return CheckCRC; }
    int GetSolBank() const { return SolBank; }
    int GetM1Wait() const { return M1Wait; }
    const MemBlock& GetRomBlock(int i) const { return RomB[static_cast<size_t>(i)]; }
    const MemBlock& GetRamBlock(int i) const { return RamB[static_cast<size_t>(i)]; }

protected:
    // The part of Init every model shares: flags, the four common buffers, every block's
    // default. False with error 2.
    bool InitCommon(bool check_crc, bool use_soldier);
    // Loads the entries in order into the buffers; the first failure ends it.
    bool LoadRomSet(const RomInfo* table, std::vector<BYTE>* const* buffers, int count, const std::string& rom_path);
    // Names RAM blocks 8-15 after UseExtRam and UseSoldier (waits reset only where the
    // block's role changes).
    void SetExtRamBlocks();
    // The discard block stands for unfitted memory in both maps.
    MemBlock* Discard() { return &RomB[RB_DISCARD]; }
    MemBlock* EmptyRomBlock() { return &RomB[RB_EMPTY]; }
    MemBlock* Ext0() { return ExtRomMounted ? &RomB[RB_EXT0] : &RomB[RB_EMPTY]; }
    MemBlock* Ext1() { return ExtRomMounted ? &RomB[RB_EXT1] : &RomB[RB_EMPTY]; }
    MemBlock* ExtRamOrDiscard(int n) { return UseExtRam ? &RamB[static_cast<size_t>(AB_EXT0 + n)] : Discard(); }

    // The keys of every model before and after the model's own ("UseExtRam" ... "M1Wait"),
    // and the extension ROM's path and the RAM lines after them.
    static std::span<const doko::Field<MEM6>> HeadFields();
    static std::span<const doko::Field<MEM6>> TailFields();
    void AddContents(doko::Section& s);
    virtual DWORD SavedIntRamSize() const = 0;
    // Offset ranges [begin, end) of external RAM written to a state.
    virtual std::vector<std::pair<DWORD, DWORD>> SavedExtRamRanges() const = 0;
    virtual void RebuildMaps() = 0;

    bool CGBank = false;
    bool ExtRomMounted = false;
    bool UseExtRam;

    std::vector<BYTE> BasicRom;
    std::vector<BYTE> ExtRom;
    std::vector<BYTE> CGRom1;
    std::vector<BYTE> IntRam;
    std::vector<BYTE> ExtRam;
    std::vector<BYTE> EmptyRom;
    std::vector<BYTE> EmptyRam;

    std::array<MemBlock, RomBlocks> RomB;
    std::array<MemBlock, RamBlocks> RamB;
    MemBlock* rmap[8];
    MemBlock* wmap[8];

    std::string FilePath;
    int M1Wait = 1;
    bool CheckCRC = true;
    bool UseSoldier = false;
    int SolBank = 0;

private:
    class RomPathPart;
    class RamLinesPart;

    // Rebuilds the maps after a load, for the flags the state brought.
    void PostLoad();

    // Protected blocks write here.
    std::array<BYTE, MemBlock::Size> sink_{};
};
