// The PC-6001 / mkII's external mini-disk unit: its own controller, driven over a parallel
// handshake interface at ports D0H..D3H (repeated at D4H, D8H, DCH), emulated at the level of
// its command protocol. A transfer runs: attention (port C bit 7) -> command byte ->
// parameter bytes -> data bytes (write) -> completion -> for a read, command 3 and the data
// on port D0H.
#pragma once

#include <array>

#include "disk/dsk6.h"

class DSK60 : public DSK6, public Device {
public:
    static constexpr int kBufferSize = 4096;
    static constexpr int kSectorSize = 256;
    static constexpr int kMaxSectors = kBufferSize / kSectorSize;
    // Events: end of initialisation, drive check, write done, read done, byte taken.
    enum : int { EID_INIT = 1, EID_READY = 2, EID_WRITE = 21, EID_READ = 22, EID_BYTE = 30 };
    // Microseconds.
    static constexpr int kByteTime = 100;
    static constexpr int kInitTime = 500100;
    static constexpr int kDriveCheckTime = 500000;
    static constexpr int kSectorTime = 11904;

    enum InHandler : BYTE { kInData, kInD1H, kInPortC, kInCount };
    enum OutHandler : BYTE { kOutData, kOutPortC, kOutControl, kOutCount };

    // id: "DISK".
    DSK60(VM6* vm, DeviceID id, cSche* sche);

    void SetDrives(int n) override;
    void Reset() override;
    bool IsAccess(int drive) const override { return mdisk_busy == drive + 1; }
    void EventCallback(int id, int remaining) override;

    BYTE InD0H(int port);
    BYTE InD1H(int port);
    BYTE InD2H(int port);
    void OutD1H(int port, BYTE data);
    void OutD2H(int port, BYTE data);
    void OutD3H(int port, BYTE data);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Section "P60DISK".
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

    static constexpr const char* SECTION = "P60DISK";

private:
    void WriteCommand(BYTE b);
    void WriteParameter(BYTE b);
    // Positions the image of the current drive on the transfer's first sector; the head
    // movement time joins the pending delay.
    cD88* Position();

    // The last write was refused (protected disk, failed file write): the result status
    // (command 6) then has bit 0 set, until the next read or write command.
    bool write_refused_ = false;

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;

public:
    // The interface state, by the names of its save-state keys.
    int mdisk_DAC = 0;
    int mdisk_RFD = 0;
    int mdisk_DAV = 0;
    int mdisk_command = 0xFF;
    int mdisk_step = 0;
    int mdisk_blk = 0;
    int mdisk_drv = 0;
    int mdisk_trk = 0;
    int mdisk_sct = 0;
    int mdisk_rsize = 0;
    int mdisk_wsize = 0;
    int mdisk_ridx = 0;
    int mdisk_size = 0;
    BYTE mdisk_retdat = 0xFF;
    BYTE mdisk_busy = 0;
    BYTE io_D1H = 0;
    BYTE io_D2H = 0x08;
    std::array<BYTE, kBufferSize> RBuf{};
    std::array<BYTE, kBufferSize> WBuf{};
};
