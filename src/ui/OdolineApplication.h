// The application object: German locale and texts, and the general error handling.
//
// An exception that reaches the event loop (a port fault during a device operation, a
// printing error) is shown in an error box with its message; the program goes on.
#pragma once

#include <QApplication>

namespace odoline {

class TOdolineApplication : public QApplication {
    Q_OBJECT
public:
    TOdolineApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The error box of the general handler ("Fehler", the message, OK); details (the
    // technical text) behind the box's details button when given.
    static void ShowErrorBox(const QString& message, const QString& details = {});

private:
    // Qt's German texts: Debian's package on Linux, "translations" beside the program on
    // Windows; without them Qt's texts stay English, said once on standard error.
    void LoadQtTranslation();
};

}  // namespace odoline
