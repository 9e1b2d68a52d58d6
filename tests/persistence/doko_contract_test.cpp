// The contract every device section of a save state keeps, on every machine: a state saved,
// loaded and saved again reads the same, and one bad value in any key the section's field
// list names fails the load and leaves the device exactly as it was.
//
// The machines run the diagnostic ROM for a while, so that the sections hold a live state;
// a second, later state of the same machine is what a failed load must leave alone.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/keycodes.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "core/schedule.h"
#include "cpu/cpu6.h"
#include "cpu/intr.h"
#include "cpu/sub6.h"
#include "disk/dsk60.h"
#include "disk/dsk66.h"
#include "disk/newdisk.h"
#include "emulation/el6.h"
#include "emulation/headlesshost.h"
#include "machine/vm6.h"
#include "memory/mem6.h"
#include "peripherals/key6.h"
#include "peripherals/pio6.h"
#include "persistence/dokosection.h"
#include "persistence/ini.h"
#include "sound/psg6.h"
#include "sound/vce6.h"
#include "support/test_util.h"
#include "tape/cmtl.h"
#include "tape/p6t.h"
#include "tape/p6tfooter.h"
#include "video/vdg6.h"

namespace {

struct MachineCase {
    const char* name;
    int model;
    bool ext_ram, soldier, ext_rom;
};

const MachineCase kMachines[] = {
    {"PC6001", 60, false, false, false},
    {"PC6001WithCartridges", 60, true, true, true},
    {"PC6001mkII", 62, true, false, true},
    {"PC6601", 66, false, false, false},
};

struct SectionCase {
    const char* name;
    IDoko* (*device)(VM6&);
    doko::Section (*section)(VM6&);
    // A section the device writes after its own and loads with it, all or nothing.
    doko::Section (*nested)(VM6&) = nullptr;
    // What the machine needs before it runs (folder: a scratch folder ending in '/'), and
    // what is typed into it.
    void (*prepare)(VM6&, const std::string& folder) = nullptr;
    const char* typed = "PRINT 12\r";
};

// A tape of 4096 bytes behind the diagnostic ROM's length prefix, no silence or carrier, so
// that the ROM's load test (CTRL+L) keeps the relay closed and the counter moving.
void MountLongTape(VM6& vm, const std::string& folder) {
    std::vector<uint8_t> file = {0x00, 0x10};
    for (int i = 0; i < 4096; i++) file.push_back(static_cast<uint8_t>(i * 7));
    P6TFooter footer;
    P6TFooterEntry entry;
    entry.size = static_cast<DWORD>(file.size());
    footer.entries.push_back(entry);
    const std::vector<BYTE> tail = EncodeP6TFooter(footer, static_cast<DWORD>(file.size()));
    file.insert(file.end(), tail.begin(), tail.end());
    testutil::WriteFile(folder + "long;tape.p6t", file);
    ASSERT_TRUE(vm.cmtl->Mount(folder + "long;tape.p6t"));
}

// Two drives, a disk in the first, and something running: on the PC-6601 a long seek, on
// the others the unit's initialisation, which keeps checking for the main CPU's data-valid
// line every half second.
void StartDisk(VM6& vm, const std::string& folder) {
    testutil::WriteFile(folder + "disk;one.d88", BlankD88(*FindDiskFormat("1d")));
    vm.disk->SetDrives(2);
    ASSERT_TRUE(vm.disk->Mount(0, folder + "disk;one.d88"));
    if (auto* fdc = dynamic_cast<DSK66*>(vm.disk)) {
        for (BYTE b : {0x0F, 0x00, 0xC8}) fdc->OutCommand(0xDD, b);
    } else if (auto* unit = dynamic_cast<DSK60*>(vm.disk)) {
        unit->OutD3H(0xD3, 0x0F);
        unit->OutD1H(0xD1, 0x00);
    }
}

const SectionCase kSections[] = {
    {"SCHEDULE", [](VM6& vm) -> IDoko* { return vm.sche; }, [](VM6& vm) { return vm.sche->DokoSection(); }},
    {"PSG", [](VM6& vm) -> IDoko* { return vm.psg; }, [](VM6& vm) { return vm.psg->DokoSection(); }},
    {"VDG", [](VM6& vm) -> IDoko* { return vm.vdg; }, [](VM6& vm) { return vm.vdg->DokoSection(); }},
    {"INTR", [](VM6& vm) -> IDoko* { return vm.intr; }, [](VM6& vm) { return vm.intr->DokoSection(); }},
    {"KEY", [](VM6& vm) -> IDoko* { return vm.key; }, [](VM6& vm) { return vm.key->DokoSection(); }},
    {"8049", [](VM6& vm) -> IDoko* { return vm.sub; }, [](VM6& vm) { return vm.sub->DokoSection(); }},
    {"8255", [](VM6& vm) -> IDoko* { return vm.pio; }, [](VM6& vm) { return vm.pio->DokoSection(); }},
    {"Z80", [](VM6& vm) -> IDoko* { return vm.cpu; }, [](VM6& vm) { return vm.cpu->DokoSection(); }},
    {"MEMORY", [](VM6& vm) -> IDoko* { return vm.mem; }, [](VM6& vm) { return vm.mem->DokoSection(); }},
    {"TAPE", [](VM6& vm) -> IDoko* { return vm.cmtl; }, [](VM6& vm) { return vm.cmtl->DokoSection(); },
     [](VM6& vm) { return vm.cmtl->Image()->DokoSection(); }, MountLongTape, "\x0c"},
    // The diagnostic ROM's speech test (CTRL+V) is speaking in the second state. The
    // PC-6001 has no speech device.
    {"VOICE", [](VM6& vm) -> IDoko* { return vm.vce; }, [](VM6& vm) { return vm.vce->DokoSection(); }, nullptr,
     nullptr, "\x16"},
    {"DISK", [](VM6& vm) -> IDoko* { return vm.disk; },
     [](VM6& vm) {
         if (auto* fdc = dynamic_cast<DSK66*>(vm.disk)) return fdc->DokoSection();
         return dynamic_cast<DSK60*>(vm.disk)->DokoSection();
     },
     nullptr, StartDisk},
};

// Values a key of the form must refuse.
std::vector<std::string> BadValues(const doko::KeyInfo& k) {
    switch (k.form) {
    case doko::Form::Dec:
    case doko::Form::Hex2:
    case doko::Form::Hex4:
    case doko::Form::Hex8: {
        std::vector<std::string> v = {"12x", "", "0x", "- 1"};
        if (k.hi < LLONG_MAX) v.push_back(std::to_string(k.hi + 1));
        if (k.lo > LLONG_MIN) v.push_back(std::to_string(k.lo - 1));
        return v;
    }
    case doko::Form::Flag: return {"maybe", "2", ""};
    case doko::Form::Bytes: {
        const std::string digits(k.size * 2, '0');
        return {digits.substr(1), digits + "00", digits.substr(1) + "G"};
    }
    case doko::Form::Event: return {"1 2 3", "1 x 3 4.000000", "rubbish", ""};
    case doko::Form::Text: return {};  // any text is a path
    }
    return {};
}

// The part of a key before its last '_': RAM lines are listed by their first and last line.
std::string Family(const std::string& key) { return key.substr(0, key.rfind('_')); }

class DokoContract : public ::testing::TestWithParam<std::tuple<MachineCase, SectionCase>> {
protected:
    void SetUp() override {
        const auto& [m, s] = GetParam();
        SetApplicationFolder(dir_.path());
        ASSERT_TRUE(CreateWorkFolders());
        ASSERT_TRUE(cfg_.Init());
        cfg_.SetRomPath(HARUNOKI_DIAGROM);
        cfg_.SetCheckCRC(false);
        cfg_.SetModel(m.model);
        cfg_.SetUseExtRam(m.ext_ram);
        cfg_.SetUseSoldier(m.soldier);
        if (m.ext_rom) {
            testutil::WriteFile(dir_ / "ext;rom.rom", std::string(0x4000, '\x41'));
            cfg_.SetExtRomFile(dir_ / "ext;rom.rom");
        }
        el_ = std::make_unique<EL6>(&host_);
        ASSERT_TRUE(el_->Init(&cfg_));
        if (!Device()) GTEST_SKIP() << "no " << s.name << " on this model";
        if (s.prepare) s.prepare(Vm(), dir_ / "");
        const std::string text = s.typed;
        ASSERT_TRUE(el_->StartAutoType(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size())));

