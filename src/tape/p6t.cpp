/*
 * Holds a tape image as groups of blocks and plays it back byte by byte. File bytes go to
 * ParseP6T, which looks for a footer through an offset in the file's tail; without one, Readf has
 * TakeRaw wrap the whole file as a single block, while ReadBlocks takes blocks already decoded.
 * Playback shares the position group_, block_, index_ and two countdowns: TickSilence and
 * TickPilot run these down, and NextByte reloads them on leaving a block. Footer and WriteP6T turn
 * the groups back into a file, and DokoSave and DokoLoad keep the position.
 */
#include "tape/p6t.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "base/error.h"
#include "base/pathutil.h"
#include "persistence/dokofield.h"
#include "tape/tapefile.h"

namespace {

// Raw files carry no timing, so these lengths are used for their one block: 340 silence steps and
// 680 pilot steps at factor 1.
constexpr int kRawSilenceMs = 3400;
constexpr int kRawPilotMs = 6800;

// Bounded little-endian reads over the file's bytes; a read past the end fails and leaves
// the position where it was.
class Cursor {
public:
    Cursor(std::span<const BYTE> bytes, std::size_t pos) : bytes_(bytes), pos_(pos) {}

    std::size_t Pos() const { return pos_; }
    // The position is tested first so that the subtraction cannot wrap, and n is never added to
    // pos_, which could overflow.
    bool Has(std::size_t n) const { return pos_ <= bytes_.size() && bytes_.size() - pos_ >= n; }
    bool Skip(std::size_t n) {
        if (!Has(n)) return false;
        pos_ += n;
        return true;
    }
    bool U8(int& v) {
        if (!Has(1)) return false;
        v = bytes_[pos_++];
        return true;
    }
    bool U16(int& v) {
        if (!Has(2)) return false;
        v = bytes_[pos_] | bytes_[pos_ + 1] << 8;
        pos_ += 2;
        return true;
    }
    bool U32(DWORD& v) {
        if (!Has(4)) return false;
        v = static_cast<DWORD>(bytes_[pos_]) | static_cast<DWORD>(bytes_[pos_ + 1]) << 8 |
            static_cast<DWORD>(bytes_[pos_ + 2]) << 16 | static_cast<DWORD>(bytes_[pos_ + 3]) << 24;
        pos_ += 4;
        return true;
    }
    bool Bytes(std::size_t n, std::vector<BYTE>& out) {
        if (!Has(n)) return false;
        out.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_),
                   bytes_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }
    // Looks without advancing, so the caller must skip the two characters itself.
    bool Is(char a, char b) const { return Has(2) && bytes_[pos_] == BYTE(a) && bytes_[pos_ + 1] == BYTE(b); }

private:
    std::span<const BYTE> bytes_;
    std::size_t pos_;
};

// The length of the longest start of text no longer than limit that does not split a
// two-byte sequence of the auto-typing (a pause 17H N, a graphic character 14H C).
std::size_t CharacterBoundary(const std::vector<BYTE>& text, std::size_t limit) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t step = (text[i] == 0x17 || text[i] == 0x14) ? 2 : 1;
        // With limit 3 and text 41H 42H 17H 05H the walk stops at 2, as the pair would end at 4.
        if (i + step > limit) break;
        i += step;
    }
    // A text ending in a lone 17H or 14H makes the walk step one past the end.
    return std::min(i, text.size());
}

void CopyName(char (&to)[17], const char* from, std::size_t length) {
    std::memset(to, 0, sizeof to);
    // At most 16 bytes are copied, so the last of the 17 stays zero and ends the string.
    std::memcpy(to, from, std::min<std::size_t>(length, 16));
}

int Clamp16(int v) { return std::clamp(v, 0, 0xFFFF); }

}  // namespace

cP6T::cP6T() = default;
cP6T::~cP6T() = default;

