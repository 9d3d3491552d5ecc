// The per-user local socket of the single-instance rule: the first copy listens, a second
// copy of the same user connects, asks it to bring its main window to the front and ends.
//
// The socket lives in the user's private runtime folder and carries the user id in its
// name; it is created with access for the user only, so another user's copy can neither
// reach nor raise ours.
#pragma once

#include <QLoggingCategory>
#include <QObject>
#include <QString>

class QLocalServer;

// "odoline.instance": requests between the copies (off unless QT_LOGGING_RULES enables it).
Q_DECLARE_LOGGING_CATEGORY(lcInstance)

namespace odoline {

class TSingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstanceServer(QObject* parent = nullptr);
    // Listens on path (a stale socket left by a crashed copy is removed first; the caller
    // holds the lock, so no live copy owns it). False when it cannot listen.
    bool Listen(const QString& path);
    // Stops listening: a copy that is ending raises no window any more, and a second copy
    // that cannot reach it waits for the lock instead.
    void Close();

signals:
    // A second copy asked for the main window.
    void raiseRequested();

private:
    QLocalServer* server_;
};

// The second copy's side: asks the copy listening on path to raise its window. True when
// the request was delivered and confirmed within timeoutMs.
bool AskRunningCopyToRaise(const QString& path, int timeoutMs = 2000);

}  // namespace odoline
