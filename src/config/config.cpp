/*
 * Holds the program's settings both as values in memory and as text in an ini object. One table
 * describes the numeric, flag and path settings, and an enum indexes the table and the value
 * arrays alike. Init reads the ini file or builds a new one, adds missing entries and then loads
 * the values, in that order. The setters change the value in memory and the ini text together, and
 * Write or the quit path saves the ini object. Colours, the key map, recent files and a few single
 * entries bypass the table and are looked up in the ini object at each call.
 */
#include "config/config.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/settingvalue.h"
#include "persistence/ini.h"

namespace {

constexpr const char* kIniName = "harunoki.ini";
constexpr const char* kIniHeader = "; === TANPOPO 初期設定ファイル ===\n\n";

// Int02 is an Int written with at least two digits. File and Folder are handled alike here: both
// live in path_buffers_, while the other kinds live in nums_.
enum class Kind { Int, Int02, Flag, File, Folder };

// def and fallback may differ. SaveQuit is written to a new file as Yes (def 1), yet counts as off
// (fallback 0) until an ini file has been loaded, so an object that was never initialised does not
// write at quit.
struct Setting {
    const char* section;
    const char* key;
    Kind kind;
    int def;               // Int/Flag: written to a new file
    int fallback;          // Int/Flag: getter's value when the entry is missing
    const char* def_path;  // File/Folder: appended to the application folder; null = empty
    const char* comment;
};

// In the order a new file receives them.
const Setting kSettings[] = {
    {"CONFIG", "Model", Kind::Int02, 60, 60, nullptr, "機種 60:PC-6001 62:PC-6001mk2 66:PC-6601"},
    {"CONFIG", "FDD", Kind::Int, 0, 0, nullptr, "FDD接続台数 (0-2)"},
    {"CONFIG", "ExtRam", Kind::Flag, 1, 1, nullptr, "拡張RAM使用"},
    {"CONFIG", "TurboTAPE", Kind::Flag, 1, 1, nullptr, "Turbo TAPE Yes:有効 No:無効"},
    {"CONFIG", "BoostUp", Kind::Flag, 0, 0, nullptr, "BoostUp Yes:有効 No:無効"},
    {"CONFIG", "MaxBoost60", Kind::Int, 8, 8, nullptr, "BoostUp 最大倍率(N60モード)"},
    {"CONFIG", "MaxBoost62", Kind::Int, 5, 5, nullptr, "BoostUp 最大倍率(N60m/N66モード)"},
    {"CONFIG", "OverClock", Kind::Int, 100, 100, nullptr, "オーバークロック率 (1-1000)%"},
    {"CONFIG", "CheckCRC", Kind::Flag, 1, 1, nullptr, "CRCチェック Yes:有効 No:無効"},
    {"CONFIG", "RomPatch", Kind::Flag, 1, 1, nullptr, "ROMパッチ Yes:あてる No:あてない"},
    {"DISPLAY", "ScrBpp", Kind::Int, 16, 16, nullptr, "カラーモード 8:8bit 16:16bit 24:24bit"},
    {"DISPLAY", "Mode4Color", Kind::Int, 1, 1, nullptr,
     "MODE4カラーモード 0:モノクロ 1:赤/青 2:青/赤 3:ピンク/緑 4:緑/ピンク"},
    {"DISPLAY", "ScanLine", Kind::Flag, 1, 1, nullptr, "スキャンライン Yes:あり No:なし"},
    {"DISPLAY", "ScanLineBr", Kind::Int, 75, 75, nullptr, "スキャンライン輝度 (0-100)%"},
    {"DISPLAY", "DispNTSC", Kind::Flag, 1, 1, nullptr, "4:3表示 Yes:有効 No:無効"},
    {"DISPLAY", "FullScreen", Kind::Flag, 0, 0, nullptr, "フルスクリーンモード Yes:有効 No:無効"},
    {"DISPLAY", "DispStatus", Kind::Flag, 1, 1, nullptr, "ステータスバー Yes:表示 No:非表示"},
    {"DISPLAY", "FrameSkip", Kind::Int, 0, 0, nullptr, "フレームスキップ"},
    {"SOUND", "SampleRate", Kind::Int, 44100, 44100, nullptr, "サンプリングレート (44100/22050/11025)Hz"},
    {"SOUND", "SoundBuffer", Kind::Int, 1, 1, nullptr, "サウンドバッファサイズ"},
    {"SOUND", "MasterVolume", Kind::Int, 70, 70, nullptr, "マスター音量 (0-100)"},
    {"SOUND", "PsgVolume", Kind::Int, 60, 60, nullptr, "PSG音量 (0-100)"},
    {"SOUND", "PsgLPF", Kind::Int, 0, 0, nullptr, "PSG LPFカットオフ周波数(0で無効)"},
    {"SOUND", "VoiceVolume", Kind::Int, 100, 100, nullptr, "音声合成音量 (0-100)"},
    {"SOUND", "TapeVolume", Kind::Int, 10, 10, nullptr, "TAPEモニタ音量 (0-100)"},
    {"MOVIE", "AviRle", Kind::Flag, 1, 1, nullptr, "RLEフラグ Yes:RLE有効 No:ベタ"},
    {"FILES", "ExtRom", Kind::File, 0, 0, nullptr, "拡張ROMファイル名"},
    {"FILES", "tape", Kind::File, 0, 0, nullptr, "TAPE(LODE)ファイル名(起動時に自動マウント)"},
    {"FILES", "save", Kind::File, 0, 0, "tape/_csave.p6t", "TAPE(SAVE)ファイル名(SAVE時に自動マウント)"},
    {"FILES", "disk1", Kind::File, 0, 0, nullptr, "DISK1ファイル名(起動時に自動マウント)"},
    {"FILES", "disk2", Kind::File, 0, 0, nullptr, "DISK2ファイル名(起動時に自動マウント)"},
    {"FILES", "printer", Kind::File, 0, 0, "printer.txt", "プリンタ出力ファイル名"},
    {"PATH", "RomPath", Kind::Folder, 0, 0, "rom", "ROMイメージ格納パス"},
    {"PATH", "TapePath", Kind::Folder, 0, 0, "tape", "TAPEイメージ格納パス"},
    {"PATH", "DiskPath", Kind::Folder, 0, 0, "disk", "DISKイメージ格納パス"},
    {"PATH", "ExtRomPath", Kind::Folder, 0, 0, "extrom", "拡張ROMイメージ格納パス"},
    {"PATH", "WavePath", Kind::Folder, 0, 0, "wave", "WAVEファイル格納パス"},
    {"PATH", "ImgPath", Kind::Folder, 0, 0, "img", "スナップショット格納パス"},
    {"CHECK", "CkQuit", Kind::Flag, 0, 0, nullptr, "終了時確認 Yes:する No:しない"},
    {"CHECK", "SaveQuit", Kind::Flag, 1, 0, nullptr, "終了時INIファイルを保存 Yes:する No:しない"},
    {"OPTION", "UseSoldier", Kind::Flag, 0, 1, nullptr, "戦士のカートリッジ Yes:有効 No:無効"},
    // PutDefaults puts the COLOR section before KeyRepeat and the key map rows after it.
    {"KEY", "KeyRepeat", Kind::Int, 70, 70, nullptr, "キーリピートの間隔(単位:ms 0で無効)"},
};
// Also the length of nums_ and path_buffers_, which are indexed by the row number.
constexpr int kSettingCount = static_cast<int>(sizeof(kSettings) / sizeof(kSettings[0]));
// KeyRepeat has to stay the last row: PutDefaults uses this index to place the COLOR section, and
// the key map rows follow once the table is done. New settings go above it.
constexpr int kKeyRepeatIndex = kSettingCount - 1;

// Three digits with leading zeros, so 7 gives "COL007".
std::string ColorKey(int n) {
    char key[32];
    std::snprintf(key, sizeof(key), "COL%03d", n);
    return key;
}

// Six hexadecimal digits in the order red, green, blue: 255, 128, 0 gives "FF8000", which
// ParseColor reads back to the same colour.
std::string ColorText(const ColorRGB& c) {
    char text[16];
    std::snprintf(text, sizeof(text), "%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// Hexadecimal digits (after an optional 0x) accumulated into the low 24 bits; no digit gives 0.
uint32_t ParseColor(const std::string& s) {
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) i = 2;
    uint32_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        // The mask drops the oldest digit once there are more than six, so "12345678" ends as
        // 0x345678. Fewer digits fill from the right: "FF" is 0x0000FF, a pure blue.
        v = ((v << 4) | static_cast<uint32_t>(d)) & 0xFFFFFF;
    }
    return v;
}

// The values the program can use, for the numbers that have limits; anything else is
// brought into range (or replaced by the fallback, for ScrBpp) with a line on stderr.
struct Limits {
    // Matched by key alone without the section, which works because the limited keys are unique in
    // kSettings.
    const char* key;
    // Both ends are allowed values.
    int min, max;
};
const Limits kLimits[] = {
    {"OverClock", 1, 1000}, {"ScanLineBr", 0, 100},  {"MasterVolume", 0, 100},
    {"PsgVolume", 0, 100},  {"VoiceVolume", 0, 100}, {"TapeVolume", 0, 100},
};

// Shows the rejected text next to the value taken instead, for example: settings: MasterVolume =
// "150" is outside 0-100, using 100.
void LogSetting(const Setting& s, const std::string& text, const char* why, int used) {
    std::fprintf(stderr, "settings: %s = \"%s\" %s, using %d\n", s.key, text.c_str(), why, used);
}

// The value the program uses for a number set to `value`.
int Usable(const Setting& s, int value) {
    // LoadValues and SetNum both come through here, so a number from the file and one set by the
    // program obey the same limits.
    const std::string key = s.key;
    // The colour depth is a choice of three values, not a range, so clamping would not help: 32 is
    // replaced by the fallback 16.
    if (key == "ScrBpp") {
        if (value == 8 || value == 16 || value == 24) return value;
        LogSetting(s, std::to_string(value), "is not 8, 16 or 24", s.fallback);
        return s.fallback;
    }
    for (const Limits& l : kLimits) {
        if (key != l.key) continue;
        // An OverClock of 1500 becomes 1000 and one of 0 becomes 1; a value already in range is
        // returned without a message.
        int used = value < l.min ? l.min : value > l.max ? l.max : value;
        if (used != value) {
            char why[64];
            std::snprintf(why, sizeof(why), "is outside %d-%d", l.min, l.max);
            LogSetting(s, std::to_string(value), why, used);
        }
        return used;
    }
    // Numbers without a row in kLimits, such as FDD or FrameSkip, pass unchanged.
    return value;
}

std::string DefaultPath(const Setting& s) {
    // No default path means an empty setting, not the application folder itself.
    if (!s.def_path) return std::string();
    // Joined without a separator, so this relies on GetApplicationFolder ending in one. The table
    // spells its paths with forward slashes, hence the conversion that follows.
    std::string p = GetApplicationFolder() + s.def_path;
    ToNativePath(p);
    return p;
}

}  // namespace

