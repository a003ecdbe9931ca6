#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>

#include <optional>

class QTcpSocket;

// Keeps the request targets exactly as they came over a connection. The HTTP server hands the
// handlers a parsed URL, which re-encodes the query (decodes "%41", upper-cases hex digits,
// encodes raw bytes); a log that is to show what a client really sent needs the bytes before
// that. The tap reads each connection's decrypted bytes ahead of the HTTP server (it is attached
// first, and only peeks), follows the framing by Content-Length and queues one target per
// request, which the server takes in the same order as it handles the requests.
class RawRequestTap : public QObject
{
public:
    using QObject::QObject;

    void attach(QTcpSocket* socket);
    // The target of the oldest request of `socket` not yet taken; none when the tap lost track
    // of the connection (a chunked body, an oversized head).
    std::optional<QByteArray> take(QTcpSocket* socket);

    // The query of a request target: what follows the first "?" up to a "#", as it stands.
    static QByteArray queryOf(const QByteArray& target);

private:
    struct Stream
    {
        QByteArray pending;
        qint64 bodyLeft = 0;
        bool lost = false;
        QList<QByteArray> targets;
    };

    void read(QTcpSocket* socket);
    static void parse(Stream& s);

    QHash<QTcpSocket*, Stream> m_streams;
};
