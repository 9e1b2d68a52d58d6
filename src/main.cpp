// Start-up: prepares the host environment, makes sure a usable ROM set exists, then runs
// the emulation layer in a loop that rebuilds the machine on every restart.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QStringList>

#include <clocale>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/error.h"
#include "base/pathutil.h"
#include "config/config.h"
#include "config/romcheck.h"
#include "emulation/el6.h"
#include "emulation/errorreport.h"
#include "host/host.h"
#include "host/qthost.h"
#include "video/jfont.h"

namespace {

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

// One pass after another until the emulation layer asks to quit or the user gives up.
void RunRestartLoop(CFG6& cfg, QtHost& host) {
    int restart_mode = 0;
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
            if (ShowMessage(question, "Error", MsgIconCritical | MsgYesNo) != MsgResultYes) return;
            std::string chosen = SelectFolder();
            // Let the dialog disappear before anything else is shown.
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            if (chosen.empty()) return;
            cfg.SetRomPath(chosen);
            cfg.Write();
            restart_mode = 1;
            continue;
        }
        if (Error::GetError() != Error::ErrNone) ReportError(host, MsgIconWarning);

        auto el = std::make_unique<EL6>(&host);
        if (!InitLayer(*el, cfg, diagnostic_folder)) {
            if (Error::GetError() != Error::ErrRomCrc) {
                ReportError(host, MsgIconCritical);
                return;
            }
            const std::string file_line = Error::GetErrorDetail();
            Error::SetError(Error::ErrNone);
            int answer = ShowMessage(
                "ROMイメージのCRCが不正です。\n" + (file_line.empty() ? std::string() : file_line + "\n") +
                    "CRCが一致しないROMを使用すると、予期せぬ不具合を引き起こす可能性があります。\n"
                    "それでも起動しますか?",
                "Error", MsgIconWarning | MsgYesNo);
            if (answer != MsgResultYes) return;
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
            el->DokoLoad(file);
            el->StartReplay(file);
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
        default: return;
        }
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName("harunoki");

    SetApplicationFolder(FindApplicationFolder());
    CFG6 cfg;

    // The user's locale for text, but numbers always with a point.
    std::setlocale(LC_ALL, "");
    std::setlocale(LC_NUMERIC, "C");

    QCoreApplication::addLibraryPath(
        QDir::toNativeSeparators(QString::fromStdString(GetApplicationFolder() + "plugins")));

    // Errors from before the window exists go through the same host as the later ones.
    QtHost host;

    if (!AcquireSingleInstance()) return 0;
    if (!CreateWorkFolders()) return 0;

    if (!HostInit()) {
        Error::SetError(Error::ErrInit);
        ReportError(host, MsgIconCritical);
        HostCleanup();
        return 0;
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
            ReportError(host, MsgIconCritical);
            HostCleanup();
            return 0;
        }
    }

    // A file named on the command line: a tape image by its extension or its P6T footer.
    // Disks and save states join here; any other file is offered to the tape reader, which
    // takes a readable file as a raw image.
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) cfg.SetTapeFile(args.at(1).toStdString());

    RunRestartLoop(cfg, host);

    HostCleanup();
    return 1;
}
