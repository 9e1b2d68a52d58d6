// The settings store: the INI file "harunoki.ini" in the application folder, plus a few
// values that live only while the program runs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "peripherals/keynames.h"
#include "video/colortable.h"

class cIni;

class CFG6 {
public:
    CFG6();
    virtual ~CFG6();  // WriteOnQuit(), unless already done
    CFG6(const CFG6&) = delete;
    CFG6& operator=(const CFG6&) = delete;

    // Loads the file (application folder + "harunoki.ini"), creating it with every default
    // when missing, or adding missing entries in memory when it exists. False with error 11
    // (exists, unreadable), 13 (cannot be created) or 2 (out of memory); the store then goes
    // on with what it holds (at first the getters' fallbacks), empty folders and files taking
    // their defaults, and keeps what the setters give it for this run, with no file behind it.
    bool Init();
    // Writes the file atomically; false when nothing is loaded or the write failed.
    bool Write();
    // Writes the file when SaveQuit is Yes, the first time only; false with error 13 when that
    // write failed.
    bool WriteOnQuit();
    // True while a file is behind the store (Init succeeded).
    bool IsLoaded() const;
    // True when the last Init created the file (first start).
    bool IsNewFile() const { return new_file_; }
    const std::string& GetIniPath() const { return ini_path_; }

    // CONFIG
    int GetModel() const;
    void SetModel(int model);
    int GetFddNum() const;
    void SetFddNum(int num);
    bool GetUseExtRam() const;
    void SetUseExtRam(bool on);
    bool GetTurboTAPE() const;
    void SetTurboTAPE(bool on);
    bool GetBoostUp() const;
    void SetBoostUp(bool on);
    int GetMaxBoost60() const;
    void SetMaxBoost60(int rate);
    int GetMaxBoost62() const;
    void SetMaxBoost62(int rate);
    int GetOverClock() const;
    void SetOverClock(int percent);
    bool GetCheckCRC() const;
    void SetCheckCRC(bool on);
    bool GetRomPatch() const;
    void SetRomPatch(bool on);

    // DISPLAY
    int GetScrBpp() const;
    void SetScrBpp(int bpp);
    int GetMode4Color() const;
    void SetMode4Color(int mode);
    bool GetScanLine() const;
    void SetScanLine(bool on);
    int GetScanLineBr() const;
    void SetScanLineBr(int percent);
    bool GetDispNTSC() const;
    void SetDispNTSC(bool on);
    bool GetFullScreen() const;
    void SetFullScreen(bool on);
    bool GetDispStatus() const;
    void SetDispStatus(bool on);
    int GetFrameSkip() const;
    void SetFrameSkip(int skip);

    // SOUND
    int GetSampleRate() const;
    void SetSampleRate(int rate);
    int GetSoundBuffer() const;
    void SetSoundBuffer(int size);
    int GetMasterVolume() const;
    void SetMasterVolume(int vol);
    int GetPsgVolume() const;
    void SetPsgVolume(int vol);
    int GetPsgLPF() const;
    void SetPsgLPF(int freq);
    int GetVoiceVolume() const;
    void SetVoiceVolume(int vol);
    int GetTapeVolume() const;
    void SetTapeVolume(int vol);

    // MOVIE
    bool GetAviRle() const;
    void SetAviRle(bool on);

