/*
 * Makes print jobs with the installed factory, or as a PrinterPrintJob while none is set.
 */
#include "platform/PrintJob.h"

#include "platform/PrinterPrintJob.h"

#include <QPrinterInfo>

namespace {
PrintJob::Factory& factory()
{
    // Built on first use, whatever the initialisation order.
    static PrintJob::Factory f;
    return f;
}
} // namespace

std::unique_ptr<PrintJob> PrintJob::create()
{
    if (factory())
        return factory()();
    return std::make_unique<PrinterPrintJob>();
}

void PrintJob::setFactory(Factory f)
{
    factory() = std::move(f);
}
