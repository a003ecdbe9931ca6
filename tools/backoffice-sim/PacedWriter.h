#pragma once

#include <QByteArray>

class QTcpSocket;

// Replies of a misbehaving back office, written without ever holding more than a piece:
// a body dripped a few bytes at a time, or an enormous chunked body made while the socket
// drains.
class PacedWriter
{
public:
    // Writes `head` at once, then `bytes` of `body` every `everyMs` ms.
    static void drip(QTcpSocket* socket, const QByteArray& head, const QByteArray& body, int bytes,
                     int everyMs);
    // Writes `head` (which announces a chunked body), then a JSON object of about `bodyBytes`
    // bytes in chunks, as fast as the reader takes them.
    static void chunked(QTcpSocket* socket, const QByteArray& head, qint64 bodyBytes);
};
