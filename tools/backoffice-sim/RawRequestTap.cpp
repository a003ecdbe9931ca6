/*
 * Follows the bytes of each connection to pick out the request targets in their raw form. Arriving
 * data is peeked into the connection's `Stream`, `parse` cuts it into heads and bodies and queues
 * one target per head, and `take` hands them out oldest first. Each handled request must take
 * exactly one target, or later requests are paired with the wrong one.
 */
#include "RawRequestTap.h"

#include <QTcpSocket>

namespace {

// A request head larger than this is not followed any further.
constexpr qsizetype kMaxHead = 64 * 1024;

} // namespace

void RawRequestTap::attach(QTcpSocket* socket)
{
    m_streams.insert(socket, Stream{});
    // Slots run in the order they were connected, so `attach` has to come before the HTTP server
    // connects its own reader, which would consume the bytes first.
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
    connect(socket, &QObject::destroyed, this, [this, socket] { m_streams.remove(socket); });
}

void RawRequestTap::read(QTcpSocket* socket)
{
    auto it = m_streams.find(socket);
    if (it == m_streams.end() || it->lost) {
        return;
    }
    // Only peeked: the HTTP server reads the same bytes right after this.
    it->pending += socket->peek(socket->bytesAvailable());
    // Peeking leaves the bytes in the socket, so the server must read them before the next signal,
    // or they would be appended a second time.
    parse(*it);
}

void RawRequestTap::parse(Stream& s)
{
    // Loops because one arrival can hold several requests, or the end of a body followed by the
    // next head.
    while (!s.lost) {
        if (s.bodyLeft > 0) {
            // With 100 body bytes due and 30 pending, 30 are dropped and 70 stay due for the next
            // arrival.
            const qint64 n = qMin<qint64>(s.bodyLeft, s.pending.size());
            s.pending.remove(0, n);
            s.bodyLeft -= n;
            if (s.bodyLeft > 0) {
                return;
            }
        }
        while (s.pending.startsWith("\r\n")) {
            s.pending.remove(0, 2);
        }
        const qsizetype end = s.pending.indexOf("\r\n\r\n");
        if (end < 0) {
            // An incomplete head waits in `pending` for more data, up to the size limit.
            s.lost = s.pending.size() > kMaxHead;
            return;
        }
        const QList<QByteArray> lines = s.pending.left(end).split('\n');
        s.pending.remove(0, end + 4);
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines.at(i).indexOf(':');
            const QByteArray name = lines.at(i).left(colon).trimmed().toLower();
            const QByteArray value = lines.at(i).mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool good = false;
                length = value.toLongLong(&good);
                s.lost = s.lost || !good || length < 0;
            } else if (name == "transfer-encoding" && value.toLower() != "identity") {
                // Chunked bodies are not followed; nothing after this can be told apart.
                s.lost = true;
            }
        }
        if (requestLine.size() != 3) {
            s.lost = true;
        }
        // Losing track is final for the connection, but targets queued earlier can still be taken.
        if (s.lost) {
            s.pending.clear();
            return;
        }
        s.targets.append(requestLine.at(1));
        s.bodyLeft = length;
    }
}

std::optional<QByteArray> RawRequestTap::take(QTcpSocket* socket)
{
    auto it = m_streams.find(socket);
    if (it == m_streams.end() || it->targets.isEmpty()) {
        return std::nullopt;
    }
    return it->targets.takeFirst();
}

QByteArray RawRequestTap::queryOf(const QByteArray& target)
{
    const qsizetype mark = target.indexOf('?');
    if (mark < 0) {
        return QByteArray("");
    }
    const qsizetype hash = target.indexOf('#', mark);
    // For "/a?b=1#c" the mark is at 2 and the hash at 6, so three characters remain: "b=1". A
    // length of -1 means up to the end.
    return target.mid(mark + 1, hash < 0 ? -1 : hash - mark - 1);
}
