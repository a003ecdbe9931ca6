/*
 * Shows an invoice with a confirm button and has m_handler confirm it. confirm() loads the
 * invoice, waits for it to be ready, checks its head and only then asks for the confirmation. Each
 * outcome passes through stopListening() and ends in succeeded(), on the error slide or back on
 * the info slide.
 */
#include "options/Documents/DocumentConfirmDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/Settings.h"
#include "documents/InvoiceData.h"
#include "documents/InvoiceHandler.h"
#include "ui/TextField.h"

namespace {

const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("confirm_error");
// These are the handler events confirm() listens for. stopListening() works through this list, so
// an event added there belongs here too, or its listener would outlive the attempt and react to
// the next one.
const QStringList kResults = {
    QStringLiteral("invoiceConfirmed"),    QStringLiteral("invoiceConfirmFailed"),
    QStringLiteral("invoiceConfirmError"), QStringLiteral("invoiceUpdateError"),
    QStringLiteral("eventSaveError"),      QStringLiteral("invoiceReady"),
    QStringLiteral("invoiceLoadError")};

} // namespace

DocumentConfirmDialog::DocumentConfirmDialog(QGraphicsItem* parent)
    : DocumentDialog(QStringLiteral("document_confirm_dialog_mc"), QSizeF(520, 360),
                     QStringLiteral("confirm_error_mc"), {84, 128, 162, 72}, parent)
{
    m_ok = button(QStringLiteral("ok_btn"), rightX(), halfWidth(), CustomButton::Look::Primary,
                  m_info);
    m_ok->onClick(this, [this] { confirm(); });
    m_back->onClick(this, [this] {
        _show(m_row, m_previous, {{QStringLiteral("restart"), false}});
    });
}

void DocumentConfirmDialog::_show(const DocumentRow& row, const QString& slide,
                                  const QVariantMap& givenParams)
{
    // Has to run first, since the choice of slide below goes by m_current and not by the argument.
    const QVariantMap params = enter(row, slide, givenParams);
    if (m_current == kError) {
        m_errorTitle->setText(langText("print_dialog_confirm_error_title"));
        m_errorText->setHtmlText(confirmErrorText(params));
        m_back->_changeText(buttonText("print_dialog_button_back"));
        m_error->setVisible(true);
    } else {
        showDocument("print_dialog_print_confirm");
        m_ok->_changeText(buttonText("print_dialog_button_confirm"));
        m_cancel->_changeText(buttonText("print_dialog_button_cancel"));
        m_info->setVisible(true);
    }
    // Showing a slide ends the attempt, and the confirm button works again.
    m_busy = false;
    present();
}

void DocumentConfirmDialog::stopListening()
{
    for (const QString& type : kResults) {
        m_handler->removeEventListener(type, this);
    }
    releaseConfirmation();
}

void DocumentConfirmDialog::succeeded()
{
    // The listeners and the hold on the confirmation are gone before the list is told to refresh.
    stopListening();
    dispatchEvent(REFRESH_LIST);
    _hide();
}

void DocumentConfirmDialog::confirm()
{
    // A second tap during an attempt would register the listeners twice and start another
    // confirmation.
    if (m_busy || m_current != kInfo) {
        return;
    }
    m_busy = true;
    block(true);
    m_ok->_changeText(buttonText("print_dialog_button_confirming"));
    // Held until stopListening() releases it, which every outcome below calls.
    holdConfirmation(m_row.id);
    auto failed = [this](const CustomEvent& e) {
        stopListening();
        QVariantMap params = e.params();
        // The event's own values go along, because confirmErrorText() builds its message from
        // them.
        params.insert(QStringLiteral("restart"), false);
        _show(m_row, kError, params);
    };
    auto backToInfo = [this](const CustomEvent&) {
        stopListening();
        _show(m_row, kInfo, {{QStringLiteral("restart"), false}});
    };
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this, backToInfo);
    m_handler->addEventListener(
        QStringLiteral("invoiceReady"), this, [this, failed, backToInfo](const CustomEvent&) {
            // A further invoiceReady during this attempt would otherwise run this block again and
            // register the outcome listeners twice.
            m_handler->removeEventListener(QStringLiteral("invoiceReady"), this);
            const auto& data = m_handler->_getData();
            const QVariantMap head = data ? data->head : QVariantMap();
            // Confirmed meanwhile (by the synchronisation) or not fiscal: nothing to send.
            if (!Settings::isOnValue(head.value(QStringLiteral("furs"))) ||
                Settings::isOnValue(head.value(QStringLiteral("furs_confirmed")))) {
                succeeded();
                return;
            }
            m_handler->addEventListener(QStringLiteral("invoiceConfirmed"), this,
                                        [this](const CustomEvent&) {
                                            succeeded();
                                            // Only a confirmation made here starts the
                                            // synchronisation; an invoice that needed none just
                                            // closes the dialog.
                                            Sync::_exec({QStringLiteral("invoices")});
                                        });
            // The two confirmation errors open the error slide, while the update and save errors
            // lead back to the info slide.
            m_handler->addEventListener(QStringLiteral("invoiceConfirmFailed"), this, failed);
            m_handler->addEventListener(QStringLiteral("invoiceConfirmError"), this, failed);
            m_handler->addEventListener(QStringLiteral("invoiceUpdateError"), this, backToInfo);
            m_handler->addEventListener(QStringLiteral("eventSaveError"), this, backToInfo);
            m_handler->_fursInvoiceConfirm(true);
        });
    // Loading starts last, when the listeners for both of its results are in place, so even an
    // immediate answer is heard.
    m_handler->_setData(m_row.id);
}
