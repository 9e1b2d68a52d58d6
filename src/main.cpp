// Start-up: prepares the host environment, makes sure a usable ROM set exists, then runs
// the emulation layer in a loop that rebuilds the machine on every restart.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/pathutil.h"
#include "cmdline.h"
#include "config/config.h"
#include "config/romcheck.h"
#include "emulation/el6.h"
#include "emulation/errorreport.h"
#include "emulation/mediafile.h"
#include "host/host.h"
#include "host/qthost.h"
#include "video/jfont.h"

namespace {

bool HasExtension(const std::string& path, const char* ext) {
    const std::string name = FileNamePart(path);
    const size_t n = std::strlen(ext);
    return name.size() > n && StrCmpNoCase(name.c_str() + name.size() - n, ext) == 0;
}

// A save state (.dds) or a replay (.ddr), which start-up loads as the menu's commands do.
bool IsReplayFileName(const std::string& path) { return HasExtension(path, ".ddr"); }
bool IsStateFileName(const std::string& path) { return HasExtension(path, ".dds") || IsReplayFileName(path); }

std::string FontPath(const char* name) { return GetApplicationFolder() + "font/" + name; }

std::string ReplaceArg(std::string text, const std::string& value) {
    size_t pos = text.find("%1");
    if (pos != std::string::npos) text.replace(pos, 2, value);
    return text;
}

// The folder of our own diagnostic ROM set, which the build's run script names so that a
// fresh build shows a working machine before the user has copied any ROM image. Empty when
// not set or when it holds no diagnostic set.
std::string DiagnosticRomFolder() {
    const char* dir = std::getenv("HARUNOKI_DIAGROM_DIR");
    if (!dir || !*dir) return std::string();
    std::string folder = dir;
    AddTrailingDelimiter(folder);
    return FileExists(folder + "BASICROM.60") ? folder : std::string();
}

// Builds the emulation layer; with a diagnostic folder, from that ROM set and without the
// CRC check, leaving the user's settings as they were.
bool InitLayer(EL6& el, CFG6& cfg, const std::string& diagnostic_folder) {
    if (diagnostic_folder.empty()) return el.Init(&cfg);
    const std::string rom_path = cfg.GetRomPath();
    const bool check_crc = cfg.GetCheckCRC();
    cfg.SetRomPath(diagnostic_folder);
    cfg.SetCheckCRC(false);
    const bool ok = el.Init(&cfg);
    cfg.SetRomPath(rom_path);
    cfg.SetCheckCRC(check_crc);
    return ok;
}

// A failure that ends the program: its message on stderr and in a box.
void ReportFailure(QtHost& host, const std::string& text) {
    std::fprintf(stderr, "harunoki: %s\n", text.c_str());
    host.ShowMessage(text, "Error", MsgIconCritical);
}

// The current error as a failure that ends the program; the error is cleared.
void ReportErrorFailure(QtHost& host) {
    ReportFailure(host, Error::GetErrorMessage());
    Error::SetError(Error::ErrNone);
}

// One pass after another until the emulation layer asks to quit or the user gives up. True
// when the machine ran and was quit; false when it could not be built or the user declined.
bool RunRestartLoop(CFG6& cfg, QtHost& host, int restart_mode) {
    for (;;) {
        const bool roms_found = CheckRomFiles(&cfg);
        const std::string diagnostic_folder = roms_found ? std::string() : DiagnosticRomFolder();
        if (!diagnostic_folder.empty()) Error::SetError(Error::ErrNone);
        if (!roms_found && diagnostic_folder.empty()) {
            std::string folder = cfg.GetRomPath();
            std::string question = ReplaceArg(
                "ROMファイルが見つかりません。\nROMフォルダ(%1)にROMファイルをコピーするか、"
                "別のROMフォルダを指定してください。\n別のROMフォルダを指定しますか?",
                folder);
            Error::SetError(Error::ErrNone);
            if (ShowMessage(question, "Error", MsgIconCritical | MsgYesNo) != MsgResultYes) return false;
            std::string chosen = SelectFolder();
            // Let the dialog disappear before anything else is shown.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (chosen.empty()) return false;
            cfg.SetRomPath(chosen);
            if (cfg.IsLoaded() && !cfg.Write()) {
                Error::SetError(Error::ErrIniWrite);
                ReportError(host, MsgIconWarning);
            }
            restart_mode = 1;
            continue;
        }
        if (Error::GetError() != Error::ErrNone) ReportError(host, MsgIconWarning);

        auto el = std::make_unique<EL6>(&host);
        if (!InitLayer(*el, cfg, diagnostic_folder)) {
            if (Error::GetError() != Error::ErrRomCrc) {
                ReportErrorFailure(host);
                return false;
            }
            const std::string file_line = Error::GetErrorDetail();
            Error::SetError(Error::ErrNone);
            int answer =
                ShowMessage("ROMイメージのCRCが不正です。\n" + (file_line.empty() ? std::string() : file_line + "\n") +
                                "CRCが一致しないROMを使用すると、予期せぬ不具合を引き起こす可能性があります。\n"
                                "それでも起動しますか?",
                            "Error", MsgIconWarning | MsgYesNo);
            if (answer != MsgResultYes) return false;
            cfg.SetCheckCRC(false);
            cfg.Write();
            continue;
        }

        // The tape named by the settings may have failed to mount; the machine runs anyway.
        if (Error::GetError() != Error::ErrNone) ReportError(host, MsgIconWarning);
        if (restart_mode == 2) {
            el->DokoLoad(cfg.GetDokoFile());
        } else if (restart_mode == 3) {
            std::string file = cfg.GetDokoFile();  // the load clears the configuration's copy
            // A replay runs only from the state it was recorded on.
            if (el->DokoLoad(file)) el->StartReplay(file);
        }

        el->Start();
        int code = el->RunEventLoop();
        el->Stop();
        el.reset();

        switch (code) {
        case 1:
            if (!cfg.Init()) {
                Error::SetError(Error::ErrIniReadDefaults);
                ReportError(host, MsgIconWarning);
            }
            restart_mode = 1;
            break;
        case 2:
        case 3: restart_mode = code; break;
        default: return true;
        }
    }
}

}  // namespace

