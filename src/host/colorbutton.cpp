/*
 * Loads one palette colour from the configuration, paints it through the button's style sheet and
 * lets a click replace it in the button alone, so the owner has to read color() and store it.
 */
#include "host/colorbutton.h"

#include <QColorDialog>

#include "config/config.h"

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    setText(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ColorButton::initialize(int number, CFG6* config) {
    number_ = number;
    config_ = config;
    if (config_) color_ = config_->GetColor(number_);
    updateStyle();
    // The unique connection keeps one click from opening the chooser twice when initialize() runs
    // again on the same button.
    connect(this, &QPushButton::clicked, this, &ColorButton::chooseColor, Qt::UniqueConnection);
}

void ColorButton::setColor(const ColorRGB& color) {
    color_ = color;
    updateStyle();
}

QString ColorButton::StyleFor(const ColorRGB& c) {
    return QString(
               "background-color: rgb(%1, %2, %3);border-style:solid;border-color: rgb(0, 0, 0);"
               "border-width: 1px;border-radius: 1;")
        .arg(c.r)
        .arg(c.g)
        .arg(c.b);
}

void ColorButton::updateStyle() { setStyleSheet(StyleFor(color_)); }

void ColorButton::chooseColor() {
    QColor chosen = QColorDialog::getColor(QColor(color_.r, color_.g, color_.b), nullptr);
    // Cancelling yields an invalid colour, and the old one stays.
    if (!chosen.isValid()) return;
    setColor(ColorRGB{uint8_t(chosen.red()), uint8_t(chosen.green()), uint8_t(chosen.blue())});
}
