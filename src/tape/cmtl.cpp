/*
 * Plays a mounted tape image to the main CPU and makes the sound that goes with it. The relay bit
 * of the port starts and stops a repeating event; each event moves the image by one step of
 * silence, pilot tone or data, queues that step's samples and hands a data byte to the wiring. The
 * audio side may call SoundUpdate at the same time, so the tone state and the ring are changed
 * under the sound lock. Saved states are staged in parts, and PostLoad then brings the event, the
 * tone flag and the image's speed into line with the relay.
 */
#include "tape/cmtl.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"
#include "tape/p6t.h"
#include "tape/tapeimage.h"

namespace {

// The tape monitor's square wave: 36 steps, half high, half low.
constexpr int kWaveSteps = 36;
constexpr int kWaveLevel = 32767;
constexpr int kStepsPerSecond = 100;  // one tape step is 10 ms at factor 1
constexpr int kBitsPerSecond = 1200;

}  // namespace

const std::array<PortOutFunc, CMTL::kOutCount> CMTL::outdef =
    HandlerTable<PortOutFunc>({{kOutRelay, OutPort<&CMTL::OutB0H>}});
const PortDescriptor CMTL::descriptor = {{}, outdef};

CMTL::CMTL(VM6* vm, DeviceID id, cSche* sche, Wiring wiring)
    : P6DEVICE(vm, id, sche), Device(id), wiring_(std::move(wiring)) {}

CMTL::~CMTL() {
    // The scheduler must still exist when the tape is destroyed, or be null.
    if (sche) sche->Delete(this, EID_TAPE);
}

bool CMTL::Init(int rate) {
    std::lock_guard<cCritical> lock(SoundLock());
    return SndDev::Init(rate);
}

bool CMTL::Mount(const std::string& path, std::string* why) {
    // The old tape goes first, so a failed mount leaves the drive empty.
    Unmount();
    auto image = std::make_unique<cP6T>();
    std::string reason;
    if (!ReadTapeImage(path, *image, reason)) {
        if (why) *why = reason;
        return false;
    }
    // An image without a byte to play would only loop through its silence.
    if (image->GetSize() <= 0) {
        if (why) *why = "no data to play";
        return false;
    }
    // The first countdowns in the units the relay will run at.
    image->SetBoost(BoostFactor());
    image->Rewind();
    // The image is taken over only after every check, so image_ is never a tape without data.
    image_ = std::move(image);
    path_ = path;
    return true;
}

void CMTL::Unmount() {
    image_.reset();
    path_.clear();
}

void CMTL::Rewind() {
    if (!image_) return;
    image_->SetBoost(BoostFactor());
    image_->Rewind();
}

// Only bit 3 drives the relay; the other bits of the byte are ignored.
void CMTL::OutB0H(int, BYTE data) { SetRelay(data & 0x08); }

int CMTL::BoostFactor() const {
    if (!BoostUp) return 1;
    // Without the screen callback the N60 factor applies.
    const bool n60 = wiring_.n60_screen ? wiring_.n60_screen() : true;
    return n60 ? MaxBoost60 : MaxBoost62;
}

void CMTL::SetRelay(bool on) {
    {
        // The audio callback's shortfall path reads SoundOn in SoundUpdate.
        std::lock_guard<cCritical> lock(SoundLock());
        // Every switch of the relay silences the tone; the next pilot step turns it on again.
        SoundOn = false;
    }
    Relay = on;
    if (!sche) return;
    if (!on) {
        sche->Delete(this, EID_TAPE);
        return;
    }
    const int factor = BoostFactor();
    if (image_) image_->SetBoost(factor);
    // A factor of 3 gives 300 events a second. The image was given the same factor just before, so
    // its countdowns and the event rate agree.
    sche->Add(this, EID_TAPE, double(kStepsPerSecond) * factor, cSche::EV_REPEAT | cSche::EV_HZ);
}

