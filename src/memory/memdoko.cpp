// The "MEMORY" save-state section.
#include <algorithm>
#include <array>
#include <cstdio>

#include "memory/mem6.h"
#include "persistence/dokovalue.h"
#include "persistence/ini.h"

namespace {

const char* const S = MEM6::DokoSectionName;
constexpr DWORD kLine = 0x40;  // bytes per RAM line

// The offset is padded to four hex digits: IntRam at 40H becomes "IntRam_0040".
std::string RamKey(const char* prefix, DWORD offset) {
    char key[32];
    std::snprintf(key, sizeof(key), "%s_%04X", prefix, static_cast<unsigned>(offset));
    return key;
}

}  // namespace

// "FilePath", written only while an extension ROM is mounted; a load remounts a non-empty
// path (a file that cannot be mounted any more leaves the slot empty, and the load goes on).
// Stored verbatim: a path may hold characters that a formatted entry would cut (';').
class MEM6::RomPathPart final : public doko::Part {
public:
    explicit RomPathPart(MEM6& mem) : mem_(mem) {}

    // With nothing mounted there is nothing to write, and that counts as success.
    bool Save(cIni& ini, const char* section) const override {
        return !mem_.ExtRomMounted || ini.PutValue(section, nullptr, "FilePath", mem_.FilePath);
    }
    // Only remembers the path; mounting waits for Commit. A missing key clears path_, so a value
    // from an earlier Stage cannot be mounted.
    bool Stage(const doko::SectionView& view) override {
        const std::string* path = view.Find("FilePath");
        path_ = path ? *path : std::string();
        return true;
    }
    void Commit() override {
        if (!path_.empty()) (void)mem_.MountExtRom(path_);
    }
    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        keys.push_back(doko::KeyInfo{"FilePath", doko::Form::Text});
    }

private:
    MEM6& mem_;
    std::string path_;
};

// "IntRam_%04X" and "ExtRam_%04X": 64 bytes a line. A load reads every line the machine has
// room for (external RAM whatever UseExtRam says); a missing line keeps those bytes.
class MEM6::RamLinesPart final : public doko::Part {
public:
    explicit RamLinesPart(MEM6& mem) : mem_(mem) {}

    // Internal RAM is written in full, external RAM only when in use and only in the ranges the
    // model names.
    bool Save(cIni& ini, const char* section) const override {
        if (!SaveLines(ini, section, Int, 0, mem_.SavedIntRamSize())) return false;
        if (!mem_.UseExtRam) return true;
        for (const auto& [begin, end] : mem_.SavedExtRamRanges())
            if (!SaveLines(ini, section, Ext, begin, end)) return false;
        return true;
    }
    // Decodes into staged_ without touching the machine's RAM. Lines left by an earlier Stage are
    // dropped first; a malformed line makes it fail.
    bool Stage(const doko::SectionView& view) override {
        staged_.clear();
        return StageLines(view, Int, mem_.SavedIntRamSize()) && StageLines(view, Ext, MEM6::ExtRamSize);
    }
    void Commit() override {
        // Offsets were limited to the buffer sizes in Stage, so the RAM vectors must not shrink
        // between the two calls.
        for (const Line& l : staged_) std::copy(l.bytes.begin(), l.bytes.end(), Ram(l.area).begin() + l.offset);
        staged_.clear();
    }
    // Every line has the same form: the first and the last of each area stand for them.
    void Describe(std::vector<doko::KeyInfo>& keys) const override {
        for (Area area : {Int, Ext}) {
            // With 4000H bytes the two keys are for 0000H and 3FC0H. An area smaller than one line
            // is skipped, as the unsigned subtraction below would wrap.
            const DWORD end = Limit(area, area == Int ? mem_.SavedIntRamSize() : MEM6::ExtRamSize);
            if (end < kLine) continue;
            for (DWORD offset : {DWORD{0}, end - end % kLine - kLine})
                keys.push_back(doko::KeyInfo{RamKey(Prefix(area), offset), doko::Form::Bytes, 0, 0, kLine});
        }
    }

private:
    enum Area { Int, Ext };
    struct Line {
        Area area;
        DWORD offset;
        std::array<BYTE, kLine> bytes;
    };