// Indexes into kSettings.
enum class CFG6::Id {
    // The order must match the rows of kSettings one for one, because the enum value is used
    // directly as the row number. A setting added here needs its row at the same place in the
    // table.
    Model,
    FDD,
    ExtRam,
    TurboTAPE,
    BoostUp,
    MaxBoost60,
    MaxBoost62,
    OverClock,
    CheckCRC,
    RomPatch,
    ScrBpp,
    Mode4Color,
    ScanLine,
    ScanLineBr,
    DispNTSC,
    FullScreen,
    DispStatus,
    FrameSkip,
    SampleRate,
    SoundBuffer,
    MasterVolume,
    PsgVolume,
    PsgLPF,
    VoiceVolume,
    TapeVolume,
    AviRle,
    ExtRom,
    Tape,
    Save,
    Disk1,
    Disk2,
    Printer,
    RomPath,
    TapePath,
    DiskPath,
    ExtRomPath,
    WavePath,
    ImgPath,
    CkQuit,
    SaveQuit,
    UseSoldier,
    KeyRepeat,
    // Not a setting: it has to stay last so that its value equals the number of settings.
    Count
};

namespace {
const Setting& Def(int id) { return kSettings[id]; }
}  // namespace

// Leaves an object whose getters work before Init: the ini object exists but is empty, numbers and
// flags have their fallbacks, and the paths in path_buffers_ are still empty.
CFG6::CFG6()
    : ini_(std::make_unique<cIni>()),
      ini_path_(GetApplicationFolder() + kIniName),
      nums_(kSettingCount),
      path_buffers_(kSettingCount) {
    // Catches a setting added to only one of the two lists. It compares the counts alone, so two
    // swapped rows would still compile.
    static_assert(static_cast<int>(Id::Count) == kSettingCount);
    UseFallbacks();
}

