// PrintDialog: the issuing hand-off. The payments, note and references go to an InvoiceIssue
// or a DeliveryOrderIssue, which run the chain and call back through IssueHost; the chain's
// error and question slides send their buttons back to it. At its end the sales screen starts
// again and the new documents are synchronised.

#include "backoffice/Sync/Sync.h"
#include "checkout/DeliveryOrderIssue.h"
#include "checkout/InvoiceIssue.h"
#include "checkout/PrintDialog.h"
#include "checkout/ReturnReferences.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"

#include <QMetaObject>

IssueRecords::Inputs PrintDialog::issueInputs() const
{
    IssueRecords::Inputs in;
    in.receipt = m_receipt;
    in.note = m_note->_getInputValue();
    in.payments = amounts._payments;
    // References go along only for a return; for an ordinary sale they stay unset, whatever
    // m_references holds.
    if (_isVoidPart) {
        in.references = m_references->chosen();
    }
    return in;
}

void PrintDialog::invoiceCreate()
{
    // Set before the chain starts, because the print_error and db_error slides serve both kinds of
    // document and choose the issue by this flag.
    m_issuingDelivery = false;
    m_invoiceIssue = InvoiceIssue::create(this);
    m_invoiceIssue->invoiceCreate(issueInputs());
}

void PrintDialog::deliveryOrderCreate()
{
    m_issuingDelivery = true;
    IssueRecords::Inputs in = issueInputs();
    // A delivery order is handed over with the receipt and the note only, without payments or
    // references.
    in.payments.clear();
    in.references.reset();
    m_deliveryIssue = DeliveryOrderIssue::create(this);
    m_deliveryIssue->deliveryOrderCreate(in);
}

// Touches are blocked again at each step, since a _show in between releases them. The step's text
// replaces the caption of the OK button on the progress slide, which is made visible in case the
// set-up had hidden it.
void PrintDialog::issueProgress(const QString& langKey)
{
    blockTouch();
    if (CustomButton* b = progressButton()) {
        b->_changeText(LangPack::tr(langKey));
        b->setVisible(true);
    }
}

void PrintDialog::issueShow(const QString& name, const QVariantMap& params)
{
    // Handled without a change of slide. The caption that a progress text may have replaced is put
    // back, and the blocker is released here because _show, which would do it, is not called.
    if (name == QLatin1String("duplicate_failed")) {
        // A failed copy leaves the question shown, ready to print again.
        setButton(QStringLiteral("invoice_duplicate"), QStringLiteral("ok"),
                  QStringLiteral("print_dialog_button_print"));
        releaseTouch();
        return;
    }
    _show(name, params);
}

void PrintDialog::issueEnd()
{
    invoicePrintDuplicateContinue();
}

// The common end of a checkout, reached when the chain finishes and when the user declines a copy.
// Listeners hear of the reset first, then the screen changes or the dialog hides, and
// synchronisation is started last.
void PrintDialog::invoicePrintDuplicateContinue()
{
    dispatchEvent(QStringLiteral("invoiceReset"));
    QObject* screen = GlobalStore::object(GlobalStore::SCREEN_CURRENT);
    if (Settings::text(QStringLiteral("orders")) == QLatin1String("1") && screen) {
        const QVariantMap restart{{QStringLiteral("restart"), true}};
        // Called by name through Qt's meta-object system, so _switchSlide must stay invokable with
        // exactly these two argument types. The direct connection makes the switch run before the
        // synchronisation below.
        QMetaObject::invokeMethod(screen, "_switchSlide", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("orders")),
                                  Q_ARG(QVariantMap, restart));
    } else {
        _hide();
    }
    // Invoices are in the list in any case. With both payment settings and delivery orders on, it
    // becomes invoices, transactions, delivery_orders; two payment settings still add transactions
    // once.
    QStringList types{QStringLiteral("invoices")};
    if (Settings::isNonZero(SettingsKeys::payment_bankart) ||
        Settings::isNonZero(SettingsKeys::payment_moneta)) {
        types << QStringLiteral("transactions");
    }
    if (Settings::isNonZero(SettingsKeys::delivery_orders)) {
        types << QStringLiteral("delivery_orders");
    }
    Sync::_exec(types);
}

bool PrintDialog::issuingButtonTapped(const QString& name, const QString& button)
{
    const QVariantMap keep{{QStringLiteral("restart"), false}};
    // OK repeats the confirmation on the same issue; another button lets the chain go on from
    // there.
    if (name == QLatin1String("confirm_error") && m_invoiceIssue) {
        if (button == QLatin1String("ok")) {
            m_invoiceIssue->invoiceConfirm();
        } else {
            m_invoiceIssue->invoiceConfirmContinue();
        }
    } else if (name == QLatin1String("print_error")) {
        // The flag decides, not the pointers: after a failed invoice, Back and then a delivery
        // order, both issues exist and only the latest may be continued.
        if (m_issuingDelivery && m_deliveryIssue) {
            button == QLatin1String("ok") ? m_deliveryIssue->deliveryOrderPrint()
                                          : m_deliveryIssue->deliveryOrderPrintContinue();
        } else if (m_invoiceIssue) {
            button == QLatin1String("ok") ? m_invoiceIssue->invoicePrint()
                                          : m_invoiceIssue->invoicePrintContinue();
        }
    } else if (name == QLatin1String("invoice_duplicate") && m_invoiceIssue) {
        if (button == QLatin1String("ok")) {
            m_invoiceIssue->invoicePrintDuplicate();
        } else {
            // Declining the copy ends the checkout directly, without going back to the issue.
            invoicePrintDuplicateContinue();
        }
    } else if (name == QLatin1String("db_error")) {
        // OK saves again through the existing issue and creates no new one. Back keeps the
        // payments and the note, so the receipt can be confirmed again.
        if (button == QLatin1String("ok")) {
            if (m_issuingDelivery && m_deliveryIssue) {
                m_deliveryIssue->retrySave();
            } else if (m_invoiceIssue) {
                m_invoiceIssue->retrySave();
            }
        } else {
            _show(kPayment, keep);
        }
    } else {
        return false;
    }
    return true;
}
