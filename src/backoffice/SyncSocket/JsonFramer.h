#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <optional>

// Cuts the bytes of one connection into JSON objects: an optional UTF-8 byte-order mark, then
// "{" to its matching "}" (braces inside strings do not count). Bytes are kept until an object
// is whole. Bytes before a "{" are one error and are dropped; the pieces depend only on the
// bytes, not on how they were cut into reads.
class JsonFramer
{
public:
    struct Piece
    {
        // The parsed object; none for data that is no JSON object.
        std::optional<QVariantMap> object;
        // The object in hand passed the size limit; the connection should be closed.
        bool tooLarge = false;
    };

    explicit JsonFramer(qint64 maxBytes = 1024 * 1024) : m_maxBytes(maxBytes) {}

    QList<Piece> feed(const QByteArray& bytes);
    // Whether part of an object is waiting for more bytes.
    bool hasPending() const { return !m_buffer.isEmpty(); }
    // Counts the objects begun so far: tells a new pending object from one still arriving.
    quint64 objectsStarted() const { return m_objectsStarted; }
    void clear();

private:
    void resetScan();

    qint64 m_maxBytes;
    QByteArray m_buffer;
    qsizetype m_scanned = 0;
    int m_depth = 0;
    bool m_inString = false;
    bool m_escape = false;
    // Inside a run of bytes that start no object; its error has been given.
    bool m_inJunk = false;
    quint64 m_objectsStarted = 0;
};