CFG6::~CFG6() {
    // An exception leaving a destructor would end the program through std::terminate.
    try {
        WriteOnQuit();
    } catch (...) {
        // Nothing sensible is left to do while the program ends.
    }
}

// Can be called before destruction, while an error can still be reported; the destructor calls it
// again as a last resort.
bool CFG6::WriteOnQuit() {
    if (quit_written_) return true;
    // Marked before the attempt, so the destructor does not repeat a write that was already tried
    // or declined.
    quit_written_ = true;
    // With SaveQuit off the write is skipped, and that counts as success.
    if (!GetSaveQuit() || Write()) return true;
    Error::SetError(Error::ErrIniWrite);
    return false;
}

bool CFG6::Init() {
    try {
        // A fresh object, so a repeated Init does not mix entries of an earlier load into this
        // one.
        ini_ = std::make_unique<cIni>();
        new_file_ = false;
        ini_path_ = GetApplicationFolder() + kIniName;
        if (FileExists(ini_path_)) {
            // The error number itself is thrown. The handler below passes it to SetError, and the
            // common failure path then follows.
            if (!ini_->Read(ini_path_)) throw Error::ErrIniReadDefaults;
            // Completes a file that lacks some entries, in the ini object only; the file on disk
            // is not written here. A missing SaveQuit, for instance, is added as Yes and
            // LoadValues then reads it as on, so def applies here and not fallback.
            PutDefaults(true);
        } else {
            // Built in memory and written once through a temporary file, so a failed write
            // leaves no file behind (an empty one would be taken as valid next time).
            ini_->LoadText(ini_path_, kIniHeader);
            PutDefaults(false);
            if (!ini_->Write()) {
                ini_ = std::make_unique<cIni>();
                throw Error::ErrIniWrite;
            }
            // Set only once the new file has really been written.
            new_file_ = true;
        }
        // Has to follow PutDefaults, so that entries just added are read like those from the file.
        LoadValues();
        return true;
    } catch (Error::Errno e) {
        Error::SetError(e);
    } catch (const std::bad_alloc&) {
        Error::SetError(Error::ErrMemory);
    }
    // After a failure the entries read or built so far are dropped, and nothing half loaded can be
    // saved later. The numbers keep what they had before, which on a first Init is the fallbacks.
    ini_ = std::make_unique<cIni>();
    UseDefaultPaths();
    return false;
}

