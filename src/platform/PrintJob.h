#pragma once

#include <QRectF>
#include <QString>

#include <functional>
#include <memory>

class QPainter;

// An operating-system print job on the default printer, started without a dialog. Pages are
// painted as vectors: each shows a rectangle (in points) of what the page painter draws.
// Tests install a factory that makes doubles.
class PrintJob
{
public:
    // Paints the content, in its own units, into a painter already set up for `source`.
    using PagePainter = std::function<void(QPainter* painter, const QRectF& source)>;
    using Factory = std::function<std::unique_ptr<PrintJob>()>;

    virtual ~PrintJob() = default;
    virtual void setJobName(const QString& name) = 0;
    // False when the system does not start the job (no default printer, say).
    virtual bool start() = 0;
    virtual qreal pageWidth() const = 0;
    virtual qreal pageHeight() const = 0;
    virtual bool addPage(const QRectF& source, const PagePainter& paint) = 0;
    // Hands the job to the system; `sent` follows once it has been.
    virtual void send(std::function<void()> sent) = 0;

    static std::unique_ptr<PrintJob> create();
    // An empty factory goes back to the system's print job.
    static void setFactory(Factory factory);
};
