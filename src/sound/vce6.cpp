/*
 * Port writes and a repeating frame event together turn speech commands into samples in the ring.
 * Command picks a recorded phrase or streaming and starts the event; WriteParam collects streamed
 * bytes into a frame, and EventCallback synthesizes that frame or plays the next stretch of the
 * phrase. ST_REQUEST and PReady hand each frame from one side to the other. Stop, StartFrames,
 * PutFrame and PlayPhrase take no lock themselves and expect the caller to hold the sound lock.
 */
#include "sound/vce6.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <utility>

#include "base/pathutil.h"
#include "core/schedule.h"
#include "sound/phrasefile.h"
#include "sound/sounddefs.h"

const std::array<PortInFunc, VCE6::kInCount> VCE6::indef = HandlerTable<PortInFunc>({
    {kInStatus, InPort<&VCE6::InE0H>},
    {kInE2H, InPort<&VCE6::InE2H>},
    {kInE3H, InPort<&VCE6::InE3H>},
});
const std::array<PortOutFunc, VCE6::kOutCount> VCE6::outdef = HandlerTable<PortOutFunc>({
    {kOutParam, OutPort<&VCE6::OutE0H>},
    {kOutMode, OutPort<&VCE6::OutE2H>},
    {kOutCommand, OutPort<&VCE6::OutE3H>},
});
const PortDescriptor VCE6::descriptor = {indef, outdef};

VCE6::VCE6(VM6* vm, DeviceID id, cSche* sche) : P6DEVICE(vm, id, sche), Device(id) {}

// The frame event goes with the machine's scheduler, which may be gone already.
VCE6::~VCE6() = default;

int VCE6::RingFrames(int rate) {
    rate = sound::SanitizeSampleRate(rate);
    return MaxFrameSize * rate / SynthRate + sound::FrameSamples(rate);
}

bool VCE6::Init(int rate, const std::string& wave_folder) {
    WaveFolder = wave_folder;
    if (!Init(rate)) return false;
    SetVolume(100);
    return true;
}

bool VCE6::Init(int rate) {
    SndDev::Init(rate);
    std::lock_guard<cCritical> lock(SoundLock());
    // SampleRate is used rather than rate, because SndDev::Init replaces a bad rate by the
    // default.
    return InitBuffer(RingFrames(SampleRate));
}

bool VCE6::FitRing() {
    std::lock_guard<cCritical> lock(SoundLock());
    const int want = RingFrames(SampleRate);
    return Size() >= 2 * want || InitBuffer(want);
}

bool VCE6::SetSampleRate(int rate, int n) {
    return SndDev::SetSampleRate(rate, std::max(n, RingFrames(rate)));
}

void VCE6::Reset() {
    std::lock_guard<cCritical> lock(SoundLock());
    Stop();
    // Stop clears only ST_BUSY, so the other status bits are dropped here.
    VStat = 0;
    SeedNoise();
}

int VCE6::SoundUpdate(int count) {
    std::lock_guard<cCritical> lock(SoundLock());
    // Silence while the chip is quiet, in blocks: a lock per sample would cost more than all the
    // rest of the device.
    static constexpr int kSilence[256] = {};
    // count is the wanted fill, not an amount to add: with 700 samples queued, 735 asks for 35
    // more. A count of 0 pads nothing.
    const int pad = std::min(count - Count(), Free());
    for (int left = pad; left > 0; left -= static_cast<int>(std::size(kSilence)))
        PutBlock(kSilence, std::min(left, static_cast<int>(std::size(kSilence))));
    return pad > 0 ? pad : 0;
}

std::string VCE6::PhrasePath(int c) const {
    std::string path = WaveFolder;
    if (!path.empty()) AddTrailingDelimiter(path);
    char name[16];
    std::snprintf(name, sizeof(name), "f4%d.wav", c);
    return path + name;
}

void VCE6::Stop() {
    if (sche) sche->Delete(this, EID_FRAME);
    Fnum = Pnum = 0;
    PReady = false;
    Phrase.clear();
    Phrase.shrink_to_fit();
    PhrasePos = 0;
    // The other bits survive: an utterance ended by its header goes from A0H to 20H.
    VStat &= ~ST_BUSY;
}

bool VCE6::StartFrames() {
    return sche && sche->Add(this, EID_FRAME, static_cast<double>(SynthRate) / GetFrameSize(),
                             cSche::EV_REPEAT | cSche::EV_HZ);
}

void VCE6::SetMode(BYTE mode) {
    std::lock_guard<cCritical> lock(SoundLock());
    Start(mode);
    VStat = 0;
}