// File and Folder rows have no number, so their places in nums_ stay unused.
void CFG6::UseFallbacks() {
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& s = Def(i);
        if (s.kind != Kind::File && s.kind != Kind::Folder) nums_[static_cast<size_t>(i)] = s.fallback;
    }
}

void CFG6::UseDefaultPaths() {
    for (int i = 0; i < kSettingCount; ++i) {
        std::string& path = path_buffers_[static_cast<size_t>(i)];
        // Only empty paths are filled, so one that was set earlier survives a failed Init. Rows
        // without a default path stay empty.
        if (path.empty()) path = DefaultPath(Def(i));
    }
}

void CFG6::LoadValues() {
    std::string text;
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& s = Def(i);
        const size_t n = static_cast<size_t>(i);
        switch (s.kind) {
        case Kind::Int:
        case Kind::Int02: {
            int v = s.fallback;
            // A missing entry takes the fallback silently; only an entry that is present but
            // unreadable is logged.
            if (ini_->GetString(s.section, s.key, text, "") && !ParseSettingNumber(text, v)) {
                LogSetting(s, text, "is not a number", s.fallback);
                // Set again so that the value used is the one just logged, whatever the parser
                // left in v.
                v = s.fallback;
            }
            // The limits act on the value in memory only. A MasterVolume of 150 in the file is
            // used as 100, while the ini text stays as it was until the setter is called.
            nums_[n] = Usable(s, v);
            break;
        }
        case Kind::Flag: {
            bool on = s.fallback != 0;
            if (ini_->GetString(s.section, s.key, text, "") && !cIni::ParseBool(text, on))
                LogSetting(s, text, "is not Yes or No", s.fallback);
            nums_[n] = on ? 1 : 0;
            break;
        }
        // Paths are taken as plain text; whether the file or folder exists is not checked here.
        case Kind::File:
        case Kind::Folder: ini_->GetString(s.section, s.key, path_buffers_[n], path_buffers_[n]); break;
        }
    }
}

bool CFG6::Write() { return ini_->Write(); }

bool CFG6::IsLoaded() const { return ini_->IsLoaded(); }