    // Numbers and flags are read from the file once, by Init; a number that is not entirely
    // a number keeps its fallback, and one the program cannot use is brought into range
    // (ScrBpp other than 8/16/24: 16; OverClock 1-1000; volumes and ScanLineBr 0-100), each
    // with a line on stderr. Setters apply the same limits.
    //
    // FILES and PATH: getters hand out '/' separators (empty before Init); setters store the
    // platform's separators, verbatim, without trailing separators (ExtRom keeps them).
    std::string GetExtRomFile() const;
    void SetExtRomFile(const std::string& file);
    std::string GetTapeFile() const;
    void SetTapeFile(const std::string& file);
    std::string GetSaveFile() const;
    void SetSaveFile(const std::string& file);
    // Drive 1 or 2; any other drive gives "" and the setter does nothing.
    std::string GetDiskFile(int drive) const;
    void SetDiskFile(int drive, const std::string& file);
    std::string GetPrinterFile() const;
    void SetPrinterFile(const std::string& file);
    std::string GetRomPath() const;  // with a trailing '/'
    void SetRomPath(const std::string& path);
    std::string GetTapePath() const;
    void SetTapePath(const std::string& path);
    std::string GetDiskPath() const;
    void SetDiskPath(const std::string& path);
    std::string GetExtRomPath() const;
    void SetExtRomPath(const std::string& path);
    std::string GetWavePath() const;
    void SetWavePath(const std::string& path);
    std::string GetImgPath() const;
    void SetImgPath(const std::string& path);
    // Two settings a new file does not list: the folder of the quick save slots ("PATH"
    // "DokoSavePath"; when missing or empty, "doko" in the application folder, always with a
    // trailing '/') and whether the emulation layer keeps states to step back through
    // ("OPTION" "Rewind", No when missing).
    std::string GetDokoSavePath() const;
    void SetDokoSavePath(const std::string& path);
    bool GetRewind() const;
    void SetRewind(bool on);

    // CHECK, OPTION, KEY
    bool GetCkQuit() const;
    void SetCkQuit(bool on);
    bool GetSaveQuit() const;
    void SetSaveQuit(bool on);
    bool GetUseSoldier() const;
    void SetUseSoldier(bool on);
    int GetKeyRepeat() const;
    void SetKeyRepeat(int ms);

    // Window caption for the configured model.
    std::string GetCaption() const;

    // Runtime only, never written to the file.
    // Recently used images, newest first, at most kRecentFiles of each kind (section RECENT);
    // a file used again moves to the front.
    enum class Recent { Tape, Disk };
    static constexpr int kRecentFiles = 5;
    std::vector<std::string> GetRecentFiles(Recent kind) const;
    void AddRecentFile(Recent kind, const std::string& path);

    std::string GetDokoFile() const { return doko_file_; }
    void SetDokoFile(const std::string& file) { doko_file_ = file; }
    bool IsMonitorMode() const { return monitor_mode_; }
    void SetMonitorMode(bool on) { monitor_mode_ = on; }

    // Colour n: 0..15 the fixed table colours, 16..80 from the file (table default as
    // fallback), anything else black.
    ColorRGB GetColor(int n) const;
    // Writes "COLnnn" (named for 16..80); a null colour writes nothing.
    void SetColor(int n, const ColorRGB* color);
    void SetColor(int n, const ColorRGB& color) { SetColor(n, &color); }

    // One (host code, P6 code) pair per default key-map row, read from the KEY section
    // (missing entry or unknown name: K6_UNKNOWN), then the end pair (K_LAST, 0): 101 pairs.
    std::vector<KeyMapEntry> GetKeyMap() const;

    // The GLOBAL section of a save state. DokoLoad fails with error 19 unless the Version
    // is exactly the program's, then stores P6Model as Model.
    bool DokoSave(cIni* ini) const;
    bool DokoLoad(cIni* ini);
    bool DokoSave(cIni& ini) const { return DokoSave(&ini); }
    bool DokoLoad(cIni& ini) { return DokoLoad(&ini); }

    static constexpr const char* kDokoVersion = "1.01";

private:
    enum class Id;
    int GetNum(Id id) const;
    bool GetFlag(Id id) const;
    void SetNum(Id id, int value);
    void SetFlag(Id id, bool value);
    std::string GetPath(Id id) const;
    void SetPath(Id id, const std::string& value);
    void PutDefaults(bool missing_only);
    // Every number and flag at its fallback.
    void UseFallbacks();
    // Each empty folder and file with a default takes it.
    void UseDefaultPaths();
    // Takes every value from the loaded file.
    void LoadValues();

    std::unique_ptr<cIni> ini_;
    std::string ini_path_;
    bool new_file_ = false;
    std::string doko_file_;
    bool monitor_mode_ = false;
    bool quit_written_ = false;
    // The current value of each setting, by Id: numbers and flags (1/0), folders and files.
    std::vector<int> nums_;
    std::vector<std::string> path_buffers_;
};
