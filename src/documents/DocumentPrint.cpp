/*
 * Runs one print job on the shared print service and passes its answer to one of two callbacks.
 * The address of a per-job object is the listener key, so a finished job removes its own pair of
 * listeners and no others.
 */
#include "documents/DocumentPrint.h"

#include "core/Settings.h"
#include "peripherals/Printing/Printing.h"

#include <QtDebug>

#include <memory>

namespace {

// Owned jointly by both listeners, so its address stays unique as a key until the job is answered.
struct Listening
{
    DocumentPrint::Complete ok;
    DocumentPrint::Error fail;
};

} // namespace

void DocumentPrint::start(const QString& markup, const QVariantMap& data, Complete ok, Error fail)
{
    auto job = std::make_shared<Listening>(Listening{std::move(ok), std::move(fail)});
    const void* key = job.get();
    // Removing the listeners releases these handlers: each keeps its job for the call.
    Printing::addEventListener(QStringLiteral("printComplete"), key, [job](const CustomEvent&) {
        const auto keep = job;
        Printing::removeAllListeners(keep.get());
        keep->ok();
    });
    Printing::addEventListener(QStringLiteral("printError"), key, [job](const CustomEvent& e) {
        const auto keep = job;
        Printing::removeAllListeners(keep.get());
        keep->fail(e.params());
    });
    // Comes last, since an answer given within the call would find no listener otherwise.
    Printing::_printExec(markup, data);
}

QString DocumentPrint::storedTemplate(const QString& kind)
{
    const QString markup = Settings::printTemplate(kind);
    if (markup.isEmpty()) {
        qWarning() << "No print template" << kind << "is stored: only the footer is printed";
    }
    return markup;
}