// Exit status: 0 after a normal quit and for a second start (which brings the running
// window to the front), 1 after a failure, 2 for a wrong option.
int main(int argc, char* argv[]) {
    if (std::optional<int> code = RunInfoOption(argc, argv)) return *code;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("harunoki");
    if (std::optional<int> code = RejectUnknownOptions(argc, argv)) return *code;

    SetApplicationFolder(FindApplicationFolder());
    CFG6 cfg;

    // The user's locale for text, but numbers always with a point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    QCoreApplication::addLibraryPath(
        QDir::toNativeSeparators(QString::fromStdString(GetApplicationFolder() + "plugins")));

    // Errors from before the window exists go through the same host as the later ones.
    QtHost host;

    std::string lock_path;
    switch (LockSingleInstance(&lock_path)) {
    case InstanceLock::Acquired: break;
    case InstanceLock::HeldByOther: NotifyRunningInstance(); return 0;
    case InstanceLock::Failed:
        ReportFailure(host, "ロックファイルを作成できません\nアプリケーションフォルダに書き込めるか確認してください\n" +
                                lock_path);
        return 1;
    }
    ListenForLaterStarts(&RaiseMainWindow);
    QuitOnSignals();
    if (!CreateWorkFolders()) {
        ReportFailure(host, "作業フォルダを作成できません\n" + GetApplicationFolder());
        return 1;
    }

    if (!HostInit()) {
        Error::SetError(Error::ErrInit);
        ReportErrorFailure(host);
        HostCleanup();
        return 1;
    }

    if (!EnsureFontFiles()) {
        Error::SetError(Error::ErrFontCreate);
        ReportError(host, MsgIconWarning);
    }
    if (!JFont::OpenFont(FontPath("fontz12.png"), FontPath("fonth12.png"))) {
        Error::SetError(Error::ErrFontLoad);
        ReportError(host, MsgIconCritical);
    }

    if (!cfg.Init()) {
        if (Error::GetError() == Error::ErrIniReadDefaults) {
            ReportError(host, MsgIconWarning);
        } else {
            ReportErrorFailure(host);
            HostCleanup();
            return 1;
        }
    }

    // Files named on the command line, by their extension or their content: a tape image for
    // the reader, disk images for drives 1 and 2 (the machine gets at least that many drives).
    // A save state or replay (.dds/.ddr) loads or plays after the start; any other file is
    // refused rather than played as raw bytes.
    const QStringList args = QCoreApplication::arguments();
    int restart_mode = 0;
    int disks = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const std::string file = args.at(i).toStdString();
        const MediaFile media = ClassifyMediaFile(file);
        if (IsStateFileName(file)) {
            // As the menu's load does: the file's model is built first, then the file loaded.
            const int model = EL6::ReadStateModel(file);
            if (model == 0) {
                ReportError(host, MsgIconWarning);
            } else {
                cfg.SetModel(model);
                cfg.SetDokoFile(file);
                restart_mode = IsReplayFileName(file) ? 3 : 2;
            }
        } else if (media.kind == MediaKind::Tape) {
            cfg.SetTapeFile(file);
        } else if (media.kind == MediaKind::Disk && disks < 2) {
            cfg.SetDiskFile(++disks, file);
            if (cfg.GetFddNum() < disks) cfg.SetFddNum(disks);
        } else {
            const std::string message =
                media.kind == MediaKind::Disk ? "only two disks are mounted: " + file : media.message;
            std::fprintf(stderr, "harunoki: %s\n", message.c_str());
            ShowMessage(message, "Error", MsgIconWarning);
        }
    }

    const bool quit = RunRestartLoop(cfg, host, restart_mode);

    // Said while a box can still show; the destructor would lose the failure.
    if (!cfg.WriteOnQuit()) ReportError(host, MsgIconWarning);
    StopListeningForLaterStarts();
    HostCleanup();
    return quit || QuitSignalReceived() ? 0 : 1;
}
