#include "SimServer.h"

#include "platform/Clock.h"

#include <QHttpServerRequest>
#include <QPointer>
#include <QTcpSocket>

namespace {

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

SimServer::SimServer(SimContext& ctx, QObject* parent)
    : QAbstractHttpServer(parent), m_api(ctx), m_admin(ctx)
{
}

bool SimServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const QString path = request.url().path();
    if (path == QLatin1String("/zelvik-pos/") || path == QLatin1String("/zelvik-pos")) {
        deliver(m_api.handle(request), socket);
        return true;
    }
    if (path.startsWith(QLatin1String("/admin/"))) {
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
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) +
                       "\r\nContent-Type: " + reply.contentType +
                       "\r\nContent-Length: " + QByteArray::number(reply.body.size()) +
                       "\r\nCache-Control: no-store\r\nConnection: keep-alive\r\n\r\n" + reply.body;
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
