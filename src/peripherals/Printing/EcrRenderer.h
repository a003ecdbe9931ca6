#pragma once

#include "peripherals/Printing/TemplateBlock.h"

#include <QString>

// Appends leaf blocks to the card terminal's print text: lines joined by "<CR>", each led by
// its type digit ("1" text, "5" QR code value).
class EcrRenderer
{
public:
    static void render(QString& text, const TemplateBlock& block);

private:
    static bool textLine(QString& text, const TemplateBlock& block, const QString& line);
    static bool atLineStart(const QString& text);
};