void CMTL::SetBoostUp(bool on) {
    if (on == BoostUp) return;
    BoostUp = on;
    if (Relay) {
        // Opening and closing the relay again replaces the event with one at the new speed and
        // rescales the image. With the relay open the flag alone is enough, as SetRelay reads it
        // on closing.
        SetRelay(false);
        SetRelay(true);
    }
}

void CMTL::SetMaxBoost(int m60, int m62) {
    // Values of 0 or less keep the old factor. A running tape keeps its speed until the event is
    // set up again.
    if (m60 > 0) MaxBoost60 = m60;
    if (m62 > 0) MaxBoost62 = m62;
}

std::string CMTL::GetName() const { return image_ ? std::string(image_->GetName()) : std::string(); }
int CMTL::GetSize() const { return image_ ? image_->GetSize() : 0; }
int CMTL::GetCount() const { return image_ ? image_->GetCount() : 0; }
bool CMTL::IsAutoStart() const { return image_ && image_->IsAutoStart(); }

void CMTL::EventCallback(int id, int) {
    if (id != EID_TAPE) return;
    // The tape only moves while the main CPU reads it and the last byte has been taken.
    if (!wiring_.ready_for_byte || !wiring_.ready_for_byte()) return;
    if (!image_) return;
    // Silence runs out first, then the pilot tone, and only then is a byte read, so one event
    // delivers at most one byte.
    if (image_->TickSilence()) {
        PlayStep(Step::Silence, 0);
    } else if (image_->TickPilot()) {
        PlayStep(Step::Pilot, 0);
    } else {
        const BYTE data = image_->NextByte();
        PlayStep(Step::Data, data);
        // PlayStep has released its lock by now, so the callback does not run under a lock taken
        // here.
        if (wiring_.deliver) wiring_.deliver(data);
    }
}

int CMTL::ToneSample(bool high) {
    // At 44100 Hz the phase moves by 1 or 2 of 36 steps per sample, giving 1225 Hz for low and
    // 2450 Hz for high. Phase carries over between calls, so the wave has no jump between bits or
    // steps.
    Phase += (high ? 2 * 44100 : 44100) / SampleRate;
    // One subtraction is enough: even at 8000 Hz the larger step is 11, well below 36.
    if (Phase >= kWaveSteps) Phase -= kWaveSteps;
    return (Phase < kWaveSteps / 2 ? kWaveLevel : -kWaveLevel) * Volume / 100;
}

void CMTL::PlayStep(Step step, BYTE data) {
    std::lock_guard<cCritical> lock(SoundLock());
    // A step makes 10 ms of sound whatever the boost: 441 samples at 44100 Hz.
    const int n = SampleRate / kStepsPerSecond;
    std::vector<int> samples;
    samples.reserve(static_cast<size_t>(n));
    switch (step) {
    case Step::Silence: samples.assign(static_cast<size_t>(n), 0); break;
    case Step::Pilot:
        SoundOn = true;
        for (int i = 0; i < n; i++) samples.push_back(ToneSample(true));
        break;
    case Step::Data: {
        // At 44100 Hz a bit is 36 samples: one low cycle for a 0, two high cycles for a 1.
        const int per_bit = SampleRate / kBitsPerSecond;
        for (int i = 0; i < per_bit; i++) samples.push_back(ToneSample(false));  // start bit
        for (int bit = 7; bit >= 0; bit--) {
            const bool one = (data >> bit) & 1;
            for (int i = 0; i < per_bit; i++) samples.push_back(ToneSample(one));
        }
        // High tone fills the rest of the step. Start bit and data take 9 * 36 = 324 of 441
        // samples, which leaves 117.
        for (int i = 9 * per_bit; i < n; i++) samples.push_back(ToneSample(true));
        break;
    }
    }
    PutBlock(samples.data(), static_cast<int>(samples.size()));
}

int CMTL::SoundUpdate(int count) {
    std::lock_guard<cCritical> lock(SoundLock());
    // Tops the ring up to count entries: with 441 queued, a count of 735 makes 294. A count of 0
    // makes none.
    const int n = std::min(std::max(0, count - Count()), Free());
    if (n <= 0) return 0;
    std::vector<int> samples(static_cast<size_t>(n), 0);
    if (SoundOn)
        for (int& s : samples) s = ToneSample(true);
    return PutBlock(samples.data(), n);
}

