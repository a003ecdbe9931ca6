/*
 * Runs a TCP server that receives JSON objects and passes them on as events. Accepted sockets are
 * kept in one static state under a numeric id; their bytes go through a framer, and each piece
 * becomes "socketDataReceived" or "socketDataError". Handlers and timers hold just the id and look
 * the connection up again, because a listener may close it or stop the server during any event. A
 * timer per connection limits how long an object may stay unfinished.
 */
#include "backoffice/SyncSocket/SyncSocketServer.h"

#include "backoffice/SyncSocket/JsonFramer.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

Q_LOGGING_CATEGORY(lcTransfer, "zelvik.transfer")

namespace {

// Held by shared pointer, so a function working on a connection keeps it alive even when a
// listener removes it from the map.
struct Connection
{
    QPointer<QTcpSocket> socket;
    JsonFramer framer;
    // 0 means that no timer is running.
    Clock::TimerId timer = 0;
    // The object the timer runs for, as counted by the framer.
    quint64 timedObject = 0;
};

struct ServerState
{
    QPointer<QTcpServer> server;
    QMap<int, std::shared_ptr<Connection>> connections;
    // Not reset when the server stops, so an id left in an old callback cannot match a newer
    // connection.
    int lastConnection = 0;
    // Connections closed at once because the server was full, since the last one it took.
    int refusedInARow = 0;
};

ServerState& ss()
{
    static ServerState state;
    return state;
}

QString addressText(const QHostAddress& address)
{
    // An IPv4 address mapped into IPv6, as a dual-stack socket reports it, is turned back into
    // plain dotted form.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// Whether the setting names at least one address (entries apart by commas, semicolons or
// blanks).
bool listsAnAddress(const QString& senders)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& entry : senders.split(separators, Qt::SkipEmptyParts)) {
        // Only literal addresses parse; a host name gives a null address and does not count.
        if (!QHostAddress(entry).isNull()) {
            return true;
        }
    }
    return false;
}

void dropConnection(int id)
{
    ServerState& s = ss();
    // Taken out of the map first, so code that runs later with this id finds nothing.
    const auto conn = s.connections.take(id);
    if (!conn) {
        return;
    }
    if (conn->timer) {
        Clock::clearTimer(conn->timer);
    }
    if (conn->socket) {
        // Handlers are cut before abort(), which would otherwise emit disconnected and run the
        // clean-up a second time.
        QObject::disconnect(conn->socket, nullptr, nullptr, nullptr);
        conn->socket->abort();
        conn->socket->deleteLater();
    }
}

// Tells the local listeners; nothing is written to the peer.
void sendError(int id)
{
    SyncSocketServer::dispatchEvent(
        CustomEvent(QStringLiteral("socketDataError"), {{QStringLiteral("connection"), id}}));
}

// The time runs from an object's first byte: more bytes of the same object do not restart it,
// or a sender dripping a byte at a time would hold the connection for ever.
void armTimer(int id, Connection& conn)
{
    const bool pending = conn.framer.hasPending();
    // If object 3 is still arriving, its timer runs on; if this read finished 3 and began 4, the
    // timer is replaced.
    if (pending && conn.timer && conn.timedObject == conn.framer.objectsStarted()) {
        return;
    }
    if (conn.timer) {
        Clock::clearTimer(conn.timer);
        conn.timer = 0;
    }
    if (!pending) {
        return;
    }
    conn.timedObject = conn.framer.objectsStarted();
    conn.timer = Clock::setTimeout(SyncSocketServer::kIncompleteTimeoutMs, [id] {
        const auto waiting = ss().connections.value(id);
        if (!waiting) {
            return;
        }
        waiting->timer = 0;
        // The connection stays open, but the partial object is gone; what still arrives of it is
        // read as new input.
        waiting->framer.clear();
        sendError(id);
    });
}

void readConnection(int id)
{
    const auto conn = ss().connections.value(id);
    if (!conn || !conn->socket) {
        return;
    }
    // Read before any event goes out, since a listener may drop the socket.
    const QString remote = addressText(conn->socket->peerAddress());
    const QList<JsonFramer::Piece> pieces = conn->framer.feed(conn->socket->readAll());
    for (const JsonFramer::Piece& piece : pieces) {
        if (piece.tooLarge) {
            // Dropped before the error is reported, so a reply to this id from a listener goes
            // nowhere.
            dropConnection(id);
            sendError(id);
            return;
        }
        if (!piece.object) {
            sendError(id);
            continue;
        }
        SyncSocketServer::dispatchEvent(CustomEvent(QStringLiteral("socketDataReceived"),
                                                    {{QStringLiteral("data"), *piece.object},
                                                     {QStringLiteral("remote_address"), remote},
                                                     {QStringLiteral("connection"), id}}));
        // A listener may have stopped the server or closed this connection meanwhile.
        if (!ss().connections.contains(id)) {
            return;
        }
    }
    // Looked up once more because a listener to an error event may have closed the connection,
    // which the loop does not check after an error.
    if (const auto still = ss().connections.value(id)) {
        armTimer(id, *still);
    }
}

