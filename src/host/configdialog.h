// The configuration dialog: every user setting on nine tabs. OK stores the edited values into
// the given store (the caller writes the file and offers the restart); Cancel changes nothing.
#pragma once

#include <QDialog>
#include <QHash>

class CFG6;
class QHBoxLayout;
class QLineEdit;
class QSlider;
class QTabWidget;

class ConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConfigDialog(CFG6* config, QWidget* parent = nullptr);

    // The text the frame-skip label shows for a slider position.
    static QString FpsText(int position);

public slots:
    void readConfig();
    void writeConfig();
    void dispFPS(int position);
    void dispValue(QWidget* label);
    void selectFile(QWidget* field);
    void selectFolder(QWidget* field);

private:
    void BuildBasicTab(QTabWidget* tabs);
    void BuildScreenTab(QTabWidget* tabs);
    void BuildSoundTab(QTabWidget* tabs);
    void BuildInputTab(QTabWidget* tabs);
    void BuildFileTab(QTabWidget* tabs);
    void BuildFolderTab(QTabWidget* tabs);
    void BuildColorTabs(QTabWidget* tabs);
    void BuildMiscTab(QTabWidget* tabs);
    QWidget* VolumeGroup(const char* group, const char* title, const char* slider, const char* label, int min, int max);
    QLineEdit* NumberField(QWidget* parent, const char* name, const char* mask, int min, int max);
    struct NumberRowSpec {
        const char* label_name;
        const char* label;
        const char* field;
        const char* mask;
        int min, max;  // the range the field hints at (none when equal)
        const char* unit_name;
        const char* unit;
    };
    QHBoxLayout* NumberRow(QWidget* parent, const NumberRowSpec& spec);

    CFG6* config_;
    QHash<QWidget*, QSlider*> slider_of_label_;  // a value label and the slider it shows
};