// "FilePath" and the image's own section. Staging mounts the file into an image of its own
// and applies the "P6T" section to it, so a failure leaves the mounted tape as it was.
class CMTL::ImagePart final : public doko::Part {
public:
    ImagePart(CMTL& tape, const cIni* ini) : tape_(tape), ini_(ini) {}

    bool Save(cIni& ini, const char* section) const override {
        // With no tape nothing is written, and Stage reads a missing "FilePath" as an empty drive.
        if (!tape_.image_) return true;
        return doko::PutText(ini, section, "FilePath", tape_.path_) && tape_.image_->DokoSave(&ini);
    }

    bool Stage(const doko::SectionView& view) override {
        staged_.reset();
        staged_path_.clear();
        const std::string* path = view.Find("FilePath");
        if (!path || path->empty()) return true;
        auto image = std::make_unique<cP6T>();
        std::string why;
        if (!ReadTapeImage(*path, *image, why) || image->GetSize() <= 0) return false;
        // DokoLoad takes a non-const pointer, hence the cast.
        if (ini_ && !image->DokoLoad(const_cast<cIni*>(ini_))) return false;
        staged_ = std::move(image);
        staged_path_ = *path;
        return true;
    }

    void Commit() override {
        // A null staged image unmounts the current tape, as the state had none.
        tape_.image_ = std::move(staged_);
        tape_.path_ = tape_.image_ ? staged_path_ : std::string();
        staged_path_.clear();
    }

    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        keys.push_back(doko::KeyInfo{"FilePath", doko::Form::Text});
    }

private:
    CMTL& tape_;
    const cIni* ini_;
    std::unique_ptr<cP6T> staged_;
    std::string staged_path_;
};

// The tape monitor's sound: whether the tone plays, its phase, and the samples already
// queued for the mixer ("Monitor", decimal, separated by blanks), so that a loaded state
// sounds the same from its first frame.
class CMTL::MonitorPart final : public doko::Part {
public:
    explicit MonitorPart(CMTL& tape) : tape_(tape) {}

    bool Save(cIni& ini, const char* section) const override {
        std::vector<int> queued;
        {
            // Reading the queue empties it, so the samples are put back under the same lock;
            // otherwise the audio thread could find the ring empty in between.
            std::lock_guard<cCritical> lock(tape_.SoundLock());
            queued.resize(static_cast<size_t>(tape_.Count()));
            queued.resize(static_cast<size_t>(tape_.GetBlock(queued.data(), static_cast<int>(queued.size()))));
            tape_.PutBlock(queued.data(), static_cast<int>(queued.size()));
        }
        std::string text;
        for (const int v : queued) {
            if (!text.empty()) text += ' ';
            text += std::to_string(v);
        }
        return doko::PutText(ini, section, "SoundOn", tape_.SoundOn ? "Yes" : "No") &&
               doko::PutText(ini, section, "Phase", std::to_string(tape_.Phase)) &&
               doko::PutText(ini, section, "Monitor", text) &&
               doko::PutText(ini, section, "MonitorFilter", std::to_string(tape_.LPF_Mem));
    }