// With missing_only false every entry is put, in the order a new file shall show them. With true,
// entries already present are left alone, so the user's values and unusual spellings survive.
void CFG6::PutDefaults(bool missing_only) {
    // Only receives the text of the lookup; its content is not used.
    std::string probe;
    auto missing = [&](const char* section, const char* key) {
        return !missing_only || !ini_->GetString(section, key, probe, "");
    };
    for (int i = 0; i < kSettingCount; ++i) {
        const Setting& s = Def(i);
        // The colours are inserted just before KeyRepeat, which opens the KEY section, so that
        // KeyRepeat and the key map rows below stay together.
        if (i == kKeyRepeatIndex) {
            for (int n = kFirstNamedColor; n <= kLastNamedColor; ++n) {
                std::string key = ColorKey(n);
                if (missing("COLOR", key.c_str()))
                    ini_->PutValue("COLOR", ColorName(n), key.c_str(), ColorText(DefaultColor(n)));
            }
        }
        if (!missing(s.section, s.key)) continue;
        switch (s.kind) {
        case Kind::Int: PutEntry(ini_.get(), s.section, s.comment, s.key, "%d", s.def); break;
        case Kind::Int02: PutEntry(ini_.get(), s.section, s.comment, s.key, "%02d", s.def); break;
        case Kind::Flag: ini_->PutValue(s.section, s.comment, s.key, s.def ? "Yes" : "No"); break;
        case Kind::File:
        case Kind::Folder: ini_->PutValue(s.section, s.comment, s.key, DefaultPath(s)); break;
        }
    }
    // One row per host key: the host key name is the ini key, the P6 key name its value, and the
    // readable host name the comment.
    for (const KeyMapEntry& row : DefaultKeyMap()) {
        const char* key = HostKeyName(row.host);
        if (missing("KEY", key)) ini_->PutValue("KEY", HostKeyDisplayName(row.host), key, P6KeyName(row.p6));
    }
}

// Reads the array and not the ini text, so the result has already been parsed and limited.
int CFG6::GetNum(Id id) const { return nums_[static_cast<size_t>(id)]; }

bool CFG6::GetFlag(Id id) const { return nums_[static_cast<size_t>(id)] != 0; }

void CFG6::SetNum(Id id, int value) {
    const Setting& s = Def(static_cast<int>(id));
    // Limited before it is stored, so memory and ini text agree: setting MasterVolume to 150
    // stores 100 in both.
    value = Usable(s, value);
    nums_[static_cast<size_t>(id)] = value;
    // The format follows the kind as in PutDefaults, so an entry looks the same whether it is a
    // default or was set later.
    PutEntry(ini_.get(), s.section, s.comment, s.key, s.kind == Kind::Int02 ? "%02d" : "%d", value);
}

void CFG6::SetFlag(Id id, bool value) {
    const Setting& s = Def(static_cast<int>(id));
    nums_[static_cast<size_t>(id)] = value ? 1 : 0;
    // Uses the same Yes and No words as PutDefaults, which LoadValues reads back through
    // ParseBool.
    ini_->PutValue(s.section, s.comment, s.key, value ? "Yes" : "No");
}

// Paths are kept in native form and handed out with forward slashes; the conversion works on a
// copy, so the stored text does not change.
std::string CFG6::GetPath(Id id) const {
    std::string path = path_buffers_[static_cast<size_t>(id)];
    ToSlashPath(path);
    // Only the ROM folder is returned with a trailing delimiter. For the other paths the caller
    // has to add one before appending a file name.
    if (id == Id::RomPath) AddTrailingDelimiter(path);
    return path;
}

// The counterpart of GetPath: converts to native form before storing, and puts the same text into
// memory and the ini object.
void CFG6::SetPath(Id id, const std::string& value) {
    const Setting& s = Def(static_cast<int>(id));
    std::string v = value;
    ToNativePath(v);
    // ExtRom is the one path stored exactly as given apart from the native conversion; the others
    // lose a trailing delimiter.
    if (id != Id::ExtRom) DelTrailingDelimiter(v);
    path_buffers_[static_cast<size_t>(id)] = v;
    ini_->PutValue(s.section, s.comment, s.key, v);
}

