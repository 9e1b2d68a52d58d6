// Save states of the whole machine on our own diagnostic ROM set: a state saved at frame N
// and loaded into a fresh machine runs on exactly as the machine it came from (memory,
// picture, sound and every section alike), on every model; a file a load refuses leaves the
// running machine as it was; and the quick slots and rewind go back to such states.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/hostif.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "emulation/scr6.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "peripherals/key6.h"
#include "sound/snd6.h"
#include "support/test_util.h"
#include "tape/cmtl.h"
#include "tape/p6tfooter.h"
#include "video/vsurface.h"

namespace {

struct ModelCase {
    const char* name;
    int model;
    bool cartridges;  // extended RAM and the cartridge of the PC-6001
};

const ModelCase kModels[] = {
    {"PC6001", 60, false},
    {"PC6001WithCartridges", 60, true},
    {"PC6001mkII", 62, false},
    {"PC6601", 66, false},
};

// What one machine shows after its frames: the whole file of its state, the CPU's view of
// memory, the last picture and the samples the mixer produced.
struct Outcome {
    std::string state;
    std::vector<uint8_t> memory;
    std::vector<uint8_t> picture;
    std::vector<int16_t> sound;
};

class SaveState : public ::testing::Test {
protected:
    void Configure(const ModelCase& m) {
        SetApplicationFolder(dir_.path());
        ASSERT_TRUE(CreateWorkFolders());
        cfg_ = std::make_unique<CFG6>();
        ASSERT_TRUE(cfg_->Init());
        cfg_->SetRomPath(HARUNOKI_DIAGROM);
        cfg_->SetCheckCRC(false);
        cfg_->SetScrBpp(8);
        cfg_->SetModel(m.model);
        cfg_->SetUseExtRam(m.cartridges);
        cfg_->SetUseSoldier(m.cartridges);
    }

    std::unique_ptr<EL6> Build() {
        auto el = std::make_unique<EL6>(&host_);
        EXPECT_TRUE(el->Init(cfg_.get()));
        return el;
    }

    static void Type(EL6& el, const std::string& text) {
        ASSERT_TRUE(el.StartAutoType(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())));
    }

    // Runs frames, taking the sound out of the mixer (kept with out); the last frame is drawn
    // for the picture.
    static void Run(EL6& el, int frames, Outcome* out = nullptr) {
        std::vector<int16_t> dropped;
        std::vector<int16_t>& sound = out ? out->sound : dropped;
        for (int f = 0; f < frames; f++) {
            el.RunFrame(out && f == frames - 1);
            const size_t at = sound.size();
            const int n = el.Mixer()->Count();
            sound.resize(at + static_cast<size_t>(n));
            el.Mixer()->Read(sound.data() + at, n);
        }
    }

    static std::string StateOf(EL6& el) {
        std::string text;
        EXPECT_TRUE(el.SaveStateText(text));
        return text;
    }

    static void Finish(EL6& el, Outcome& out) {
        out.state = StateOf(el);
        for (int a = 0; a < 0x10000; a++) out.memory.push_back(el.Machine()->mem->Read(static_cast<WORD>(a)));
        const VSurface* s = el.Screen()->GetSubBuffer();
        for (int y = 0; s && y < s->Height(); y++) out.picture.insert(out.picture.end(), s->Row(y), s->Row(y) + s->Width());
    }

    // N frames, a save, a fresh machine loading it and M frames, against N + M frames straight.
    void ExpectExactAfterLoad(const std::function<void(EL6&)>& prepare, int n, int m) {
        const std::string file = dir_ / "state.dds";
        Outcome straight, resumed;
        {
            auto el = Build();
            prepare(*el);
            Run(*el, n);
            ASSERT_TRUE(el->DokoSave(file)) << Error::GetErrorText();
            Run(*el, m, &straight);
            Finish(*el, straight);
        }
        {
            auto el = Build();
            ASSERT_TRUE(el->DokoLoad(file)) << Error::GetErrorMessage();
            Run(*el, m, &resumed);
            Finish(*el, resumed);
        }
        EXPECT_TRUE(resumed.memory == straight.memory);
        EXPECT_TRUE(resumed.picture == straight.picture);
        EXPECT_FALSE(straight.sound.empty());
        EXPECT_TRUE(resumed.sound == straight.sound);
        EXPECT_TRUE(resumed.state == straight.state);
    }

