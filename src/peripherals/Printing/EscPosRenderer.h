#pragma once

#include "peripherals/Printing/TemplateBlock.h"

#include <QByteArray>

// The ESC/POS bytes of one leaf block in the run's encoding and column count of
// TemplateHelper.
class EscPosRenderer
{
public:
    static QByteArray render(const TemplateBlock& block);
    // One Code 128 command: digit pairs in code set C; an odd last digit, or a text with
    // other characters, in code set B. Empty when the data is longer than the command's
    // length byte can count (255 bytes).
    static QByteArray generateBarcodeBytes(const QString& digits);
    // The number of Code 128 parts for a receipt of `columns` columns.
    static int code128Parts(int columns);

private:
    static QByteArray text(const TemplateBlock& block);
    static QByteArray textLine(const TemplateBlock& block, const QString& line, bool* endedLine);
    static QByteArray barcode(const TemplateBlock& block);
};
