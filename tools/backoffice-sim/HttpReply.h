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
    // The body a few bytes at a time: `dripBytes` every `dripEveryMs` ms.
    int dripBytes = 0;
    int dripEveryMs = 0;
    // Instead of the body, a chunked JSON object of about this many bytes.
    qint64 hugeBytes = 0;

    // The phrase of the status line ("Service Unavailable" for 503).
    static QByteArray reasonPhrase(int status)
    {
        switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 429:
            return "Too Many Requests";
        case 500:
            return "Internal Server Error";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        default:
            return status >= 500 ? "Server Error" : status >= 400 ? "Client Error" : "Status";
        }
    }

    static HttpReply json(const QJsonObject& o, int status = 200)
    {
        HttpReply r;
        r.status = status;
        r.body = QJsonDocument(o).toJson(QJsonDocument::Compact);
        return r;
    }
};
