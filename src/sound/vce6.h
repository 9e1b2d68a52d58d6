// The speech device of the mkII and the PC-6601: the uPD7752 core on ports E0H-E3H, its
// samples in a sound-source ring. In external mode (command FEH) the main CPU streams
// seven-byte parameter frames that the core synthesizes; commands 0 to 4 play the recorded
// phrases "f40.wav" to "f44.wav" of the wave folder.
//
// The machine calls Init with "SampleRate" and "WavePath", then SetVolume("VoiceVolume").
#pragma once

#include <string>
#include <vector>

#include "core/device.h"
#include "persistence/doko.h"
#include "persistence/dokosection.h"
#include "sound/d7752.h"
#include "sound/snddev.h"

class VCE6 : public P6DEVICE, public Device, public cD7752, public SndDev, public IDoko {
public:
    enum : int { EID_FRAME = 1 };  // repeating, once per frame while busy

    // VStat bits.
    enum : int { ST_BUSY = 0x80, ST_REQUEST = 0x40, ST_EXTERNAL = 0x20, ST_ERROR = 0x10 };

    enum InHandler : BYTE { kInStatus, kInE2H, kInE3H, kInCount };
    enum OutHandler : BYTE { kOutParam, kOutMode, kOutCommand, kOutCount };

    // id: "VOIC"; sche runs the frame event.
    VCE6(VM6* vm, DeviceID id, cSche* sche);
    ~VCE6() override;

    // Stores the wave folder and sets the output rate; volume 100.
    bool Init(int rate, const std::string& wave_folder);
    bool Init(int rate) override;
    // Stop, idle status, and the noise generator back to its start.
    void Reset();

    // Pads the ring with silence up to count samples; speech comes with the frame event.
    int SoundUpdate(int count) override;
    bool SetSampleRate(int rate, int n) override;
    // The mixer sizes every source's ring for its buffer; a frame of speech at the highest
    // rate can be longer, so the ring is made large enough again after connecting.
    bool FitRing();
    // Ring frames (2n entries) for a rate: the longest frame on top of a video frame.
    static int RingFrames(int rate);

    void EventCallback(int id, int remaining) override;
    const PortDescriptor* GetDescriptor() const override { return &descriptor; }

    // The chip's three registers: parameter byte, mode, command.
    void WriteParam(BYTE data);
    void SetMode(BYTE mode);
    void Command(BYTE command);
    int GetStatus() const { return VStat; }

    BYTE InE0H(int port);
    BYTE InE2H(int port);
    BYTE InE3H(int port);
    void OutE0H(int port, BYTE data);
    void OutE2H(int port, BYTE data);
    void OutE3H(int port, BYTE data);

    // Section "VOICE": the registers and the parameter protocol's state, the core's filters
    // and noise generator, and the frame event. Loading discards a phrase being played.
    bool DokoSave(cIni* ini) override;
    bool DokoLoad(cIni* ini) override;
    doko::Section DokoSection();

    // The phrase file of command c (0 to 4).
    std::string PhrasePath(int c) const;

private:
    void Stop();
    bool StartFrames();
    void PutFrame(const int* frame);
    void PlayPhrase();
    bool PostLoad(bool had_event);
    // The accessors of one element of the filter history.
    template <int J, int K>
    static constexpr doko::Slot<VCE6> HistorySlot() {
        return {[](const VCE6& t) -> long long { return t.Y[J][K]; },
                [](VCE6& t, long long v) { t.Y[J][K] = static_cast<int>(v); }};
    }

    static const std::array<PortInFunc, kInCount> indef;
    static const std::array<PortOutFunc, kOutCount> outdef;
    static const PortDescriptor descriptor;

    std::string WaveFolder;
    int VStat = 0;
    BYTE io_E0H = 0, io_E2H = 0, io_E3H = 0;
    BYTE ParaBuf[ParamBytes] = {};
    int Pnum = 0;
    int Fnum = 0;
    bool PReady = false;
    int Frame[MaxFrameSize] = {};
    std::vector<int> Phrase;
    size_t PhrasePos = 0;
};
