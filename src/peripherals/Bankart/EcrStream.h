#pragma once

#include <QByteArray>
#include <QList>

// Cuts what the terminal sends into items: a single ACK or NAK byte, a whole frame
// (STX ... ETX and the check byte), or a run of other bytes up to the next of those. A frame
// that has not fully arrived waits in the buffer for the rest.
class EcrStream
{
public:
    // The items completed by `bytes`, in order.
    QList<QByteArray> feed(const QByteArray& bytes);
    bool hasPartial() const { return !m_buffer.isEmpty(); }
    void clear() { m_buffer.clear(); }

private:
    QByteArray m_buffer;
};
