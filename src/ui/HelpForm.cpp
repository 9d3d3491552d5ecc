/*
 * Shows the user guide in a dialog. The constructor lays out a text browser, a folder line the
 * user can select text in, and a Close button, then sizes the window. Load fills both the browser
 * and the folder line. It prefers the help folder's copy of the guide and falls back to the guide
 * among the program's resources when that copy is absent or cannot be read; in that second case a
 * note heads the folder line. Nothing shows until Load is called, and calling it again rereads the
 * copy.
 */
#include "HelpForm.h"

#include "Environment.h"

#include "MainFormWidgets.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace odoline {

namespace {

// The guide that comes with the program.
QString BuiltInGuide()
{
    // The resource has the same file name as the copy in the help folder. When it cannot be
    // opened, the browser gets an empty text.
    QFile file(QStringLiteral(":/help/") + QString::fromUtf8(HelpGuideFileName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

THelpForm::THelpForm(const TDataFolders& folders, QWidget* parent) : QDialog(parent), folders_(folders)
{
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Odoline – Hilfe"));
    auto* v = new QVBoxLayout(this);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpBrowser"));
    // Links inside the guide move within it; nothing is handed to another program.
    browser_->setOpenExternalLinks(false);
    v->addWidget(browser_, 1);
    folderLine_ = new QLabel(this);
    folderLine_->setObjectName(QStringLiteral("HelpFolders"));
    folderLine_->setWordWrap(true);
    folderLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(folderLine_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Schließen"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(buttons);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Four fifths of the screen's free height, never under 400: 1040 pixels free give 832, and 450
    // give 360, raised to 400. With no screen at all, the height is 600.
    const int height = screen ? screen->availableGeometry().height() * 4 / 5 : 600;
    resize(720, std::max(400, height));
}

void THelpForm::Load()
{
    const std::string copy = folders_.HelpDir + HelpGuideFileName;
    QString html;
    QString note;
    // Cleared first and set only after a successful read, so an empty source afterwards means the
    // program's guide is shown, whether the copy was missing or unreadable.
    source_.clear();
    if (FileExists(copy)) {
        std::string bytes;
        if (const TResult r = ReadWholeFile(copy, bytes); r) {
            html = QString::fromUtf8(bytes);
            source_ = copy;
        } else {
            note = QStringLiteral("Die Hilfe im Hilfe-Ordner kann nicht gelesen werden (") + Q(r.message) +
                   QStringLiteral("); gezeigt wird die Hilfe des Programms.\n");
        }
    }
    if (source_.empty())
        html = BuiltInGuide();
    // Pictures of a copy are looked up beside it.
    browser_->setSearchPaths({Q(folders_.HelpDir)});
    browser_->setHtml(html);
    folderLine_->setText(note + QStringLiteral("Exportdateien: ") + Q(folders_.ExportDir) +
                         QStringLiteral("\nEinstellungen und Verlauf: ") + Q(folders_.UserDataDir) +
                         QStringLiteral("\nHilfe-Ordner: ") + Q(folders_.HelpDir) +
                         QStringLiteral(" (eine eigene Fassung dieser Hilfe dort als „") +
                         QString::fromUtf8(HelpGuideFileName) + QStringLiteral("“)"));
}

}  // namespace odoline
