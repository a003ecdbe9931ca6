#pragma once

#include <QByteArray>
#include <QString>

// Byte helpers shared by the printer-command renderer, the print service and the card
// terminal: length bytes, the two-dimensional-code command and a hexadecimal dump.
class PrintBytes
{
public:
    // `count` bytes of `number`, low byte first.
    static QByteArray intLowHigh(qint64 number, int count);
    // One GS ( k command: function `fn`, symbol `cn`, the data and an optional parameter
    // letter `m`. Characters of `data` go in as their low eight bits.
    static QByteArray wrapperSend2dCodeData(const QString& fn, const QString& cn,
                                            const QString& data = {}, const QString& m = {});
    // Every byte as two lower-case hex digits and a blank; with `colon`, a ":" follows the
    // blank of every byte but the last.
    static QString bytes2Hex(const QByteArray& bytes, bool colon = false);
    // The characters of `text` as one byte each (their low eight bits).
    static QByteArray latin1Bytes(const QString& text);
};
