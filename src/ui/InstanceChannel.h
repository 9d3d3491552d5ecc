// How the copies of one user find each other: a second copy asks the running one to bring
// its main window to the front and ends; the running copy is findable and answers.
//
// One object in each copy. The way itself lives in one backend file per OS: a per-user local
// socket in the user's private runtime folder, created with access for the user only, so that
// another user's copy can neither reach nor raise ours (linux/); the hidden window titled
// "Odoline" that a second copy finds by its title (windows/, on platform's InstanceWindow.h).
#pragma once

#include <QLoggingCategory>
#include <QObject>

#include <memory>
#include <string>

// "odoline.instance": requests between the copies (off unless QT_LOGGING_RULES enables it).
Q_DECLARE_LOGGING_CATEGORY(lcInstance)

namespace odoline {

class TInstanceChannel : public QObject {
    Q_OBJECT
public:
    // runtimeDir: the user's private runtime folder, in which the socket lives (empty:
    // UserRuntimeDir(); no socket when there is none either). Windows needs no folder.
    explicit TInstanceChannel(const std::string& runtimeDir, QObject* parent = nullptr);
    ~TInstanceChannel() override;
    TInstanceChannel(const TInstanceChannel&) = delete;
    TInstanceChannel& operator=(const TInstanceChannel&) = delete;

    // The second copy's side: asks the running copy to raise its main window. True when the
    // request was delivered and confirmed within 2 s (socket), or when the window was found
    // and brought to the foreground.
    bool AskToRaise();
    // Asks again while waiting for a copy that is ending: one that was only busy for a moment
    // answers now. True when it confirmed within 300 ms (socket); the window is looked for
    // only once (always false).
    bool AskAgainToRaise();

    // The first copy's side: makes this copy findable. The socket is taken only by the lock's
    // holder (lockHeld), since a stale one left by a crashed copy is removed first; the window
    // is made in any case. False when neither is possible.
    bool Listen(bool lockHeld);
    // Stops answering on the socket: a copy that is ending raises no window any more, and a
    // second copy that cannot reach it waits for the lock instead. The window stays until the
    // object ends.
    void Close();

    struct Impl;

signals:
    // A second copy asked for the main window.
    void raiseRequested();

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace odoline
