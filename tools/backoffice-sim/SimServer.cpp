/*
 * Serves the simulated service over TLS and sends each request to the API or the admin handler by
 * its path. listenTls opens the socket and hooks in the tap; handleRequest pairs a parsed request
 * with the raw target the tap took from that socket, picks a handler and passes its HttpReply to
 * deliver. A path that neither handler claims ends in missingHandler. deliver writes the head
 * itself and picks one way to send: drop, chunked, drip, delayed or at once, in that order of
 * precedence.
 */
#include "SimServer.h"

#include "PacedWriter.h"

#include "platform/Clock.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>

SimServer::SimServer(SimContext& ctx, QObject* parent)
    : QAbstractHttpServer(parent), m_api(ctx), m_admin(ctx)
{
}

quint16 SimServer::listenTls(const QHostAddress& address, quint16 port,
                             const QSslCertificate& certificate, const QSslKey& key)
{
    auto* server = new QSslServer(this);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    server->setSslConfiguration(tls);
    // Before the handshake, so the tap sees each byte ahead of the HTTP server.
    connect(server, &QSslServer::startedEncryptionHandshake, this,
            [this](QSslSocket* socket) { m_tap.attach(socket); });
    // bind() needs a server that is already listening, so listen comes first. A server that failed
    // is deleted here instead of lingering as a child of this object.
    if (!server->listen(address, port)) {
        delete server;
        return 0;
    }
    bind(server);
    // Port 0 lets the system choose, so the result is read back from the server and not from the
    // argument.
    return server->serverPort();
}

bool SimServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // Taken for every request, whatever its path, so that the queue stays in step.
    const std::optional<QByteArray> target = m_tap.take(socket);
    const QString path = request.url().path();
    std::optional<QByteArray> rawQuery;
    // Out of step with the server, the tap would name another request's query: better none.
    if (target && QUrl::fromEncoded(*target).path() == path) {
        rawQuery = RawRequestTap::queryOf(*target);
    }
    if (path == QLatin1String("/zelvik-pos/") || path == QLatin1String("/zelvik-pos")) {
        deliver(m_api.handle(request, rawQuery), socket);
        return true;
    }
    if (path.startsWith(QLatin1String("/admin/"))) {
        // Checked before m_admin sees the request, so a caller from another address gets a 403
        // whatever admin path it names.
        if (!request.remoteAddress().isLoopback()) {
            deliver(HttpReply::json(QJsonObject{{QStringLiteral("ok"), false}}, 403), socket);
        } else {
            deliver(m_admin.handle(request), socket);
        }
        return true;
    }
    return false;
}

void SimServer::missingHandler(const QHttpServerRequest&, QTcpSocket* socket)
{
    HttpReply r;
    r.status = 404;
    r.contentType = "text/plain; charset=utf-8";
    r.body = "Not Found\n";
    deliver(r, socket);
}

void SimServer::deliver(const HttpReply& reply, QTcpSocket* socket)
{
    // A drop or a delay acts after this call has returned, when the socket may be gone; the
    // QPointer then reads as null.
    QPointer<QTcpSocket> target(socket);
    if (reply.drop) {
        // After the current read has been handled, never inside it.
        Clock::post(
            [target] {
                if (target) {
                    target->abort();
                }
            },
            socket);
        return;
    }
    // On a kept-alive connection the client finds the end of the body from this header, so it must
    // match how the body is sent.
    const QByteArray length = reply.hugeBytes > 0
                                  ? QByteArray("Transfer-Encoding: chunked")
                                  : "Content-Length: " + QByteArray::number(reply.body.size());
    const QByteArray head = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' +
                            HttpReply::reasonPhrase(reply.status) +
                            "\r\nContent-Type: " + reply.contentType + "\r\n" + length +
                            "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n";
    if (reply.hugeBytes > 0) {
        PacedWriter::chunked(socket, head, reply.hugeBytes);
        return;
    }
    if (reply.dripBytes > 0) {
        PacedWriter::drip(socket, head, reply.body, reply.dripBytes, reply.dripEveryMs);
        return;
    }
    QByteArray bytes = head + reply.body;
    // The lambda holds its own copy of the bytes, since reply may no longer exist when the timer
    // fires. delayMs has no effect on huge or dripped replies, which have returned by now.
    auto send = [target, bytes] {
        if (target && target->state() == QAbstractSocket::ConnectedState) {
            target->write(bytes);
        }
    };
    if (reply.delayMs > 0) {
        Clock::setTimeout(reply.delayMs, send, socket);
    } else {
        send();
    }
}
