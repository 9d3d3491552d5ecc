// The program's entry: data folders, one copy per user, the four long-lived windows, then
// the event loop until the main window closes.
#include "InstanceChannel.h"
#include "MainForm.h"
#include "NullstellungForm.h"
#include "OdolineApplication.h"
#include "OdolineVersion.h"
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
#include <QTimer>

#include <cstdio>
#include <optional>
#include <string>

using namespace odoline;

namespace {

// How long a second copy waits for a copy that is ending (closing during an operation
// takes well under a second).
constexpr qint64 EndingCopyWaitMs = 10000;

// A message that ends the start: on standard error and, where there is a screen, in a box.
// Without a screen nobody could close the box; the message on standard error is all there is.
void ReportStartFailure(const QString& text)
{
    std::fprintf(stderr, "odoline: %s\n", text.toLocal8Bit().constData());
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        TOdolineApplication::ShowErrorBox(text);
}

// "odoline --help": what the window's program is, in German like the program; the manual
// page is made from it.
const char* const HelpText =
    "Aufruf: odoline [PQZN]\n"
    "        odoline --help | --version\n"
    "\n"
    "Odoline liest den Laufleistungszähler (LLZ) eines Güterwagens über das Lesegerät\n"
    "(ein Infrarot-Lesegerät am USB-Anschluss), zeigt Wartungsdaten, Kontrollwerte und\n"
    "Fahrtenbuch an und speichert sie als CSV-Dateien; im Master-Modus schreibt es die\n"
    "Wartungsdaten zurück und nullt den Zähler. Die Hilfe im Fenster öffnet F1.\n"
    "Es läuft einmal je Benutzer: ein zweiter Start holt das Fenster des ersten nach vorn.\n"
    "\n"
    "  PQZN        alle Datenordner im Programmordner (genau so geschrieben)\n"
    "  --help      diese Hilfe\n"
    "  --version   die Version des Programms\n"
    "\n"
    "Ordner unter Linux:\n"
    "  ~/.config/Odoline/            Voreinstellung (OdolinePreset.prs), Eingabelisten der\n"
    "                                Bildschirmtastatur, Verlauf (Verlauf.sqlite)\n"
    "  ~/Dokumente/Odoline/Export/   Exportdateien; Dokumente ist der Dokumente-Ordner des\n"
    "                                Desktops (XDG_DOCUMENTS_DIR in ~/.config/user-dirs.dirs),\n"
    "                                sonst ~/Documents\n"
    "  ~/Dokumente/Odoline/Help/     eine eigene Fassung der Hilfe (Odoline-Hilfe.html)\n"
    "APPDATA und USERPROFILE treten, wenn gesetzt, an die Stelle von ~/.config und ~\n"
    "(dann stets mit Documents).\n"
    "\n"
    "Umgebung:\n"
    "  ODOLINE_PORT_DIR   Ordner, in dem der Anschluss COM<N> gesucht wird (sonst /dev)\n"
    "  ODOLINE_TRACE=1    jeden Rahmen hexadezimal auf die Standardfehlerausgabe\n"
    "\n"
    "Der Benutzer braucht Zugriff auf die Gerätedatei des Lesegeräts, unter Debian über die\n"
    "Gruppe dialout (sudo adduser BENUTZER dialout, danach neu anmelden).\n";

// --help and --version as the only argument answer on standard output, without a window.
std::optional<int> AnswerWithoutWindow(int argc, char** argv)
{
    if (argc != 2)
        return std::nullopt;
    const std::string arg = argv[1];
    if (arg == "--help" || arg == "-h") {
        std::fputs(HelpText, stdout);
        return 0;
    }
    if (arg == "--version") {
        std::printf("odoline %s\n", ODOLINE_VERSION_TEXT);
        return 0;
    }
    return std::nullopt;
}

// The data folders, before anything else, so that a second copy has created them too.
// Nothing when the environment has none.
std::optional<TDataFolders> StartFolders(int argc, char** argv)
{
    try {
        return SetupDataFolders(TStartupInputs::FromSystem(argc, argv));
    } catch (const EEnvironmentMissing& e) {
        ReportStartFailure(MessageText(e.what()));
        return std::nullopt;
    }
}

// Another copy holds the lock: it is asked to show its window, and this copy ends (0). A
// copy that is ending no longer answers: then this one waits until it has gone and opens its
// own window, rather than ending without one. Nothing when this copy goes on (held is then
// what the lock came to); 1 when the other copy neither answers nor goes.
std::optional<int> WaitForOtherCopy(TSingleInstanceLock& lock, TInstanceChannel& channel,
                                    TSingleInstanceLock::Result& held)
{
    if (channel.AskToRaise())
        return 0;
    QElapsedTimer waited;
    waited.start();
    while (held == TSingleInstanceLock::Result::HeldByAnother && waited.elapsed() < EndingCopyWaitMs) {
        QThread::msleep(100);
        held = lock.Acquire();
        // A copy that was busy for a moment (the button wait after an operation) answers
        // now and raises its window.
        if (held == TSingleInstanceLock::Result::HeldByAnother && channel.AskAgainToRaise())
            return 0;
    }
    if (held == TSingleInstanceLock::Result::HeldByAnother) {
        ReportStartFailure(QStringLiteral(
            "Odoline läuft bereits, antwortet aber nicht.\n\nBitte beenden Sie das laufende Odoline "
            "und starten Sie es dann erneut."));
        return 1;
    }
    return std::nullopt;
}

// The record fields, the zeroing dialog's fields and the setup password are entered on
// the one on-screen keyboard; secrets are masked and keep no history.
void ConnectKeyboard(TMainForm& mainForm, TNullstellungForm& nullstellungForm, TTastaturForm& tastaturForm,
                     TSetupForm& setupForm, const TDataFolders& folders)
{
    nullstellungForm.OpenKeyboard = [&tastaturForm](const TNullstellungKeyboardRequest& r) {
        QString text;
        const bool ok = r.masked ? tastaturForm.GetModalTastenfeldMasked(r.topLeft.x(), r.topLeft.y(),
                                                                         r.title, 0, text, KeySetText)
                                 : tastaturForm.GetModalTastenfeld(r.topLeft.x(), r.topLeft.y(), r.title, 0,
                                                                   text, KeySetText);
        return ok ? text : QString();
    };
    TSetupUi setupUi;
    setupUi.askPassword = [&mainForm, &tastaturForm] {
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
    setupUi.showEditor = [&setupForm] { setupForm.ShowModal(); };
    mainForm.commands.setup = [&mainForm, &setupForm, &folders, setupUi] {
        Setup1Click(mainForm.Core(), setupForm.Core(), setupUi,
                    LoadServiceWord(folders.AppDir + "Installation.ini"));
    };
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: they inherit the timer slack.
    TunePrecisionTimers();
    if (const std::optional<int> end = AnswerWithoutWindow(argc, argv))
        return *end;
    const TPlatformConfig config = TPlatformConfig::FromEnvironment();
    TOdolineApplication app(argc, argv);

    // 1. Folders.
    const std::optional<TDataFolders> startFolders = StartFolders(argc, argv);
    if (!startFolders)
        return 2;
    const TDataFolders& folders = *startFolders;

    // 2. One copy per user: a second one asks the first to show its window and ends.
    const std::string runtimeDir = UserRuntimeDir();
    std::optional<TSingleInstanceLock> lock;
    lock.emplace(runtimeDir);
    auto held = lock->Acquire();
    TInstanceChannel channel(runtimeDir);
    if (held == TSingleInstanceLock::Result::HeldByAnother) {
        if (const std::optional<int> end = WaitForOtherCopy(*lock, channel, held))
            return *end;
    }

    // 3. The four windows; they live until the program ends. The main window first; the
    // zeroing dialog, the on-screen keyboard and the setup are made once it is shown (step 4),
    // before the first click can reach them (they go before the main window, their parent).
    TPresetStore preset;
    TMainForm mainForm(preset, folders, config);
    std::optional<TNullstellungForm> nullstellungForm;
    std::optional<TTastaturForm> tastaturForm;
    std::optional<TSetupForm> setupForm;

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

    // 4. Until the main window closes.
    mainForm.show();
    mainForm.activateWindow();
    QTimer::singleShot(0, &mainForm, [&] {
        nullstellungForm.emplace(&mainForm);
        nullstellungForm->CounterText = [&mainForm] {
            return QString::fromStdString(ZeroingCounterText(mainForm.Core()));
        };
        mainForm.SetNullstellungDialog(&*nullstellungForm);
        tastaturForm.emplace(folders.UserDataDir, &mainForm);
        mainForm.SetKeyboard(&*tastaturForm);
        setupForm.emplace(preset, config, &mainForm);
        ConnectKeyboard(mainForm, *nullstellungForm, *tastaturForm, *setupForm, folders);
    });
    return app.exec();
}
