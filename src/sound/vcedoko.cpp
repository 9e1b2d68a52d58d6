// Save state of the speech device: section "VOICE".
#include <cstdio>
#include <mutex>

#include "core/schedule.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"
#include "sound/vce6.h"

namespace {

const char* const SECTION = "VOICE";
constexpr long long kOne = 65536;

}  // namespace

// The registers and the parameter protocol first, then what a state taken in the middle of
// an utterance needs to go on with it sample for sample: the core's frame size, formants,
// amplitude, pitch, filter history and noise generator. States are taken between frames,
// where the formant indexes are within one turn of their tables and the amplitude is whole.
doko::Section VCE6::DokoSection() {
    using Fd = doko::Field<VCE6>;
    using enum doko::Form;
    static constexpr Fd fields[] = {
        Fd::Hex2<&VCE6::io_E0H>("io_E0H"),
        Fd::Hex2<&VCE6::io_E2H>("io_E2H"),
        Fd::Hex2<&VCE6::io_E3H>("io_E3H"),
        Fd::Dec<&VCE6::VStat>("VStat", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 0>("ParaBuf0", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 1>("ParaBuf1", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 2>("ParaBuf2", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 3>("ParaBuf3", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 4>("ParaBuf4", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 5>("ParaBuf5", 0, 0xFF),
        Fd::Hex2At<&VCE6::ParaBuf, 6>("ParaBuf6", 0, 0xFF),
        Fd::Dec<&VCE6::Pnum>("Pnum", 0, ParamBytes - 1),
        Fd::Dec<&VCE6::Fnum>("Fnum", 0, 0x1F),
        Fd::Flag<&VCE6::PReady>("PReady"),
        Fd::Dec<&VCE6::FrameSize>("FrameSize", 80, MaxFrameSize),
        Fd{"F_0", Dec, 0, 128 * kOne - 1, Fd::Element<&VCE6::F, 0>()},
        Fd{"F_1", Dec, 0, 128 * kOne - 1, Fd::Element<&VCE6::F, 1>()},
        Fd{"F_2", Dec, 0, 128 * kOne - 1, Fd::Element<&VCE6::F, 2>()},
        Fd{"F_3", Dec, 0, 128 * kOne - 1, Fd::Element<&VCE6::F, 3>()},
        Fd{"F_4", Dec, 0, 128 * kOne - 1, Fd::Element<&VCE6::F, 4>()},
        Fd{"B_0", Dec, 0, 64 * kOne - 1, Fd::Element<&VCE6::B, 0>()},
        Fd{"B_1", Dec, 0, 64 * kOne - 1, Fd::Element<&VCE6::B, 1>()},
        Fd{"B_2", Dec, 0, 64 * kOne - 1, Fd::Element<&VCE6::B, 2>()},
        Fd{"B_3", Dec, 0, 64 * kOne - 1, Fd::Element<&VCE6::B, 3>()},
        Fd{"B_4", Dec, 0, 64 * kOne - 1, Fd::Element<&VCE6::B, 4>()},
        Fd::Dec<&VCE6::A>("A", 0, 15 * kOne),
        Fd::Dec<&VCE6::P>("P", -16384 * kOne, 16384 * kOne),
        Fd{"Y_0_0", Dec, -8192, 8191, HistorySlot<0, 0>()},
        Fd{"Y_0_1", Dec, -8192, 8191, HistorySlot<0, 1>()},
        Fd{"Y_1_0", Dec, -8192, 8191, HistorySlot<1, 0>()},
        Fd{"Y_1_1", Dec, -8192, 8191, HistorySlot<1, 1>()},
        Fd{"Y_2_0", Dec, -8192, 8191, HistorySlot<2, 0>()},
        Fd{"Y_2_1", Dec, -8192, 8191, HistorySlot<2, 1>()},
        Fd{"Y_3_0", Dec, -8192, 8191, HistorySlot<3, 0>()},
        Fd{"Y_3_1", Dec, -8192, 8191, HistorySlot<3, 1>()},
        Fd{"Y_4_0", Dec, -8192, 8191, HistorySlot<4, 0>()},
        Fd{"Y_4_1", Dec, -8192, 8191, HistorySlot<4, 1>()},
        Fd::Dec<&VCE6::PitchCount>("PitchCount", 0, 16385),
        Fd::Hex8<&VCE6::Noise>("Noise", 1, 0xFFFFFFFF),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    if (sche) s.Add(sche->EventRecords(this, {EID_FRAME}));
    s.Check([](const doko::Section& v) {
        const long long size = v.Value("FrameSize");
        for (int mode = 0; mode < 8; mode++)
            if (FrameSizeOf(mode) == size) return true;
        return false;
    });
    return s;
}

bool VCE6::DokoSave(cIni* ini) {
    std::lock_guard<cCritical> lock(SoundLock());
    return DokoSection().Save(ini);
}

bool VCE6::DokoLoad(cIni* ini) {
    if (!sche) return false;
    std::lock_guard<cCritical> lock(SoundLock());
    if (!DokoSection().Load(ini)) return false;
    char key[16];
    std::snprintf(key, sizeof(key), "Event%08X", EID_FRAME);
    return PostLoad(doko::SectionView(*ini, SECTION).Find(key) != nullptr);
}

bool VCE6::PostLoad(bool had_event) {
    // A phrase's samples are not saved: one that was playing ends at its next frame.
    Phrase.clear();
    PhrasePos = 0;
    if (had_event) return true;
    // Without the frame's record: the frames of a busy state start afresh, an idle state
    // has none.
    if (VStat & ST_BUSY) return StartFrames();
    sche->Delete(this, EID_FRAME);
    return true;
}
