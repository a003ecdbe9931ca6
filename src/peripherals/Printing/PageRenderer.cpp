/*
 * Builds the page image of a driver print job block by block. Text collects as rich text in the
 * page's _printRowText until closeLine makes it one item at the drawing position and moves that
 * position below it; QR codes are placed at once. All state between calls is kept in the
 * PageImage, so blocks must come in print order, and text that no line end follows stays collected
 * and undrawn.
 */
#include "peripherals/Printing/PageRenderer.h"

#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/PrintTextItem.h"
#include "peripherals/Printing/TemplateHelper.h"
#include "peripherals/Printing/TextLayout.h"
#include "platform/QrImage.h"
#include "ui/ImageItem.h"

namespace {

// Row text is later read as HTML, so a "<" or "&" in a value must be escaped or it would be taken
// as markup.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

} // namespace

qreal PageRenderer::measureWidth(int columns)
{
    return PrintTextItem::naturalWidth(QString(columns, QLatin1Char('-')));
}

qreal PageRenderer::qrScale(int size)
{
    // Sizes outside 3 to 6 keep the image at full scale, which is larger than any listed size.
    switch (size) {
    case 3:
        return 0.4;
    case 4:
        return 0.45;
    case 5:
        return 0.5;
    case 6:
        return 0.55;
    default:
        return 1;
    }
}

void PageRenderer::render(PageImage& page, const TemplateBlock& block)
{
    if (block.tag == QLatin1String("text"))
        text(page, block);
    else if (block.tag == QLatin1String("new_line"))
        closeLine(page);
    else if (block.tag == QLatin1String("barcode"))
        barcode(page, block);
}

void PageRenderer::text(PageImage& page, const TemplateBlock& block)
{
    const QStringList lines = TemplateHelper::valueLines(block.value);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const bool ended = textLine(page, block, lines.at(i));
        if (i + 1 < lines.size() && !ended)
            closeLine(page);
    }
}

bool PageRenderer::textLine(PageImage& page, const TemplateBlock& block, const QString& line)
{
    // Reset for each piece, so the last piece added decides the alignment of the whole row. Column
    // text stays left because its position already comes from the padding around the value.
    page._printRowAlign = QStringLiteral("left");
    const TextLayout layout = TextLayout::of(block, line);
    if (!layout.yields)
        return false;
    const bool bold = block.arg(QStringLiteral("style")) == QLatin1String("bold");
    const QString value = bold ? QStringLiteral("<b>") + esc(layout.value) + QStringLiteral("</b>")
                               : esc(layout.value);
    QString piece;
    if (!layout.columns) {
        piece = value;
        page._printRowAlign = layout.align;
    } else if (layout.knownAlign) {
        piece = esc(layout.before) + value + esc(layout.after);
    }
    const QString fontSize = block.arg(QStringLiteral("fontsize"));
    const QString fontColor = block.arg(QStringLiteral("fontcolor"));
    // An empty piece gets no span, which keeps _printRowText empty; barcode tests for that to see
    // whether a line is open.
    if (!piece.isEmpty() && (!fontSize.isEmpty() || !fontColor.isEmpty())) {
        QString style;
        if (!fontSize.isEmpty())
            style += QStringLiteral("font-size:") + esc(fontSize) + QStringLiteral("px;");
        if (!fontColor.isEmpty())
            style += QStringLiteral("color:") + esc(fontColor) + QStringLiteral(";");
        piece = QStringLiteral("<span style=\"") + style + QStringLiteral("\">") + piece +
                QStringLiteral("</span>");
    }
    page._printRowText += piece;
    // Only column text can end its own row; other text waits for a new_line block or a further
    // line of the value.
    if (layout.columns && layout.endsLine) {
        closeLine(page);
        return true;
    }
    return false;
}

void PageRenderer::addTextLine(PageImage& page, const QString& richText, const QString& align)
{
    auto* item = TemplateHelper::parsePrintTemplate_createTextSprite(richText, align);
    item->setPos(0, page._printY());
    page.addChild(item);
}

void PageRenderer::closeLine(PageImage& page)
{
    // Runs for an empty row as well, so a new_line with nothing collected still places an item.
    addTextLine(page, page._printRowText, page._printRowAlign);
    page._printRowText.clear();
    // The height now includes the new item: a row from y 0 to 10 puts the next one at 11, one unit
    // below.
    page.moveTo(0, page.contentHeight() + 1);
}

void PageRenderer::barcode(PageImage& page, const TemplateBlock& block)
{
    if (block.value.isEmpty())
        return;
    const int type = block.number(QStringLiteral("type"), 1);
    if (type != 1) {
        // A notice after text on the same line ends that line first, so the text is not lost.
        if (!page._printRowText.isEmpty())
            closeLine(page);
        page._printRowText =
            type == 2 || type == 3 ? QStringLiteral("Not supported") : QStringLiteral("Unknown");
        closeLine(page);
        return;
    }
    const QImage image = QrImage::make(block.value.toUtf8());
    // When no code can be made, the block is skipped and the position and collected text stay as
    // they were.
    if (image.isNull())
        return;
    const qreal factor = qrScale(block.number(QStringLiteral("size"), 4));
    auto* item = new ImageItem(image);
    // Keeps the edges of the modules sharp when the image is scaled.
    item->setSmoothing(false);
    item->setMouseEnabled(false);
    item->setSize(QSizeF(image.width() * factor, image.height() * factor));
    const qreal w = item->size().width();
    const qreal pageWidth = TemplateHelper::columnWidthMax();
    const QString align = block.arg(QStringLiteral("align"), QStringLiteral("left"));
    qreal x = 0;
    // On a page 200 wide, a code 45 wide goes to x 77.5 when centred and to 155 when
    // right-aligned; an unknown alignment leaves it at 0.
    if (align == QLatin1String("center"))
        x = (pageWidth - w) / 2;
    else if (align == QLatin1String("right"))
        x = pageWidth - w;
    item->setPos(x, page._printY());
    page.addChild(item);
    // Text collected for the line stays collected and is drawn below the code when it closes.
    page.moveTo(0, page.contentHeight());
}
