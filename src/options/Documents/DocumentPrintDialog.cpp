/*
 * Prints a copy of an invoice through a chain of handler events: printCopy() loads the invoice,
 * "invoiceReady" starts the print, and the print's result either closes the dialog or opens the
 * error slide. _show() is the one way into either slide, also after failures and from Back, and it
 * clears m_busy each time. The number of earlier copies comes from a separate database query that
 * fills its line when it answers.
 */
#include "options/Documents/DocumentPrintDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "documents/InvoiceHandler.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("print_error");

} // namespace

DocumentPrintDialog::DocumentPrintDialog(QGraphicsItem* parent)
    : DocumentDialog(QStringLiteral("document_print_dialog_mc"), QSizeF(520, 420),
                     QStringLiteral("print_error_mc"), {76, 116, 148, 76}, parent),
      m_db(SQLite::create())
{
    m_copies =
        label(m_info, QStringLiteral("copies_txt"), Theme::fontBody, false, 180, Theme::textMuted);
    m_note = new CustomLoginInput(QStringLiteral("note_mc"), innerWidth(), QPointF(leftX(), 226),
                                  m_info);
    m_ok = button(QStringLiteral("ok_btn"), rightX(), halfWidth(), CustomButton::Look::Primary,
                  m_info);
    m_ok->onClick(this, [this] { printCopy(); });
    // "restart" false keeps the note that was typed before the failed print.
    m_back->onClick(this, [this] {
        _show(m_row, m_previous, {{QStringLiteral("restart"), false}});
    });
}

// Maps the printer type to a text key. Types not named here, and an empty type when the event
// carried none, give the "noprinter" text.
QString DocumentPrintDialog::errorTextKey(const QString& printerType)
{
    if (printerType == QLatin1String("BT")) {
        return QStringLiteral("print_dialog_connect_error_bt");
    }
    if (printerType == QLatin1String("LAN") || printerType == QLatin1String("os_driver") ||
        printerType == QLatin1String("pos_terminal")) {
        return QStringLiteral("print_dialog_connect_error_lan");
    }
    return QStringLiteral("print_dialog_print_error_noprinter");
}

void DocumentPrintDialog::_show(const DocumentRow& row, const QString& slide,
                                const QVariantMap& givenParams)
{
    const QVariantMap params = enter(row, slide, givenParams);
    // Test m_current and not `slide`: Back passes m_previous by reference, and enter() has
    // overwritten it by now.
    if (m_current == kError) {
        m_errorTitle->setText(langText("print_dialog_print_error"));
        m_errorText->setHtmlText(
            LangPack::tr(errorTextKey(params.value(QStringLiteral("printer_type")).toString())));
        m_back->_changeText(buttonText("print_dialog_button_back"));
        m_error->setVisible(true);
    } else {
        showDocument("print_dialog_print_duplicate");
        // The line stands without a number until readCopyCount() has its answer.
        m_copies->setText(langText("print_dialog_print_duplicate_total_copies") + QLatin1Char(' '));
        m_ok->_changeText(buttonText("print_dialog_button_print"));
        m_cancel->_changeText(buttonText("print_dialog_button_cancel"));
        m_note->_changeOverlayText(langText("print_dialog_note"));
        // A call without parameters gets "restart" true from enter() and starts with an empty
        // note. Parameters that lack the key read as false and keep the note.
        if (params.value(QStringLiteral("restart")).toBool()) {
            m_note->_setInputValue(QString());
        }
        m_info->setVisible(true);
        readCopyCount();
    }
    m_busy = false;
    present();
}

void DocumentPrintDialog::readCopyCount()
{
    // Counts the "print_copy" events of this invoice. A failed query or an empty result shows 0
    // and does not stop the user from printing.
    DbQuery::query(
        m_db, this,
        QStringLiteral("SELECT COUNT(t1.id) copies FROM invoices_events t1 WHERE "
                       "t1.invoice_id=:invoice_id AND t1.event_type='print_copy';"),
        {{QStringLiteral("invoice_id"), m_row.id}}, [this](bool ok, const QVariantList& rows) {
            const qint64 n = ok && !rows.isEmpty()
                                 ? rows.first().toMap().value(QStringLiteral("copies")).toLongLong()
                                 : 0;
            m_copies->setText(langText("print_dialog_print_duplicate_total_copies") +
                              QLatin1Char(' ') + QString::number(n));
        });
}

void DocumentPrintDialog::printCopy()
{
    // A second tap during a print, or a call while the error slide is up, must not start another
    // run.
    if (m_busy || m_current != kInfo) {
        return;
    }
    m_busy = true;
    block(true);
    m_ok->_changeText(buttonText("print_dialog_button_printing"));
    // Each way out of the run calls this first. A listener left behind would react to the next run
    // as well, closing the dialog or switching slides twice.
    auto stop = [this] {
        for (const char* t : {"invoiceReady", "invoiceLoadError", "invoicePrinted",
                              "invoicePrintError", "eventSaveError"}) {
            m_handler->removeEventListener(QString::fromLatin1(t), this);
        }
    };
    // A load or event failure leaves nothing half done: the dialog goes back to its slide,
    // touches work again and it can be closed.
    auto failed = [this, stop](const CustomEvent&) {
        stop();
        _show(m_row, kInfo, {{QStringLiteral("restart"), false}});
    };
    // The listeners are registered before _setData(), so a result sent during that call is not
    // missed.
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this, failed);
    m_handler->addEventListener(QStringLiteral("eventSaveError"), this, failed);
    m_handler->addEventListener(
        QStringLiteral("invoiceReady"), this, [this, stop](const CustomEvent&) {
            // Only this listener goes now; the load and event failures stay covered while the
            // print runs.
            m_handler->removeEventListener(QStringLiteral("invoiceReady"), this);
            const QString note = m_note->_getInputValue();
            m_handler->addEventListener(QStringLiteral("invoicePrinted"), this,
                                        [this, stop](const CustomEvent&) {
                                            stop();
                                            _hide();
                                            Sync::_exec({QStringLiteral("invoices")});
                                        });
            m_handler->addEventListener(QStringLiteral("invoicePrintError"), this,
                                        [this, stop](const CustomEvent& e) {
                                            stop();
                                            _show(m_row, kError,
                                                  {{QStringLiteral("printer_type"),
                                                    e.params().value(QStringLiteral("type"))}});
                                        });
            // The note is captured by value, so the delayed call prints the text as it was when
            // the invoice became ready.
            Tween::delayedCall(
                0.1, [this, note] { m_handler->_invoicePrintCopy(note); }, this);
        });
    m_handler->_setData(m_row.id);
}
