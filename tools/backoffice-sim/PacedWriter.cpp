/*
 * Writes a reply slowly or in bulk without blocking the event loop. One path sends pieces on a
 * timer; the other refills the socket as it drains, so a huge body is not held in memory.
 */
#include "PacedWriter.h"

#include "platform/Clock.h"

#include <QPointer>
#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

namespace {

// What may wait in the socket's buffers before the next chunk is made.
constexpr qint64 kAhead = 256 * 1024;
constexpr qint64 kChunk = 64 * 1024;

qint64 waiting(QTcpSocket* socket)
{
    // On TLS, bytesToWrite leaves out data already encrypted but unsent.
    qint64 n = socket->bytesToWrite();
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        n += tls->encryptedBytesToWrite();
    }
    return n;
}

// The size is in hex: 65536 bytes give "10000". Empty data would produce the end marker.
QByteArray chunk(const QByteArray& data)
{
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

} // namespace

void PacedWriter::drip(QTcpSocket* socket, const QByteArray& head, const QByteArray& body,
                       int bytes, int everyMs)
{
    QPointer<QTcpSocket> target(socket);
    socket->write(head);
    auto sent = std::make_shared<qsizetype>(0);
    // Shared, because the callback needs an id that exists only once setInterval returns.
    auto timer = std::make_shared<Clock::TimerId>(0);
    *timer = Clock::setInterval(
        everyMs,
        [target, body, bytes, sent, timer] {
            // With 10 bytes sent 4 at a time, three ticks send and the fourth stops the timer.
            if (!target || target->state() != QAbstractSocket::ConnectedState ||
                *sent >= body.size()) {
                Clock::clearTimer(*timer);
                return;
            }
            target->write(body.mid(*sent, bytes));
            *sent += bytes;
        },
        socket);
}

void PacedWriter::chunked(QTcpSocket* socket, const QByteArray& head, qint64 bodyBytes)
{
    socket->write(head + chunk(R"({"status":1,"data":")"));
    // Shared, since each connection below copies the lambda.
    auto left = std::make_shared<qint64>(bodyBytes);
    const QByteArray filler(kChunk, 'x');
    auto more = [socket, left, filler] {
        while (*left > 0 && waiting(socket) < kAhead &&
               socket->state() == QAbstractSocket::ConnectedState) {
            const qint64 n = std::min(*left, kChunk);
            socket->write(chunk(filler.left(n)));
            *left -= n;
            // Needs bodyBytes above 0, or the closing is not written.
            if (*left == 0) {
                socket->write(chunk(R"("})") + "0\r\n\r\n");
            }
        }
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
    if (auto* tls = qobject_cast<QSslSocket*>(socket)) {
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, socket, more);
    }
    more();
}
