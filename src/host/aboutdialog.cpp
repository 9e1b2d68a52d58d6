/*
 * Builds the dialog in its constructor: an icon looked up by model code, a title row, three lines
 * of text and an OK button, stacked by nested layouts. Nothing here changes after construction, so
 * another model needs a new dialog.
 */
#include "host/aboutdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QVBoxLayout>

#include "config/config.h"
#include "host/host.h"

QString AboutDialog::IconFor(int model) {
    switch (model) {
    case 60: return ":/res/PC-6001.ico";
    case 62: return ":/res/PC-6001mk2.ico";
    case 64: return ":/res/PC-6001mk2SR.ico";
    case 66: return ":/res/PC-6601.ico";
    case 68: return ":/res/PC-6601SR.ico";
    default: return QString();
    }
}

// A null config becomes model 0, which has no icon, so the label stays blank.
AboutDialog::AboutDialog(const CFG6* config, QWidget* parent) : AboutDialog(config ? config->GetModel() : 0, parent) {}

AboutDialog::AboutDialog(int model, QWidget* parent) : QDialog(parent) {
    // IconFor returns paths into the built-in resources, so they are initialised before the icon
    // is loaded from one.
    HostInitResources();
    setWindowTitle("About");

    auto* icon = new QLabel(this);
    icon->setObjectName("labelIcon");
    QString icon_path = IconFor(model);
    if (!icon_path.isEmpty()) icon->setPixmap(QIcon(icon_path).pixmap(48, 48));

    auto* name = new QLabel("HARUNOKI", this);
    name->setObjectName("labelAppName");
    // The label's own font is copied, changed and set back, so its family is kept.
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    name->setFont(big);
    auto* version_caption = new QLabel("Ver.", this);
    auto* version = new QLabel("1.01", this);
    version->setObjectName("labelVersion");

    auto* title_row = new QHBoxLayout;
    title_row->addWidget(name);
    title_row->addSpacing(8);
    title_row->addWidget(version_caption);
    title_row->addWidget(version);
    title_row->addStretch();

    auto* text = new QVBoxLayout;
    text->addLayout(title_row);
    text->addWidget(new QLabel("PC-6001 / PC-6001mk2 / PC-6601 エミュレータ", this));
    text->addWidget(new QLabel("システムROMは実機の持ち主が用意してください。", this));
    text->addWidget(new QLabel("フォント: 東雲ビットマップフォント", this));

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    // Only this layout is given the dialog; addLayout hands the inner ones to it, so the whole
    // tree is deleted with the dialog.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}
