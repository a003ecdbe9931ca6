/*
 * Carries out print jobs as PDF and PNG files and keeps a record of each. The factory set by
 * PdfPrintJobs creates the jobs, and each job adds its own record to the owner. start() creates
 * the printer and painter that addPage() needs, and send() finishes the PDF and schedules the
 * callback. The knobs are read from the owner as each step runs, so a test can change them between
 * steps.
 */
#include "support/PdfPrintJobs.h"

#include "platform/Clock.h"
#include "platform/PrinterPrintJob.h"

#include <QDir>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include <memory>

namespace {

class PdfPrintJob : public PrintJob
{
public:
    explicit PdfPrintJob(PdfPrintJobs* owner) : m_owner(owner)
    {
        // Taken before the append, so the first job has index 0 and writes job-1.pdf.
        m_index = static_cast<int>(owner->records.size());
        owner->records.append(PdfPrintJobs::Record{});
    }
    // Looked up on each use because another job's append can move the list's storage. The records
    // must not be cleared while a job is still in use.
    PdfPrintJobs::Record& record() { return m_owner->records[m_index]; }

    void setJobName(const QString& name) override { record().name = name; }
    bool start() override
    {
        if (m_owner->notStarted)
            return false;
        const QString base =
            QDir(m_owner->dir()).filePath(QStringLiteral("job-%1").arg(m_index + 1));
        m_base = base;
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_printer->setOutputFileName(base + QStringLiteral(".pdf"));
        m_printer->setPageLayout(QPageLayout(
            QPageSize(QSizeF(m_owner->pageWidth, m_owner->pageHeight), QPageSize::Point),
            QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        if (!m_painter.begin(m_printer.get()))
            return false;
        record().started = true;
        record().pdf = base + QStringLiteral(".pdf");
        return true;
    }
    qreal pageWidth() const override { return m_owner->pageWidth; }
    qreal pageHeight() const override { return m_owner->pageHeight; }
    bool addPage(const QRectF& source, const PagePainter& paint) override
    {
        const auto pageNo = static_cast<int>(record().pages.size());
        // pageNo counts the pages added so far, so failPage 0 refuses the first page and -1
        // matches none. A refused page is not recorded, so trying again fails as well.
        if (pageNo == m_owner->failPage)
            return false;
        // Starting the painter already opened the first page; only later ones need newPage().
        if (pageNo > 0 && !m_printer->newPage())
            return false;
        record().pages.append(source);
        // Pages are laid out in points, 72 to the inch, so a resolution of 1200 dpi would give a
        // factor of about 16.7.
        PrinterPrintJob::paintPage(m_painter, m_printer->resolution() / 72.0, source, paint);

        const qreal s = m_owner->pngScale;
        // At 4 pixels per point a 226 by 400 page becomes 904 by 1600. The minimum of 1 avoids a
        // null image, which cannot be painted on.
        QImage png(qMax(1, qRound(source.width() * s)), qMax(1, qRound(source.height() * s)),
                   QImage::Format_RGB32);
        png.fill(Qt::white);
        QPainter p(&png);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        PrinterPrintJob::paintPage(p, s, source, paint);
        p.end();
        const QString file = m_base + QStringLiteral("-page-%1.png").arg(pageNo + 1);
        png.save(file);
        record().pngs.append(file);
        return true;
    }
    void send(std::function<void()> sent) override
    {
        // The callback is dropped and the record stays unsent.
        if (m_owner->neverSend)
            return;
        m_painter.end();
        // Set as soon as the job is handed over; with lateSendMs the callback still comes later.
        record().sent = true;
        if (m_owner->lateSendMs > 0)
            Clock::setTimeout(m_owner->lateSendMs, std::move(sent));
        else
            Clock::post(std::move(sent));
    }

private:
    PdfPrintJobs* m_owner;
    int m_index = 0;
    QString m_base;
    std::unique_ptr<QPrinter> m_printer;
    QPainter m_painter;
};

} // namespace

PdfPrintJobs::PdfPrintJobs(QString dir) : m_dir(std::move(dir))
{
    QDir().mkpath(m_dir);
    PrintJob::setFactory([this] { return std::make_unique<PdfPrintJob>(this); });
}

PdfPrintJobs::~PdfPrintJobs()
{
    // The factory captures this object, so it is removed before the object goes.
    PrintJob::setFactory({});
}
