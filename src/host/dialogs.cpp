// Message boxes and file dialogs. With HARUNOKI_TEST_ANSWERS, HARUNOKI_TEST_FOLDER or
// HARUNOKI_TEST_FILE in the environment they show nothing and answer from there.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <vector>

#include "host/host.h"

namespace {

// "(*)" rather than "(*.*)": the latter would hide files without an extension.
const char* const kTapeFilter =
    "TAPEイメージ (*.p6t *.cas *.p6);;P6T形式 (*.p6t);;ベタ形式 (*.cas *.p6);;全てのファイル (*)";
// Qt splits a filter string at ";;" into the entries of the dialog's type list; the patterns stand
// in the parentheses.
const char* const kFontFilter = "PNGファイル (*.png);;全てのファイル (*)";
const char* const kReplayFilter = "リプレイファイル (*.ddr);;全てのファイル (*)";
const char* const kAllFilter = "全てのファイル (*)";

// Indexed directly by FileKind, so the order must match the enum values 0 to 11. A new row at the
// end would take over kind 12, which now falls past the table to the generic dialog.
const FileKindInfo kFileKinds[] = {
    {false, "TAPEイメージ選択(LOAD)", kTapeFilter},
    {true, "TAPEイメージ選択(SAVE)", kTapeFilter},
    {false, "DISKイメージ選択", "DISKイメージ(*.d88);;D88形式 (*.d88);;全てのファイル (*)"},
    {false, "拡張ROMイメージ選択", kAllFilter},
    {true, "プリンター出力ファイル選択", kAllFilter},
    {false, "全角フォントファイル選択", kFontFilter},
    {false, "半角フォントファイル選択", kFontFilter},
    {false, "どこでもLOADファイル選択",
     "どこでもSAVEファイル(*.dds *.ddr);;どこでもSAVE形式 (*.dds);;リプレイファイル (*.ddr);;全てのファイル (*)"},
    {true, "どこでもSAVEファイル選択", "どこでもSAVE形式 (*.dds);;全てのファイル (*)"},
    {false, "リプレイ再生ファイル選択", kReplayFilter},
    {true, "リプレイ保存ファイル選択", kReplayFilter},
    {true, "ビデオキャプチャ出力ファイル選択", "AVIファイル (*.avi);;全てのファイル (*)"},
};

// One variable being set, even to an empty value, scripts all the dialogs. With only
// HARUNOKI_TEST_FOLDER set, for example, ShowMessage finds no answers and returns cancel.
bool Scripted() {
    return std::getenv("HARUNOKI_TEST_ANSWERS") || std::getenv("HARUNOKI_TEST_FOLDER") ||
           std::getenv("HARUNOKI_TEST_FILE");
}

// A std::string must not be built from a null pointer, so an unset variable becomes "", the same
// as an empty one.
std::string EnvOrEmpty(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::mutex g_answer_lock;
// The script last seen and the position of its next answer; both are guarded by g_answer_lock and
// persist between calls.
std::string g_answer_list;
size_t g_answer_index = 0;

// Hands out one answer per call. With "ok, no" the first call gives ok, the second no, and later
// calls cancel, because the index has reached the end. Setting the same text again does not
// restart the script.
int NextScriptedAnswer() {
    std::lock_guard<std::mutex> guard(g_answer_lock);
    std::string list_text = EnvOrEmpty("HARUNOKI_TEST_ANSWERS");
    if (list_text != g_answer_list) {  // a new script starts from its first answer
        g_answer_list = list_text;
        g_answer_index = 0;
    }
    std::vector<std::string> answers;
    std::stringstream list(list_text);
    for (std::string item; std::getline(list, item, ',');) {
        // Trims blanks around the item: in " yes " b is 1 and e is 3, so substr(1, 3) gives "yes".
        // An item of blanks alone stays in the list as an empty answer, which keeps the later ones
        // in place.
        size_t b = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        answers.push_back(b == std::string::npos ? std::string() : item.substr(b, e - b + 1));
    }
    if (g_answer_index >= answers.size()) return MsgResultCancel;
    // The index moves on even for an unknown word, which counts as cancel.
    const std::string& a = answers[g_answer_index++];
    if (a == "ok") return MsgResultOk;
    if (a == "yes") return MsgResultYes;
    if (a == "no") return MsgResultNo;
    return MsgResultCancel;
}

// Writes a line break as the two characters \n, so that a text of several lines stays on one line
// of the scripted output.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

}  // namespace

// FileDiskNew (13) lies beyond the table and is tested first; other values outside it, such as -1
// or 12, get the generic open dialog.
FileKindInfo GetFileKindInfo(int kind) {
    if (kind == FileDiskNew) return {true, "新規DISKイメージ作成", "DISKイメージ(*.d88);;全てのファイル (*)"};
    if (kind < 0 || kind >= int(std::size(kFileKinds))) return {false, "ファイル選択", kAllFilter};
    return kFileKinds[kind];
}

int ShowMessage(const std::string& text, const std::string& title, int type) {
    if (Scripted()) {
        std::fprintf(stderr, "HARUNOKI-MESSAGE: %s: %s\n", title.c_str(), Escaped(text).c_str());
        std::fflush(stderr);
        return NextScriptedAnswer();
    }
    // Widgets need a QApplication. The cast gives null both without an application object and with
    // a plain QCoreApplication; the text then goes to stderr and the answer is cancel.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return MsgResultCancel;
    }
    QMessageBox::StandardButtons buttons;
    // The low four bits choose the buttons and the next four the icon: 0x23 gives Yes/No/Cancel
    // with the question icon. Unlisted values fall back to a lone OK button and the information
    // icon.
    switch (type & 0x0F) {
    case 1: buttons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case 2: buttons = QMessageBox::Yes | QMessageBox::No; break;
    case 3: buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    default: buttons = QMessageBox::Ok; break;
    }
    QMessageBox::Icon icon;
    switch (type & 0xF0) {
    case 0x10: icon = QMessageBox::Critical; break;
    case 0x20: icon = QMessageBox::Question; break;
    case 0x30: icon = QMessageBox::Warning; break;
    default: icon = QMessageBox::Information; break;
    }
    QMessageBox box(icon, QString::fromUtf8(title), QString::fromUtf8(text), buttons);
    switch (box.exec()) {
    case QMessageBox::Ok: return MsgResultOk;
    case QMessageBox::Yes: return MsgResultYes;
    case QMessageBox::No: return MsgResultNo;
    default: return MsgResultCancel;
    }
}