// Leaves read_error_ and factor_ alone: the reason for a refusal is handled by the callers, and a
// boost set earlier survives a new image.
void cP6T::Clear() {
    std::memset(name_, 0, sizeof name_);
    version_ = 0;
    autostart_ = false;
    basic_mode_ = 1;
    page_ = 1;
    command_.clear();
    extension_.clear();
    groups_.clear();
    group_ = block_ = index_ = 0;
    swait_ = pwait_ = 0;
}

// Empties the image so that a failed read leaves nothing half filled, and returns false so that
// callers can return its result directly.
bool cP6T::Refuse(const std::string& why) {
    Clear();
    read_error_ = why;
    std::fprintf(stderr, "tape image refused: %s\n", why.c_str());
    Error::SetError(Error::ErrTapeMount);
    return false;
}

bool cP6T::Readf(const std::string& path) {
    std::vector<BYTE> file;
    std::string why;
    if (!ReadTapeFile(path, MaxFileSize, file, why)) return Refuse(why);
    return ReadfBytes(file, path);
}

bool cP6T::ReadfBytes(std::span<const BYTE> file, const std::string& path) {
    const Parse p = ParseP6T(file);
    // A file that has the footer mark but is damaged stops here; only one without the mark is
    // taken as raw data.
    if (p == Parse::Refused) return false;
    if (p == Parse::NotP6T && !TakeRaw(file, path)) return false;
    Rewind();
    return true;
}

bool cP6T::ReadP6T(const std::string& path) {
    std::vector<BYTE> file;
    std::string why;
    if (!ReadTapeFile(path, MaxFileSize, file, why)) return Refuse(why);
    const Parse p = ParseP6T(file);
    if (p == Parse::NotP6T) return Refuse("not a P6T image: " + path);
    if (p == Parse::Refused) return false;
    Rewind();
    return true;
}

bool cP6T::ReadRaw(const std::string& path) {
    std::vector<BYTE> file;
    std::string why;
    if (!ReadTapeFile(path, MaxFileSize, file, why)) return Refuse(why);
    if (!TakeRaw(file, path)) return false;
    Rewind();
    return true;
}

bool cP6T::TakeRaw(std::span<const BYTE> file, const std::string& path) {
    if (file.empty()) return Refuse("the tape image is empty, it holds no tape data: " + path);
    if (file.size() > MaxFileSize) return Refuse("the tape image is too large: " + path);
    Clear();
    read_error_.clear();
    const std::string name = FileNamePart(path);
    CopyName(name_, name.data(), name.size());
    version_ = 2;
    Group g;
    CopyName(g.name, RawGroupName, std::strlen(RawGroupName));
    Block b;
    b.silence_ms = kRawSilenceMs;
    b.pilot_ms = kRawPilotMs;
    b.data.assign(file.begin(), file.end());
    g.blocks.push_back(std::move(b));
    groups_.push_back(std::move(g));
    return true;
}

