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

    void EventCallback(int id, int clock) override;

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
    // Addresses of the current attribute and display bytes (ReadVram space).
    virtual WORD GetVramAddr() const = 0;
    virtual WORD GetAttrAddr() const = 0;
    // Page code of AddrOff: 0, 2, 4 or 6.
    int Page() const { return (AddrOff + 4) & 6; }

    // Save-state hooks of the models: keys written after "RowCntA" and after "OnDisp"; the
    // load checks the model's keys and keeps them aside until Commit.
    virtual bool SaveCounterKeys(cIni* ini) = 0;
    virtual bool SaveModeKeys(cIni* ini) = 0;
    virtual bool LoadModelKeys(cIni* ini) = 0;
    virtual void CommitModelKeys() = 0;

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

protected:
    BYTE Font0(WORD index) override;
    WORD GetVramAddr() const override { return VramAddrAt(HAddr); }
    WORD GetAttrAddr() const override { return AttrAddrAt(HAddr); }
    // A row at once, addresses computed here instead of per byte through the virtual calls.
    void FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) override;
    bool SaveCounterKeys(cIni* ini) override;
    bool SaveModeKeys(cIni* ini) override;
    bool LoadModelKeys(cIni* ini) override;
    void CommitModelKeys() override;

private:
    WORD AttrAddrAt(int h) const { return static_cast<WORD>(Page() * 0x1000 + ((VAddr * 32 + h) & 0x1FF)); }
    WORD VramAddrAt(int h) const { return static_cast<WORD>(Page() * 0x1000 + 0x200 + VAddr * 32 + h); }

    int pending_rowcntg_ = -1;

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

protected:
    BYTE Font2(WORD index) override;
    WORD GetVramAddr() const override { return VramAddrAt(HAddr); }
    WORD GetAttrAddr() const override { return AttrAddrAt(HAddr); }
    void FetchRow(BYTE* attr, int attr_count, BYTE* data, int data_count) override;
    bool SaveCounterKeys(cIni* ini) override;
    bool SaveModeKeys(cIni* ini) override;
    bool LoadModelKeys(cIni* ini) override;
    void CommitModelKeys() override;

private:
    WORD AttrAddrAt(int h) const;
    WORD VramAddrAt(int h) const;

    struct Pending {
        int charmode = -1, graphmode = -1;
        int css[3] = {-1, -1, -1};
    } pending_;

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