void acceptConnections(QTcpServer* server)
{
    while (QTcpSocket* socket = server->nextPendingConnection()) {
        ServerState& s = ss();
        // Each connection may hold up to a message's size: their number is bounded too.
        if (s.connections.size() >= SyncSocketServer::kMaxConnections) {
            // Logged for the first refusal of a run only, so a flood of connections does not fill
            // the log; the count appears once one is accepted again.
            if (s.refusedInARow++ == 0) {
                qCWarning(lcTransfer) << "transfer server full:" << s.connections.size()
                                      << "connections open; further ones are closed";
            }
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (s.refusedInARow > 0) {
            qCInfo(lcTransfer) << "transfer server took a connection again after closing"
                               << s.refusedInARow;
            s.refusedInARow = 0;
        }
        // Ids start at 1, which leaves 0 free to mean "the newest" in _sendData().
        const int id = ++s.lastConnection;
        auto conn = std::make_shared<Connection>();
        conn->socket = socket;
        s.connections.insert(id, conn);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [id] { readConnection(id); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [id] {
            const auto c = ss().connections.value(id);
            if (c && c->timer) {
                Clock::clearTimer(c->timer);
            }
            ss().connections.remove(id);
            if (c && c->socket) {
                c->socket->deleteLater();
            }
        });
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // read here.
        if (socket->bytesAvailable() > 0) {
            readConnection(id);
        }
    }
}

} // namespace

void SyncSocketServer::_init() {}

bool SyncSocketServer::_startServer(quint16 port)
{
    // Any earlier server is closed first, which frees its port for a restart on the same one. If
    // listening then fails, no server is left running.
    _stopServer();
    // Transfers sign an employee in without a PIN: other machines reach the server only while
    // the setting names senders it may accept.
    const bool remoteSenders =
        listsAnAddress(Settings::text(SettingsKeys::transfer_allowed_senders));
    auto* server = new QTcpServer(QCoreApplication::instance());
    const QHostAddress address =
        remoteSenders ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
    if (!server->listen(address, port)) {
        qCWarning(lcTransfer) << "transfer server cannot listen on port" << port
                              << server->errorString();
        delete server;
        return false;
    }
    QObject::connect(server, &QTcpServer::newConnection, server,
                     [server] { acceptConnections(server); });
    ss().server = server;
    return true;
}

void SyncSocketServer::_stopServer()
{
    ServerState& s = ss();
    // A copy of the ids, because dropConnection() changes the map during the loop.
    const QList<int> ids = s.connections.keys();
    for (int id : ids) {
        dropConnection(id);
    }
    if (s.server) {
        s.server->close();
        // Deletion is deferred because a listener may stop the server while acceptConnections() is
        // still using it.
        s.server->deleteLater();
        s.server = nullptr;
    }
}

void SyncSocketServer::_sendData(const QVariantMap& object, int connection)
{
    ServerState& s = ss();
    if (!s.server) {
        return;
    }
    // The map is sorted by id, so its last key is the newest open connection; with none open the
    // id is 0, which finds nothing, and the object is dropped.
    const int id =
        connection != 0 ? connection : (s.connections.isEmpty() ? 0 : s.connections.lastKey());
    const auto conn = s.connections.value(id);
    if (!conn || !conn->socket || conn->socket->state() != QAbstractSocket::ConnectedState) {
        return;
    }
    conn->socket->write(
        QJsonDocument(QJsonObject::fromVariantMap(object)).toJson(QJsonDocument::Compact));
    conn->socket->flush();
}

bool SyncSocketServer::isListening()
{
    return ss().server && ss().server->isListening();
}

quint16 SyncSocketServer::serverPort()
{
    // 0 while not listening, so callers need no check of their own.
    return isListening() ? ss().server->serverPort() : 0;
}

QString SyncSocketServer::serverAddress()
{
    return isListening() ? ss().server->serverAddress().toString() : QString();
}
