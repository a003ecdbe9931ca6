#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// What the server does with one request: answer (possibly late) or drop the connection.
struct HttpReply
{
    bool drop = false;
    int status = 200;
    QByteArray contentType = "application/json; charset=utf-8";
    QByteArray body;
    int delayMs = 0;

    static HttpReply json(const QJsonObject& o, int status = 200)
    {
        HttpReply r;
        r.status = status;
        r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        return r;
    }
};
