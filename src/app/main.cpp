// The program's entry: data folders, one copy per user, the four long-lived windows, then
// the event loop until the main window closes.
#include "app/DataFolders.h"
#include "keyboard/TastaturForm.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/NullstellungForm.h"
#include "mainwindow/OdolineApplication.h"
#include "mainwindow/QtEnvironment.h"
#include "mainwindow/SingleInstanceServer.h"
#include "platform/SingleInstance.h"
#include "settings/Preset.h"
#include "settings/SetupForm.h"

#include <cstdio>

using namespace odoline;

int main(int argc, char** argv)
{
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
    InitDataFolders(folders);

    // 2. One copy per user: a second one asks the first to show its window and ends.
    TSingleInstanceLock lock;
    const auto held = lock.Acquire();
    const QString socketPath = QString::fromStdString(UserInstanceSocketPath());
    if (held == TSingleInstanceLock::Result::HeldByAnother) {
        if (!socketPath.isEmpty())
            AskRunningCopyToRaise(socketPath);
        return 0;
    }

    // 3. Application.
    QApplication::setApplicationDisplayName(QStringLiteral("Odoline"));

    // 4. The four windows, in this order; they live until the program ends.
    TPresetStore preset;
    TMainForm mainForm(preset, folders);
    TNullstellungForm nullstellungForm(&mainForm);
    TTastaturForm tastaturForm(folders.UserDataDir, &mainForm);
    TSetupForm setupForm(preset, &mainForm);

    TSingleInstanceServer server;
    if (held == TSingleInstanceLock::Result::Acquired && !socketPath.isEmpty())
        server.Listen(socketPath);
    QObject::connect(&server, &TSingleInstanceServer::raiseRequested, &mainForm, &TMainForm::BringToFront);

    // 5. Until the main window closes.
    mainForm.show();
    mainForm.activateWindow();
    return app.exec();
}
