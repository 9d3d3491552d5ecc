// The program's entry: data folders, one copy per user, the four long-lived windows, then
// the event loop until the main window closes.
#include "InstanceChannel.h"
#include "MainForm.h"
#include "NullstellungForm.h"
#include "OdolineApplication.h"
#include "PlatformConfig.h"
#include "QtEnvironment.h"
#include "SetupCommand.h"
#include "SetupForm.h"
#include "SingleInstance.h"
#include "TastaturForm.h"
#include "keyboard/KeyboardRules.h"
#include "settings/DataFolders.h"
#include "settings/Preset.h"
#include "settings/SetupRules.h"

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <optional>

using namespace odoline;

namespace {
// How long a second copy waits for a copy that is ending (closing during an operation
// takes well under a second).
constexpr qint64 EndingCopyWaitMs = 10000;
}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: they inherit the timer slack.
    TunePrecisionTimers();
    const TPlatformConfig config = TPlatformConfig::FromEnvironment();
    TOdolineApplication app(argc, argv);

    // 1. Folders, before anything else, so that a second copy has created them too.
    TDataFolders folders;
    try {
        folders = SetupDataFolders(TStartupInputs::FromSystem(argc, argv));
    } catch (const EEnvironmentMissing& e) {
        std::fprintf(stderr, "odoline: %s\n", MessageText(e.what()).toLocal8Bit().constData());
        // Without a screen nobody could close the box; the message above is all there is.
        const QString platform = QGuiApplication::platformName();
        if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
            TOdolineApplication::ShowErrorBox(MessageText(e.what()));
        return 2;
    }

    // 2. One copy per user: a second one asks the first to show its window and ends.
    // A copy that is ending no longer answers: then this one waits until it has gone and
    // opens its own window, rather than ending without one.
    const std::string runtimeDir = UserRuntimeDir();
    std::optional<TSingleInstanceLock> lock;
    lock.emplace(runtimeDir);
    auto held = lock->Acquire();
    TInstanceChannel channel(runtimeDir);
    if (held == TSingleInstanceLock::Result::HeldByAnother) {
        if (channel.AskToRaise())
            return 0;
        QElapsedTimer waited;
        waited.start();
        while (held == TSingleInstanceLock::Result::HeldByAnother && waited.elapsed() < EndingCopyWaitMs) {
            QThread::msleep(100);
            held = lock->Acquire();
            // A copy that was busy for a moment (the button wait after an operation) answers
            // now and raises its window.
            if (held == TSingleInstanceLock::Result::HeldByAnother && channel.AskAgainToRaise())
                return 0;
        }
        if (held == TSingleInstanceLock::Result::HeldByAnother) {
            const QString text = QStringLiteral(
                "Odoline läuft bereits, antwortet aber nicht.\n\nBitte beenden Sie das laufende Odoline "
                "und starten Sie es dann erneut.");
            std::fprintf(stderr, "odoline: %s\n", text.toLocal8Bit().constData());
            const QString platform = QGuiApplication::platformName();
            if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
                TOdolineApplication::ShowErrorBox(text);
            return 1;
        }
    }

    // 3. Application.

    // 4. The four windows, in this order; they live until the program ends.
    TPresetStore preset;
    TMainForm mainForm(preset, folders, config);
    TNullstellungForm nullstellungForm(&mainForm);
    mainForm.SetNullstellungDialog(&nullstellungForm);
    TTastaturForm tastaturForm(folders.UserDataDir, &mainForm);
    mainForm.SetKeyboard(&tastaturForm);
    TSetupForm setupForm(preset, config, &mainForm);

    // The record fields, the zeroing dialog's fields and the setup password are entered on
    // the one on-screen keyboard; secrets are masked and keep no history.
    nullstellungForm.OpenKeyboard = [&](const TNullstellungKeyboardRequest& r) {
        QString text;
        const bool ok = r.masked ? tastaturForm.GetModalTastenfeldMasked(r.topLeft.x(), r.topLeft.y(),
                                                                         r.title, 0, text, KeySetText)
                                 : tastaturForm.GetModalTastenfeld(r.topLeft.x(), r.topLeft.y(), r.title, 0,
                                                                   text, KeySetText);
        return ok ? text : QString();
    };
    TSetupUi setupUi;
    setupUi.askPassword = [&] {
        const QPoint at = mainForm.frameGeometry().topLeft() + QPoint(SetupPromptOffset, SetupPromptOffset);
        QString text;
        TSetupUi::Prompt prompt;
        prompt.confirmed = tastaturForm.GetModalTastenfeldMasked(
            at.x(), at.y(),
            QString::fromUtf8(SetupPromptTitle.data(), static_cast<int>(SetupPromptTitle.size())), 0, text,
            KeySetText);
        prompt.entryText = tastaturForm.EntryText().toStdString();
        return prompt;
    };
    setupUi.showEditor = [&] { setupForm.ShowModal(); };
    mainForm.commands.setup = [&] {
        Setup1Click(mainForm.Core(), setupForm.Core(), setupUi,
                    LoadServiceWord(folders.AppDir + "Installation.ini"));
    };

    // From here on a second copy finds this one.
    QObject::connect(&channel, &TInstanceChannel::raiseRequested, &mainForm, &TMainForm::BringToFront);
    channel.Listen(held == TSingleInstanceLock::Result::Acquired);
    // Once the window is closing, a second copy gets no answer and waits for the lock, which
    // goes as soon as the event loop has ended.
    QObject::connect(&mainForm, &TMainForm::closing, &channel, &TInstanceChannel::Close);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [&] {
        channel.Close();
        lock.reset();
    });

    // 5. Until the main window closes.
    mainForm.show();
    mainForm.activateWindow();
    return app.exec();
}
