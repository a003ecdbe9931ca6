/*
 * Translates between the tagged text in which requests are written and the bytes on the link, and
 * reads the terminal's messages. Outgoing, frame encodes the payload through string2ECRbytes and
 * closes it with ETX and the check byte of calculateLRC. Incoming, formatECRresponse splits a
 * frame into fields and goes by the identifier; it does not test the check byte, so checkLRC has
 * to be called first. Both directions use one tag table.
 */
#include "peripherals/Bankart/EcrProtocol.h"

#include "peripherals/Bankart/TerminalResponse.h"
#include "peripherals/Printing/CharSets.h"

#include <QStringList>

#include <cmath>

namespace {

struct Tag
{
    QLatin1String name;
    char byte;
};

const Tag kTags[] = {
    {QLatin1String("<STX>"), EcrProtocol::STX}, {QLatin1String("<ETX>"), EcrProtocol::ETX},
    {QLatin1String("<ACK>"), EcrProtocol::ACK}, {QLatin1String("<NAK>"), EcrProtocol::NAK},
    {QLatin1String("<FS>"), EcrProtocol::FS},   {QLatin1String("<CR>"), EcrProtocol::CR},
    {QLatin1String("<FF>"), EcrProtocol::FF},
};

} // namespace

bool EcrProtocol::isControlByte(char byte)
{
    for (const Tag& t : kTags) {
        if (t.byte == byte) {
            return true;
        }
    }
    return false;
}

QByteArray EcrProtocol::string2ECRbytes(const QString& text, const QString& charset)
{
    QByteArray out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i) == QLatin1Char('<')) {
            bool tagged = false;
            for (const Tag& t : kTags) {
                // Tags are matched at the current place only, so "<STX>" gives the one byte 0x02,
                // while "a<b" gives "ab".
                if (QStringView(text).sliced(i).startsWith(t.name)) {
                    out += t.byte;
                    i += t.name.size();
                    tagged = true;
                    break;
                }
            }
            if (!tagged) {
                ++i;
            }
            continue;
        }
        // A surrogate pair is one character.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // Encoding one character at a time lets a control byte in the result be traced to its
        // character, which alone is replaced.
        const QByteArray bytes = CharSets::encodeToBytes(text.mid(i, len), charset);
        bool clean = true;
        for (char b : bytes) {
            clean = clean && !isControlByte(b);
        }
        // Text must never end a field or a frame.
        out += clean ? bytes : QByteArray("?");
        i += len;
    }
    return out;
}

QString EcrProtocol::ECRbytes2String(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char b : bytes) {
        bool tagged = false;
        for (const Tag& t : kTags) {
            if (t.byte == b) {
                out += t.name;
                tagged = true;
                break;
            }
        }
        if (!tagged) {
            // The cast keeps bytes from 0x80 up from turning negative where char is signed: 0xE9
            // becomes U+00E9.
            out += QChar(static_cast<uchar>(b));
        }
    }
    return out;
}

quint8 EcrProtocol::calculateLRC(const QByteArray& bytes)
{
    quint8 x = 0;
    for (char b : bytes) {
        x ^= static_cast<quint8>(b);
    }
    return x;
}

bool EcrProtocol::checkLRC(const QByteArray& received)
{
    if (received.isEmpty()) {
        return false;
    }
    const quint8 expected = static_cast<quint8>(received.back());
    quint8 x = 0;
    for (char b : received) {
        if (b == STX) {
            continue;
        }
        // For STX STX "A" ETX the sum is 0x41 ^ 0x03 = 0x42, so the last byte must be "B".
        // Stopping after ETX keeps the check byte out of its own sum.
        x ^= static_cast<quint8>(b);
        if (b == ETX) {
            break;
        }
    }
    return x == expected;
}

QStringList EcrProtocol::fields(const QByteArray& frame)
{
    QStringList out;
    QByteArray current;
    for (char b : frame) {
        if (b == ETX) {
            break;
        }
        if (b == STX) {
            continue;
        }
        // Only an FS closes a field: "a" FS "b" FS "c" ETX gives "a" and "b", and "c" is left out.
        if (b == FS) {
            out << ECRbytes2String(current);
            current.clear();
            continue;
        }
        current += b;
    }
    // Without any FS the whole message is field 0.
    if (out.isEmpty()) {
        out << ECRbytes2String(current);
    }
    return out;
}

QVariantMap EcrProtocol::formatECRresponse(const QByteArray& frame)
{
    const QStringList f = fields(frame);
    const QString identifier = f.value(0).left(2);
    if (identifier == QLatin1String("10")) {
        return TerminalResponse::fromFields(f);
    }
    QVariantMap out{{QStringLiteral("identifier"), identifier}};
    if (identifier == QLatin1String("20") || identifier == QLatin1String("22")) {
        out.insert(QStringLiteral("display_msg"), f.value(0).mid(8));
    }
    return out;
}

QByteArray EcrProtocol::frame(const QString& payloadText, const QString& charset)
{
    QByteArray body = string2ECRbytes(payloadText, charset);
    body += ETX;
    // The two STX stay outside body, because the check byte does not cover them.
    QByteArray out(2, STX);
    out += body;
    out += static_cast<char>(calculateLRC(body));
    return out;
}

qint64 EcrProtocol::amountToCents(double amount)
{
    const double product = amount * 100.0;
    double rounded = std::floor(product);
    // 0.29 * 100 comes out just below 29, so floor gives 28 and the remainder lifts it to 29;
    // -0.125 gives -12.5, floor -13, then -12.
    if (product - rounded >= 0.5) {
        rounded += 1;
    }
    return static_cast<qint64>(rounded);
}
