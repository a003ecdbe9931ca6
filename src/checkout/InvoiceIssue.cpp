/*
 * Issues an invoice through saving, closing of the open order, fiscal confirmation where it
 * applies, and printing with an optional duplicate. Each step registers listeners on the one
 * shared handler and starts its work; the answer removes them and leads to the next step or to a
 * message from the host. For fiscal invoices a hold on the confirmation is taken at saving and
 * given back when the confirmation step is left or this object is destroyed. The step names go to
 * an observer if one is set.
 */
#include "checkout/InvoiceIssue.h"

#include "checkout/DocumentNumbering.h"
#include "checkout/IssueHost.h"
#include "checkout/NumberedSave.h"
#include "checkout/OpenOrderClose.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/WhileAlive.h"
#include "documents/InvoiceHandler.h"
#include "peripherals/Printing/Printing.h"
#include "platform/Clock.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcIssue, "zelvik.checkout.invoice")
constexpr qint64 kPrintDelayMs = 100;

InvoiceIssue::StepObserver& stepObserver()
{
    // Shared by all issues and built on first use, so it can be set before the first issue exists.
    static InvoiceIssue::StepObserver observer;
    return observer;
}
} // namespace

void InvoiceIssue::setStepObserver(StepObserver observer)
{
    stepObserver() = std::move(observer);
}

void InvoiceIssue::step(const char* name)
{
    // With no observer set the function object is empty, and calling it would throw.
    if (const StepObserver& observer = stepObserver()) {
        observer(QLatin1String(name));
    }
}

std::shared_ptr<InvoiceIssue> InvoiceIssue::create(IssueHost* host)
{
    return std::shared_ptr<InvoiceIssue>(new InvoiceIssue(host));
}

InvoiceIssue::InvoiceIssue(IssueHost* host) : m_host(host) {}

InvoiceIssue::~InvoiceIssue()
{
    if (m_handler) {
        m_handler->removeAllListeners(this);
    }
    // Covers the endings that never reach invoiceConfirmContinue, such as a failed confirmation;
    // without it the hold would outlast this object.
    release();
}

void InvoiceIssue::release()
{
    // The flag lets release be called more than once, and does nothing for an invoice that was
    // never held.
    if (m_held) {
        InvoiceHandler::releaseConfirmation(m_invoiceId);
        m_held = false;
    }
}

void InvoiceIssue::stopListening()
{
    if (m_handler) {
        m_handler->removeAllListeners(this);
    }
}

void InvoiceIssue::invoiceCreate(const IssueRecords::Inputs& inputs)
{
    step("invoiceCreate");
    m_host->issueProgress(QStringLiteral("print_dialog_button_saving"));
    m_inputs = inputs;
    m_handler = InvoiceHandler::create();
    // One time for the whole issue: numberTaken writes this value into the record however long the
    // number takes to arrive.
    m_now = FormatHelper::_getNow(true);
    const std::weak_ptr<InvoiceIssue> weak = weak_from_this();
    NumberedSave::Document document;
    document.sequence = DocumentNumbering::Sequence::Invoices;
    document.handler = m_handler;
    document.savedEvent = QStringLiteral("invoiceSaved");
    document.saveErrorEvent = QStringLiteral("invoiceSaveError");
    document.record = whileAliveCall(weak, &InvoiceIssue::numberTaken);
    document.holdsRecord = [handler = m_handler] { return handler->_getData().has_value(); };
    document.save = [handler = m_handler] { handler->_invoiceSave(); };
    // Keeps the id under which the invoice was stored; the hold and its release both need it.
    document.saved = whileAliveCall(weak, [](InvoiceIssue& self, const QVariantMap& params) {
        self.invoiceSaved(params.value(QStringLiteral("invoiceID")).toLongLong());
    });
    document.raised = whileAliveCall(weak, &InvoiceIssue::numberRaised);
    m_save = NumberedSave::create(m_host, std::move(document));
    m_save->take();
}

void InvoiceIssue::numberTaken(const QVariantMap& number)
{
    step("numberTaken");
    m_handler->_setData(QStringLiteral("new"), IssueRecords::invoice(m_inputs, number, m_now));
}

void InvoiceIssue::retrySave()
{
    // A save that can't be repeated means a fresh start from the kept inputs, with a new handler
    // and a new time.
    if (!m_save || !m_save->retry()) {
        invoiceCreate(m_inputs);
    }
}

void InvoiceIssue::invoiceSaved(qint64 invoiceId)
{
    step("invoiceSaved");
    m_invoiceId = invoiceId;
    // Held from the moment the id is known, so that the synchroniser doesn't take the invoice
    // while this object is still on its way to confirming it.
    if (IssueRecords::fiscal()) {
        InvoiceHandler::holdConfirmation(invoiceId);
        m_held = true;
    }
}

void InvoiceIssue::numberRaised()
{
    OpenOrderClose::run(m_inputs.receipt,
                        whileAliveCall(weak_from_this(), &InvoiceIssue::orderHeadUpdated));
}

void InvoiceIssue::orderHeadUpdated()
{
    orderHeadUpdatedContinue();
}

void InvoiceIssue::orderHeadUpdatedContinue()
{
    step("orderHeadUpdatedContinue");
    if (IssueRecords::fiscal()) {
        invoiceConfirm();
    } else {
        invoiceConfirmContinue();
    }
}

