// The video display generator device: the 360 x 230 indexed surface the video core draws
// into, display-memory paging, the video ports and the CRT timing events.
//
// Wiring (done by the machine):
//   vdg = new VDG60(vm, MakeDeviceID("VDG1"), sche, mem);  // VDG62 with "VDG2" on mkII/6601
//   if (!vdg->Init()) fail;                                // events 1-3 and the surface
//   vdg->SetPalette(palette.data(), 256);
//   vdg->SetMode4Color(cfg->GetMode4Color());
// then vdg->RenderFrame() draws a frame, vdg->IsDisp() is the CPU's bus request (the
// display is fetching memory), vdg->SetCrtDisp() is the 8255's port C bit 1.
#pragma once

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"
#include "video/mc6847.h"
#include "video/vsurface.h"

class MEM6;

class VDG6 : public P6DEVICE, public VSurface, public virtual cMC6847core, public IDoko {
public:
    // Scheduler event identifiers.
    enum : int { EID_VSYNC = 1, EID_DISPSTART = 2, EID_DISPEND = 3 };
    static constexpr double FieldRate = 60.0;
    static constexpr double LineRate = 15720.0;

    // sche runs the CRT timing; mem supplies display memory and the character generators
    // (not owned).
    VDG6(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem, int line_length, int display_length);
    ~VDG6() override;

    void EventCallback(int id, int remaining) override;

    // Adds the three repeating events to the machine's scheduler and creates the surface;
    // false when either fails.
    virtual bool Init();

    // The display is fetching memory: the CPU's bus request.
    bool IsDisp() const { return OnDisp; }
    // The same as a flag the CPU reads before every instruction (CPU6::Wiring).
    const bool* DispFlag() const { return &OnDisp; }

    // Section "VDG".
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    virtual doko::Section DokoSection() = 0;

    BYTE GetAddrOff() const { return AddrOff; }
    int GetVLcnt() const { return VLcnt; }

    // The system latch: display memory page in bits 1-2 (the whole byte is kept).
    void OutB0H(int port, BYTE data);

protected:
    BYTE* BufferAddress() override { return Pixels(); }
    int BufferPitch() const override { return Pitch(); }
    int BufferHeight() const override { return Height(); }
    BYTE FetchAttr() override;
    BYTE FetchData() override;
    BYTE Font1(WORD index) override;
    // A row at once, its addresses worked out once instead of per byte.
    void FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) override;

    // Where the model's current screen keeps the display row VAddr (ReadVram space, sums
    // modulo 10000H): attribute h at attr_base + ((VAddr * columns + h) & attr_mask), display
    // byte h at data_base + VAddr * columns + h.
    struct RowLayout {
        int attr_base;
        int data_base;
        int columns;
        int attr_mask;
    };
    virtual RowLayout DisplayRows() const = 0;
    // The N60 screen: 32 columns, the attributes in the 512 bytes at base, the display
    // bytes from base + 200H.
    static RowLayout N60Rows(int base) { return {base, base + 0x200, 32, 0x1FF}; }
    // Addresses of the current attribute and display bytes.
    WORD GetAttrAddr() const;
    WORD GetVramAddr() const;
    // Page code of AddrOff: 0, 2, 4 or 6.
    int Page() const { return (AddrOff + 4) & 6; }

    // The keys of every model up to "RowCntA" and from "AT_AG" to "OnDisp"; a model puts its
    // own around them, and the event records last.
    static std::span<const doko::Field<VDG6>> HeadFields();
    static std::span<const doko::Field<VDG6>> TailFields();
    void AddEventRecords(doko::Section& s);

    const MEM6* mem;
    BYTE AddrOff = 0;
    int VLcnt = 192;
    bool OnDisp = false;
    const int LineLength;
    const int DisplayLength;
};

class VDG60 : public VDG6, public cMC6847_1, public Device {
public:
    enum OutHandler : BYTE { kOutPage, kOutCount };

    VDG60(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem);
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }
    // "RowCntG" after "RowCntA".
    doko::Section DokoSection() override;

protected:
    BYTE Font0(WORD index) override;
    RowLayout DisplayRows() const override { return N60Rows(Page() * 0x1000); }

private:
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};

class VDG62 : public VDG6, public cMC6847_2, public Device {
public:
    enum InHandler : BYTE { kInMode, kInCount };
    enum OutHandler : BYTE { kOutPage, kOutColorSelect, kOutMode, kOutCount };

    VDG62(VM6* vm, DeviceID id, cSche* sche, const MEM6* mem);
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Colour select: Css1 = bit 0, Css2 = bit 1, Css3 = bit 2.
    void OutC0H(int port, BYTE data);
    // Screen mode: N60Win = bit 1, Mk2CharMode = bit 2, Mk2GraphMode = bit 3.
    void OutC1H(int port, BYTE data);
    BYTE InC1H(int port);
    // The N66 mode keys after "OnDisp".
    doko::Section DokoSection() override;

protected:
    BYTE Font2(WORD index) override;
    // The N60 screen in internal RAM; the N66 screen 40 columns with 8 KB of attributes.
    RowLayout DisplayRows() const override;

private:
    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
