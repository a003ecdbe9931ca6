/*
 * Collects the bytes of successive reads and cuts complete items off the front, since one read may
 * end inside a frame or hold several items. The first byte in the buffer decides how the item's
 * length is found. After an overflow, feed returns nothing until clear is called.
 */
#include "peripherals/Bankart/EcrStream.h"

#include "peripherals/Bankart/EcrProtocol.h"

QList<QByteArray> EcrStream::feed(const QByteArray& bytes)
{
    QList<QByteArray> items;
    if (m_overflowed) {
        return items;
    }
    m_buffer += bytes;
    while (!m_buffer.isEmpty()) {
        const char first = m_buffer.at(0);
        qsizetype length = 0;
        if (first == EcrProtocol::ACK || first == EcrProtocol::NAK) {
            length = 1;
        } else if (first == EcrProtocol::STX) {
            const qsizetype etx = m_buffer.indexOf(EcrProtocol::ETX);
            // The check byte may have any value, so it is taken by its place behind ETX: with STX
            // STX "A" ETX, etx is 3 and five bytes are needed.
            if (etx < 0 || etx + 1 >= m_buffer.size()) {
                if (m_buffer.size() >= kMaxFrameBytes) {
                    m_overflowed = true;
                    m_buffer.truncate(kMaxFrameBytes);
                }
                break;
            }
            length = etx + 2;
            if (length > kMaxFrameBytes) {
                m_overflowed = true;
                m_buffer.truncate(kMaxFrameBytes);
                break;
            }
        } else {
            length = 1;
            while (length < m_buffer.size()) {
                const char b = m_buffer.at(length);
                if (b == EcrProtocol::STX || b == EcrProtocol::ACK || b == EcrProtocol::NAK) {
                    break;
                }
                ++length;
            }
        }
        items << m_buffer.left(length);
        m_buffer.remove(0, length);
    }
    return items;
}

void EcrStream::clear()
{
    m_buffer.clear();
    m_overflowed = false;
}
