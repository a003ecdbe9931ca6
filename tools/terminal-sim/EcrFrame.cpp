/*
 * Builds and takes apart the framed messages of the terminal link and renders bytes for the log.
 * payload and build make a frame from fields; parse and fields undo this, and both directions
 * share checkByte, so they agree on what the check covers.
 */
#include "EcrFrame.h"

#include <QStringList>

// Empty input gives 0. For "A", FS, ETX: 0x41 ^ 0x1C = 0x5D, then ^ 0x03 = 0x5E.
quint8 EcrFrame::checkByte(const QByteArray& bytes)
{
    quint8 x = 0;
    for (char c : bytes) {
        x ^= static_cast<quint8>(c);
    }
    return x;
}

QByteArray EcrFrame::build(const QByteArray& payload, bool corrupt)
{
    QByteArray body = payload;
    body += ETX;
    quint8 check = checkByte(body);
    if (corrupt) {
        // Flipping all eight bits can never give the right value: 0x5E becomes 0xA1.
        check ^= 0xFF;
    }
    QByteArray frame;
    frame.reserve(body.size() + 3);
    frame += STX;
    frame += STX;
    frame += body;
    frame += static_cast<char>(check);
    return frame;
}

QByteArray EcrFrame::payload(const QByteArrayList& fieldList)
{
    QByteArray out;
    for (const QByteArray& f : fieldList) {
        out += f;
        out += FS;
    }
    return out;
}

EcrFrame::Parsed EcrFrame::parse(const QByteArray& frame)
{
    Parsed p;
    qsizetype start = 0;
    while (start < frame.size() && frame.at(start) == STX) {
        ++start;
    }
    // The first ETX ends the payload, so a check byte that is itself 0x03 does no harm.
    const qsizetype etx = frame.indexOf(ETX, start);
    const qsizetype end = etx < 0 ? frame.size() : etx;
    p.payload = frame.mid(start, end - start);
    p.expected = checkByte(p.payload + ETX);
    // Without an ETX or a byte after it, received is set to the complement of expected, so
    // checkOk() is false for a cut frame.
    p.received = etx >= 0 && etx + 1 < frame.size() ? static_cast<quint8>(frame.at(etx + 1))
                                                    : static_cast<quint8>(~p.expected);
    return p;
}

// Two FS in a row yield an empty field, so positions are kept.
QByteArrayList EcrFrame::fields(const QByteArray& payloadBytes)
{
    QByteArrayList out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < payloadBytes.size(); ++i) {
        if (payloadBytes.at(i) == FS) {
            out << payloadBytes.mid(start, i - start);
            start = i + 1;
        }
    }
    return out;
}

QString EcrFrame::tagged(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes) {
        switch (c) {
        case STX:
            out += QLatin1String("<STX>");
            break;
        case ETX:
            out += QLatin1String("<ETX>");
            break;
        case ACK:
            out += QLatin1String("<ACK>");
            break;
        case NAK:
            out += QLatin1String("<NAK>");
            break;
        case FS:
            out += QLatin1String("<FS>");
            break;
        case CR:
            out += QLatin1String("<CR>");
            break;
        case FF:
            out += QLatin1String("<FF>");
            break;
        default:
            // The cast to uchar keeps bytes from 0x80 up within U+0080 to U+00FF where char is
            // signed.
            out += QChar(static_cast<uchar>(c));
        }
    }
    return out;
}

QString EcrFrame::hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}