        Run(40, 0);
        state_a_ = SavedText();
        // A key held and a kana toggle reach the keyboard's section; the instructions after
        // the frames leave the scheduler between two events.
        Vm().key->UpdateKey(K_A, true);
        Vm().key->ToggleKana();
        Run(25, 1001);
        state_b_ = SavedText();
        ASSERT_NE(state_a_, state_b_) << "the two states should differ";
        if (s.nested) {
            const std::string nested = std::string("[") + s.nested(Vm()).Name() + "]";
            ASSERT_NE(state_a_.find(nested), std::string::npos) << state_a_;
            ASSERT_NE(state_b_.find(nested), std::string::npos) << state_b_;
        }
    }

    VM6& Vm() { return *el_->Machine(); }
    IDoko* Device() { return std::get<1>(GetParam()).device(Vm()); }
    const char* Name() { return std::get<1>(GetParam()).name; }

    void Run(int frames, int instructions) {
        for (int i = 0; i < frames; i++) el_->RunFrame(false);
        for (int i = 0; i < instructions; i++) Vm().sche->Update(Vm().Exec());
    }

    // The device's section as a file holds it.
    std::string SavedText() {
        cIni ini;
        testutil::WriteFile(dir_ / "save.dds", "");
        EXPECT_TRUE(ini.Read(dir_ / "save.dds"));
        EXPECT_TRUE(Device()->DokoSave(&ini));
        return ini.ToText();
    }

