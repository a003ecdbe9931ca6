#pragma once

#include "peripherals/Printing/TemplateBlock.h"

#include <QString>

class PageImage;

// Draws leaf blocks into the page image of an operating-system print job.
class PageRenderer
{
public:
    static void render(PageImage& page, const TemplateBlock& block);
    // One text image of the page (parsePrintTemplate_createTextSprite), placed at x, y.
    static void addTextLine(PageImage& page, const QString& richText, const QString& align);
    // The page width: N "-" in the print font.
    static qreal measureWidth(int columns);
    // Pixels per module and the scale factor of a QR code of `size`.
    static qreal qrScale(int size);

private:
    static void text(PageImage& page, const TemplateBlock& block);
    static bool textLine(PageImage& page, const TemplateBlock& block, const QString& line);
    static void closeLine(PageImage& page);
    static void barcode(PageImage& page, const TemplateBlock& block);
};
