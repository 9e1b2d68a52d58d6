// The tape reader "TAPE": plays the mounted image into the sub-CPU one byte per step while
// the cassette relay (port B0H bit 3) is closed, and makes the tape monitor sound.
//
// The machine calls Init("SampleRate"), then SetVolume("TapeVolume"), SetLPF(1540),
// SetBoostUp("BoostUp") and SetMaxBoost("MaxBoost60", "MaxBoost62"). The step event exists
// only while the relay is closed, so a machine with the relay open pays nothing for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"
#include "sound/snddev.h"

class cP6T;

class CMTL : public P6DEVICE, public Device, public SndDev, public IDoko {
public:
    enum : int { EID_TAPE = 1 };  // the tape step, 100 x factor Hz while the relay is closed
    enum OutHandler : BYTE { kOutRelay, kOutCount };

    static constexpr int LPFCutoffHz = 1540;

    // What the reader reaches; nothing is owned. Empty hooks: the sub-CPU never takes a byte,
    // and the screen counts as the N60 mode.
    struct Wiring {
        std::function<bool()> ready_for_byte;  // the sub-CPU is loading and has room
        std::function<void(BYTE)> deliver;     // a tape byte for the sub-CPU
        std::function<bool()> n60_screen;      // the video shows the PC-6001 screen
    };

    // id: "TAPE"; sche runs the step event.
    CMTL(VM6* vm, DeviceID id, cSche* sche, Wiring wiring);
    ~CMTL() override;

    // Forgets the image's boost and sets the sound's sample rate.
    bool Init(int rate) override;

    // False, leaving nothing mounted, when the file cannot be read as a tape image; why (when
    // given) then says what was wrong with it.
    bool Mount(const std::string& path, std::string* why = nullptr);
    void Unmount();
    // To the start of the tape (machine reset).
    void Rewind();

    // Port B0H bit 3 (the PC-6001 also B1H..BFH).
    void OutB0H(int port, BYTE data);
    void SetRelay(bool on);
    void SetBoostUp(bool on);
    // Values of 0 or below keep the current factor.
    void SetMaxBoost(int m60, int m62);

    bool IsMounted() const { return image_ != nullptr; }
    const std::string& GetPath() const { return path_; }
    std::string GetName() const;
    int GetSize() const;
    int GetCount() const;
    bool IsAutoStart() const;
    bool IsRelayOn() const { return Relay; }
    bool IsBoostUp() const { return BoostUp; }
    // The speed factor the relay runs with now: 1, or a maximum factor with BoostUp.
    int BoostFactor() const;
    cP6T* Image() const { return image_.get(); }

    void EventCallback(int id, int remaining) override;
    // Fills the ring up to count samples: high tone while the tape sound is on, else 0.
    int SoundUpdate(int count) override;

    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // Section "TAPE", followed by the image's section "P6T" while one is mounted. Load is all
    // or nothing: a path that cannot be mounted again fails it and keeps the current tape.
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    // ini: the file whose "P6T" section a load applies to the remounted image (null: the
    // image's position is left at its start).
    doko::Section DokoSection(const cIni* ini = nullptr);

    static constexpr const char* SECTION = "TAPE";

private:
    class ImagePart;
    friend class ImagePart;
    class MonitorPart;
    friend class MonitorPart;

    enum class Step { Silence, Pilot, Data };
    void PlayStep(Step step, BYTE data);
    int ToneSample(bool high);
    void PostLoad();

    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;

    const Wiring wiring_;
    std::string path_;
    std::unique_ptr<cP6T> image_;
    bool Relay = false;
    bool SoundOn = false;  // a pilot step has played since the relay last switched
    bool BoostUp = false;
    int MaxBoost60 = 8;
    int MaxBoost62 = 5;
    int Phase = 0;  // 0..35 in the square wave
    bool loaded_sound_on_ = false;  // SoundOn as a load found it, applied after the load
};
