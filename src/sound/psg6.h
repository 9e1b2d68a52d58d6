// The PSG device: the AY-3-8910 core on the I/O bus, its samples in a sound-source ring,
// its port A reading the joysticks and port B bit 6 choosing which one.
//
// The machine calls Init with the PSG clock (1996800 Hz on the PC-6001, 2000000 Hz
// otherwise) and "SampleRate", then SetVolume("PsgVolume") and SetLPF("PsgLPF").
#pragma once

#include <functional>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"
#include "sound/ay8910.h"
#include "sound/snddev.h"

class PSG6 : public P6DEVICE, public Device, public cAY8910, public SndDev, public IDoko {
public:
    enum : int { EID_STOPWATCH = 1 };  // repeating 1000 ms event; marks the last sound update

    enum InHandler : BYTE { kInData, kInCount };
    enum OutHandler : BYTE { kOutRegister, kOutData, kOutIgnored, kOutCount };

    // The joystick byte (active low) of P6 joystick 1 (select 0) or 2 (select 1).
    using JoyReader = std::function<BYTE(int select)>;

    // id: "PSG1"; sche runs the stopwatch event; joy: the joysticks (empty: they read 0xFF,
    // nothing pressed).
    PSG6(VM6* vm, DeviceID id, cSche* sche, JoyReader joy = {});
    ~PSG6() override;

    // Step and volume table from clock and rate, Reset, the stopwatch event in the machine's
    // scheduler. False when clock is not positive or the scheduler has no room.
    bool Init(int clock, int rate);
    // Re-initialises at another rate with the stored clock.
    bool Init(int rate) override;
    // The sound generator core's reset (registers 14 and 15 keep their values).
    void Reset();

    // 0: the samples for the emulated time since the last update (the fraction of a sample
    // left over is carried to the next update); a positive count: that many; negative: as
    // many as fit. Never more than the ring's free space. The count produced.
    int SoundUpdate(int count) override;
    // Keeps every note's pitch and phase at the new rate.
    bool SetSampleRate(int rate, int n) override;

    void EventCallback(int id, int remaining) override;
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Register select, data write, data read, and the port whose writes are ignored.
    void OutA0H(int port, BYTE data);
    void OutA1H(int port, BYTE data);
    BYTE InA2H(int port);
    void OutA3H(int port, BYTE data);

    // Section "PSG". Load checks every value before it applies any; a bad one fails the load
    // and leaves the device unchanged. Values saved at another sample rate are converted.
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

    int GetJoySelect() const { return JoySelect; }
    int GetClock() const { return Clock; }

protected:
    BYTE PortAread() override;
    void PortBwrite(BYTE data) override;
    void BeforeRegWrite() override;

private:
    bool PostLoad();

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;

    int JoySelect = 0;
    int Clock = 0;
    double SampleCarry = 0.5;  // part of a sample owed to the next update
    const JoyReader joy_;
};