cP6T::Parse cP6T::ParseP6T(std::span<const BYTE> file) {
    // Up to the "P6" test nothing is changed, so NotP6T leaves the current image in place for the
    // caller to replace or refuse. An offset equal to the file size passes the range test but then
    // fails the mark test.
    if (file.size() < p6t::kTailSize) return Parse::NotP6T;
    DWORD footer = 0;
    Cursor tail(file, file.size() - p6t::kTailSize);
    tail.U32(footer);
    if (footer > file.size()) return Parse::NotP6T;
    Cursor c(file, footer);
    if (!c.Is('P', '6')) return Parse::NotP6T;
    if (file.size() > MaxFileSize) {
        Refuse("the tape image is too large");
        return Parse::Refused;
    }

    Clear();
    read_error_.clear();
    c.Skip(2);
    int version = 0, count = 0, flag = 0, mode = 0, page = 0, n = 0, m = 0;
    if (!c.U8(version) || !c.U8(count) || !c.U8(flag) || !c.U8(mode) || !c.U8(page) || !c.U16(n)) {
        Refuse("the P6T footer is cut short");
        return Parse::Refused;
    }
    std::vector<BYTE> command, extension;
    if (!c.Bytes(static_cast<std::size_t>(n), command)) {
        Refuse("the P6T start command is longer than the file (" + std::to_string(n) + " bytes)");
        return Parse::Refused;
    }
    if (!c.U16(m) || !c.Bytes(static_cast<std::size_t>(m), extension)) {
        Refuse("the P6T extension data is longer than the file (" + std::to_string(m) + " bytes)");
        return Parse::Refused;
    }
    version_ = version;
    autostart_ = flag != 0;
    basic_mode_ = mode;
    page_ = page;
    // A start command that is too long is cut rather than refused, at a point where no two-byte
    // sequence is split.
    const std::size_t keep = CharacterBoundary(command, StartCommandMax);
    if (keep < command.size())
        std::fprintf(stderr, "tape image: start command of %zu bytes cut to %zu\n", command.size(), keep);
    command.resize(keep);
    command_ = std::move(command);
    extension_ = std::move(extension);

    // Entries in file order; consecutive entries with the same ID form one group.
    std::vector<Group> groups(1);
    // Block data taken so far: never more than the file holds, however the entries overlap.
    std::size_t taken = 0;
    int cut = 0;  // blocks that asked for more than that
    while (c.Is('T', 'I')) {
        // This one test stands for all reads of the entry, whose results go unchecked below. They
        // take 33 bytes in all, so a change to the fields has to keep the entry size in step.
        if (!c.Has(p6t::kEntrySize)) {
            std::fprintf(stderr, "tape image: the last P6T block entry is cut short and ignored\n");
            break;
        }
        c.Skip(2);
        int id = 0;
        c.U8(id);
        Group* g = &groups.back();
        // The first group begins empty, so the first entry fills it instead of adding another. IDs
        // 0, 0, 1, 0 give three groups, since only neighbours are joined.
        if (!g->blocks.empty() && id != g->id) {
            groups.emplace_back();
            g = &groups.back();
            g->id = id;
        }
        if (g->blocks.empty()) {
            g->id = id;
            std::vector<BYTE> name;
            c.Bytes(16, name);
            CopyName(g->name, reinterpret_cast<const char*>(name.data()), name.size());
            c.U16(g->baud);
        } else {
            // Name and speed come from a group's first entry; later ones step over those 16 + 2
            // bytes to stay aligned with the fields that follow.
            c.Skip(18);
        }
        Block b;
        DWORD offset = 0, size = 0;
        c.U16(b.silence_ms);
        c.U16(b.pilot_ms);
        c.U32(offset);
        c.U32(size);
        b.offset = offset;
        std::size_t have = offset < file.size() ? file.size() - offset : 0;
        // In a 1000-byte file, an entry at offset 900 asking for 300 bytes gets 100. If 950 bytes
        // were already taken it gets 50, so overlapping entries cannot multiply the memory used.
        have = std::min<std::size_t>({have, size, file.size() - taken});
        if (have < size) cut++;
        // An offset past the end is replaced by 0, and have is 0 then, so the iterators stay
        // inside the file and the block comes out empty.
        b.data.assign(file.begin() + static_cast<std::ptrdiff_t>(offset < file.size() ? offset : 0),
                      file.begin() + static_cast<std::ptrdiff_t>((offset < file.size() ? offset : 0) + have));
        taken += have;
        g->blocks.push_back(std::move(b));
    }

    if (cut) std::fprintf(stderr, "tape image: %d P6T blocks cut to what the file holds\n", cut);

    // Blocks without data have nothing to play, nor groups without blocks.
    for (Group& g : groups) std::erase_if(g.blocks, [](const Block& b) { return b.data.empty(); });
    std::erase_if(groups, [](const Group& g) { return g.blocks.empty(); });
    if (groups.empty()) {
        Refuse("the P6T image holds no tape data");
        return Parse::Refused;
    }
    // The file's IDs serve only to form groups; afterwards the groups are numbered 0, 1, 2 and so
    // on in tape order.
    for (std::size_t i = 0; i < groups.size(); i++) groups[i].id = static_cast<int>(i);
    groups_ = std::move(groups);
    return Parse::Ok;
}

