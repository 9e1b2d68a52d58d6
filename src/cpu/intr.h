// Interrupt controller: the main CPU's maskable interrupt requests and the periodic timer.
#pragma once

#include <functional>
#include <span>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"

class INT6 : public P6DEVICE, public IDoko {
public:
    enum : int { EID_TIMER = 1 };  // timer event in the machine's scheduler
    enum : DWORD {
        IREQ_TIMER = 0x08,
        IREQ_8049 = 0x1000,  // the sub-CPU's request; its vector is on the 8255's port A
    };
    static constexpr int TimerUnit = 2048;  // clocks per timer count step

    // Reads the parallel interface's port A as the main CPU would (with the handshake side
    // effects); gives the sub-CPU's interrupt vector.
    using PortAReader = std::function<BYTE()>;

    // id: "INTR"; sche runs the timer; port_a: where the sub-CPU's vector is read (empty:
    // the vector reads as FFH).
    INT6(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a);
    ~INT6() override;

    // EID_TIMER: raises the timer request.
    void EventCallback(int id, int remaining) override;
    // Whether a timer request may be delivered (INT62: both enables).
    virtual bool IsTimerIntrEnable() const { return TimerIntrEnable; }
    // Reset values; (re)starts the timer with the period of the reset count.
    virtual void Reset() = 0;
    // Section "INTR" with the timer's event record.
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    virtual doko::Section DokoSection();

    // The pending request bits; IntrCheck finds nothing while they are zero.
    const DWORD* RequestLine() const { return &IntrFlag; }
    void ReqIntr(DWORD bits) { IntrFlag |= bits; }
    void CancelIntr(DWORD bits) { IntrFlag &= ~bits; }
    // Called by the CPU when it can accept an interrupt: the vector (bit 0 cleared) of the
    // request taken, timer first, or -1 when none is deliverable.
    int IntrCheck();

    DWORD GetIntrFlag() const { return IntrFlag; }
    bool GetTimerIntrEnable() const { return TimerIntrEnable; }
    BYTE GetTimerAddr() const { return TimerAddr; }
    BYTE GetTimerCntUp() const { return TimerCntUp; }
    int GetTimerPeriod() const { return (TimerCntUp + 1) * TimerUnit; }

    // The system latch: bit 0 = 0 enables the timer interrupt.
    void OutB0(int port, BYTE data);

protected:
    // Adds the timer event anew with the current count's period (the countdown restarts).
    // A full scheduler table leaves it absent.
    void StartTimer();
    // The common reset values.
    void ResetCommon();
    // The keys every model has, and the timer's event record after them.
    static std::span<const doko::Field<INT6>> CommonFields();
    void AddCommonKeys(doko::Section& s);

    DWORD IntrFlag = 0;
    bool TimerIntrEnable = false;
    BYTE TimerAddr = 0x06;
    BYTE TimerCntUp = 3;

private:
    void PostLoad();

    PortAReader port_a_;
};

// PC-6001.
class INT60 : public INT6, public Device {
public:
    enum OutHandler : BYTE { kOutTimerEnable, kOutCount };

    INT60(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a);
    void Reset() override;

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

private:
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};

// PC-6001mkII and PC-6601: adds the interrupt enables, the two vectors and the timer count.
class INT62 : public INT6, public Device {
public:
    enum InHandler : BYTE { kInEnables, kInInt1Vector, kInInt2Vector, kInTimerCount, kInTimerVector, kInCount };
    enum OutHandler : BYTE {
        kOutTimerEnable,
        kOutEnables,
        kOutInt1Vector,
        kOutInt2Vector,
        kOutTimerCount,
        kOutTimerVector,
        kOutCount
    };

    INT62(VM6* vm, DeviceID id, cSche* sche, PortAReader port_a);
    void Reset() override;
    bool IsTimerIntrEnable() const override { return TimerIntrEnable && TimerIntrEnable2; }

    void OutF3(int port, BYTE data);
    void OutF4(int port, BYTE data);
    void OutF5(int port, BYTE data);
    void OutF6(int port, BYTE data);  // timer count; restarts the timer
    void OutF7(int port, BYTE data);  // timer vector
    BYTE InF3(int port);
    BYTE InF4(int port);
    BYTE InF5(int port);
    BYTE InF6(int port);
    BYTE InF7(int port);

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    bool GetTimerIntrEnable2() const { return TimerIntrEnable2; }
    BYTE GetInt1Addr() const { return Int1Addr; }
    BYTE GetInt2Addr() const { return Int2Addr; }

    doko::Section DokoSection() override;

private:
    bool TimerIntrEnable2 = false;
    bool Int1IntrEnable = true;
    bool Int2IntrEnable = false;
    bool Int1AddrOutput = false;
    bool Int2AddrOutput = false;
    BYTE Int1Addr = 0;
    BYTE Int2Addr = 0;

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;
};
