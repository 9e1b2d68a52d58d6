// A later start asks the running instance to bring its window to the front, through a local
// socket whose name comes from the application folder (one instance per folder).
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include <memory>

#include "host/host.h"
#include "host/window.h"

namespace {

constexpr char kRaiseRequest[] = "raise\n";

std::unique_ptr<QLocalServer> g_server;

// Socket paths are short; the folder itself may be hundreds of bytes.
QString ChannelName() {
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(GetApplicationFolder()), QCryptographicHash::Sha1);
    return QStringLiteral("harunoki-") + QString::fromLatin1(hash.toHex().left(16));
}

}  // namespace

bool ListenForLaterStarts(void (*on_request)()) {
    if (!QCoreApplication::instance()) return false;
    g_server = std::make_unique<QLocalServer>();
    g_server->setSocketOptions(QLocalServer::UserAccessOption);  // nobody else's program
    const QString name = ChannelName();
    // The instance lock is ours, so a socket left under this name belongs to a dead process.
    QLocalServer::removeServer(name);
    if (!g_server->listen(name)) {
        g_server.reset();
        return false;
    }
    QObject::connect(g_server.get(), &QLocalServer::newConnection, [on_request] {
        while (QLocalSocket* peer = g_server->nextPendingConnection()) {
            QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            QObject::connect(peer, &QLocalSocket::readyRead, peer, [peer, on_request] {
                if (!peer->canReadLine()) return;
                if (peer->readLine() == kRaiseRequest && on_request) on_request();
                peer->disconnectFromServer();
            });
        }
    });
    return true;
}

void StopListeningForLaterStarts() { g_server.reset(); }

bool NotifyRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(ChannelName());
    if (!socket.waitForConnected(2000)) return false;
    socket.write(kRaiseRequest);
    if (!socket.waitForBytesWritten(2000)) return false;
    // The running instance closes the connection once it has read the request.
    socket.waitForDisconnected(2000);
    return true;
}

void RaiseMainWindow() {
    HostWindow* w = HostWindow::Get(false);
    if (!w) return;
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}