std::string SelectFolder(const std::string& start) {
    const char* title = "フォルダを選択してください。";
    if (Scripted()) {
        std::fprintf(stderr, "HARUNOKI-DIALOG: %s\n", title);
        // The scripted folder is returned as it stands, without a check that it exists.
        return EnvOrEmpty("HARUNOKI_TEST_FOLDER");
    }
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::string();
    QString from = start.empty() ? QDir::currentPath() : QString::fromUtf8(start.c_str());
    QString dir = QFileDialog::getExistingDirectory(nullptr, QString::fromUtf8(title), from, QFileDialog::ShowDirsOnly);
    // A cancelled dialog gives a null QString, which becomes "" here.
    return dir.toUtf8().toStdString();
}

std::string SelectFile(int kind, std::string* fullpath, std::string* folder) {
    FileKindInfo info = GetFileKindInfo(kind);
    std::string chosen;
    if (Scripted()) {
        std::fprintf(stderr, "HARUNOKI-DIALOG: %s\n", info.title);
        chosen = EnvOrEmpty("HARUNOKI_TEST_FILE");
    } else {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return std::string();
        // A file path as the start opens its folder with the file selected.
        QString from = folder && !folder->empty() ? QString::fromUtf8(folder->c_str()) : QDir::currentPath();
        QString title = QString::fromUtf8(info.title), filter = QString::fromUtf8(info.filter);
        // The save dialog accepts a name that does not exist yet; the open dialog wants an
        // existing file.
        QString path = info.save ? QFileDialog::getSaveFileName(nullptr, title, from, filter)
                                 : QFileDialog::getOpenFileName(nullptr, title, from, filter);
        chosen = path.toUtf8().toStdString();
    }
    // Leaves before the in/out strings are touched, so a cancel keeps the caller's previous path.
    if (chosen.empty()) return std::string();
    // Must come before the copies below, so that both strings and the name part are taken from the
    // path with '/' separators.
    ToSlashPath(chosen);
    // Takes the whole file path, not just its folder; passed in again, it makes the next dialog
    // start at this file.
    if (folder) *folder = chosen;
    if (fullpath) *fullpath = chosen;
    return FileNamePart(chosen);
}
