#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

// The terminal's framing: STX STX payload ETX check-byte, where the check byte is the XOR of
// the payload and the ETX. Fields of a payload each end with FS.
class EcrFrame
{
public:
    static constexpr char STX = 0x02;
    static constexpr char ETX = 0x03;
    static constexpr char ACK = 0x06;
    static constexpr char NAK = 0x15;
    static constexpr char FS = 0x1C;
    static constexpr char CR = 0x0D;
    static constexpr char FF = static_cast<char>(0xFF);

    // XOR of all bytes given (payload and ETX).
    static quint8 checkByte(const QByteArray& bytes);
    // A whole frame around the payload; `corrupt` flips the check byte.
    static QByteArray build(const QByteArray& payload, bool corrupt = false);
    // Joins fields, each followed by FS.
    static QByteArray payload(const QByteArrayList& fields);

    // A received frame taken apart: leading STX bytes dropped, payload up to the ETX.
    struct Parsed
    {
        QByteArray payload;
        quint8 received = 0;
        quint8 expected = 0;
        bool checkOk() const { return received == expected; }
    };
    static Parsed parse(const QByteArray& frame);
    // The fields closed by an FS; bytes after the last FS are not a field.
    static QByteArrayList fields(const QByteArray& payload);

    // Readable forms for the log: control bytes as tags, other bytes as Latin-1 characters.
    static QString tagged(const QByteArray& bytes);
    static QString hex(const QByteArray& bytes);
};
