#pragma once

#include "peripherals/Printing/PageImage.h"
#include "peripherals/Printing/Printing.h"

#include <memory>

// One operating-system print job of a page image, cut into pages from the top.
class DriverDelivery
{
public:
    static void send(std::unique_ptr<PageImage> page, const QString& jobName,
                     const Printing::Outcome& done);
    // The page rectangles of an image of `height` on pages of `pageWidth` × `pageHeight`.
    static QList<QRectF> pageRects(qreal height, qreal pageWidth, qreal pageHeight);
};
