/*
 * Implements the workflow environment on Qt. Time comes from the system clock and a steady tick
 * counter, and waiting and event pumping go through QThread and QCoreApplication. Questions and
 * messages are modal QMessageBox dialogs parented to the stored main window pointer. The busy
 * cursor is one override tracked by a flag.
 */
#include "QtEnvironment.h"

#include "Shell.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace odoline {

QString MessageText(const std::string& text)
{
    QString s = QString::fromStdString(text);
    // CRLF is replaced before lone CR so that "\r\n" becomes one LF and not two; "a\r\nb\rc" turns
    // into "a\nb\nc".
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

LocalDateTime TQtEnvironment::Now() { return ToLocalDateTime(std::chrono::system_clock::now()); }

std::uint32_t TQtEnvironment::TickCountMs() { return SteadyTickCountMs(); }

void TQtEnvironment::Sleep(std::chrono::milliseconds duration)
{
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

void TQtEnvironment::ProcessMessages() { QCoreApplication::processEvents(); }

bool TQtEnvironment::AskYesNo(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), MessageText(text),
                    QMessageBox::NoButton, mainWindow_);
    QPushButton* yes = box.addButton(QStringLiteral("Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Nein"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape counts as "Nein".
    box.setEscapeButton(no);
    box.exec();
    // Any way of ending the box other than "Ja" yields false.
    return box.clickedButton() == yes;
}

void TQtEnvironment::ShowMessage(const std::string& text, const std::string& caption, TMessageIcon icon,
                                 bool ownedByMainWindow)
{
    const QMessageBox::Icon i = icon == TMessageIcon::Error     ? QMessageBox::Critical
                                : icon == TMessageIcon::Warning ? QMessageBox::Warning
                                                                : QMessageBox::Information;
    // An empty caption falls back to the application name; with ownedByMainWindow false the box
    // has no parent window.
    QMessageBox box(i, caption.empty() ? QApplication::applicationName() : QString::fromStdString(caption),
                    MessageText(text), QMessageBox::NoButton, ownedByMainWindow ? mainWindow_ : nullptr);
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

void TQtEnvironment::PlayResultSound()
{
    // The Qt beep is used only when PlayAsteriskSound reports false.
    if (!PlayAsteriskSound())
        QApplication::beep();
}

void TQtEnvironment::SetBusyCursor(bool busy)
{
    // Repeating the current state does nothing, so each setOverrideCursor is matched by exactly
    // one restoreOverrideCursor and Qt's stack of override cursors never grows.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

}  // namespace odoline
