/*
 * Collects a reply's bytes as they arrive and ends the exchange when it grows too large or takes
 * too long. Both bounds lead to cutOff, which records the reason; from then on the collected
 * pieces are gone and later bytes are skipped.
 */
#include "backoffice/ReplyGuard.h"

#include "platform/Clock.h"

#include <QLoggingCategory>
#include <QNetworkReply>

#include <utility>

Q_LOGGING_CATEGORY(lcReplyGuard, "zelvik.backoffice")

ReplyGuard* ReplyGuard::watch(QNetworkReply* reply, qint64 maxBytes)
{
    return new ReplyGuard(reply, maxBytes);
}

ReplyGuard::ReplyGuard(QNetworkReply* reply, qint64 maxBytes)
    : QObject(reply), m_reply(reply), m_maxBytes(maxBytes), m_startMs(Clock::monotonicMs())
{
    connect(reply, &QNetworkReply::readyRead, this, &ReplyGuard::readMore);
    connect(reply, &QNetworkReply::uploadProgress, this,
            [this](qint64 sent, qint64) { m_sent = sent; });
    armDeadline(kBaseDeadlineMs);
}

QByteArrayList ReplyGuard::takePieces()
{
    // This last read can itself pass the cap; the result is then empty, so breached() tells a
    // cut-off reply from an empty one.
    readMore();
    m_size = 0;
    return std::exchange(m_pieces, QByteArrayList());
}

QByteArray ReplyGuard::takeBody()
{
    return takePieces().join();
}

void ReplyGuard::readMore()
{
    if (breached()) {
        m_reply->skip(m_reply->bytesAvailable());
        return;
    }
    if (m_reply->bytesAvailable() <= 0) {
        return;
    }
    m_pieces << m_reply->readAll();
    m_size += m_pieces.constLast().size();
    // A body of exactly m_maxBytes still passes.
    if (m_size > m_maxBytes) {
        cutOff(QStringLiteral("the reply passed %1 bytes").arg(m_maxBytes));
    }
}

void ReplyGuard::armDeadline(qint64 inMs)
{
    // The guard is the timer's context: the timer goes with it.
    Clock::setTimeout(
        inMs, [this] { checkDeadline(); }, this);
}

void ReplyGuard::checkDeadline()
{
    if (m_reply->isFinished()) {
        return;
    }
    const qint64 moved = m_sent + m_size + m_reply->bytesAvailable();
    // With 409600 bytes moved, 409600 * 1000 / 4096 adds 100 s to the base 60 s. A check at 60 s
    // then re-arms for the remaining 100 s.
    const qint64 allowedMs = kBaseDeadlineMs + moved * 1000 / kMinBytesPerSecond;
    const qint64 elapsedMs = Clock::monotonicMs() - m_startMs;
    if (elapsedMs < allowedMs) {
        armDeadline(allowedMs - elapsedMs);
        return;
    }
    cutOff(QStringLiteral("the reply took %1 s for %2 bytes").arg(elapsedMs / 1000).arg(moved));
}

void ReplyGuard::cutOff(const QString& why)
{
    if (breached()) {
        return;
    }
    // Set before the abort is posted, so a second breach returns above and the first reason
    // stands.
    m_breach = why;
    m_pieces.clear();
    m_size = 0;
    qCWarning(lcReplyGuard).noquote() << "back office:" << why << "- request abandoned";
    // Not inside the reply's own signal: the request ends on the next turn of the loop.
    // The guard is the call's context: it goes with the reply, and the call with it.
    Clock::post(
        [this] {
            // The reply may have finished on its own before this turn of the loop.
            if (!m_reply->isFinished()) {
                m_reply->abort();
            }
        },
        this);
}
