#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

class QNetworkReply;

// Holds one back-office reply to bounds a misbehaving server cannot stretch: the body is read
// as it arrives and the reply is cut off once it passes a size cap, or once the whole exchange
// outlasts its deadline. The deadline grows with the bytes moved (both ways), so a large reply
// on a slow but working link still arrives, while a server dripping a byte now and then is let
// go after about a minute. The silence limit of the request itself stays as it is.
class ReplyGuard : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultMaxBytes = 256 * 1024 * 1024;
    // The deadline: this much time, plus a second for each kMinBytesPerSecond moved.
    static constexpr qint64 kBaseDeadlineMs = 60000;
    static constexpr qint64 kMinBytesPerSecond = 4096;

    // Watches `reply` from now on; the guard is a child of the reply.
    static ReplyGuard* watch(QNetworkReply* reply, qint64 maxBytes);

    // The body: what was read so far and whatever is left in the reply, in the pieces it
    // arrived in (so the UI thread never copies a large reply whole: they are joined where the
    // reply is read, on a worker), or joined.
    QByteArrayList takePieces();
    QByteArray takeBody();
    // Whether the reply was cut off by a bound.
    bool breached() const { return !m_breach.isEmpty(); }

private:
    ReplyGuard(QNetworkReply* reply, qint64 maxBytes);

    void readMore();
    void checkDeadline();
    void armDeadline(qint64 inMs);
    void cutOff(const QString& why);

    QNetworkReply* m_reply;
    qint64 m_maxBytes;
    qint64 m_startMs;
    qint64 m_sent = 0;
    QByteArrayList m_pieces;
    qint64 m_size = 0;
    QString m_breach;
};