// Every block with data becomes a group of its own because the speed is stored per group. The
// groups are built aside and moved in once all blocks have passed.
bool cP6T::ReadBlocks(const std::vector<TapeBlock>& blocks, const std::string& name) {
    std::vector<Group> groups;
    std::size_t offset = 0;
    for (const TapeBlock& t : blocks) {
        if (t.data.empty()) continue;
        // offset never exceeds MaxFileSize, since each block is tested before it is added, so the
        // subtraction cannot wrap.
        if (t.data.size() > MaxFileSize - offset) return Refuse("the recorded tape is too large");
        Group g;
        g.id = static_cast<int>(groups.size());
        g.baud = t.baud == 600 ? 600 : 1200;
        CopyName(g.name, name.data(), name.size());
        Block b;
        b.silence_ms = Clamp16(t.silence_ms);
        b.pilot_ms = Clamp16(t.pilot_ms);
        b.offset = static_cast<DWORD>(offset);
        b.data = t.data;
        offset += t.data.size();
        g.blocks.push_back(std::move(b));
        groups.push_back(std::move(g));
    }
    if (groups.empty()) return Refuse("the recording holds no tape data");
    Clear();
    read_error_.clear();
    CopyName(name_, name.data(), name.size());
    version_ = 2;
    groups_ = std::move(groups);
    Rewind();
    return true;
}

// Offsets are worked out afresh in walk order, not taken from the blocks: blocks of 300 and 200
// bytes get 0 and 300. WriteP6T joins the data in the same order, and the two loops must stay in
// step.
P6TFooter cP6T::Footer() const {
    P6TFooter f;
    f.version = static_cast<BYTE>(version_ ? version_ : 2);
    f.autostart = autostart_;
    f.basic_mode = static_cast<BYTE>(basic_mode_);
    f.page = static_cast<BYTE>(page_);
    f.command = command_;
    f.extension = extension_;
    DWORD offset = 0;
    for (const Group& g : groups_) {
        for (const Block& b : g.blocks) {
            P6TFooterEntry e;
            e.id = static_cast<BYTE>(g.id);
            std::memcpy(e.name.data(), g.name, e.name.size());
            e.baud = static_cast<WORD>(g.baud);
            e.silence_ms = static_cast<WORD>(Clamp16(b.silence_ms));
            e.pilot_ms = static_cast<WORD>(Clamp16(b.pilot_ms));
            e.offset = offset;
            e.size = static_cast<DWORD>(b.data.size());
            offset += e.size;
            f.entries.push_back(e);
        }
    }
    return f;
}

bool cP6T::WriteP6T(const std::string& path) const {
    std::vector<BYTE> bytes;
    for (const Group& g : groups_)
        for (const Block& b : g.blocks) bytes.insert(bytes.end(), b.data.begin(), b.data.end());
    // The data length passed here is also the position at which the footer will begin.
    const std::vector<BYTE> footer = EncodeP6TFooter(Footer(), static_cast<DWORD>(bytes.size()));
    bytes.insert(bytes.end(), footer.begin(), footer.end());
    return WriteTapeFileAtomically(path, bytes);
}

const cP6T::Block* cP6T::CurrentBlock() const {
    if (group_ < 0 || group_ >= GetGroupCount()) return nullptr;
    const Group& g = groups_[group_];
    if (block_ < 0 || block_ >= static_cast<int>(g.blocks.size())) return nullptr;
    return &g.blocks[block_];
}

void cP6T::LoadCountdowns() {
    const Block* b = CurrentBlock();
    auto steps = [this](int ms) {
        // There are 100 x factor steps per second: 3400 ms is 340 steps at factor 1 and 1700 at
        // factor 5. Fractions are dropped, so 9 ms at factor 1 gives none. The product is formed
        // in long long because it may not fit an int.
        const long long v = static_cast<long long>(ms) * 100 * factor_ / 1000;
        return static_cast<int>(std::clamp<long long>(v, 0, INT_MAX));
    };
    swait_ = b ? steps(b->silence_ms) : 0;
    pwait_ = b ? steps(b->pilot_ms) : 0;
}

