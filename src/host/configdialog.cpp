/*
 * Builds the settings dialog from static tables and moves values between its widgets and the
 * configuration through those same tables. Rows tie a widget's object name to a value or to a
 * getter and setter, so the names given while building must match the ones looked up later with
 * findChild. The constructor builds the tabs first, then connects sliders and browse buttons, and
 * last fills the widgets with readConfig(). Edits stay in the widgets until the dialog is
 * accepted; then writeConfig() filters or clamps them and hands them to the setters.
 */
#include "host/configdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>

#include "base/pathutil.h"
#include "config/config.h"
#include "host/colorbutton.h"
#include "host/host.h"

namespace {

// One radio button and the setting value it stands for. Values must be unique within a table: with
// two equal ones, CheckChoice() would check both in turn and the later button would win.
struct Choice {
    const char* name;
    const char* text;
    int value;
};

// Radio groups, in the order the dialog shows them.
const Choice kModels[] = {
    {"radioButtonModel6001", "PC-6001", 60},     {"radioButtonModel6001mk2", "PC-6001mk2", 62},
    {"radioButtonModel6601", "PC-6601", 66},     {"radioButtonModel6001mk2SR", "PC-6001mk2SR", 64},
    {"radioButtonModel6601SR", "PC-6601SR", 68},
};
const Choice kFdd[] = {{"radioButtonFDD0", "なし", 0}, {"radioButtonFDD1", "1", 1}, {"radioButtonFDD2", "2", 2}};
const Choice kBpp[] = {{"radioButtonColor8Bit", "8bit", 8},
                       {"radioButtonColor16Bit", "16bit", 16},
                       {"radioButtonColor24Bit", "24bit", 24}};
const Choice kMode4[] = {
    {"radioButtonColorBW", "モノクロ", 0}, {"radioButtonColorRB", "赤/青", 1}, {"radioButtonColorBR", "青/赤", 2},
    {"radioButtonColorPG", "桃/緑", 3},    {"radioButtonColorGP", "緑/桃", 4},
};
const Choice kRates[] = {
    {"radioButtonSample441", "44100 Hz", 44100},
    {"radioButtonSample225", "22050 Hz", 22050},
    {"radioButtonSample110", "11025 Hz", 11025},
};

// An on/off setting. Keeping the accessors as member function pointers lets readConfig() and
// writeConfig() serve the table with one loop each. A new row also needs a check box of the same
// name on some tab, because those loops use the result of findChild without a null test.
struct Check {
    const char* name;
    bool (CFG6::*get)() const;
    void (CFG6::*set)(bool);
};
const Check kChecks[] = {
    {"checkBoxExtRam", &CFG6::GetUseExtRam, &CFG6::SetUseExtRam},
    {"checkBoxUseSoldier", &CFG6::GetUseSoldier, &CFG6::SetUseSoldier},
    {"checkBoxScanline", &CFG6::GetScanLine, &CFG6::SetScanLine},
    {"checkBoxDispNTSC", &CFG6::GetDispNTSC, &CFG6::SetDispNTSC},
    {"checkBoxFullscreen", &CFG6::GetFullScreen, &CFG6::SetFullScreen},
    {"checkBoxStatDisp", &CFG6::GetDispStatus, &CFG6::SetDispStatus},
    {"checkBoxRomCRC", &CFG6::GetCheckCRC, &CFG6::SetCheckCRC},
    {"checkBoxRomPatch", &CFG6::GetRomPatch, &CFG6::SetRomPatch},
    {"checkBoxTurboTape", &CFG6::GetTurboTAPE, &CFG6::SetTurboTAPE},
    {"checkBoxAviRLE", &CFG6::GetAviRle, &CFG6::SetAviRle},
    {"checkBoxCkQuit", &CFG6::GetCkQuit, &CFG6::SetCkQuit},
    {"checkBoxSaveQuit", &CFG6::GetSaveQuit, &CFG6::SetSaveQuit},
};

// A slider and the label that shows its number. The range is not kept here but passed to
// VolumeGroup(): 0 to 100 for the volumes, 1 to 5 for the buffer size.
struct Slider {
    const char* slider;
    const char* label;
    int (CFG6::*get)() const;
    void (CFG6::*set)(int);
};
const Slider kSliders[] = {
    {"horizontalSliderSndBufferSize", "labelSndBufferSize", &CFG6::GetSoundBuffer, &CFG6::SetSoundBuffer},
    {"horizontalSliderMasterVol", "labelMasterVol", &CFG6::GetMasterVolume, &CFG6::SetMasterVolume},
    {"horizontalSliderPSGVol", "labelPSGVol", &CFG6::GetPsgVolume, &CFG6::SetPsgVolume},
    {"horizontalSliderVoiceVol", "labelVoiceVol", &CFG6::GetVoiceVolume, &CFG6::SetVoiceVolume},
    {"horizontalSliderTapeVol", "labelTapeVol", &CFG6::GetTapeVolume, &CFG6::SetTapeVolume},
};

// Number fields; min/max are the clamp the dialog applies (0/0: stored as read).
struct Number {
    const char* name;
    int (CFG6::*get)() const;
    void (CFG6::*set)(int);
    // The clamp works only when max is greater than min, and then on loading as well as on
    // storing: with 1 and 1000, a typed 1500 is stored as 1000 and a 0 as 1.
    int min, max;
};
// The field lineEditBoost66 edits the setting behind GetMaxBoost62, which the tab labels N60m/N66.
const Number kNumbers[] = {
    {"lineEditScanLineBr", &CFG6::GetScanLineBr, &CFG6::SetScanLineBr, 0, 0},
    {"lineEditPSGLPF", &CFG6::GetPsgLPF, &CFG6::SetPsgLPF, 0, 0},
    {"lineEditKeyRepeat", &CFG6::GetKeyRepeat, &CFG6::SetKeyRepeat, 0, 0},
    {"lineEditClockRatio", &CFG6::GetOverClock, &CFG6::SetOverClock, 1, 1000},
    {"lineEditBoost60", &CFG6::GetMaxBoost60, &CFG6::SetMaxBoost60, 1, 100},
    {"lineEditBoost66", &CFG6::GetMaxBoost62, &CFG6::SetMaxBoost62, 1, 100},
};

// File rows: label, field, button, kind of file dialog, whether only an existing file is
// stored, the setting, and the folder setting the dialog starts in (none for the printer).
struct FileRow {
    const char* label;
    const char* field;
    const char* button;
    int kind;
    bool must_exist;
    // Both accessors are null in the two disk rows, because the disk functions also need a drive
    // number. FileSetting() and SetFileSetting() tell those rows apart by field name.
    std::string (CFG6::*get)() const;
    void (CFG6::*set)(const std::string&);
    std::string (CFG6::*start)() const;
};
std::string Disk1(const CFG6& c) { return c.GetDiskFile(1); }
std::string Disk2(const CFG6& c) { return c.GetDiskFile(2); }
const FileRow kFiles[] = {
    {"拡張ROM(&R):", "lineEditExtRom", "pushButtonRefExtRom", FileExtRom, true, &CFG6::GetExtRomFile,
     &CFG6::SetExtRomFile, &CFG6::GetExtRomPath},
    {"TAPE(LOAD)(&A):", "lineEditLoadTape", "pushButtonRefLoadTape", FileTapeLoad, true, &CFG6::GetTapeFile,
     &CFG6::SetTapeFile, &CFG6::GetTapePath},
    {"TAPE(SAVE)(&V):", "lineEditSaveTape", "pushButtonRefSaveTape", FileTapeSave, false, &CFG6::GetSaveFile,
     &CFG6::SetSaveFile, &CFG6::GetTapePath},
    {"DISK1(&K):", "lineEditDisk1", "pushButtonRefDisk1", FileDisk, true, nullptr, nullptr, &CFG6::GetDiskPath},
    {"DISK2(&J):", "lineEditDisk2", "pushButtonRefDisk2", FileDisk, true, nullptr, nullptr, &CFG6::GetDiskPath},
    {"プリンタ(&P):", "lineEditPrinter", "pushButtonRefPrinter", FilePrinter, false, &CFG6::GetPrinterFile,
     &CFG6::SetPrinterFile, nullptr},
};

// A row without a getter is taken for a disk, and any field other than lineEditDisk1 counts as
// drive 2. A further row without accessors would therefore show the second disk's file.
std::string FileSetting(const CFG6& c, const FileRow& row) {
    if (row.get) return (c.*row.get)();
    // The std::string makes == compare characters; two plain char pointers would compare
    // addresses.
    return std::string(row.field) == "lineEditDisk1" ? Disk1(c) : Disk2(c);
}
// Has to choose the same drive as FileSetting() for the same row, or a path read from one drive
// would be stored in the other.
void SetFileSetting(CFG6& c, const FileRow& row, const std::string& value) {
    if (row.set)
        (c.*row.set)(value);
    else
        c.SetDiskFile(std::string(row.field) == "lineEditDisk1" ? 1 : 2, value);
}

// Shares the member names label, field and button with FileRow, which is what PathTab() relies on
// to accept either row type.
struct FolderRow {
    const char* label;
    const char* field;
    const char* button;
    std::string (CFG6::*get)() const;
    void (CFG6::*set)(const std::string&);
};
const FolderRow kFolders[] = {
    {"ROM(&R):", "lineEditFolderRom", "pushButtonRefFolderRom", &CFG6::GetRomPath, &CFG6::SetRomPath},
    {"TAPE(&T):", "lineEditFolderTape", "pushButtonRefFolderTape", &CFG6::GetTapePath, &CFG6::SetTapePath},
    {"DISK(&K):", "lineEditFolderDisk", "pushButtonRefFolderDisk", &CFG6::GetDiskPath, &CFG6::SetDiskPath},
    {"SnapShot(&H):", "lineEditFolderImg", "pushButtonRefFolderImg", &CFG6::GetImgPath, &CFG6::SetImgPath},
    {"WAVE(&W)", "lineEditFolderWave", "pushButtonRefFolderWave", &CFG6::GetWavePath, &CFG6::SetWavePath},
    {"拡張ROM(&X):", "lineEditFolderExtRom", "pushButtonRefFolderExtRom", &CFG6::GetExtRomPath, &CFG6::SetExtRomPath},
};

struct ColorGroup {
    const char* tab;  // "1" or "2"
    const char* name;
    const char* title;
    // Colour numbers, both ends included, so 16 to 20 makes five buttons. The ranges in the table
    // must not overlap: the number becomes part of the button's object name, and findChild would
    // return only one of two buttons with the same name.
    int first, last;
    const char* labels;  // the group's headings, separated by '|'
};
const ColorGroup kColorGroups[] = {
    {"1", "groupBoxColorMode1", "MODE1(&1)", 16, 20, "黒|Set1|Set2|緑|深緑|橙|深橙"},
    {"1", "groupBoxColorMode2", "MODE2(&2)", 21, 28, "緑|黄|青|赤|白|シアン|マゼンタ|橙"},
    {"1", "groupBoxColorMode3", "MODE3(&3)", 29, 36, "Set1|Set2|緑|黄|青|赤|白|シアン|マゼンタ|橙"},
    {"1", "groupBoxColorMode4", "MODE4(&4)", 37, 64, "Set1|Set2|黒|白|緑|深緑|赤|青|桃|にじみ1|にじみ2"},
    {"2", "groupBox_2", "mk2〜(&M)", 65, 80,
     "透明(黒)|橙|青緑|黄緑|赤紫|空色|灰色|青紫|黒|赤|緑|黄|青|マゼンタ|シアン|白"},
};

// These bounds must span the ranges in kColorGroups. A button numbered outside them would be
// neither loaded by readConfig() nor stored by writeConfig().
constexpr int kFirstColor = 16, kLastColor = 80;

// Text passes between Qt and the configuration as UTF-8 in both directions, U() decoding and S()
// encoding, so Japanese paths survive the round trip. The literals in the tables go through U()
// too.
QString U(const char* text) { return QString::fromUtf8(text); }
QString U(const std::string& text) { return QString::fromUtf8(text.c_str()); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

// Takes the path by value because ToNativePath() changes its argument in place.
std::string Native(std::string path) {
    ToNativePath(path);
    return path;
}

// Returns no value for empty or non-numeric text, so that writeConfig() can tell a missing number
// from a typed 0 and leave the setting as it is.
std::optional<int> ReadNumber(const QLineEdit* edit) {
    bool ok = false;
    int v = edit->text().trimmed().toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

// The & in the text marks a shortcut key that moves the focus to the buddy, so the buddy has to
// exist before its label is made.
QLabel* BuddyLabel(const char* text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(U(text), parent);
    label->setBuddy(buddy);
    return label;
}

// Builds a titled box with one button for each entry in [first, last). Qt makes radio buttons with
// the same parent exclusive, so a box per group lets two groups on one tab keep separate
// selections.
QGroupBox* RadioGroup(QWidget* parent, const char* name, const char* title, const Choice* first, const Choice* last,
                      bool vertical = true) {
    auto* group = new QGroupBox(U(title), parent);
    group->setObjectName(name);
    // The two layout classes differ, so one operand is cast to their common base to give the
    // conditional expression a single type.
    QBoxLayout* layout = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(group)) : new QHBoxLayout(group);
    for (const Choice* c = first; c != last; ++c) {
        auto* radio = new QRadioButton(U(c->text), group);
        radio->setObjectName(c->name);
        layout->addWidget(radio);
    }
    return group;
}

QCheckBox* CheckBox(QWidget* parent, const char* name, const char* text) {
    auto* box = new QCheckBox(U(text), parent);
    box->setObjectName(name);
    return box;
}

QPushButton* RefButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(U("参照..."), parent);
    button->setObjectName(name);
    return button;
}

// A tab of path rows: a label, the field and its "参照..." button.
template <typename Row, size_t N>
QWidget* PathTab(const char* name, const Row (&rows)[N]) {
    // The page starts without a parent; the tab widget takes ownership when the caller passes it
    // to addTab().
    auto* tab = new QWidget;
    tab->setObjectName(name);
    auto* layout = new QVBoxLayout(tab);
    auto* grid = new QGridLayout;
    int r = 0;
    for (const Row& row : rows) {
        auto* edit = new QLineEdit(tab);
        edit->setObjectName(row.field);
        grid->addWidget(BuddyLabel(row.label, edit, tab), r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(RefButton(tab, row.button), r, 2);
        ++r;
    }
    layout->addLayout(grid);
    layout->addStretch();
    return tab;
}

}  // namespace

// The config pointer must be valid and must outlive the dialog: readConfig() dereferences it
// before the constructor ends, and writeConfig(), selectFile() and the colour buttons use it
// later.
ConfigDialog::ConfigDialog(CFG6* config, QWidget* parent) : QDialog(parent), config_(config) {
    setWindowTitle(U("環境設定"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("tabWidget");
    tabs->setUsesScrollButtons(false);  // all nine tabs in view
    // The tabs have to be built before the connections below, which find their widgets by object
    // name. The order of these calls is also the order of the tabs on screen.
    BuildBasicTab(tabs);
    BuildScreenTab(tabs);
    BuildSoundTab(tabs);
    BuildInputTab(tabs);
    BuildFileTab(tabs);
    BuildFolderTab(tabs);
    BuildColorTabs(tabs);
    BuildMiscTab(tabs);
    tabs->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName("buttonBox");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    connect(findChild<QSlider*>("horizontalSliderFPS"), &QSlider::valueChanged, this, &ConfigDialog::dispFPS);
    for (const Slider& s : kSliders) {
        auto* slider = findChild<QSlider*>(s.slider);
        auto* label = findChild<QLabel*>(s.label);
        // dispValue() is handed only the label, so the matching slider is remembered here.
        slider_of_label_.insert(label, slider);
        // Captures the label pointer by value, since the variable itself ends with each pass of
        // the loop.
        connect(slider, &QSlider::valueChanged, this, [this, label] { dispValue(label); });
    }
    for (const FileRow& row : kFiles) {
        QLineEdit* field = findChild<QLineEdit*>(row.field);
        connect(findChild<QPushButton*>(row.button), &QPushButton::clicked, this, [this, field] { selectFile(field); });
    }
    for (const FolderRow& row : kFolders) {
        QLineEdit* field = findChild<QLineEdit*>(row.field);
        connect(findChild<QPushButton*>(row.button), &QPushButton::clicked, this,
                [this, field] { selectFolder(field); });
    }
    // QDialog emits accepted from accept() but not from reject(), so this one connection is what
    // limits writing to OK.
    connect(this, &QDialog::accepted, this, &ConfigDialog::writeConfig);
    readConfig();
}

// The rate shown is 60 / (position + 1), so position 3 reads 15fps. Positions outside 0 to 5 give
// an empty string instead of reading past the table.
QString ConfigDialog::FpsText(int position) {
    static const char* const kTexts[] = {"0 (60fps)", "1 (30fps)", "2 (20fps)", "3 (15fps)", "4 (12fps)", "5 (10fps)"};
    if (position < 0 || position >= int(std::size(kTexts))) return QString();
    return U(kTexts[position]);
}

// A number field with the dialog's input mask. A value outside [min, max] (when given) is
// shown with a hint while typing; on OK it is clamped as the setting requires.
QLineEdit* ConfigDialog::NumberField(QWidget* parent, const char* name, const char* mask, int min, int max) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // The nines in the mask admit digits only and their number limits the length, so "9999; "
    // leaves room for 1000. The character after the semicolon, a space, fills positions not yet
    // typed.
    edit->setInputMask(mask);
    if (max > min) {
        QString hint = U("%1 から %2 の値を入力してください").arg(min).arg(max);
        edit->setToolTip(hint);
        // textChanged also fires for setText(), so values loaded by readConfig() pass through the
        // same test. With the field itself as context object the connection ends when the field is
        // destroyed, and the captured pointer is not used after that.
        connect(edit, &QLineEdit::textChanged, edit, [edit, min, max, hint](const QString& text) {
            bool ok = false;
            int v = text.trimmed().toInt(&ok, 10);
            // Text that is no number is not marked. With 1 to 1000, typing 1500 turns the field
            // pink, and deleting a digit to leave 150 clears the style again.
            bool outside = ok && (v < min || v > max);
            edit->setStyleSheet(outside ? "QLineEdit { background-color: rgb(255, 220, 220); }" : QString());
            edit->setToolTip(outside ? hint + U(" (範囲外の値は丸められます)") : hint);
        });
    }
    return edit;
}

// A labelled number field with its unit after it.
QHBoxLayout* ConfigDialog::NumberRow(QWidget* parent, const NumberRowSpec& spec) {
    // The row has no parent until the caller passes it to addLayout(), while the widgets belong to
    // the tab from the start.
    auto* row = new QHBoxLayout;
    QLineEdit* field = NumberField(parent, spec.field, spec.mask, spec.min, spec.max);
    auto* label = BuddyLabel(spec.label, field, parent);
    label->setObjectName(spec.label_name);
    auto* unit = new QLabel(U(spec.unit), parent);
    unit->setObjectName(spec.unit_name);
    row->addWidget(label);
    row->addWidget(field);
    row->addWidget(unit);
    row->addStretch();
    return row;
}

void ConfigDialog::BuildBasicTab(QTabWidget* tabs) {
    auto* tab = new QWidget;
    tab->setObjectName("tabBasic");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(RadioGroup(tab, "groupBoxModel", "機種(&M)", std::begin(kModels), std::end(kModels)));
    layout->addWidget(CheckBox(tab, "checkBoxExtRam", "拡張RAMを使う(&X)"));
    layout->addWidget(CheckBox(tab, "checkBoxUseSoldier", "戦士のカートリッジを使う(&R)"));
    // The last argument places the drive buttons side by side; the models above use the default
    // vertical layout.
    layout->addWidget(RadioGroup(tab, "groupBoxFDD", "FDD接続数(&N)", std::begin(kFdd), std::end(kFdd), false));
    layout->addStretch();
    tabs->addTab(tab, U("基本(&B)"));
}

void ConfigDialog::BuildScreenTab(QTabWidget* tabs) {
    auto* tab = new QWidget;
    tab->setObjectName("tabScreen");
    auto* layout = new QVBoxLayout(tab);
    auto* groups = new QHBoxLayout;
    groups->addWidget(RadioGroup(tab, "groupBoxColorMode", "カラーモード(&C)", std::begin(kBpp), std::end(kBpp)));
    groups->addWidget(RadioGroup(tab, "groupBoxMode4Color", "モード4カラー(&4)", std::begin(kMode4), std::end(kMode4)));
    layout->addLayout(groups);
    layout->addWidget(CheckBox(tab, "checkBoxScanline", "スキャンラインを表示する(&N)"));
    layout->addLayout(
        NumberRow(tab, {"label", "スキャンライン輝度(&R):", "lineEditScanLineBr", "999; ", 0, 100, "label_2", "％"}));
    layout->addWidget(CheckBox(tab, "checkBoxDispNTSC", "4:3表示有効(&3)"));
    layout->addWidget(CheckBox(tab, "checkBoxFullscreen", "フルスクリーン(&U)"));
    layout->addWidget(CheckBox(tab, "checkBoxStatDisp", "ステータスバーを表示する(&T)"));

    auto* fps = new QGroupBox(U("フレームスキップ(&K)"), tab);
    fps->setObjectName("groupBoxfps");
    auto* fps_layout = new QHBoxLayout(fps);
    auto* slider = new QSlider(Qt::Horizontal, fps);
    slider->setObjectName("horizontalSliderFPS");
    // The position is the index into the texts of FpsText(), so this range must stay in step with
    // the six entries there.
    slider->setRange(0, 5);
    // Qt's default page step of 10 would jump across the whole range at once.
    slider->setPageStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    auto* fps_label = new QLabel(fps);
    fps_label->setObjectName("labelFps");
    // The label is still empty at this point. Reserving the width of a typical text plus a small
    // margin keeps the slider from changing size when the text arrives.
    fps_label->setMinimumWidth(fps_label->fontMetrics().horizontalAdvance("0 (60fps)") + 8);
    fps_layout->addWidget(slider);
    fps_layout->addWidget(fps_label);
    layout->addWidget(fps);
    layout->addStretch();
    tabs->addTab(tab, U("画面(&S)"));
}

// Lays out the minimum, the slider, the maximum and the current value in one row. The box begins
// as a child of the dialog and moves to the tab when it is added to the tab's layout. The slider
// and label names must be the ones in kSliders, or the constructor will not find them.
QWidget* ConfigDialog::VolumeGroup(const char* group, const char* title, const char* slider_name,
                                   const char* label_name, int min, int max) {
    auto* box = new QGroupBox(U(title), this);
    box->setObjectName(group);
    auto* layout = new QHBoxLayout(box);
    auto* slider = new QSlider(Qt::Horizontal, box);
    slider->setObjectName(slider_name);
    slider->setRange(min, max);
    auto* value = new QLabel(box);
    value->setObjectName(label_name);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance("100") + 8);
    layout->addWidget(new QLabel(QString::number(min), box));
    layout->addWidget(slider);
    layout->addWidget(new QLabel(QString::number(max), box));
    layout->addWidget(value);
    return box;
}

void ConfigDialog::BuildSoundTab(QTabWidget* tabs) {
    auto* tab = new QWidget;
    tab->setObjectName("tabSound");
    auto* layout = new QVBoxLayout(tab);
    layout->addWidget(
        RadioGroup(tab, "groupBoxSamplingRate", "サンプリングレート(&R)", std::begin(kRates), std::end(kRates), false));
    layout->addWidget(
        VolumeGroup("groupBoxMasterVol", "マスター音量(&M)", "horizontalSliderMasterVol", "labelMasterVol", 0, 100));
    layout->addWidget(VolumeGroup("groupBoxPSGVol", "PSG音量(&P)", "horizontalSliderPSGVol", "labelPSGVol", 0, 100));
    layout->addWidget(
        VolumeGroup("groupBoxVoiceVol", "音声合成音量(&V)", "horizontalSliderVoiceVol", "labelVoiceVol", 0, 100));
    layout->addWidget(
        VolumeGroup("groupBoxTapeVol", "TAPEモニタ音量(&T)", "horizontalSliderTapeVol", "labelTapeVol", 0, 100));
    // The buffer size is no volume but needs the same slider with a value label, here from 1 to 5.
    layout->addWidget(VolumeGroup("groupBoxSndBufferSize", "バッファサイズ(&Z)", "horizontalSliderSndBufferSize",
                                  "labelSndBufferSize", 1, 5));
    // Equal bounds turn the range hint off, so the mask's five digits are the only limit and
    // writeConfig() stores the number as read.
    layout->addLayout(NumberRow(tab, {"label_13", "PSGローパスフィルタ カットオフ周波数(&Q):", "lineEditPSGLPF",
                                      "99999; ", 0, 0, "label_14", "Hz"}));
    layout->addStretch();
    tabs->addTab(tab, U("サウンド(&D)"));
}

void ConfigDialog::BuildInputTab(QTabWidget* tabs) {
    auto* tab = new QWidget;
    tab->setObjectName("tabInput");
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(
        NumberRow(tab, {"label_15", "キーリピート間隔(&K):", "lineEditKeyRepeat", "999; ", 0, 0, "label_16", "ms"}));
    layout->addStretch();
    tabs->addTab(tab, U("入力(&I)"));
}

// The row type and count are deduced from kFiles, so a new row appears on the tab without a change
// here.
void ConfigDialog::BuildFileTab(QTabWidget* tabs) { tabs->addTab(PathTab("tabFile", kFiles), U("ファイル(&F)")); }

void ConfigDialog::BuildFolderTab(QTabWidget* tabs) { tabs->addTab(PathTab("tabFolder", kFolders), U("フォルダ(&L)")); }

// Makes one tab per value of the tab member in kColorGroups. The buttons have no colour from the
// configuration yet; readConfig() gives it to them through initialize().
void ConfigDialog::BuildColorTabs(QTabWidget* tabs) {
    for (const char* which : {"1", "2"}) {
        auto* tab = new QWidget;
        tab->setObjectName(QString("tabColor") + which);
        auto* layout = new QVBoxLayout(tab);
        layout->addWidget(new QLabel(U("変更したい色をクリックしてください"), tab));
        for (const ColorGroup& g : kColorGroups) {
            if (std::string(g.tab) != which) continue;
            auto* box = new QGroupBox(U(g.title), tab);
            box->setObjectName(g.name);
            auto* box_layout = new QVBoxLayout(box);
            // The separators become gaps, so the headings form one line of text that may wrap.
            // They are not aligned with the buttons, and their count need not match: the first
            // group has seven headings for five buttons.
            auto* heading = new QLabel(U(g.labels).replace('|', U("  ")), box);
            heading->setWordWrap(true);
            box_layout->addWidget(heading);
            auto* grid = new QGridLayout;
            constexpr int kColumns = 14;
            for (int n = g.first; n <= g.last; ++n) {
                auto* button = new ColorButton(box);
                // readConfig() and writeConfig() rebuild this name from the colour number to find
                // the button.
                button->setObjectName(QString("pushButtonColor%1").arg(n));
                // Pads the number with zeros to three digits, so 16 reads COL016.
                button->setToolTip(QString("COL%1").arg(n, 3, 10, QChar('0')));
                int i = n - g.first;
                // Fills rows of 14 from the left. The MODE4 group starts at 37, so colour 51 has i
                // = 14 and opens row 1 at column 0; its 28 colours fill exactly two rows.
                grid->addWidget(button, i / kColumns, i % kColumns);
            }
            box_layout->addLayout(grid);
            layout->addWidget(box);
        }
        layout->addStretch();
        tabs->addTab(tab, U(std::string("色(&") + which + ")"));
    }
}

void ConfigDialog::BuildMiscTab(QTabWidget* tabs) {
    auto* tab = new QWidget;
    tab->setObjectName("tabMisc");
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(NumberRow(tab, {"label_54", "オーバークロック率(&V):", "lineEditClockRatio", "9999; ", 1, 1000,
                                      "label_55", "% (1-1000)"}));
    layout->addWidget(CheckBox(tab, "checkBoxRomCRC", "システムROMのCRCチェック有効(&C)"));
    layout->addWidget(CheckBox(tab, "checkBoxRomPatch", "ROMにパッチを当てる(バグ修正)(&P)"));
    layout->addWidget(CheckBox(tab, "checkBoxTurboTape", "Turbo TAPE(読み込み時ノーウェイト)(&T)"));

    auto* boost = new QGroupBox(U("Boost Up (TAPE最速化)(&U)"), tab);
    boost->setObjectName("groupBoxBoostUp");
    // The check mark in the box's title is itself the boost setting. Clearing it disables the
    // fields inside, yet writeConfig() still reads and stores their numbers.
    boost->setCheckable(true);
    auto* boost_layout = new QHBoxLayout(boost);
    auto* max_label = new QLabel(U("最大倍率"), boost);
    max_label->setObjectName("label_56");
    auto* n60 = new QLabel("N60", boost);
    n60->setObjectName("label_58");
    auto* n66 = new QLabel("N60m/N66", boost);
    n66->setObjectName("label_57");
    boost_layout->addWidget(max_label);
    boost_layout->addWidget(n60);
    boost_layout->addWidget(NumberField(boost, "lineEditBoost60", "9; ", 1, 100));
    boost_layout->addWidget(n66);
    boost_layout->addWidget(NumberField(boost, "lineEditBoost66", "9; ", 1, 100));
    boost_layout->addStretch();
    layout->addWidget(boost);

    layout->addWidget(CheckBox(tab, "checkBoxAviRLE", "ビデオキャプチャ時 RLE有効(8bit時のみ)(&R)"));
    layout->addWidget(CheckBox(tab, "checkBoxCkQuit", "終了時に確認する(&F)"));
    layout->addWidget(CheckBox(tab, "checkBoxSaveQuit", "終了時にINIファイルを保存する(&Q)"));
    layout->addStretch();
    tabs->addTab(tab, U("その他(&O)"));
}

namespace {

// Checks the button whose value equals the setting. When no entry matches, nothing is touched: a
// newly built group stays without a selection, CheckedChoice() then returns no value, and the
// unknown setting survives an OK.
template <size_t N>
void CheckChoice(QDialog* dialog, const Choice (&choices)[N], int value) {
    for (const Choice& c : choices) {
        auto* radio = dialog->findChild<QRadioButton*>(c.name);
        if (radio && c.value == value) radio->setChecked(true);
    }
}

// The value of the first checked choice, in `order` (the choices' own order when empty).
template <size_t N>
std::optional<int> CheckedChoice(const QDialog* dialog, const Choice (&choices)[N],
                                 std::initializer_list<int> order = {}) {
    // A value that is not in the table, or whose button cannot be found, counts as unchecked.
    auto checked = [&](int value) -> bool {
        for (const Choice& c : choices) {
            auto* radio = dialog->findChild<QRadioButton*>(c.name);
            if (c.value == value && radio && radio->isChecked()) return true;
        }
        return false;
    };
    if (order.size() == 0) {
        for (const Choice& c : choices)
            if (checked(c.value)) return c.value;
    }
    // With an empty order this loop has nothing to visit, so a search that failed above goes
    // straight to the empty result.
    for (int v : order)
        if (checked(v)) return v;
    return std::nullopt;
}

}  // namespace

// Copies the settings into the widgets. It can run more than once: the remaining work only assigns
// values, and the colour buttons do not connect their click twice.
void ConfigDialog::readConfig() {
    CFG6& c = *config_;
    CheckChoice(this, kModels, c.GetModel());
    CheckChoice(this, kFdd, c.GetFddNum());
    CheckChoice(this, kBpp, c.GetScrBpp());
    CheckChoice(this, kMode4, c.GetMode4Color());
    CheckChoice(this, kRates, c.GetSampleRate());

    for (const Check& k : kChecks) findChild<QCheckBox*>(k.name)->setChecked((c.*k.get)());
    findChild<QGroupBox*>("groupBoxBoostUp")->setChecked(c.GetBoostUp());

    findChild<QSlider*>("horizontalSliderFPS")->setValue(c.GetFrameSkip());
    // Called directly because setValue() emits valueChanged only when the value changes. A frame
    // skip of 0 equals the slider's starting position and would otherwise leave the label empty.
    dispFPS(c.GetFrameSkip());
    // The labels are set here as well for the same reason, as a volume of 0 causes no signal on a
    // new slider.
    for (const Slider& s : kSliders) {
        int v = (c.*s.get)();
        findChild<QSlider*>(s.slider)->setValue(v);
        findChild<QLabel*>(s.label)->setText(QString::number(v));
    }
    for (const Number& n : kNumbers) {
        int v = (c.*n.get)();
        // Rows with 0/0 must skip the clamp, which would turn every value into 0. For the others
        // only the displayed number is limited here; the setting itself changes on OK.
        if (n.max > n.min) v = std::clamp(v, n.min, n.max);
        findChild<QLineEdit*>(n.name)->setText(QString::number(v));
    }
    // Paths are shown whole, however long.
    for (const FileRow& row : kFiles) findChild<QLineEdit*>(row.field)->setText(U(Native(FileSetting(c, row))));
    for (const FolderRow& row : kFolders) {
        std::string folder = (c.*row.get)();
        // Works on a local copy, so the configuration keeps its own string.
        DelTrailingDelimiter(folder);
        findChild<QLineEdit*>(row.field)->setText(U(Native(folder)));
    }
    // Loads each button's colour from the configuration again, which drops a choice not yet
    // stored. Numbers without a button are passed over.
    for (int n = kFirstColor; n <= kLastColor; ++n)
        if (auto* button = findChild<ColorButton*>(QString("pushButtonColor%1").arg(n))) button->initialize(n, config_);
}

// Stores the widgets into the configuration. Unusable input is skipped field by field without a
// message: the old setting stays and the other fields are still written.
void ConfigDialog::writeConfig() {
    CFG6& c = *config_;
    // At most one button in a group is checked, so the list only sets the order of the search, not
    // its result. Every model value has to appear in it, or that model could be selected but not
    // stored.
    if (auto v = CheckedChoice(this, kModels, {60, 62, 64, 66, 68})) c.SetModel(*v);
    if (auto v = CheckedChoice(this, kFdd)) c.SetFddNum(*v);
    if (auto v = CheckedChoice(this, kBpp)) c.SetScrBpp(*v);
    if (auto v = CheckedChoice(this, kMode4)) c.SetMode4Color(*v);
    if (auto v = CheckedChoice(this, kRates)) c.SetSampleRate(*v);

    for (const Check& k : kChecks) (c.*k.set)(findChild<QCheckBox*>(k.name)->isChecked());
    c.SetBoostUp(findChild<QGroupBox*>("groupBoxBoostUp")->isChecked());

    c.SetFrameSkip(findChild<QSlider*>("horizontalSliderFPS")->value());
    for (const Slider& s : kSliders) (c.*s.set)(findChild<QSlider*>(s.slider)->value());
    for (const Number& n : kNumbers) {
        std::optional<int> v = ReadNumber(findChild<QLineEdit*>(n.name));
        if (!v) continue;
        (c.*n.set)(n.max > n.min ? std::clamp(*v, n.min, n.max) : *v);
    }
    for (const FolderRow& row : kFolders) {
        std::string text = S(findChild<QLineEdit*>(row.field)->text());
        // An empty field or a path that is not an existing folder keeps the previous folder.
        if (!text.empty() && QFileInfo(U(text)).isDir()) (c.*row.set)(text);
    }
    for (const FileRow& row : kFiles) {
        std::string text = S(findChild<QLineEdit*>(row.field)->text());
        // Empty text is no file either, so clearing a load or disk field keeps the old setting.
        // The save tape and printer rows skip this test and store their text as it is, even when
        // empty, so they can name a file that does not exist yet.
        if (row.must_exist && !(QFileInfo(U(text)).isFile())) continue;
        SetFileSetting(c, row, text);
    }
    // Every button found is written, changed or not; an untouched one returns the colour that
    // initialize() loaded.
    for (int n = kFirstColor; n <= kLastColor; ++n)
        if (auto* button = findChild<ColorButton*>(QString("pushButtonColor%1").arg(n))) c.SetColor(n, button->color());
}

void ConfigDialog::dispFPS(int position) {
    if (auto* label = findChild<QLabel*>("labelFps")) label->setText(FpsText(position));
}

// An unknown label gives a null slider, and a widget that is no QLabel gives a null cast; in both
// cases nothing happens.
void ConfigDialog::dispValue(QWidget* label) {
    QSlider* slider = slider_of_label_.value(label, nullptr);
    auto* text = qobject_cast<QLabel*>(label);
    if (slider && text) text->setText(QString::number(slider->value()));
}

// Lets the user pick a file for the given field. Only the field's text changes, and writeConfig()
// decides later whether it is stored.
void ConfigDialog::selectFile(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    if (!field) return;
    int kind = -1;
    std::string start;
    // Finds the row by the field's object name. A field that is not in the table keeps kind -1 and
    // an empty start folder.
    for (const FileRow& row : kFiles) {
        if (field->objectName() != row.field) continue;
        kind = row.kind;
        // The start folder comes from the stored setting, so a folder edited on the other tab
        // counts only after OK. The printer row has none and leaves it empty.
        if (row.start) start = (config_->*row.start)();
    }
    std::string path = S(field->text());
    // The field shows a native path but the chooser is given one with slashes, so the path is
    // converted here and back again after the choice.
    ToSlashPath(path);
    std::string chosen = path, from = start;
    // chosen goes in holding the current path and is read back afterwards. The return value only
    // decides whether to go on: when it is empty, the field keeps its text.
    if (SelectFile(kind, &chosen, &from).empty()) return;
    ToNativePath(chosen);
    if (!chosen.empty()) field->setText(U(chosen));
}

// Starts from the folder now in the field, even if it has not been stored, unlike selectFile(),
// which also passes a folder from the configuration. An empty result leaves the field unchanged.
void ConfigDialog::selectFolder(QWidget* widget) {
    auto* field = qobject_cast<QLineEdit*>(widget);
    if (!field) return;
    std::string start = S(field->text());
    ToSlashPath(start);
    std::string chosen = SelectFolder(start);
    if (chosen.empty()) return;
    ToNativePath(chosen);
    field->setText(U(chosen));
}