    bool Stage(const doko::SectionView& view) override {
        on_ = false;
        // A missing "Phase" or "MonitorFilter" keeps the present value, whereas a missing
        // "SoundOn" means off and a missing "Monitor" an empty queue.
        phase_ = tape_.Phase;
        samples_.clear();
        if (const std::string* t = view.Find("SoundOn"); t && !cIni::ParseBool(*t, on_)) return false;
        if (const std::string* t = view.Find("Phase")) {
            long long v = 0;
            if (!doko::ParseRanged(*t, v, 0, kWaveSteps - 1)) return false;
            phase_ = static_cast<int>(v);
        }
        filter_ = tape_.LPF_Mem;
        if (const std::string* t = view.Find("MonitorFilter")) {
            long long v = 0;
            if (!doko::ParseRanged(*t, v, INT_MIN, INT_MAX)) return false;
            filter_ = static_cast<int>(v);
        }
        if (const std::string* t = view.Find("Monitor")) {
            size_t at = 0;
            while (at < t->size()) {
                // At the last number find returns npos, which min turns into the text's length.
                // For "12 -5" the pieces end at 2 and 5, and at = 6 then ends the loop.
                const size_t end = std::min(t->find(' ', at), t->size());
                long long v = 0;
                if (!doko::ParseRanged(t->substr(at, end - at), v, -32768, 32767)) return false;
                samples_.push_back(static_cast<int>(v));
                // Checked after the push, so 65536 samples pass and one more fails the load.
                if (samples_.size() > kMaxQueued) return false;
                at = end + 1;
            }
        }
        return true;
    }

    void Commit() override {
        std::lock_guard<cCritical> lock(tape_.SoundLock());
        tape_.Clear();
        tape_.PutBlock(samples_.data(), static_cast<int>(samples_.size()));
        tape_.Phase = phase_;
        tape_.LPF_Mem = filter_;
        // The flag waits here until PostLoad moves it to SoundOn, after the whole section has
        // loaded.
        tape_.loaded_sound_on_ = on_;
        samples_.clear();
    }

    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        keys.push_back(doko::KeyInfo{"SoundOn", doko::Form::Flag, 0, 1});
        keys.push_back(doko::KeyInfo{"Phase", doko::Form::Dec, 0, kWaveSteps - 1});
        keys.push_back(doko::KeyInfo{"Monitor", doko::Form::Text});
        keys.push_back(doko::KeyInfo{"MonitorFilter", doko::Form::Dec, INT_MIN, INT_MAX});
    }

private:
    // Far more than a ring holds (a few frames at the highest rate); a load stores what fits.
    static constexpr size_t kMaxQueued = 1 << 16;
    CMTL& tape_;
    bool on_ = false;
    int phase_ = 0;
    int filter_ = 0;
    std::vector<int> samples_;
};

doko::Section CMTL::DokoSection(const cIni* ini) {
    using F = doko::Field<CMTL>;
    static constexpr F fields[] = {
        F::Flag<&CMTL::Relay>("Relay"),
        F::Flag<&CMTL::BoostUp>("BoostUp"),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    s.Add(std::make_unique<MonitorPart>(*this));
    if (sche) s.Add(sche->EventRecords(this, {EID_TAPE}));
    // The image part gets the whole ini, because the image reads a section of its own from it.
    s.Add(std::make_unique<ImagePart>(*this, ini));
    return s;
}

bool CMTL::DokoSave(cIni* ini) { return ini && DokoSection().Save(ini); }

bool CMTL::DokoLoad(cIni* ini) {
    // PostLoad uses the scheduler without a check, so a load without one is refused here.
    if (!ini || !sche || !DokoSection(ini).Load(ini)) return false;
    PostLoad();
    return true;
}

// The step event runs exactly while the relay is closed, at the speed the relay would set.
void CMTL::PostLoad() {
    {
        std::lock_guard<cCritical> lock(SoundLock());
        SoundOn = loaded_sound_on_;
        loaded_sound_on_ = false;
    }
    cSche::EventRecord rec;
    rec.device = this;
    rec.id = EID_TAPE;
    const bool has_event = sche->GetEventRecord(rec) && rec.active;
    if (!Relay && has_event) sche->Delete(this, EID_TAPE);
    // The state had no step event although its relay is closed. SetRelay starts one and also
    // clears SoundOn, so the tone waits for the next pilot step.
    if (Relay && !has_event) SetRelay(true);
    // Set here as well, because a loaded event does not pass through SetRelay. An open relay
    // leaves the countdowns at factor 1 until it closes.
    if (image_) image_->SetBoost(Relay ? BoostFactor() : 1);
}
