#pragma once

#include "AdminHandler.h"
#include "ApiHandler.h"
#include "RawRequestTap.h"

#include <QAbstractHttpServer>
#include <QHostAddress>

class QSslCertificate;
class QSslKey;
struct SimContext;

// The HTTPS server: "/zelvik-pos/" is the API, "/admin/" the test paths (loopback only). Replies
// are written by hand so that they can come late or not at all (the fault switches).
class SimServer : public QAbstractHttpServer
{
public:
    explicit SimServer(SimContext& ctx, QObject* parent = nullptr);

    // Listens over TLS with every connection tapped for its raw request targets; the port, 0 when
    // it cannot listen.
    quint16 listenTls(const QHostAddress& address, quint16 port, const QSslCertificate& certificate,
                      const QSslKey& key);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void deliver(const HttpReply& reply, QTcpSocket* socket);

    RawRequestTap m_tap;
    ApiHandler m_api;
    AdminHandler m_admin;
};
