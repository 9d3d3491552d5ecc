/*
 * Runs a one-line request and reply over a QLocalServer. The first copy listens; a second copy
 * connects through AskRunningCopyToRaise, sends the request line and waits for the reply line. On
 * the server side each accepted socket deletes itself after it disconnects. A matching request
 * emits raiseRequested before the reply is written.
 */
#include "SingleInstanceServer.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcInstance, "odoline.instance", QtWarningMsg)

namespace odoline {

namespace {
const QByteArray kRequest = "raise\n";
const QByteArray kReply = "ok\n";
}  // namespace

TSingleInstanceServer::TSingleInstanceServer(QObject* parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    // Only the owning user may connect to the socket.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] {
        // Takes every pending connection in one signal, since several may be queued.
        while (QLocalSocket* s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                // A partial line stays buffered until a later readyRead completes it.
                if (!s->canReadLine())
                    return;
                // The read is capped at 64 bytes; a longer line is read only in part and never
                // equals the request.
                const QByteArray line = s->readLine(64);
                if (line == kRequest) {
                    qCInfo(lcInstance) << "raise request received";
                    emit raiseRequested();
                    s->write(kReply);
                    s->flush();
                }
                // Every complete line ends the connection, whether or not it was the request.
                s->disconnectFromServer();
            });
        }
    });
}

bool TSingleInstanceServer::Listen(const QString& path)
{
    // Removing any leftover socket of that name first lets listen succeed where it would otherwise
    // fail.
    QLocalServer::removeServer(path);
    const bool ok = server_->listen(path);
    if (!ok)
        qCWarning(lcInstance) << "cannot listen on" << path << server_->errorString();
    return ok;
}

void TSingleInstanceServer::Close()
{
    if (server_->isListening()) {
        server_->close();
        qCInfo(lcInstance) << "no longer listening";
    }
}

bool AskRunningCopyToRaise(const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // Data may arrive in pieces, so this waits until a whole line is there; each wait is given
    // timeoutMs afresh. A failed connect, write or read yields false.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    const bool ok = socket.readLine(64) == kReply;
    qCInfo(lcInstance) << "asked the running copy to raise its window:" << ok;
    return ok;
}

}  // namespace odoline
