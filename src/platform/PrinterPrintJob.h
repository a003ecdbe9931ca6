#pragma once

#include "platform/PrintJob.h"

#include <QPainter>
#include <QPrinter>

#include <memory>

// The system's print job over QPrinter on the default printer.
class PrinterPrintJob : public PrintJob
{
public:
    PrinterPrintJob();
    void setJobName(const QString& name) override;
    bool start() override;
    qreal pageWidth() const override;
    qreal pageHeight() const override;
    bool addPage(const QRectF& source, const PagePainter& paint) override;
    void send(std::function<void()> sent) override;

    // Paints one page of `source` into a device of `dotsPerPoint` dots per point.
    static void paintPage(QPainter& painter, qreal dotsPerPoint, const QRectF& source,
                          const PagePainter& paint);

private:
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
    int m_pages = 0;
};