void cP6T::Rewind() {
    group_ = block_ = index_ = 0;
    LoadCountdowns();
}

// Countdowns already loaded keep their length; the new factor counts from the next LoadCountdowns,
// that is, at a block change or a rewind.
void cP6T::SetBoost(int factor) { factor_ = std::max(factor, 1); }

// True means that this call used up one step of silence. With 2 steps left, two calls return true
// and the third returns false without changing anything.
bool cP6T::TickSilence() {
    if (swait_ <= 0) return false;
    swait_--;
    return true;
}

bool cP6T::TickPilot() {
    if (pwait_ <= 0) return false;
    pwait_--;
    return true;
}

BYTE cP6T::NextByte() {
    const Block* b = CurrentBlock();
    if (!b) return 0;
    const int i = index_++;
    const BYTE value = i >= 0 && i < b->Size() ? b->data[i] : 0;
    // The position moves on together with the block's last byte, not on the next call, so the new
    // block's silence and pilot are loaded at once. After the last group it wraps to the first,
    // and the tape starts over.
    if (i + 1 >= b->Size()) {
        index_ = 0;
        if (++block_ >= static_cast<int>(groups_[group_].blocks.size())) {
            block_ = 0;
            if (++group_ >= GetGroupCount()) group_ = 0;
        }
        LoadCountdowns();
    }
    return value;
}

int cP6T::GetCount() const {
    const Block* b = CurrentBlock();
    // Counts from the block's offset in the file, so it need not match the number of bytes played.
    return b ? static_cast<int>(b->offset) + index_ : 0;
}

int cP6T::GetSize() const {
    long long total = 0;
    for (const Group& g : groups_)
        for (const Block& b : g.blocks) total += b.Size();
    return static_cast<int>(std::min<long long>(total, INT_MAX));
}

void cP6T::SetCount(int n) {
    // A position outside the tape is ignored and the current one stays.
    if (n < 0 || n >= GetSize()) return;
    int start = 0;
    for (int gi = 0; gi < GetGroupCount(); gi++) {
        const Group& g = groups_[gi];
        for (int bi = 0; bi < static_cast<int>(g.blocks.size()); bi++) {
            const Block& b = g.blocks[bi];
            // With blocks of 300 and 200 bytes, n = 350 passes the first and stops in the second,
            // where 300 + 200 is above 350; with an offset of 300 the index becomes 50.
            if (start + b.Size() > n) {
                group_ = gi;
                block_ = bi;
                // The counter counts from the block's file offset; in an image whose blocks
                // are not laid out one after another that can miss the block, and the
                // position within the walk is taken instead.
                const long long from_offset = static_cast<long long>(n) - b.offset;
                index_ = from_offset >= 0 && from_offset < b.Size() ? static_cast<int>(from_offset) : n - start;
                return;
            }
            start += b.Size();
        }
    }
}

doko::Section cP6T::DokoSection() {
    using F = doko::Field<cP6T>;
    // The table names members rather than values, so one static copy serves every image and Fields
    // ties it to this one.
    static constexpr F fields[] = {
        F::Dec<&cP6T::counter_>("Counter", 0, INT_MAX),
        F::Dec<&cP6T::swait_>("swait", 0, INT_MAX),
        F::Dec<&cP6T::pwait_>("pwait", 0, INT_MAX),
    };
    doko::Section s(SECTION);
    s.Fields(*this, fields);
    return s;
}

bool cP6T::DokoSave(cIni* ini) {
    // counter_ only carries the position to and from the section; playback does not update it, so
    // it has to be refreshed before saving.
    counter_ = GetCount();
    return DokoSection().Save(ini);
}

bool cP6T::DokoLoad(cIni* ini) {
    counter_ = 0;  // a missing "Counter" rewinds to the start
    if (!DokoSection().Load(ini)) return false;
    // The position is set after the fields are loaded, and SetCount leaves swait_ and pwait_
    // alone. Reloading the countdowns here would restart a silence or pilot that was saved half
    // way through.
    SetCount(counter_);
    return true;
}
