// A flat, text-less push button that shows one palette colour of the configuration and
// opens the colour chooser when clicked. The colour stays in the button until Store().
#pragma once

#include <QPushButton>

#include "video/colortable.h"

class CFG6;

class ColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit ColorButton(QWidget* parent = nullptr);

    void initialize(int number, CFG6* config);
    QSize sizeHint() const override { return QSize(30, 20); }

    int number() const { return number_; }
    ColorRGB color() const { return color_; }
    void setColor(const ColorRGB& color);
    // The style sheet that shows the colour.
    static QString StyleFor(const ColorRGB& color);

public slots:
    void chooseColor();

private:
    void updateStyle();

    int number_ = 0;
    CFG6* config_ = nullptr;
    ColorRGB color_;
};