    std::unique_ptr<cIni> Parse(const std::string& text) {
        testutil::WriteFile(dir_ / "load.dds", text);
        auto ini = std::make_unique<cIni>();
        EXPECT_TRUE(ini->Read(dir_ / "load.dds"));
        return ini;
    }

    bool Load(const cIni& ini) { return Device()->DokoLoad(const_cast<cIni*>(&ini)); }

    // The keys of the device's section and of its nested one, by section name (the disk
    // device's section is named after the model's device).
    std::vector<std::pair<std::string, std::vector<doko::KeyInfo>>> Sections() {
        const SectionCase& s = std::get<1>(GetParam());
        std::vector<std::pair<std::string, std::vector<doko::KeyInfo>>> all = {
            {s.section(Vm()).Name(), s.section(Vm()).Keys()}};
        if (s.nested) all.push_back({s.nested(Vm()).Name(), s.nested(Vm()).Keys()});
        return all;
    }

    testutil::TempDir dir_;
    CFG6 cfg_;
    HeadlessHost host_;
    std::unique_ptr<EL6> el_;
    std::string state_a_, state_b_;
};

TEST_P(DokoContract, SaveLoadSaveReadsTheSame) {
    ASSERT_TRUE(Load(*Parse(state_b_)));
    EXPECT_EQ(SavedText(), state_b_);
    // An earlier state comes back whole, over a later one.
    ASSERT_TRUE(Load(*Parse(state_a_)));
    EXPECT_EQ(SavedText(), state_a_);
}

TEST_P(DokoContract, TheFieldListNamesEveryKeyWritten) {
    // Section, then key.
    std::set<std::pair<std::string, std::string>> listed, families;
    for (const auto& [section, keys] : Sections()) {
        for (const doko::KeyInfo& k : keys) {
            listed.insert({section, k.key});
            if (k.form == doko::Form::Bytes) families.insert({section, Family(k.key)});
        }
    }
    const auto saved = Parse(state_b_);
    std::string section;
    for (const cIni::Line& l : saved->Lines()) {
        if (l.kind == cIni::Kind::Section) section = l.name;
        if (l.kind != cIni::Kind::Entry || listed.count({section, l.name})) continue;
        EXPECT_TRUE(families.count({section, Family(l.name)}))
            << "[" << section << "] " << l.name << " is written but not in the field list";
    }
}

TEST_P(DokoContract, ABadValueInAnyKeyFailsTheLoadAndChangesNothing) {
    int attacked = 0;
    for (const auto& [section, keys] : Sections()) {
        for (const doko::KeyInfo& k : keys) {
            for (const std::string& bad : BadValues(k)) {
                SCOPED_TRACE(testing::Message() << "[" << section << "] " << k.key << " = \"" << bad << "\"");
                ASSERT_TRUE(Load(*Parse(state_b_)));
                // Every other key holds a good value of the other state, which must not land either.
                auto ini = Parse(state_a_);
                ASSERT_TRUE(ini->PutValue(section.c_str(), nullptr, k.key.c_str(), bad));
                EXPECT_FALSE(Load(*ini));
                EXPECT_EQ(SavedText(), state_b_);
                attacked++;
            }
        }
    }
    EXPECT_GT(attacked, 0);
}

std::string CaseName(const testing::TestParamInfo<DokoContract::ParamType>& info) {
    std::string name = std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Sections, DokoContract,
                         testing::Combine(testing::ValuesIn(kMachines), testing::ValuesIn(kSections)), CaseName);

}  // namespace
