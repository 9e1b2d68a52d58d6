// The About box: the model's icon, the program's name and version.
#pragma once

#include <QDialog>

class CFG6;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(const CFG6* config, QWidget* parent = nullptr);
    explicit AboutDialog(int model, QWidget* parent = nullptr);

    // The built-in icon of a model code, or "" for a code without one.
    static QString IconFor(int model);
};
