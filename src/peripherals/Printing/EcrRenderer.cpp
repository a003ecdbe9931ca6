/*
 * Appends template blocks to one growing string in which the digit of the open line is already
 * written. Text is simply added behind that digit, while a barcode takes it away and writes its
 * own.
 */
#include "peripherals/Printing/EcrRenderer.h"

#include "peripherals/Printing/TemplateHelper.h"
#include "peripherals/Printing/TextLayout.h"

namespace {
// Ends a line and opens the next as text in one step.
const QString kNewLine = QStringLiteral("<CR>1");
}

bool EcrRenderer::atLineStart(const QString& text)
{
    return text == QLatin1String("1") || text.endsWith(kNewLine);
}

bool EcrRenderer::textLine(QString& text, const TemplateBlock& block, const QString& line)
{
    const TextLayout layout = TextLayout::of(block, line);
    if (!layout.yields)
        return false;
    if (!layout.columns) {
        text += layout.value;
        return false;
    }
    // A column block with an unknown alignment adds nothing and leaves the line open.
    if (!layout.knownAlign)
        return false;
    text += layout.before + layout.value + layout.after;
    if (layout.endsLine) {
        text += kNewLine;
        return true;
    }
    return false;
}

void EcrRenderer::render(QString& text, const TemplateBlock& block)
{
    if (block.tag == QLatin1String("text")) {
        const QStringList lines = TemplateHelper::valueLines(block.value);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const bool ended = textLine(text, block, lines.at(i));
            // A line that closed itself gets no second break, and the last one stays open for the
            // next block.
            if (i + 1 < lines.size() && !ended)
                text += kNewLine;
        }
    } else if (block.tag == QLatin1String("new_line")) {
        text += kNewLine;
    } else if (block.tag == QLatin1String("barcode")) {
        if (block.value.isEmpty())
            return;
        // A code after text on the same line ends that line first.
        if (!atLineStart(text))
            text += kNewLine;
        // Drops the waiting text digit: "1Total" has become "1Total<CR>1", is cut to "1Total<CR>"
        // and ends as "1Total<CR>5" plus the value.
        text.chop(1);
        const int type = block.number(QStringLiteral("type"), 1);
        if (type == 1)
            text += QLatin1Char('5') + block.value;
        else if (type == 2 || type == 3)
            text += QStringLiteral("1Not supported");
        else
            text += QStringLiteral("1Unknown");
    }
}
