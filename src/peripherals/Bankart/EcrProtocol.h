#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The bytes of the card terminal's link: control bytes, frames and their check byte, the tagged
// text form in which requests are written and received bytes are shown, and the reading of the
// terminal's messages. Holds no state.
class EcrProtocol
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char ACK = 0x06;
    static constexpr char NAK = 0x15;
    static constexpr char FS = 0x1C;
    static constexpr char CR = 0x0D;
    static constexpr char FF = static_cast<char>(0xFF);

    static bool isControlByte(char byte);

    // Tags become their byte; a "<" that opens no tag is dropped; every other character is
    // encoded in `charset`, and one whose bytes would hold a control byte is written as "?".
    static QByteArray string2ECRbytes(const QString& text,
                                      const QString& charset = QStringLiteral("utf-8"));
    // Control bytes as their tags, every other byte as the character of its value.
    static QString ECRbytes2String(const QByteArray& bytes);
    static quint8 calculateLRC(const QByteArray& bytes);
    // True when the last byte is the XOR of the bytes before it up to the first ETX, STX left out.
    static bool checkLRC(const QByteArray& received);
    // `identifier` always; `display_msg` for "20" and "22"; the whole response for "10".
    static QVariantMap formatECRresponse(const QByteArray& frame);

    // STX STX, the payload's bytes, ETX and the check byte over payload and ETX.
    static QByteArray frame(const QString& payloadText, const QString& charset);
    // The fields of a message, each closed by FS, as tagged text.
    static QStringList fields(const QByteArray& frame);
    // Amount in currency units as whole cents, halves towards positive infinity.
    static qint64 amountToCents(double amount);
};
