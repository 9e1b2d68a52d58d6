// The configuration and About dialogs against a real configuration store in a scratch folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "base/pathutil.h"
#include "config/config.h"
#include "host/aboutdialog.h"
#include "host/colorbutton.h"
#include "host/configdialog.h"
#include "support/test_util.h"

namespace {

using testutil::TempDir;

// Drives the dialogs through their widgets' object names, without showing a window, and compares
// what they display and store with a CFG6. Each test starts with its own scratch folder and a
// store initialised in it. The usual path is to set a value in the store, build a dialog, edit a
// widget, then call accept() or reject() and read the store again. The dialog fills its widgets
// from the store while it is constructed, so the store has to be prepared first. Edits reach the
// store through accept(), and reject() drops them.
class Dialogs : public ::testing::Test {
protected:
    // The application folder has to be set before Init(), which reads harunoki.ini from it.
    void SetUp() override {
        SetApplicationFolder(dir_.path());
        cfg_ = std::make_unique<CFG6>();
        ASSERT_TRUE(cfg_->Init());
        cfg_->SetSaveQuit(false);
    }
    // The search goes through all nested children, so widgets inside tab pages are found from the
    // dialog itself. Both name and class must match: a child with the right name but another type
    // counts as missing, and its name is reported.
    template <typename T>
    static T* Find(QWidget& w, const char* name) {
        T* child = w.findChild<T*>(name);
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Declared before cfg_, so it is destroyed after it and the folder object outlives the store.
    TempDir dir_;
    std::unique_ptr<CFG6> cfg_;
};

TEST_F(Dialogs, FormHoldsTheNamedTabsInOrder) {
    ConfigDialog d(cfg_.get());
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("環境設定"));
    auto* tabs = d.findChild<QTabWidget*>();
    ASSERT_NE(tabs, nullptr);
    // This list checks only that the pages exist; its order is not the order on screen. The titles
    // below fix that order: index 1 must be the 画面 tab, although names[1] is tabFile.
    const char* names[] = {"tabBasic", "tabFile",   "tabFolder", "tabColor1", "tabColor2",
                           "tabMisc",  "tabScreen", "tabSound",  "tabInput"};
    for (const char* n : names) EXPECT_NE(d.findChild<QWidget*>(n), nullptr) << n;
    const char* titles[] = {"基本(&B)",     "画面(&S)", "サウンド(&D)", "入力(&I)",  "ファイル(&F)",
                            "フォルダ(&L)", "色(&1)",   "色(&2)",       "その他(&O)"};
    // A fatal check, because the loop below relies on there being nine tabs.
    ASSERT_EQ(tabs->count(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(titles[i])) << i;
    EXPECT_EQ(tabs->currentIndex(), 0);
    // Both ends count, which makes 65 buttons, numbered 16 to 80. They carry no text because the
    // colour itself is what they show.
    for (int n = 16; n <= 80; ++n) {
        auto* b = d.findChild<ColorButton*>(QString("pushButtonColor%1").arg(n));
        ASSERT_NE(b, nullptr) << n;
        EXPECT_TRUE(b->isFlat());
        EXPECT_TRUE(b->text().isEmpty());
        EXPECT_EQ(b->sizeHint(), QSize(30, 20));
    }
}

TEST_F(Dialogs, RadioGroupsShowAndStoreTheirSetting) {
    // Pointers to members let one loop cover settings with different accessors. Each value is
    // paired with the radio button that must stand for it.
    struct Case {
        void (CFG6::*set)(int);
        int (CFG6::*get)() const;
        int value;
        const char* radio;
    } cases[] = {
        {&CFG6::SetModel, &CFG6::GetModel, 64, "radioButtonModel6001mk2SR"},
        {&CFG6::SetModel, &CFG6::GetModel, 66, "radioButtonModel6601"},
        {&CFG6::SetFddNum, &CFG6::GetFddNum, 2, "radioButtonFDD2"},
        {&CFG6::SetScrBpp, &CFG6::GetScrBpp, 8, "radioButtonColor8Bit"},
        {&CFG6::SetMode4Color, &CFG6::GetMode4Color, 3, "radioButtonColorPG"},
        {&CFG6::SetSampleRate, &CFG6::GetSampleRate, 22050, "radioButtonSample225"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radio);
        (cfg_.get()->*c.set)(c.value);
        {
            // Tests the mapping in both directions: 22050 in the store must check
            // radioButtonSample225, and accepting with that button checked must give 22050 again,
            // not a neighbouring rate.
            ConfigDialog d(cfg_.get());
            EXPECT_TRUE(Find<QRadioButton>(d, c.radio)->isChecked());
            d.accept();  // unchanged: the same value again
        }
        EXPECT_EQ((cfg_.get()->*c.get)(), c.value);
    }
    // A choice picked in the dialog is stored on OK and not on Cancel.
    cfg_->SetModel(60);
    {
        ConfigDialog d(cfg_.get());
        Find<QRadioButton>(d, "radioButtonModel6001mk2")->setChecked(true);
        d.reject();
    }
    EXPECT_EQ(cfg_->GetModel(), 60);
    {
        ConfigDialog d(cfg_.get());
        Find<QRadioButton>(d, "radioButtonModel6001mk2")->setChecked(true);
        d.accept();
    }
    EXPECT_EQ(cfg_->GetModel(), 62);
}

TEST_F(Dialogs, NumberFieldsClampOrKeepTheOldValue) {
    // Three outcomes are covered. Out-of-range numbers move to the nearest limit (0 becomes 1,
    // 9999 becomes 1000), empty text keeps the old value (250 stays 250), and a valid number is
    // stored as typed. lineEditBoost66 belongs to the MaxBoost62 setting.
    struct Case {
        const char* field;
        const char* typed;
        int before, after;
        void (CFG6::*set)(int);
        int (CFG6::*get)() const;
    } cases[] = {
        {"lineEditClockRatio", "0", 100, 1, &CFG6::SetOverClock, &CFG6::GetOverClock},
        {"lineEditClockRatio", "", 250, 250, &CFG6::SetOverClock, &CFG6::GetOverClock},
        {"lineEditClockRatio", "9999", 100, 1000, &CFG6::SetOverClock, &CFG6::GetOverClock},
        {"lineEditBoost60", "0", 5, 1, &CFG6::SetMaxBoost60, &CFG6::GetMaxBoost60},
        {"lineEditBoost66", "9", 5, 9, &CFG6::SetMaxBoost62, &CFG6::GetMaxBoost62},
        {"lineEditKeyRepeat", "120", 70, 120, &CFG6::SetKeyRepeat, &CFG6::GetKeyRepeat},
        {"lineEditPSGLPF", "", 3000, 3000, &CFG6::SetPsgLPF, &CFG6::GetPsgLPF},
        {"lineEditScanLineBr", "40", 75, 40, &CFG6::SetScanLineBr, &CFG6::GetScanLineBr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.typed + "'");
        (cfg_.get()->*c.set)(c.before);
        // Built anew for each row, after the setter, so that the field starts from this row's
        // "before" value.
        ConfigDialog d(cfg_.get());
        Find<QLineEdit>(d, c.field)->setText(c.typed);
        d.accept();
        EXPECT_EQ((cfg_.get()->*c.get)(), c.after);
    }
}

TEST_F(Dialogs, OverClockFromTheFileShowsClamped) {
    // The fixture's store has already been initialised by now, so a second one is needed to pick
    // up this file.
    testutil::WriteFile(dir_ / "harunoki.ini", "[CONFIG]\nOverClock=5000\n");
    CFG6 cfg;
    ASSERT_TRUE(cfg.Init());
    cfg.SetSaveQuit(false);
    ConfigDialog d(&cfg);
    EXPECT_EQ(Find<QLineEdit>(d, "lineEditClockRatio")->text(), "1000");
}

TEST_F(Dialogs, SlidersShowTheirValues) {
    cfg_->SetFrameSkip(1);
    cfg_->SetMasterVolume(33);
    ConfigDialog d(cfg_.get());
    // The rate is 60 / (skip + 1): a skip of 1 gives 30, 2 gives 20 and 5 gives 10.
    EXPECT_EQ(Find<QLabel>(d, "labelFps")->text(), "1 (30fps)");
    EXPECT_EQ(Find<QLabel>(d, "labelMasterVol")->text(), "33");
    // setValue() signals the change synchronously, so the label can be checked at once without
    // running an event loop.
    Find<QSlider>(d, "horizontalSliderSndBufferSize")->setValue(3);
    EXPECT_EQ(Find<QLabel>(d, "labelSndBufferSize")->text(), "3");
    Find<QSlider>(d, "horizontalSliderFPS")->setValue(2);
    EXPECT_EQ(Find<QLabel>(d, "labelFps")->text(), "2 (20fps)");
    Find<QSlider>(d, "horizontalSliderTapeVol")->setValue(7);
    d.accept();
    EXPECT_EQ(cfg_->GetFrameSkip(), 2);
    EXPECT_EQ(cfg_->GetSoundBuffer(), 3);
    EXPECT_EQ(cfg_->GetTapeVolume(), 7);
    EXPECT_EQ(ConfigDialog::FpsText(5), "5 (10fps)");
    EXPECT_TRUE(ConfigDialog::FpsText(6).isEmpty());
}

TEST_F(Dialogs, FileAndFolderFieldsStoreOnlyWhatTheyMay) {
    std::string disk = dir_ / "game.d88";
    testutil::WriteFile(disk, "x");
    cfg_->SetDiskFile(1, disk);
    cfg_->SetPrinterFile(dir_ / "print.txt");
    std::string roms = cfg_->GetRomPath();
    // Created before the dialog is accepted, because a folder field is stored only if its folder
    // exists; no-such-folder below is the opposite case.
    std::filesystem::create_directory(dir_ / "newtape");
    {
        ConfigDialog d(cfg_.get());
        EXPECT_EQ(Find<QLineEdit>(d, "lineEditDisk1")->text().toStdString(), disk);
        Find<QLineEdit>(d, "lineEditDisk1")->clear();
        Find<QLineEdit>(d, "lineEditPrinter")->clear();
        Find<QLineEdit>(d, "lineEditFolderRom")->setText(QString::fromStdString(dir_ / "no-such-folder"));
        Find<QLineEdit>(d, "lineEditFolderTape")->setText(QString::fromStdString(dir_ / "newtape"));
        Find<QLineEdit>(d, "lineEditSaveTape")->setText("out.p6t");
        d.accept();
    }
    // Emptying a field means different things: the disk keeps its old file, while the printer file
    // is really cleared. The tape to save to is taken although no such file exists.
    EXPECT_EQ(cfg_->GetDiskFile(1), disk);
    EXPECT_EQ(cfg_->GetPrinterFile(), "");
    EXPECT_EQ(cfg_->GetRomPath(), roms);
    EXPECT_EQ(cfg_->GetTapePath(), dir_ / "newtape");
    EXPECT_EQ(cfg_->GetSaveFile(), "out.p6t");
}

TEST_F(Dialogs, LongPathsAreShownAndStoredWhole) {
    // Each round adds 26 characters, so the loop ends with a path of at least 400 characters whose
    // single names stay short enough for the file system.
    std::string deep = dir_.folder();
    while (deep.size() < 400) deep += "/a-rather-long-folder-name";
    std::filesystem::create_directories(deep);
    std::string tape = deep + "/tape.p6t";
    testutil::WriteFile(tape, "x");
    cfg_->SetTapeFile(tape);
    ConfigDialog d(cfg_.get());
    EXPECT_EQ(Find<QLineEdit>(d, "lineEditLoadTape")->text().toStdString(), tape);
    Find<QLineEdit>(d, "lineEditFolderTape")->setText(QString::fromStdString(deep));
    d.accept();
    EXPECT_EQ(cfg_->GetTapeFile(), tape);
    EXPECT_EQ(cfg_->GetTapePath(), deep);
}

TEST_F(Dialogs, ColoursLiveInTheButtonsUntilOk) {
    ColorRGB original = cfg_->GetColor(40);
    ColorRGB picked{12, 34, 56};
    {
        ConfigDialog d(cfg_.get());
        auto* b = Find<ColorButton>(d, "pushButtonColor40");
        EXPECT_EQ(b->color(), original);
        EXPECT_EQ(b->styleSheet(), ColorButton::StyleFor(original));
        // Changes only the button; the store keeps the original colour until accept().
        b->setColor(picked);
        d.reject();
    }
    EXPECT_EQ(cfg_->GetColor(40), original);
    {
        ConfigDialog d(cfg_.get());
        Find<ColorButton>(d, "pushButtonColor40")->setColor(picked);
        d.accept();
    }
    EXPECT_EQ(cfg_->GetColor(40), picked);
    EXPECT_EQ(ColorButton::StyleFor(picked).toStdString(),
              "background-color: rgb(12, 34, 56);border-style:solid;border-color: rgb(0, 0, 0);border-width: "
              "1px;border-radius: 1;");
}

TEST_F(Dialogs, BrowseButtonsFillTheFieldUnlessCancelled) {
    ConfigDialog d(cfg_.get());
    auto* field = Find<QLineEdit>(d, "lineEditLoadTape");
    // The variable supplies the answer of the file chooser, so no window has to be operated. An
    // empty value acts as a cancelled chooser and must leave the field alone.
    setenv("HARUNOKI_TEST_FILE", "/some/where/game.p6t", 1);
    Find<QPushButton>(d, "pushButtonRefLoadTape")->click();
    EXPECT_EQ(field->text(), "/some/where/game.p6t");
    setenv("HARUNOKI_TEST_FILE", "", 1);
    Find<QPushButton>(d, "pushButtonRefLoadTape")->click();
    EXPECT_EQ(field->text(), "/some/where/game.p6t");
    // The environment belongs to the whole process, so the variable is removed before it can
    // affect later tests.
    unsetenv("HARUNOKI_TEST_FILE");

    auto* folder = Find<QLineEdit>(d, "lineEditFolderImg");
    QString before = folder->text();
    setenv("HARUNOKI_TEST_FOLDER", "", 1);
    Find<QPushButton>(d, "pushButtonRefFolderImg")->click();
    EXPECT_EQ(folder->text(), before);
    setenv("HARUNOKI_TEST_FOLDER", "/pictures", 1);
    Find<QPushButton>(d, "pushButtonRefFolderImg")->click();
    EXPECT_EQ(folder->text(), "/pictures");
    unsetenv("HARUNOKI_TEST_FOLDER");
}

TEST_F(Dialogs, AboutShowsTheModelsIcon) {
    cfg_->SetModel(66);
    AboutDialog about(cfg_.get());
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(Find<QLabel>(about, "labelAppName")->text(), "HARUNOKI");
    // This literal has to change together with the version the dialog shows.
    EXPECT_EQ(Find<QLabel>(about, "labelVersion")->text(), "1.01");
    EXPECT_FALSE(Find<QLabel>(about, "labelIcon")->pixmap().isNull());
    for (int model : {60, 62, 64, 66, 68}) EXPECT_FALSE(QIcon(AboutDialog::IconFor(model)).isNull()) << model;
    // A model without an icon gives an empty name.
    EXPECT_TRUE(AboutDialog::IconFor(70).isEmpty());
}

}  // namespace
