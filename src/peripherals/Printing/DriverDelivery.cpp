/*
 * Hands a page image to the operating system as one print job and reports a single outcome. send
 * attaches the image to the display root, starts the job, cuts the image into page rectangles and
 * adds each with a callback that draws that part. The job's state sits in a shared pointer which
 * the timer and completion callbacks also hold, so it outlives send. A failed start, a failed
 * page, the timeout and completion all go through end, where the first one wins.
 */
#include "peripherals/Printing/DriverDelivery.h"

#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "platform/Clock.h"
#include "platform/PrintJob.h"

#include <QPainter>

namespace {

QVariantMap driverError(const QString& type, const char* msg)
{
    return {{QStringLiteral("type"), type},
            {QStringLiteral("error"), 1},
            {QStringLiteral("msg"), QString::fromLatin1(msg)}};
}

struct DriverJob
{
    std::unique_ptr<PageImage> page;
    std::unique_ptr<PrintJob> job;
    Clock::TimerId guard = 0;
    bool ended = false;
    Printing::Outcome done;

    void removeImage()
    {
        // The image leaves its parent before it is destroyed, because the display root is its
        // parent only for the length of the job.
        if (page && page->parentItem())
            page->removeFromParent();
        page.reset();
    }
    void end(const QString& type, const QVariantMap& params)
    {
        if (ended)
            return;
        // Set before done runs, so a timer or completion callback that comes later returns at
        // once.
        ended = true;
        Clock::clearTimer(guard);
        removeImage();
        done(type, params);
    }
};

} // namespace

QList<QRectF> DriverDelivery::pageRects(qreal height, qreal pageWidth, qreal pageHeight)
{
    QList<QRectF> rects;
    // An empty image still gives one full page, so the job is never sent without pages.
    if (height <= 0 || pageHeight <= 0) {
        rects.append(QRectF(0, 0, pageWidth, pageHeight));
        return rects;
    }
    // Pages while p·H lies inside the image: an exact multiple gives no blank page.
    for (int p = 0; p * pageHeight < height; ++p)
        rects.append(QRectF(0, p * pageHeight, pageWidth, pageHeight));
    return rects;
}

void DriverDelivery::send(std::unique_ptr<PageImage> page, const QString& jobName,
                          const Printing::Outcome& done)
{
    auto state = std::make_shared<DriverJob>();
    state->page = std::move(page);
    state->done = done;
    // A null page is replaced by an empty image, which then takes the one-page path of pageRects.
    if (!state->page)
        state->page = std::make_unique<PageImage>();
    PageImage* image = state->page.get();
    // On the display root, beneath everything and out of sight, while the job is built.
    if (DisplayObject* root = Printing::displayRoot()) {
        image->setVisible(false);
        image->setZValue(-1e9);
        root->addChild(image);
    }
    state->job = PrintJob::create();
    if (!jobName.isEmpty())
        state->job->setJobName(jobName);
    if (!state->job->start()) {
        state->end(QStringLiteral("printError"),
                   driverError(QStringLiteral("os_driver"), "Printjob start failed!"));
        return;
    }
    // The time limit begins once start has succeeded, so time spent inside start does not count
    // against it.
    state->guard = Clock::setTimeout(Printing::_printTimeout, [state] {
        state->end(QStringLiteral("printError"),
                   driverError(Settings::text(SettingsKeys::printing_type), "No printer response"));
    });
    const QList<QRectF> rects =
        pageRects(image->contentHeight(), state->job->pageWidth(), state->job->pageHeight());
    // The painter holds a bare pointer to the image, which is valid only until end destroys the
    // page.
    const PrintJob::PagePainter paint = [image](QPainter* painter, const QRectF& source) {
        image->renderTo(painter, source);
    };
    for (const QRectF& rect : rects) {
        if (!state->job->addPage(rect, paint)) {
            state->end(QStringLiteral("printError"),
                       driverError(QStringLiteral("os_driver"), "Printjob start failed!"));
            return;
        }
    }
    state->job->send([state] { state->end(QStringLiteral("printComplete"), {}); });
}
