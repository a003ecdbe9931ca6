/*
 * Builds raw bytes for printer commands from numbers and strings, without keeping state;
 * wrapperSend2dCodeData takes its length from intLowHigh and its data from latin1Bytes.
 */
#include "peripherals/Printing/PrintBytes.h"

QByteArray PrintBytes::intLowHigh(qint64 number, int count)
{
    QByteArray out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        // 300 in two bytes is 0x2C, 0x01, as 300 = 1 × 256 + 44. What does not fit in count bytes
        // is dropped.
        out.append(static_cast<char>(number % 256));
        number /= 256;
    }
    return out;
}

QByteArray PrintBytes::latin1Bytes(const QString& text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(text.at(i).unicode() & 0xFF);
    return out;
}

QByteArray PrintBytes::wrapperSend2dCodeData(const QString& fn, const QString& cn,
                                             const QString& data, const QString& m)
{
    QByteArray out("\x1D\x28\x6B", 3);
    // The 2 stands for the cn and fn bytes: "ABC" with m "0" gives 3 + 1 + 2 = 6. Only the first
    // character of m is written, so m must not be longer, or the length would be wrong.
    out += intLowHigh(data.size() + m.size() + 2, 2);
    out.append(cn.isEmpty() ? char(0) : static_cast<char>(cn.at(0).unicode() & 0xFF));
    out.append(fn.isEmpty() ? char(0) : static_cast<char>(fn.at(0).unicode() & 0xFF));
    if (!m.isEmpty())
        out.append(static_cast<char>(m.at(0).unicode() & 0xFF));
    out += latin1Bytes(data);
    return out;
}

QString PrintBytes::bytes2Hex(const QByteArray& bytes, bool colon)
{
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(bytes.size() * 4);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Unsigned, since a negative char would index outside the digit table; 0xE9 gives "e9 ".
        const auto b = static_cast<unsigned char>(bytes.at(i));
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
        out.append(QLatin1Char(' '));
        if (colon && i + 1 < bytes.size())
            out.append(QLatin1Char(':'));
    }
    return out;
}