// From here on the accessors only bind a name to its Id. Limits, storage and ini text are handled
// by the shared functions above, so a setter may store another value than the one passed.
int CFG6::GetModel() const { return GetNum(Id::Model); }
void CFG6::SetModel(int model) { SetNum(Id::Model, model); }
int CFG6::GetFddNum() const { return GetNum(Id::FDD); }
void CFG6::SetFddNum(int num) { SetNum(Id::FDD, num); }
bool CFG6::GetUseExtRam() const { return GetFlag(Id::ExtRam); }
void CFG6::SetUseExtRam(bool on) { SetFlag(Id::ExtRam, on); }
bool CFG6::GetTurboTAPE() const { return GetFlag(Id::TurboTAPE); }
void CFG6::SetTurboTAPE(bool on) { SetFlag(Id::TurboTAPE, on); }
bool CFG6::GetBoostUp() const { return GetFlag(Id::BoostUp); }
void CFG6::SetBoostUp(bool on) { SetFlag(Id::BoostUp, on); }
int CFG6::GetMaxBoost60() const { return GetNum(Id::MaxBoost60); }
void CFG6::SetMaxBoost60(int rate) { SetNum(Id::MaxBoost60, rate); }
int CFG6::GetMaxBoost62() const { return GetNum(Id::MaxBoost62); }
void CFG6::SetMaxBoost62(int rate) { SetNum(Id::MaxBoost62, rate); }
int CFG6::GetOverClock() const { return GetNum(Id::OverClock); }
void CFG6::SetOverClock(int percent) { SetNum(Id::OverClock, percent); }
bool CFG6::GetCheckCRC() const { return GetFlag(Id::CheckCRC); }
void CFG6::SetCheckCRC(bool on) { SetFlag(Id::CheckCRC, on); }
bool CFG6::GetRomPatch() const { return GetFlag(Id::RomPatch); }
void CFG6::SetRomPatch(bool on) { SetFlag(Id::RomPatch, on); }

int CFG6::GetScrBpp() const { return GetNum(Id::ScrBpp); }
// A depth other than 8, 16 or 24 is not refused but stored as 16.
void CFG6::SetScrBpp(int bpp) { SetNum(Id::ScrBpp, bpp); }
int CFG6::GetMode4Color() const { return GetNum(Id::Mode4Color); }
void CFG6::SetMode4Color(int mode) { SetNum(Id::Mode4Color, mode); }
bool CFG6::GetScanLine() const { return GetFlag(Id::ScanLine); }
void CFG6::SetScanLine(bool on) { SetFlag(Id::ScanLine, on); }
int CFG6::GetScanLineBr() const { return GetNum(Id::ScanLineBr); }
void CFG6::SetScanLineBr(int percent) { SetNum(Id::ScanLineBr, percent); }
bool CFG6::GetDispNTSC() const { return GetFlag(Id::DispNTSC); }
void CFG6::SetDispNTSC(bool on) { SetFlag(Id::DispNTSC, on); }
bool CFG6::GetFullScreen() const { return GetFlag(Id::FullScreen); }
void CFG6::SetFullScreen(bool on) { SetFlag(Id::FullScreen, on); }
bool CFG6::GetDispStatus() const { return GetFlag(Id::DispStatus); }
void CFG6::SetDispStatus(bool on) { SetFlag(Id::DispStatus, on); }
int CFG6::GetFrameSkip() const { return GetNum(Id::FrameSkip); }
void CFG6::SetFrameSkip(int skip) { SetNum(Id::FrameSkip, skip); }

int CFG6::GetSampleRate() const { return GetNum(Id::SampleRate); }
void CFG6::SetSampleRate(int rate) { SetNum(Id::SampleRate, rate); }
int CFG6::GetSoundBuffer() const { return GetNum(Id::SoundBuffer); }
void CFG6::SetSoundBuffer(int size) { SetNum(Id::SoundBuffer, size); }
int CFG6::GetMasterVolume() const { return GetNum(Id::MasterVolume); }
// The volume setters clamp to 0-100, so -5 is stored as 0.
void CFG6::SetMasterVolume(int vol) { SetNum(Id::MasterVolume, vol); }
int CFG6::GetPsgVolume() const { return GetNum(Id::PsgVolume); }
void CFG6::SetPsgVolume(int vol) { SetNum(Id::PsgVolume, vol); }
int CFG6::GetPsgLPF() const { return GetNum(Id::PsgLPF); }
void CFG6::SetPsgLPF(int freq) { SetNum(Id::PsgLPF, freq); }
int CFG6::GetVoiceVolume() const { return GetNum(Id::VoiceVolume); }
void CFG6::SetVoiceVolume(int vol) { SetNum(Id::VoiceVolume, vol); }
int CFG6::GetTapeVolume() const { return GetNum(Id::TapeVolume); }
void CFG6::SetTapeVolume(int vol) { SetNum(Id::TapeVolume, vol); }

bool CFG6::GetAviRle() const { return GetFlag(Id::AviRle); }
void CFG6::SetAviRle(bool on) { SetFlag(Id::AviRle, on); }

std::string CFG6::GetExtRomFile() const { return GetPath(Id::ExtRom); }
void CFG6::SetExtRomFile(const std::string& file) { SetPath(Id::ExtRom, file); }
std::string CFG6::GetTapeFile() const { return GetPath(Id::Tape); }
void CFG6::SetTapeFile(const std::string& file) { SetPath(Id::Tape, file); }
std::string CFG6::GetSaveFile() const { return GetPath(Id::Save); }
void CFG6::SetSaveFile(const std::string& file) { SetPath(Id::Save, file); }