    static const char* Prefix(Area area) { return area == Int ? "IntRam" : "ExtRam"; }
    std::vector<BYTE>& Ram(Area area) const { return area == Int ? mem_.IntRam : mem_.ExtRam; }
    // Cuts a nominal end down to what is really allocated, so an empty buffer yields no lines.
    DWORD Limit(Area area, DWORD end) const { return std::min<DWORD>(end, static_cast<DWORD>(Ram(area).size())); }

    // Only whole lines are written: bytes after the last full 64 before end are left out.
    bool SaveLines(cIni& ini, const char* section, Area area, DWORD begin, DWORD end) const {
        const std::vector<BYTE>& ram = Ram(area);
        end = Limit(area, end);
        for (DWORD off = begin; off + kLine <= end; off += kLine)
            if (!doko::PutHex(&ini, section, RamKey(Prefix(area), off).c_str(), ram.data() + off, kLine)) return false;
        return true;
    }
    bool StageLines(const doko::SectionView& view, Area area, DWORD end) {
        end = Limit(area, end);
        for (DWORD off = 0; off + kLine <= end; off += kLine) {
            const std::string* text = view.Find(RamKey(Prefix(area), off).c_str());
            // An absent line adds nothing to staged_, which is how the present bytes survive
            // Commit.
            if (!text) continue;
            Line l{area, off, {}};
            if (!doko::FromHex(*text, l.bytes.data(), kLine)) return false;
            staged_.push_back(l);
        }
        return true;
    }

    MEM6& mem_;
    std::vector<Line> staged_;
};

// Head and tail are separate so that a model can put its own registers between them, as
// MEM62::DokoSection does. The array is static because the returned span only refers to it.
std::span<const doko::Field<MEM6>> MEM6::HeadFields() {
    using F = doko::Field<MEM6>;
    static constexpr F fields[] = {F::Flag<&MEM6::CGBank>("CGBank"), F::Flag<&MEM6::UseExtRam>("UseExtRam")};
    return fields;
}

std::span<const doko::Field<MEM6>> MEM6::TailFields() {
    using F = doko::Field<MEM6>;
    static constexpr F fields[] = {
        F::Dec<&MEM6::M1Wait>("M1Wait", 0, 1),
        F::Flag<&MEM6::UseSoldier>("UseSoldier"),
        F::Dec<&MEM6::SolBank>("SolBank", 0, 15),
    };
    return fields;
}

// Both parts keep a reference to this device, so a section must not outlive it.
void MEM6::AddContents(doko::Section& s) {
    s.Add(std::make_unique<RomPathPart>(*this));
    s.Add(std::make_unique<RamLinesPart>(*this));
}

doko::Section MEM6::DokoSection() {
    doko::Section s(S);
    s.Fields(*this, HeadFields()).Fields(*this, TailFields());
    AddContents(s);
    return s;
}

bool MEM6::DokoSave(cIni* ini) { return DokoSection().Save(ini); }

// The maps and blocks are brought in line only after a successful load; on failure PostLoad does
// not run.
bool MEM6::DokoLoad(cIni* ini) {
    if (!DokoSection().Load(ini)) return false;
    PostLoad();
    return true;
}

// The stored flags and registers do not include the block pointers, so these are derived again
// here. The order matters: UseExtRam gets its final value before SetExtRamBlocks, and the maps are
// rebuilt after that.
void MEM6::PostLoad() {
    // A Soldier cartridge implies external RAM, even if the loaded state has UseExtRam off.
    UseExtRam = UseExtRam || UseSoldier;
    SetExtRamBlocks();
    RebuildMaps();
    SetCGBank(CGBank);
    // TailFields declares SolBank as 0 to 15, so the cast to BYTE loses nothing.
    if (UseSoldier) SetSolBank(static_cast<BYTE>(SolBank));
}
