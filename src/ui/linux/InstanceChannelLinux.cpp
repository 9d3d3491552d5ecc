// POSIX backend of TInstanceChannel: the per-user local socket, one line each way.
#include "InstanceChannel.h"
#include "SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace odoline {

namespace {

const QByteArray kRequest = "raise\n";
const QByteArray kReply = "ok\n";
constexpr int AskTimeoutMs = 2000;
constexpr int AskAgainTimeoutMs = 300;  // the second copy asks again every 100 ms

// True when the copy listening on path confirmed the request within timeoutMs.
bool AskRunningCopyToRaise(const QString& path, int timeoutMs)
{
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRequest);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    const bool ok = socket.readLine(64) == kReply;
    qCInfo(lcInstance) << "asked the running copy to raise its window:" << ok;
    return ok;
}

}  // namespace

struct TInstanceChannel::Impl {
    QString socketPath;              // empty: no private folder, so no socket
    QLocalServer* server = nullptr;  // a child of the channel
};

TInstanceChannel::TInstanceChannel(const std::string& runtimeDir, QObject* parent)
    : QObject(parent), impl_(std::make_unique<Impl>())
{
    impl_->socketPath = QString::fromStdString(UserInstanceSocketPath(runtimeDir));
    QLocalServer* server = impl_->server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, [this, server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine())
                    return;
                const QByteArray line = s->readLine(64);
                if (line == kRequest) {
                    qCInfo(lcInstance) << "raise request received";
                    emit raiseRequested();
                    s->write(kReply);
                    s->flush();
                }
                s->disconnectFromServer();
            });
        }
    });
}

TInstanceChannel::~TInstanceChannel() = default;

bool TInstanceChannel::AskToRaise() { return AskRunningCopyToRaise(impl_->socketPath, AskTimeoutMs); }

bool TInstanceChannel::AskAgainToRaise()
{
    return AskRunningCopyToRaise(impl_->socketPath, AskAgainTimeoutMs);
}

bool TInstanceChannel::Listen(bool lockHeld)
{
    // Only the lock's holder may remove a socket that is left over: no live copy owns it then.
    if (!lockHeld || impl_->socketPath.isEmpty())
        return false;
    QLocalServer::removeServer(impl_->socketPath);
    const bool ok = impl_->server->listen(impl_->socketPath);
    if (!ok)
        qCWarning(lcInstance) << "cannot listen on" << impl_->socketPath << impl_->server->errorString();
    return ok;
}

void TInstanceChannel::Close()
{
    if (impl_->server->isListening()) {
        impl_->server->close();
        qCInfo(lcInstance) << "no longer listening";
    }
}

}  // namespace odoline
