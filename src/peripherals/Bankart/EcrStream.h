#pragma once

#include <QByteArray>
#include <QList>

// Cuts what the terminal sends into items: a single ACK or NAK byte, a whole frame
// (STX ... ETX and the check byte), or a run of other bytes up to the next of those. A frame
// that has not fully arrived waits in the buffer for the rest, up to kMaxFrameBytes: no message
// of the terminal comes near that, so a frame still open beyond it will never end, and the
// stream stops taking bytes (overflowed()).
class EcrStream
{
public:
    static constexpr qsizetype kMaxFrameBytes = 64 * 1024;

    // The items completed by `bytes`, in order.
    QList<QByteArray> feed(const QByteArray& bytes);
    bool hasPartial() const { return !m_buffer.isEmpty(); }
    // A frame has run past kMaxFrameBytes without its end; partial() holds its start.
    bool overflowed() const { return m_overflowed; }
    const QByteArray& partial() const { return m_buffer; }
    void clear();

private:
    QByteArray m_buffer;
    bool m_overflowed = false;
};
