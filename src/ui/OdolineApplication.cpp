#include "OdolineApplication.h"

#include "OdolineVersion.h"
#include "Pictures.h"
#include "QtEnvironment.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QStyleFactory>
#include <QTranslator>

#include <cstdio>
#include <exception>

namespace odoline {

TOdolineApplication::TOdolineApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Odoline"));
    setApplicationVersion(QStringLiteral(ODOLINE_VERSION_TEXT));
    // The installed menu entry odoline.desktop: the desktop shows its icon for the window.
    setDesktopFileName(QStringLiteral("odoline"));
    setWindowIcon(ApplicationIcon());
    // One look on every desktop; the colours of the record are the program's own.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        setStyle(fusion);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    LoadQtTranslation();
}

void TOdolineApplication::LoadQtTranslation()
{
    // Qt's own texts (context menus, calendar, standard buttons) in German: "qt_de" brings
    // every Qt module's catalogue, "qtbase_de" at least the widgets'.
#ifdef _WIN32
    // The installer puts the catalogues of the Qt modules it ships beside the program.
    const QString folder = applicationDirPath() + QStringLiteral("/translations");
    const char* remedy = "Odoline neu installieren";
#else
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const char* remedy = "Paket qt6-translations-l10n";
#endif
    auto* translator = new QTranslator(this);
    if (translator->load(QStringLiteral("qt_de"), folder) ||
        translator->load(QStringLiteral("qtbase_de"), folder)) {
        installTranslator(translator);
    } else {
        delete translator;
        std::fprintf(stderr, "odoline: Qt-Übersetzung \"qtbase_de\" fehlt in %s (%s)\n",
                     QDir::toNativeSeparators(folder).toLocal8Bit().constData(), remedy);
    }
}

void TOdolineApplication::ShowErrorBox(const QString& message, const QString& details)
{
    static bool showing = false;
    if (showing) {
        // An error while the box is open (a timer, a repaint): no second box on top.
        std::fprintf(stderr, "odoline: %s\n", message.toLocal8Bit().constData());
        return;
    }
    showing = true;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fehler"), message, QMessageBox::NoButton,
                    activeWindow());
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
    showing = false;
}

bool TOdolineApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowErrorBox(MessageText(e.what()));
    } catch (...) {
        ShowErrorBox(QStringLiteral("Ein unbekannter Fehler ist aufgetreten."));
    }
    return false;
}

}  // namespace odoline