void VCE6::Command(BYTE c) {
    // A phrase file is read before the sound lock is taken, so that the audio thread does
    // not wait for the disk. Rate and frame size change only on this thread.
    std::vector<int> phrase;
    bool have_phrase = false;
    if (c <= 4) {
        const std::string path = PhrasePath(c);
        PhraseRecording rec;
        std::string why;
        if (ReadPhraseFile(path, rec, why)) {
            phrase = StretchPhrase(rec, SampleRate, GetFrameSize());
            have_phrase = !phrase.empty();
        } else {
            std::fprintf(stderr, "speech: phrase %d not played: %s: %s\n", c, path.c_str(), why.c_str());
        }
    }
    std::lock_guard<cCritical> lock(SoundLock());
    Stop();
    if (c == 0xFE) {
        VStat = ST_BUSY | ST_REQUEST | ST_EXTERNAL;
        // Without the event no frame would ever be taken, so the status must not stay busy.
        if (!StartFrames()) VStat = 0;
    } else if (c == 0xFF) {
    } else if (c >= 5) {
        VStat = ST_ERROR;
    } else if (have_phrase) {
        Phrase = std::move(phrase);
        PhrasePos = 0;
        VStat = ST_BUSY;
        if (!StartFrames()) Stop();
    }
}

void VCE6::WriteParam(BYTE b) {
    std::lock_guard<cCritical> lock(SoundLock());
    // Bytes are dropped unless a frame is being asked for, so a complete frame in ParaBuf stays
    // untouched until EventCallback has synthesized it.
    if ((VStat & (ST_BUSY | ST_REQUEST)) != (ST_BUSY | ST_REQUEST)) return;
    if (Fnum > 0 && Pnum == 0) {  // a repeated frame: only the amplitude and pitch byte
        std::fill(ParaBuf + 1, ParaBuf + 6, BYTE{0});
        ParaBuf[6] = b;
        Fnum--;
        PReady = true;
        VStat &= ~ST_REQUEST;
    } else if (Fnum == 0 && Pnum == 0) {  // a frame header
        // The upper five bits count the frames this header covers. 18H gives 3: the full
        // seven-byte frame uses one, and two single-byte frames follow before the next header.
        Fnum = (b >> 3) & 0x1F;
        ParaBuf[0] = b;
        Pnum = 1;
    } else {
        ParaBuf[Pnum++] = b;
        if (Pnum == ParamBytes) {
            Pnum = 0;
            if (Fnum > 0) Fnum--;
            PReady = true;
            VStat &= ~ST_REQUEST;
        }
    }
}

void VCE6::PutFrame(const int* frame) {
    const int size = GetFrameSize();
    const int m = size * SampleRate / SynthRate;
    // Stretches by repeating samples: for size 100 and m 441, outputs 0 to 4 take frame[0] and
    // output 5 takes frame[1]. The gain is 8 at volume 100; dividing last keeps low volumes from
    // rounding to 0.
    for (int i = 0; i < m; i++) Put(frame[i * size / m] * 4 * Volume / 50);
}

void VCE6::PlayPhrase() {
    const size_t left = Phrase.size() - PhrasePos;
    // The same count as PutFrame makes per event, so the phrase keeps pace with the event; the
    // last piece may be shorter.
    const size_t n = std::min(left, static_cast<size_t>(GetFrameSize() * SampleRate / SynthRate));
    for (size_t i = 0; i < n; i++) Put(Phrase[PhrasePos + i] * Volume / 100);
    PhrasePos += n;
    // An empty phrase stops here too, since 0 >= 0. That also ends a streaming event still running
    // after SetMode has cleared ST_EXTERNAL.
    if (PhrasePos >= Phrase.size()) Stop();
}

void VCE6::EventCallback(int id, int) {
    if (id != EID_FRAME) return;
    std::lock_guard<cCritical> lock(SoundLock());
    if (!(VStat & ST_EXTERNAL)) {
        PlayPhrase();
        return;
    }
    if (!PReady) {  // the main CPU was too late with the frame
        Stop();
        // Assigned after Stop, so that ST_EXTERNAL and ST_REQUEST go as well.
        VStat = ST_ERROR;
    } else if (ParaBuf[0] > 7) {
        Synth(ParaBuf, Frame);
        PutFrame(Frame);
        PReady = false;
        // The CPU now has until the next event to write a complete frame.
        VStat |= ST_REQUEST;
    } else {  // a header of 7 or less ends the utterance
        Stop();
    }
}

BYTE VCE6::InE0H(int) { return static_cast<BYTE>(VStat); }
BYTE VCE6::InE2H(int) { return io_E2H; }
BYTE VCE6::InE3H(int) { return io_E3H; }
void VCE6::OutE0H(int, BYTE data) { WriteParam(data); }
void VCE6::OutE2H(int, BYTE data) { SetMode(data); }
void VCE6::OutE3H(int, BYTE data) { Command(data); }