    testutil::TempDir dir_;
    std::unique_ptr<CFG6> cfg_;
    HeadlessHost host_;
};

class SaveStatePerModel : public SaveState, public ::testing::WithParamInterface<ModelCase> {
protected:
    void SetUp() override { Configure(GetParam()); }
};

// Typing with the key beep sounding at the save, and the instructions after the last full
// frame leave the scheduler between two events.
TEST_P(SaveStatePerModel, ALoadedStateRunsOnAsTheMachineItCameFrom) {
    ExpectExactAfterLoad([](EL6& el) { Type(el, "PRINT 12\r"); }, 37, 90);
}

// A tape of 4096 bytes behind the diagnostic ROM's length prefix, saved while its data is
// being read: the relay, the position in the block and the sub-CPU's transfer resume.
TEST_P(SaveStatePerModel, ATapeLoadResumesMidBlock) {
    std::vector<uint8_t> file = {0x00, 0x10};
    for (int i = 0; i < 4096; i++) file.push_back(static_cast<uint8_t>(i * 7));
    P6TFooter footer;
    P6TFooterEntry entry;
    entry.size = static_cast<DWORD>(file.size());
    footer.entries.push_back(entry);
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, static_cast<DWORD>(file.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    testutil::WriteFile(dir_ / "long.p6t", file);
    const std::string tape = dir_ / "long.p6t";
    ExpectExactAfterLoad(
        [&](EL6& el) {
            ASSERT_TRUE(el.MountTape(tape));
            Type(el, "\x0c");
        },
        120, 120);
}

TEST_P(SaveStatePerModel, SaveLoadSaveGivesTheSameFile) {
    auto el = Build();
    Type(*el, "PRINT 12\r");
    Run(*el, 50);
    const std::string a = dir_ / "a.dds", b = dir_ / "b.dds";
    ASSERT_TRUE(el->DokoSave(a));
    auto fresh = Build();
    ASSERT_TRUE(fresh->DokoLoad(a)) << Error::GetErrorMessage();
    ASSERT_TRUE(fresh->DokoSave(b));
    const std::string text = testutil::ReadFile(a);
    EXPECT_TRUE(testutil::ReadFile(b) == text);
    EXPECT_EQ(text.rfind("; === TANPOPO どこでもSAVEファイル ===\n\n[GLOBAL]\n", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(EL6::ReadStateModel(a), GetParam().model);
}

INSTANTIATE_TEST_SUITE_P(Models, SaveStatePerModel, ::testing::ValuesIn(kModels),
                         [](const auto& info) { return std::string(info.param.name); });

// The text with the value of key in section replaced (the key must be there).
std::string WithValue(const std::string& text, const std::string& section, const std::string& key,
                      const std::string& value) {
    const size_t sec = text.find("[" + section + "]\n");
    EXPECT_NE(sec, std::string::npos) << section;
    const size_t at = text.find("\n" + key, sec);
    EXPECT_NE(at, std::string::npos) << key;
    const size_t eq = text.find("= ", at);
    const size_t end = text.find('\n', eq);
    return text.substr(0, eq + 2) + value + text.substr(end);
}

struct Refusal {
    const char* name;
    std::string (*change)(const std::string& text);
    Error::Errno error;
};

const Refusal kRefusals[] = {
    {"OlderVersion", [](const std::string& t) { return WithValue(t, "GLOBAL", "Version", "1.00"); },
     Error::ErrDokoVersion},
    {"NoVersion", [](const std::string& t) { return WithValue(t, "GLOBAL", "Version", ""); }, Error::ErrDokoVersion},
    {"AnotherModel", [](const std::string& t) { return WithValue(t, "GLOBAL", "P6Model", "66"); },
     Error::ErrDokoLoad},
    {"SchedulerOutOfRange", [](const std::string& t) { return WithValue(t, "SCHEDULE", "MasterClock", "-5"); },
     Error::ErrDokoLoad},
    {"PsgOutOfRange", [](const std::string& t) { return WithValue(t, "PSG", "RegisterLatch", "99"); },
     Error::ErrDokoLoad},
    {"VdgNotANumber", [](const std::string& t) { return WithValue(t, "VDG", "VLcnt", "many"); },
     Error::ErrDokoLoad},
    {"CpuModeOutOfRange", [](const std::string& t) { return WithValue(t, "Z80", "IM", "7"); },
     Error::ErrDokoLoad},
    {"KeyMatrixShort", [](const std::string& t) { return WithValue(t, "KEY", "P6Matrix", "FFFF"); },
     Error::ErrDokoLoad},
    {"MemoryLineShort", [](const std::string& t) { return WithValue(t, "MEMORY", "IntRam_0000", "00"); },
     Error::ErrDokoLoad},
    // Frames that would never end: the frame loop would hang on them.
    {"NoVdgSection",
     [](const std::string& t) {
         const size_t b = t.find("[VDG]\n"), e = t.find("[INTR]\n");
         return t.substr(0, b) + t.substr(e);
     },
     Error::ErrDokoLoad},
    {"FrameEventStopped", [](const std::string& t) { return WithValue(t, "VDG", "Event00000001", "0 66666 100 60.000000"); },
     Error::ErrDokoLoad},
    {"TruncatedInALine", [](const std::string& t) { return t.substr(0, t.size() / 2); }, Error::ErrDokoLoad},
    {"BinaryFile", [](const std::string& t) { return std::string("\x00\x01\x02", 3) + t; }, Error::ErrDokoLoad},
    {"Empty", [](const std::string&) { return std::string(); }, Error::ErrDokoVersion},
};

class SaveStateRefusal : public SaveState, public ::testing::WithParamInterface<Refusal> {
protected:
    void SetUp() override { Configure(kModels[2]); }
};

TEST_P(SaveStateRefusal, LeavesTheRunningMachineAsItWas) {
    auto el = Build();
    Type(*el, "PRINT 12\r");
    Run(*el, 30);
    const std::string good = StateOf(*el);
    Run(*el, 20);
    const std::string running = StateOf(*el);
    ASSERT_NE(good, running);

    const std::string file = dir_ / "bad.dds";
    const std::string bad = GetParam().change(good);
    ASSERT_NE(bad, good);
    testutil::WriteFile(file, bad);
    EXPECT_FALSE(el->DokoLoad(file));
    EXPECT_EQ(Error::GetError(), GetParam().error) << Error::GetErrorText();
    EXPECT_TRUE(StateOf(*el) == running);
    EXPECT_EQ(cfg_->GetModel(), 62);
}

INSTANTIATE_TEST_SUITE_P(Files, SaveStateRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

class SaveStateFiles : public SaveState {
protected:
    void SetUp() override { Configure(kModels[0]); }
};

TEST_F(SaveStateFiles, FilesThatCannotBeReadAreRefusedWithError17) {
    auto el = Build();
    Run(*el, 10);
    const std::string running = StateOf(*el);
    // Beyond the size a load reads: a single line of zeros, made sparse.
    const std::string huge = dir_ / "huge.dds";
    testutil::WriteFile(huge, "");
    ASSERT_EQ(::truncate(huge.c_str(), 100 << 20), 0);
    for (const std::string& file : {dir_ / "missing.dds", huge, dir_.path()}) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(el->DokoLoad(file));
        EXPECT_EQ(Error::GetError(), Error::ErrDokoLoad);
        EXPECT_EQ(EL6::ReadStateModel(file), 0);
        EXPECT_EQ(Error::GetError(), Error::ErrDokoLoad);
    }
    EXPECT_TRUE(StateOf(*el) == running);
}

TEST_F(SaveStateFiles, ReadStateModelNamesOnlyTheModelsThereAre) {
    const struct {
        const char* text;
        int model;
    } cases[] = {
        {"[GLOBAL]\nVersion=1.01\nP6Model=62\n", 62},
        {"[GLOBAL]\nP6Model=68\n", 68},
        {"[GLOBAL]\nVersion=1.01\n", 0},
        {"[GLOBAL]\nP6Model=61\n", 0},
        {"[OTHER]\nP6Model=60\n", 0},
    };
    for (const auto& c : cases) {
        testutil::WriteFile(dir_ / "m.dds", c.text);
        Error::SetError(Error::ErrNone);
        EXPECT_EQ(EL6::ReadStateModel(dir_ / "m.dds"), c.model) << c.text;
        EXPECT_EQ(Error::GetError(), c.model ? Error::ErrNone : Error::ErrDokoLoad) << c.text;
    }
}

TEST_F(SaveStateFiles, AFailedSaveLeavesTheOldFileAndNoPartOfTheNewOne) {
    auto el = Build();
    Run(*el, 10);
    const std::string file = dir_ / "keep.dds";
    ASSERT_TRUE(el->DokoSave(file));
    const std::string before = testutil::ReadFile(file);
    Run(*el, 10);
    // A folder under the name is never replaced; nor is a file in a folder that is a file.
    std::filesystem::create_directory(dir_ / "folder.dds");
    EXPECT_FALSE(el->DokoSave(dir_ / "folder.dds"));
    EXPECT_EQ(Error::GetError(), Error::ErrDokoSave);
    EXPECT_FALSE(el->DokoSave(file + "/inside.dds"));
    EXPECT_EQ(Error::GetError(), Error::ErrDokoSave);
    EXPECT_TRUE(testutil::ReadFile(file) == before);
    for (const auto& e : std::filesystem::directory_iterator(dir_.path()))
        EXPECT_EQ(e.path().filename().string().find(".dds."), std::string::npos) << e.path();
}

TEST_F(SaveStateFiles, SlotsKeepAStateAndAThumbnail) {
    auto el = Build();
    Type(*el, "PRINT 12\r");
    Run(*el, 40);
    el->RunFrame(true);
    const std::string saved = StateOf(*el);
    ASSERT_TRUE(el->SaveSlot(3));
    EXPECT_EQ(el->SlotPath(3), cfg_->GetDokoSavePath() + "slot3.dds");
    EXPECT_TRUE(FileExists(cfg_->GetDokoSavePath() + "slot3.png"));
    Run(*el, 30);
    ASSERT_NE(StateOf(*el), saved);
    ASSERT_TRUE(el->LoadSlot(3)) << Error::GetErrorText();
    EXPECT_TRUE(StateOf(*el) == saved);
    EXPECT_FALSE(el->LoadSlot(4));
    EXPECT_EQ(Error::GetError(), Error::ErrDokoLoad);
}

TEST_F(SaveStateFiles, ASlotOfAnotherModelGoesThroughTheRestart) {
    {
        Configure(kModels[3]);
        auto el = Build();
        Run(*el, 5);
        ASSERT_TRUE(el->SaveSlot(1));
    }
    Configure(kModels[0]);
    auto el = Build();
    ASSERT_TRUE(el->LoadSlot(1));
    EXPECT_EQ(cfg_->GetModel(), 66);
    EXPECT_EQ(cfg_->GetDokoFile(), el->SlotPath(1));
    HostEvent event;
    ASSERT_TRUE(host_.WaitEvent(event));
    EXPECT_EQ(event.type, EventDokoRestart);
}

TEST_F(SaveStateFiles, TheMenuRequestsRestartForTheFilesModelOrKeepTheRunningOne) {
    {
        Configure(kModels[2]);
        auto el = Build();
        ASSERT_TRUE(el->DokoSave(dir_ / "mk2.dds"));
    }
    Configure(kModels[0]);
    testutil::WriteFile(dir_ / "nomodel.dds", "[GLOBAL]\nVersion=1.01\n");
    auto el = Build();
    HostEvent event;
    for (const std::string& file : {dir_ / "nomodel.dds", dir_ / "missing.dds"}) {
        EXPECT_FALSE(el->RequestDokoLoad(file));
        EXPECT_FALSE(el->RequestReplayPlay(file));
        EXPECT_EQ(Error::GetError(), Error::ErrDokoLoad);
        EXPECT_EQ(cfg_->GetModel(), 60);
        EXPECT_EQ(cfg_->GetDokoFile(), "");
    }
    ASSERT_TRUE(el->RequestReplayPlay(dir_ / "mk2.dds"));
    EXPECT_EQ(cfg_->GetModel(), 62);
    EXPECT_EQ(cfg_->GetDokoFile(), dir_ / "mk2.dds");
    ASSERT_TRUE(host_.WaitEvent(event));
    EXPECT_EQ(event.type, EventReplayRestart);
    ASSERT_TRUE(el->RequestDokoLoad(dir_ / "mk2.dds"));
    ASSERT_TRUE(host_.WaitEvent(event));
    EXPECT_EQ(event.type, EventDokoRestart);
}

TEST_F(SaveStateFiles, TheStateKeysSaveAndLoadSlotsAndLeaveOthersAlone) {
    auto el = Build();
    Run(*el, 20);
    const std::string saved = StateOf(*el);
    EXPECT_TRUE(el->HandleStateKey(K_5, KeyModLCtrl | KeyModLAlt));
    EXPECT_TRUE(FileExists(el->SlotPath(5)));
    Run(*el, 20);
    EXPECT_TRUE(el->HandleStateKey(K_5, KeyModRCtrl | KeyModLShift));
    EXPECT_TRUE(StateOf(*el) == saved);
    // Plain digits, GRAPH digits and the rewind key while rewind is off reach the machine.
    EXPECT_FALSE(el->HandleStateKey(K_5, KeyModNone));
    EXPECT_FALSE(el->HandleStateKey(K_5, KeyModLAlt));
    EXPECT_FALSE(el->HandleStateKey(K_5, KeyModLCtrl));
    EXPECT_FALSE(el->HandleStateKey(K_0, KeyModLCtrl | KeyModLAlt));
    EXPECT_FALSE(el->HandleStateKey(K_F9, KeyModNone));
}

TEST_F(SaveStateFiles, RewindKeepsTheLastMinuteAndStepsBackExactly) {
    auto el = Build();
    el->SetRewindEnabled(true);
    Type(*el, "PRINT 12\r");
    // A state is kept between frames, after each 60 of them.
    Run(*el, 60);
    EXPECT_EQ(el->Rewind().Count(), 0u);
    const std::string at_one_second = StateOf(*el);
    Run(*el, 1);
    ASSERT_EQ(el->Rewind().Count(), 1u);
    Run(*el, 104);
    // 45 frames after the second state: stepping back goes to it.
    ASSERT_EQ(el->Rewind().Count(), 2u);
    ASSERT_TRUE(el->StepBack());
    Outcome back, straight;
    Run(*el, 60, &back);
    Finish(*el, back);
    {
        auto other = Build();
        Type(*other, "PRINT 12\r");
        Run(*other, 120);
        Run(*other, 60, &straight);
        Finish(*other, straight);
    }
    EXPECT_TRUE(back.state == straight.state);
    EXPECT_TRUE(back.sound == straight.sound);

    // At most a minute is kept.
    Run(*el, 62 * 60);
    EXPECT_EQ(el->Rewind().Count(), 60u);
    EXPECT_LE(el->Rewind().Bytes(), 64u << 20);
    // A second press at once goes back a further second, not to where the first one went.
    ASSERT_TRUE(el->StepBack());
    const size_t left = el->Rewind().Count();
    ASSERT_TRUE(el->StepBack());
    EXPECT_EQ(el->Rewind().Count(), left - 2);
    EXPECT_FALSE(at_one_second.empty());
}

// A recording of keys, joystick bytes and auto-typing, played back on a fresh machine from
// the state it starts with, reproduces the machine it was made on; keys pressed on the host
// during the playback do not reach the machine.
TEST_P(SaveStatePerModel, AReplayReproducesTheRecordedRun) {
    const std::string file = dir_ / "run.ddr";
    std::string recorded;
    {
        auto el = Build();
        Run(*el, 20);
        ASSERT_TRUE(el->StartRecording(file)) << Error::GetErrorText();
        Type(*el, "RUN\r");
        for (int f = 0; f < 150; f++) {
            if (f == 90) el->Machine()->key->UpdateKey(K_B, true);
            if (f == 95) el->Machine()->key->UpdateKey(K_B, false);
            if (f == 100) el->Machine()->key->SetJoyState(0xFE, 0xEF);
            if (f == 120) el->Machine()->key->SetJoyState(0xFF, 0xFF);
            if (f == 130) el->Machine()->key->UpdateKey(K_LSHIFT, true);
            Run(*el, 1);
        }
        el->StopRecord();
        recorded = StateOf(*el);
    }
    const std::string text = testutil::ReadFile(file);
    EXPECT_NE(text.find("\nK0000"), std::string::npos) << "the typed characters are recorded";
    EXPECT_NE(text.find("EndFrm\t\t\t= 0x00000096\n"), std::string::npos);

    auto el = Build();
    ASSERT_TRUE(el->DokoLoad(file)) << Error::GetErrorMessage();
    ASSERT_TRUE(el->StartReplay(file)) << Error::GetErrorText();
    for (int f = 0; f < 150; f++) {
        if (f == 10) el->Machine()->key->UpdateKey(K_C, true);
        Run(*el, 1);
    }
    EXPECT_EQ(el->GetStatus(), REPLAY::Idle);
    EXPECT_TRUE(StateOf(*el) == recorded);
}

}  // namespace