// Drives count from 1. Any other number gives an empty string here and is ignored by SetDiskFile.
std::string CFG6::GetDiskFile(int drive) const {
    if (drive == 1) return GetPath(Id::Disk1);
    if (drive == 2) return GetPath(Id::Disk2);
    return std::string();
}

void CFG6::SetDiskFile(int drive, const std::string& file) {
    if (drive == 1)
        SetPath(Id::Disk1, file);
    else if (drive == 2)
        SetPath(Id::Disk2, file);
}

std::string CFG6::GetPrinterFile() const { return GetPath(Id::Printer); }
void CFG6::SetPrinterFile(const std::string& file) { SetPath(Id::Printer, file); }
std::string CFG6::GetRomPath() const { return GetPath(Id::RomPath); }
void CFG6::SetRomPath(const std::string& path) { SetPath(Id::RomPath, path); }
std::string CFG6::GetTapePath() const { return GetPath(Id::TapePath); }
void CFG6::SetTapePath(const std::string& path) { SetPath(Id::TapePath, path); }
std::string CFG6::GetDiskPath() const { return GetPath(Id::DiskPath); }
void CFG6::SetDiskPath(const std::string& path) { SetPath(Id::DiskPath, path); }
std::string CFG6::GetExtRomPath() const { return GetPath(Id::ExtRomPath); }
void CFG6::SetExtRomPath(const std::string& path) { SetPath(Id::ExtRomPath, path); }
std::string CFG6::GetWavePath() const { return GetPath(Id::WavePath); }
void CFG6::SetWavePath(const std::string& path) { SetPath(Id::WavePath, path); }
std::string CFG6::GetImgPath() const { return GetPath(Id::ImgPath); }
void CFG6::SetImgPath(const std::string& path) { SetPath(Id::ImgPath, path); }

// Not a row of kSettings, so PutDefaults does not write it and the entry is absent until the
// setter is used.
std::string CFG6::GetDokoSavePath() const {
    std::string path;
    ini_->GetString("PATH", "DokoSavePath", path, "");
    // Covers a missing entry as well as one that is present but empty.
    if (path.empty()) path = GetApplicationFolder() + "doko";
    ToSlashPath(path);
    // SetDokoSavePath strips the delimiter and this adds it back, so callers can append a file
    // name directly.
    AddTrailingDelimiter(path);
    return path;
}

void CFG6::SetDokoSavePath(const std::string& path) {
    std::string v = path;
    ToNativePath(v);
    DelTrailingDelimiter(v);
    ini_->PutValue("PATH", "どこでもSAVE スロット格納パス", "DokoSavePath", v);
}

// Also outside the table: read from the ini object at each call, and off when there is no entry.
bool CFG6::GetRewind() const {
    bool on = false;
    ini_->GetBool("OPTION", "Rewind", on, false);
    return on;
}

void CFG6::SetRewind(bool on) { ini_->PutValue("OPTION", "巻き戻し Yes:有効 No:無効", "Rewind", on ? "Yes" : "No"); }

bool CFG6::GetCkQuit() const { return GetFlag(Id::CkQuit); }
void CFG6::SetCkQuit(bool on) { SetFlag(Id::CkQuit, on); }
bool CFG6::GetSaveQuit() const { return GetFlag(Id::SaveQuit); }
void CFG6::SetSaveQuit(bool on) { SetFlag(Id::SaveQuit, on); }
bool CFG6::GetUseSoldier() const { return GetFlag(Id::UseSoldier); }
void CFG6::SetUseSoldier(bool on) { SetFlag(Id::UseSoldier, on); }
int CFG6::GetKeyRepeat() const { return GetNum(Id::KeyRepeat); }
void CFG6::SetKeyRepeat(int ms) { SetNum(Id::KeyRepeat, ms); }

// Other models, 60 among them, take the PC-6001 caption.
std::string CFG6::GetCaption() const {
    switch (GetModel()) {
    case 62: return "HARUNOKI (PC-6001mk2) Ver.1.01";
    case 64: return "HARUNOKI (PC-6001mk2SR) Ver.1.01";
    case 66: return "HARUNOKI (PC-6601) Ver.1.01";
    case 68: return "HARUNOKI (PC-6601SR) Ver.1.01";
    default: return "HARUNOKI (PC-6001) Ver.1.01";
    }
}

