#pragma once

#include "AdminHandler.h"
#include "ApiHandler.h"

#include <QAbstractHttpServer>

struct SimContext;

// The HTTPS server: "/zelvik-pos/" is the API, "/admin/" the test paths (loopback only). Replies
// are written by hand so that they can come late or not at all (the fault switches).
class SimServer : public QAbstractHttpServer
{
public:
    explicit SimServer(SimContext& ctx, QObject* parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    static void deliver(const HttpReply& reply, QTcpSocket* socket);

    ApiHandler m_api;
    AdminHandler m_admin;
};
