/*
 * Builds the about dialog in its constructor: the picture on the left, then a column of product
 * name, version, purpose, maker and the Qt licence notice, and the button row below. The version
 * label starts empty; SetVersionText fills it and VersionText reads it back through the kept
 * version_ pointer. Every label and layout ends up owned by the dialog, so each one is destroyed
 * with it.
 */
#include "AboutBox.h"

#include "Pictures.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace odoline {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("Info"));
    setModal(true);

    auto* picture = new QLabel(this);
    picture->setPixmap(ApplicationPicture(96));
    picture->setAlignment(Qt::AlignTop);

    auto* product = new QLabel(QStringLiteral("Odoline"), this);
    QFont big = product->font();
    big.setPixelSize(24);
    big.setBold(true);
    product->setFont(big);

    version_ = new QLabel(this);
    // The object names let these labels be found by name with findChild.
    version_->setObjectName(QStringLiteral("VersionLabel"));
    auto* purpose = new QLabel(QStringLiteral("Auslesen und Pflegen der Laufleistungsz\u00e4hler (LLZ) "
                                              "an G\u00fcterwagen"),
                               this);
    purpose->setWordWrap(true);
    auto* maker = new QLabel(QStringLiteral("Odoline-Entwicklung"), this);
    maker->setObjectName(QStringLiteral("MakerLabel"));

    auto* licence = new QLabel(
        QStringLiteral("Dieses Programm verwendet die Qt-Bibliotheken (Version %1) unter den Bedingungen "
                       "der GNU Lesser General Public License, Version 3 (LGPLv3). "
                       "Der Quelltext von Qt und der Lizenztext sind unter "
                       "<a href=\"https://www.qt.io/licensing/open-source-lgpl-obligations\">"
                       "qt.io</a> erh\u00e4ltlich; die Qt-Bibliotheken k\u00f6nnen durch eigene, "
                       "ver\u00e4nderte Fassungen ersetzt werden.")
            .arg(QString::fromLatin1(qVersion())),
        this);
    licence->setObjectName(QStringLiteral("LicenceLabel"));
    licence->setWordWrap(true);
    // Rich text is needed for the anchor to show as a link; setOpenExternalLinks makes a click
    // open it in the browser.
    licence->setTextFormat(Qt::RichText);
    licence->setOpenExternalLinks(true);
    QFont small = licence->font();
    small.setPixelSize(11);
    licence->setFont(small);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* aboutQt =
        buttons->addButton(QStringLiteral("\u00dcber Qt \u2026"), QDialogButtonBox::HelpRole);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    // As the default button, OK answers Enter and closes the dialog.
    ok->setDefault(true);
    connect(aboutQt, &QPushButton::clicked, this,
            [this] { QMessageBox::aboutQt(this, QStringLiteral("\u00dcber Qt")); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(product);
    texts->addWidget(version_);
    texts->addSpacing(6);
    texts->addWidget(purpose);
    texts->addWidget(maker);
    texts->addSpacing(10);
    texts->addWidget(licence);
    // The stretch keeps the texts at the top when the picture is taller than they are.
    texts->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(picture);
    top->addSpacing(12);
    // Stretch factor 1 gives the text column all the width the picture does not need.
    top->addLayout(texts, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
    // The fixed width sets where the word-wrapped labels break; the height follows the content.
    setFixedWidth(440);
}

void TAboutBox::SetVersionText(const QString& text) { version_->setText(text); }

QString TAboutBox::VersionText() const { return version_->text(); }

}  // namespace odoline