void InvoiceIssue::invoiceConfirm()
{
    step("invoiceConfirm");
    m_host->issueProgress(QStringLiteral("print_dialog_button_confirming"));
    const std::weak_ptr<InvoiceIssue> weak = weak_from_this();
    // One handler serves every failing event below. It removes all the listeners of this step, so
    // only the first outcome counts. The hold stays in place while the error is shown.
    const EventDispatcher::Handler failed =
        whileAlive(weak, [](InvoiceIssue& self, const QVariantMap& params) {
            self.stopListening();
            QVariantMap p;
            // All three keys are always passed on; one that the event lacks becomes an empty
            // string.
            for (const char* k : {"error_code", "error_msg", "error_uuid"}) {
                p.insert(QLatin1String(k), params.value(QLatin1String(k)).toString());
            }
            self.m_host->issueShow(QStringLiteral("confirm_error"), p);
        });
    m_handler->addEventListener(QStringLiteral("invoiceConfirmed"), this,
                                whileAlive(weak, [](InvoiceIssue& self) {
                                    // The listeners must go before printing starts: invoicePrint
                                    // listens to eventSaveError on the same handler, and a
                                    // leftover one from here would report a missing log entry as a
                                    // failed confirmation.
                                    self.stopListening();
                                    self.invoiceConfirmContinue();
                                }));
    // A confirmation whose result could not be stored ends as a failure too.
    for (const char* type :
         {"invoiceConfirmFailed", "invoiceConfirmError", "invoiceUpdateError", "eventSaveError"}) {
        m_handler->addEventListener(QLatin1String(type), this, failed);
    }
    m_handler->_fursInvoiceConfirm(false);
}

void InvoiceIssue::invoiceConfirmContinue()
{
    step("invoiceConfirmContinue");
    // The confirmation step is left: the synchroniser may take the invoice from here on.
    release();
    // Without a printer the invoice still goes through invoicePrintContinue, which makes the same
    // check and ends the issue.
    if (!Printing::printerSetUp()) {
        invoicePrintContinue();
        return;
    }
    invoicePrint();
}

void InvoiceIssue::invoicePrint()
{
    step("invoicePrint");
    m_host->issueProgress(QStringLiteral("print_dialog_button_printing"));
    const std::weak_ptr<InvoiceIssue> weak = weak_from_this();
    // Listeners are in place before the delayed print starts, so its answer can't be missed.
    m_handler->addEventListener(QStringLiteral("invoicePrinted"), this,
                                whileAlive(weak, [](InvoiceIssue& self) {
                                    self.stopListening();
                                    self.invoicePrintContinue();
                                }));
    m_handler->addEventListener(
        QStringLiteral("invoicePrintError"), this,
        whileAlive(weak, [](InvoiceIssue& self, const QVariantMap& params) {
            self.stopListening();
            self.m_host->issueShow(
                QStringLiteral("print_error"),
                {{QStringLiteral("printer_type"), params.value(QStringLiteral("type"))}});
        }));
    m_handler->addEventListener(QStringLiteral("eventSaveError"), this,
                                whileAlive(weak, [](InvoiceIssue& self) {
                                    // The receipt is out; only its log entry is missing.
                                    qCWarning(lcIssue) << "the print of invoice" << self.m_invoiceId
                                                       << "could not be logged";
                                    self.stopListening();
                                    self.invoicePrintContinue();
                                }));
    Clock::setTimeout(kPrintDelayMs, whileAliveCall(weak, [](InvoiceIssue& self) {
                          self.m_handler->_invoicePrint();
                      }));
}

void InvoiceIssue::invoicePrintContinue()
{
    step("invoicePrintContinue");
    // Checked again because this step is also reached without a print; a duplicate is not offered
    // when there is no printer.
    if (!Printing::printerSetUp()) {
        m_host->issueEnd();
        return;
    }
    // The chain pauses here: the host shows the question, and the issue goes on only when
    // invoicePrintDuplicate or an ending is called from outside.
    if (Settings::text(QStringLiteral("print_duplicate")) == QLatin1String("1")) {
        m_host->issueShow(QStringLiteral("invoice_duplicate"));
        return;
    }
    m_host->issueEnd();
}

void InvoiceIssue::invoicePrintDuplicate()
{
    step("invoicePrintDuplicate");
    m_host->issueProgress(QStringLiteral("print_dialog_button_printing"));
    const std::weak_ptr<InvoiceIssue> weak = weak_from_this();
    // Serves both a finished copy and one whose log entry could not be stored, since the paper is
    // out in either case. Unlike the first print, this leads straight to the end, so no second
    // duplicate is offered.
    const EventDispatcher::Handler done = whileAlive(weak, [](InvoiceIssue& self) {
        self.stopListening();
        self.m_host->issueEnd();
    });
    m_handler->addEventListener(QStringLiteral("invoicePrinted"), this, done);
    m_handler->addEventListener(QStringLiteral("eventSaveError"), this, done);
    m_handler->addEventListener(QStringLiteral("invoicePrintError"), this,
                                whileAlive(weak, [](InvoiceIssue& self) {
                                    // A failed copy has its own message, apart from the
                                    // print_error of the first print; the issue is not ended here.
                                    self.stopListening();
                                    self.m_host->issueShow(QStringLiteral("duplicate_failed"));
                                }));
    // The handler is looked up when the timer fires, through the weak pointer, so the timer
    // doesn't keep this object alive.
    Clock::setTimeout(kPrintDelayMs, whileAliveCall(weak, [](InvoiceIssue& self) {
                          self.m_handler->_invoicePrintCopy();
                      }));
}
