// The PC-6601's internal floppy disk controller, a uPD765 with a command phase, an execution
// phase timed by events and a result phase, and the machine's 1 KB disk data buffer that the
// main CPU reaches through ports D0H..D3H (page = port & 3, offset = the port address's high
// byte) and the controller fills or drains.
//
// The commands the system uses run: READ DIAGNOSTIC, SPECIFY, WRITE DATA, READ DATA,
// RECALIBRATE, SENSE INTERRUPT STATUS and SEEK. Every other command is answered as the
// chip answers an invalid one: a single result byte 80H.
#pragma once

#include <array>

#include "disk/dsk6.h"

class DSK66 : public DSK6, public Device {
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kCommandMax = 10;
    // Events: seek end on drive 0..3 (EID_SEEK + drive), result ready.
    enum : int { EID_SEEK = 101, EID_RESULT = 105 };

    enum InHandler : BYTE { kInIntr, kInBuffer, kInZero, kInStatus, kInResult, kInCount };
    enum OutHandler : BYTE { kOutDio, kOutB2Dir, kOutBuffer, kOutIgnored, kOutSendBytes, kOutCommand, kOutCount };

    // id: "DISK".
    DSK66(VM6* vm, DeviceID id, cSche* sche);

    void SetDrives(int n) override;
    void Reset() override;
    bool IsAccess(int drive) const override;
    void EventCallback(int id, int remaining) override;

    BYTE InB2H(int port);
    BYTE InBuffer(int port);
    BYTE InZero(int port);
    BYTE InStatus(int port);
    BYTE InResult(int port);
    void OutB1H(int port, BYTE data);
    void OutB3H(int port, BYTE data);
    void OutBuffer(int port, BYTE data);
    void OutIgnored(int port, BYTE data);
    void OutDAH(int port, BYTE data);
    void OutCommand(int port, BYTE data);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Section "P66DISK".
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

    static constexpr const char* SECTION = "P66DISK";

    // The number of command bytes of a command by its first byte (0: no defined length).
    static int CommandLength(BYTE first);

private:
    void Execute();
    void Invalid();
    void DecodeTransfer();
    void PushTransferResult();
    // Looks for fdc_C/H/R/N on the current track of drive fdc_US; false when it is not
    // there. On a match the sector's status sets st0..st2; the result says whether its
    // data are transferred.
    bool SearchSector(int command, bool& transfer);
    template <typename Transfer>
    void TransferSectors(int command, Transfer transfer);
    void ReadData();
    void WriteData();
    void ReadDiagnostic();
    void Specify();
    void Seek();
    void SenseInterruptStatus();
    void Push(BYTE b);

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;

public:
    // The controller's state, by the names of its save-state keys.
    std::array<BYTE, kBufferSize> FDDBuf{};
    std::array<BYTE, kCommandMax> CmdIn_Data{};
    int CmdIn_Index = 0;
    std::array<BYTE, kCommandMax> CmdOut_Data{};
    int CmdOut_Index = 0;
    BYTE fdc_SRT = 5, fdc_HUT = 0xF0, fdc_HLT = 38;
    bool fdc_ND = false;
    std::array<int, kMaxDrives> fdc_SeekSta{};
    std::array<BYTE, kMaxDrives> fdc_NCN{};
    std::array<BYTE, kMaxDrives> fdc_PCN{};
    BYTE fdc_MT = 0, fdc_MF = 0, fdc_SK = 0, fdc_HD = 0, fdc_US = 0;
    BYTE fdc_C = 0, fdc_H = 0, fdc_R = 0, fdc_N = 0, fdc_EOT = 0, fdc_GPL = 0, fdc_DTL = 0, fdc_D = 0, fdc_SC = 0;
    BYTE fdc_st0 = 0, fdc_st1 = 0, fdc_st2 = 0, fdc_st3 = 0;
    BYTE fdc_status = 0x80;
    bool fdc_intr = false;
    int SendBytes = 0;
    bool DIO = false;
    bool B2Dir = false;
};
