/*
 * Paints pages given in points onto the default printer. start() must succeed before addPage(),
 * and send() ends the painting. Without a default printer there is no QPrinter, so the sizes are 0
 * and start() answers false.
 */
#include "platform/PrinterPrintJob.h"

#include "platform/Clock.h"

#include <QPrinterInfo>

PrinterPrintJob::PrinterPrintJob()
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!info.isNull())
        m_printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

void PrinterPrintJob::setJobName(const QString& name)
{
    if (m_printer)
        m_printer->setDocName(name);
}

bool PrinterPrintJob::start()
{
    return m_printer && m_painter.begin(m_printer.get());
}

qreal PrinterPrintJob::pageWidth() const
{
    return m_printer ? m_printer->pageLayout().paintRect(QPageLayout::Point).width() : 0;
}

qreal PrinterPrintJob::pageHeight() const
{
    return m_printer ? m_printer->pageLayout().paintRect(QPageLayout::Point).height() : 0;
}

void PrinterPrintJob::paintPage(QPainter& painter, qreal dotsPerPoint, const QRectF& source,
                                const PagePainter& paint)
{
    painter.save();
    painter.scale(dotsPerPoint, dotsPerPoint);
    // Set after the scaling but before the shift, so the clip is in points and starts at the
    // page's origin.
    painter.setClipRect(QRectF(QPointF(0, 0), source.size()));
    painter.translate(-source.topLeft());
    paint(&painter, source);
    painter.restore();
}

bool PrinterPrintJob::addPage(const QRectF& source, const PagePainter& paint)
{
    if (!m_painter.isActive())
        return false;
    // begin() has already opened the first page; a new one is needed only from the second on.
    if (m_pages > 0 && !m_printer->newPage())
        return false;
    ++m_pages;
    // A point is 1/72 inch, so 600 dots per inch give 600 / 72 = 8.33 dots per point.
    paintPage(m_painter, m_printer->resolution() / 72.0, source, paint);
    return true;
}

void PrinterPrintJob::send(std::function<void()> sent)
{
    if (m_painter.isActive())
        m_painter.end();
    Clock::post(std::move(sent));
}