ColorRGB CFG6::GetColor(int n) const {
    // A number outside the colour table gives an empty ColorRGB instead of a lookup.
    if (n < 0 || n > kLastNamedColor) return ColorRGB{};
    // Colours below the first named one are fixed; they have no ini entry to read.
    if (n < kFirstNamedColor) return DefaultColor(n);
    std::string text;
    // The default is passed as text too, so a missing entry goes through the same parser as a
    // stored one.
    ini_->GetString("COLOR", ColorKey(n).c_str(), text, ColorText(DefaultColor(n)));
    uint32_t v = ParseColor(text);
    // The casts keep the low byte of each shift: 0xFF8000 splits into 255, 128 and 0.
    return ColorRGB{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
}

void CFG6::SetColor(int n, const ColorRGB* color) {
    if (!color) return;
    ini_->PutValue("COLOR", ColorName(n), ColorKey(n).c_str(), ColorText(*color));
}

std::vector<KeyMapEntry> CFG6::GetKeyMap() const {
    std::vector<KeyMapEntry> map;
    // One more than the default map, for the closing row.
    map.reserve(kDefaultKeyMapSize + 1);
    std::string value;
    // The default map supplies the host keys and their order; the P6 side comes from the ini
    // entries that PutDefaults has filled in.
    for (const KeyMapEntry& row : DefaultKeyMap()) {
        int p6 = K6_UNKNOWN;
        if (ini_->GetString("KEY", HostKeyName(row.host), value, "")) {
            int code = P6KeyFromName(value.c_str());
            // Codes of 0 or below are not accepted as a key, so such an entry stays K6_UNKNOWN.
            if (code > 0) p6 = code;
        }
        map.push_back({row.host, p6});
    }
    // End marker for code that walks the map without knowing its length.
    map.push_back({K_LAST, K6_UNKNOWN});
    return map;
}

// Stores the version and the model that DokoLoad checks and restores. A failed first entry stops
// the second from being written.
bool CFG6::DokoSave(cIni* ini) const {
    if (!ini) return false;
    return ini->PutValue("GLOBAL", nullptr, "Version", kDokoVersion) &&
           PutEntry(ini, "GLOBAL", nullptr, "P6Model", "%02d", GetModel());
}

bool CFG6::DokoLoad(cIni* ini) {
    if (!ini) return false;
    std::string version;
    ini->GetString("GLOBAL", "Version", version, "");
    // Must equal the version that DokoSave writes. The check comes before the model is touched, so
    // a rejected state leaves the settings as they are.
    if (version != kDokoVersion) {
        Error::SetError(Error::ErrDokoVersion);
        return false;
    }
    int model;
    ini->GetInt("GLOBAL", "P6Model", model, 0);
    // The setter also updates the ini object, so the model of a loaded state is saved at quit when
    // SaveQuit is on.
    SetModel(model);
    return true;
}

namespace {
// i counts from 0 and the key from 1: Disk with 0 gives "Disk1".
std::string RecentKey(CFG6::Recent kind, int i) {
    return (kind == CFG6::Recent::Tape ? "Tape" : "Disk") + std::to_string(i + 1);
}
}  // namespace

std::vector<std::string> CFG6::GetRecentFiles(Recent kind) const {
    std::vector<std::string> files;
    if (!ini_) return files;
    for (int i = 0; i < kRecentFiles; ++i) {
        std::string path;
        // Unused slots are stored as empty text by AddRecentFile and are skipped here, so the
        // result has no gaps and starts with the newest file.
        if (ini_->GetString("RECENT", RecentKey(kind, i).c_str(), path, "") && !path.empty()) files.push_back(path);
    }
    return files;
}

void CFG6::AddRecentFile(Recent kind, const std::string& path) {
    if (!ini_ || path.empty()) return;
    std::vector<std::string> files = GetRecentFiles(kind);
    // Removing the path first moves a known file to the front instead of listing it twice: A, B, C
    // with C added becomes C, A, B. The comparison is by exact text.
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    files.insert(files.begin(), path);
    if (files.size() > size_t(kRecentFiles)) files.resize(kRecentFiles);
    // Every slot is rewritten because the whole list may have shifted; slots past its end are
    // blanked. Only the first entry carries the comment.
    for (int i = 0; i < kRecentFiles; ++i)
        ini_->PutValue("RECENT", i == 0 ? "最近使ったファイル" : nullptr, RecentKey(kind, i).c_str(),
                       i < int(files.size()) ? files[size_t(i)] : std::string());
}
