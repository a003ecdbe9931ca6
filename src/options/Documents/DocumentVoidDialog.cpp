/*
 * Voids an invoice by storing a second one with negated amounts. The steps are chained by events:
 * startVoid() reloads the invoice, loaded() checks it and takes a number, numbered() builds and
 * stores the reversal, stored() raises the numbering, and confirm() sends it for fiscal
 * confirmation where bp_id is set. Before a step moves on, stopListening() removes the listeners
 * of the last one. m_voided and m_voidedHead keep the original, since the handler holds the
 * reversal from numbered() on. Failures before storing lead to the database error slide, failures
 * after it to the confirmation slide with Retry and Ignore.
 */
#include "options/Documents/DocumentVoidDialog.h"

#include "backoffice/Sync/Sync.h"
#include "checkout/DocumentNumbering.h"
#include "core/FormatHelper.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"

#include <QDebug>

namespace {

const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("confirm_error");
const QString kDbError = QStringLiteral("db_error");
// Every handler event this dialog listens to has to be in this list. stopListening() removes by
// it, and a type left out would stay registered and fire again in a later step.
const QStringList kHandlerResults = {
    QStringLiteral("invoiceReady"),        QStringLiteral("invoiceLoadError"),
    QStringLiteral("invoiceVoided"),       QStringLiteral("invoiceVoidError"),
    QStringLiteral("invoiceConfirmed"),    QStringLiteral("invoiceConfirmFailed"),
    QStringLiteral("invoiceConfirmError"), QStringLiteral("invoiceUpdateError"),
    QStringLiteral("eventSaveError")};

bool isManager()
{
    return Settings::isOnValue(
        GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap().value(QStringLiteral("manager")));
}

// Turns a stored row into an unsaved one with the named columns negated: quantity 2 and
// total_price 9.80 become -2 and -9.80. Columns not named keep their value, and a named column
// that is missing is added as zero.
QVariantMap negated(QVariantMap row, const QStringList& columns)
{
    row.insert(QStringLiteral("id"), QStringLiteral("new"));
    row.insert(QStringLiteral("invoice_id"), 0);
    for (const QString& c : columns) {
        row.insert(c, -row.value(c).toDouble());
    }
    return row;
}

} // namespace

DocumentVoidDialog::DocumentVoidDialog(QGraphicsItem* parent)
    : DocumentDialog(QStringLiteral("document_void_dialog_mc"), QSizeF(520, 400),
                     QStringLiteral("confirm_error_mc"), {84, 128, 162, 72}, parent),
      m_numbering(DocumentNumbering::create())
{
    m_reason = new CustomLoginInput(QStringLiteral("reason_mc"), innerWidth(),
                                    QPointF(leftX(), 210), m_info);
    m_void = button(QStringLiteral("void_btn"), rightX(), halfWidth(), CustomButton::Look::Danger,
                    m_info);
    m_void->onClick(this, [this] { startVoid(); });

    // Retry and Ignore take the same row of the error slide as Back, so _show() makes visible
    // either the pair or Back alone.
    m_retry = button(QStringLiteral("retry_btn"), leftX(), halfWidth(), CustomButton::Look::Primary,
                     m_error);
    m_ignore = button(QStringLiteral("ignore_btn"), rightX(), halfWidth(),
                      CustomButton::Look::Neutral, m_error);
    m_retry->onClick(this, [this] {
        if (!m_busy && m_current == kError) {
            confirm();
        }
    });
    m_ignore->onClick(this, [this] {
        // Ignore leaves the reversal stored and unconfirmed; finish() still refreshes the list and
        // starts the synchronisation.
        if (!m_busy && m_current == kError) {
            finish();
        }
    });
    m_back->onClick(this, [this] {
        if (!m_busy && m_current == kDbError) {
            backToInfo();
        }
    });
}

DocumentVoidDialog::~DocumentVoidDialog()
{
    // The base destructor clears the invoice handler and the hold but does not know the numbering,
    // so its listeners go here.
    m_numbering->removeEventListener(QStringLiteral("numberTaken"), this);
    m_numbering->removeEventListener(QStringLiteral("numberError"), this);
}

void DocumentVoidDialog::_show(const DocumentRow& row, const QString& slide,
                               const QVariantMap& givenOptions)
{
    // The check stands before enter(), so a refused call leaves the current slide and row as they
    // were. It covers the info slide alone: after storing, m_row is marked as voided and the
    // confirmation error must still open.
    if (slide == kInfo && row.voided_full != 0) {
        qWarning() << "DocumentVoidDialog: invoice" << row.id << "is voided already";
        return;
    }
    const QVariantMap options = enter(row, slide, givenOptions);
    if (m_current == kError || m_current == kDbError) {
        const bool db = m_current == kDbError;
        m_errorTitle->setText(
            langText(db ? "print_dialog_db_error_title" : "print_dialog_confirm_error_title"));
        m_errorText->setHtmlText(db ? langText("print_dialog_db_error")
                                    : confirmErrorText(options));
        // The captions are written anew each time because confirm() changes the one on Retry while
        // it sends.
        m_retry->_changeText(buttonText("print_dialog_button_retry"));
        m_ignore->_changeText(buttonText("print_dialog_button_ignore"));
        m_back->_changeText(buttonText("print_dialog_button_back"));
        m_retry->setVisible(!db);
        m_ignore->setVisible(!db);
        m_back->setVisible(db);
        m_error->setVisible(true);
    } else {
        showDocument("print_dialog_print_void");
        m_reason->_changeOverlayText(langText("print_dialog_voidpart_reason"));
        // Back from the database error passes "restart" false, so the reason typed earlier is
        // still there.
        if (options.value(QStringLiteral("restart")).toBool()) {
            m_reason->_setInputValue(QString());
        }
        m_void->_changeText(buttonText("print_dialog_button_void"));
        m_cancel->_changeText(buttonText("print_dialog_button_cancel"));
        m_info->setVisible(true);
    }
    m_busy = false;
    present();
}

void DocumentVoidDialog::stopListening()
{
    for (const QString& type : kHandlerResults) {
        m_handler->removeEventListener(type, this);
    }
    m_numbering->removeEventListener(QStringLiteral("numberTaken"), this);
    m_numbering->removeEventListener(QStringLiteral("numberError"), this);
    // The hold ends together with the listeners, so confirm() has to take it again for each
    // attempt.
    releaseConfirmation();
}

void DocumentVoidDialog::backToInfo()
{
    stopListening();
    _show(m_row, kInfo, {{QStringLiteral("restart"), false}});
}

void DocumentVoidDialog::dbError()
{
    stopListening();
    _show(m_row, kDbError, {{QStringLiteral("restart"), false}});
}

void DocumentVoidDialog::startVoid()
{
    // The right is asked again: the list's button may be older than the login.
    if (m_busy || m_current != kInfo || m_row.voided_full != 0 || !isManager()) {
        return;
    }
    m_busy = true;
    // The reason is fixed at the tap and used only later, in numbered(), after the load and the
    // numbering.
    m_reasonText = m_reason->_getInputValue();
    block(true);
    m_void->_changeText(buttonText("print_dialog_button_voiding"));
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this,
                                [this](const CustomEvent&) { dbError(); });
    m_handler->addEventListener(QStringLiteral("invoiceReady"), this,
                                [this](const CustomEvent&) { loaded(); });
    m_handler->_setData(m_row.id);
}

void DocumentVoidDialog::loaded()
{
    // The load listeners are done. The dbError() of this step is called directly below, or by the
    // numbering's own listener.
    stopListening();
    const auto& data = m_handler->_getData();
    if (!data) {
        dbError();
        return;
    }
    const QVariantMap& head = data->head;
    // Voided or left unconfirmed since the list was read: nothing is started.
    if (Settings::isOnValue(head.value(QStringLiteral("voided_full"))) ||
        (Settings::isOnValue(head.value(QStringLiteral("furs"))) &&
         !Settings::isOnValue(head.value(QStringLiteral("furs_confirmed"))))) {
        m_row.voided_full = Settings::isOnValue(head.value(QStringLiteral("voided_full"))) ? 1 : 0;
        m_busy = false;
        block(false);
        m_void->_changeText(buttonText("print_dialog_button_void"));
        return;
    }
    // Copied before numbered() gives the handler the reversal, which replaces the data that `head`
    // refers to.
    m_voided = *data;
    m_voidedHead = head;
    m_numbering->addEventListener(QStringLiteral("numberError"), this,
                                  [this](const CustomEvent&) { dbError(); });
    m_numbering->addEventListener(QStringLiteral("numberTaken"), this,
                                  [this](const CustomEvent& e) {
                                      stopListening();
                                      numbered(e.params());
                                  });
    m_numbering->_take(DocumentNumbering::Sequence::Invoices);
}

// Builds the reversal without touching the dialog or the database; only the bp_id setting is read
// besides the arguments. The head starts as a copy of the voided one, so each column that must
// differ has to be overwritten here, and any other carries over unchanged.
InvoiceData DocumentVoidDialog::reversal(const InvoiceData& voided, const DocumentRow& row,
                                         const QVariantMap& number, const QVariantMap& employee,
                                         const QString& issueTime)
{
    InvoiceData r;
    r.head = voided.head;
    r.head.insert(QStringLiteral("id"), QStringLiteral("new"));
    for (const char* key : {"doc_number", "doc_prefix", "pos_prefix", "business_premise_prefix"}) {
        r.head.insert(QString::fromLatin1(key), number.value(QString::fromLatin1(key)));
    }
    r.head.insert(QStringLiteral("invoice_datetime"), issueTime);
    r.head.insert(QStringLiteral("note"), QString());
    r.head.insert(QStringLiteral("employee_id"), employee.value(QStringLiteral("id")));
    r.head.insert(QStringLiteral("employee_code"), employee.value(QStringLiteral("code")));
    r.head.insert(QStringLiteral("employee_title"),
                  employee.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
                      employee.value(QStringLiteral("surname")).toString());
    r.head.insert(QStringLiteral("employee_pos_code"), employee.value(QStringLiteral("pos_code")));
    r.head.insert(QStringLiteral("employee_vat_num"), employee.value(QStringLiteral("vat_num")));
    r.head.insert(QStringLiteral("employee_foreign"), employee.value(QStringLiteral("em_foreign")));
    // The reversal is itself marked as voided, so the list disables Void for it and _show()
    // refuses it.
    r.head.insert(QStringLiteral("voided_full"), 1);
    // The copied fiscal values belong to the voided invoice. They are cleared first and set again
    // at the end only where bp_id is set.
    r.head.insert(QStringLiteral("furs"), 0);
    r.head.insert(QStringLiteral("furs_zoi"), QString());
    r.head.insert(QStringLiteral("furs_eor"), QString());
    r.head.insert(QStringLiteral("furs_delay"), 0);
    r.head.insert(QStringLiteral("furs_confirmed"), 0);
    r.head.insert(QStringLiteral("furs_qr_value"), QString());
    // The copied synchronisation state would mark the new invoice as already transferred.
    r.head.insert(QStringLiteral("synced_remote_id"), 0);
    r.head.insert(QStringLiteral("synced"), 0);
    r.head.insert(QStringLiteral("synced_datetime"), QStringLiteral("0000-00-00 00:00:00"));

    double total = 0;
    for (const QVariant& line : voided.content) {
        const QVariantMap l =
            negated(line.toMap(), {QStringLiteral("quantity"), QStringLiteral("total_price")});
        total += l.value(QStringLiteral("total_price")).toDouble();
        r.content << l;
    }
    for (const QVariant& pay : voided.payments) {
        QVariantMap p =
            negated(pay.toMap(), {QStringLiteral("amount_receive"), QStringLiteral("amount_return"),
                                  QStringLiteral("amount_total")});
        // The payments carry the time of the reversal, the same as its head.
        p.insert(QStringLiteral("info_datetime"), issueTime);
        r.payments << p;
    }
    // The single reference points back to the voided invoice. Its number, prefixes and date come
    // from the list row, because the head already has the new number.
    r.references = QVariantList{QVariantMap{
        {QStringLiteral("id"), QStringLiteral("new")},
        {QStringLiteral("invoice_id"), 0},
        {QStringLiteral("doc_format"), row.doc_format},
        {QStringLiteral("doc_number"), row.doc_number},
        {QStringLiteral("doc_prefix"), row.doc_prefix},
        {QStringLiteral("pos_prefix"), row.pos_prefix},
        {QStringLiteral("business_premise_prefix"), row.business_premise_prefix},
        {QStringLiteral("doc_datetime"), row.doc_datetime},
        {QStringLiteral("order_num"), 1},
    }};
    // This has to follow the numbering above, since the number, premise and device are read back
    // from the new head. The zoi and the QR value use the same issueTime as invoice_datetime, so a
    // time read anew here would not match the stored invoice.
    if (Settings::integer(SettingsKeys::bp_id) != 0) {
        const QString zoi = InvoiceHandler::_fursGenerateZoi(
            issueTime, r.head.value(QStringLiteral("doc_number")).toLongLong(),
            r.head.value(QStringLiteral("business_premise_prefix")).toString(),
            r.head.value(QStringLiteral("pos_prefix")).toString(), r.total());
        r.head.insert(QStringLiteral("furs"), 1);
        r.head.insert(QStringLiteral("furs_zoi"), zoi);
        r.head.insert(QStringLiteral("furs_qr_value"),
                      InvoiceHandler::_fursGenerateQRcode(zoi, issueTime));
    }
    return r;
}

void DocumentVoidDialog::numbered(const QVariantMap& number)
{
    // Kept for stored(), which raises the numbering with exactly the number that went into the
    // record.
    const qint64 doc = number.value(QStringLiteral("doc_number")).toLongLong();
    const InvoiceData record =
        reversal(*m_voided, m_row, number, GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap(),
                 FormatHelper::_getNow(true));
    m_handler->addEventListener(QStringLiteral("invoiceVoidError"), this,
                                [this](const CustomEvent&) { dbError(); });
    m_handler->addEventListener(QStringLiteral("invoiceVoided"), this,
                                [this, doc](const CustomEvent&) {
                                    stopListening();
                                    stored(doc);
                                });
    // "new" together with a record hands the reversal over instead of loading by id, so the void
    // can follow directly. It gets the original's head separately, because the handler no longer
    // has it.
    m_handler->_setData(QStringLiteral("new"), record);
    m_handler->_invoiceVoidFull(m_voidedHead, m_reasonText);
}

void DocumentVoidDialog::stored(qint64 number)
{
    // Runs only after "invoiceVoided", so an attempt that fails to store does not raise the
    // numbering.
    DocumentNumbering::_raise(DocumentNumbering::Sequence::Invoices, number);
    // From here the invoice counts as voided even if the confirmation fails, and startVoid() will
    // not run again for it.
    m_row.voided_full = 1;
    if (Settings::integer(SettingsKeys::bp_id) == 0) {
        finish();
        return;
    }
    confirm();
}

// Serves both the first attempt, from the info slide, and Retry, from the error slide; the current
// slide decides which button shows the progress caption. The handler still holds the stored
// reversal, so Retry sends that one and does not void again.
void DocumentVoidDialog::confirm()
{
    m_busy = true;
    block(true);
    CustomButton* first = m_current == kError ? m_retry : m_void;
    first->_changeText(buttonText("print_dialog_button_confirming"));
    // Held before sending, so the synchronisation cannot send the same invoice while the answer is
    // pending.
    holdConfirmation(m_handler->_getID());
    // All four failures end on the same slide. The event's parameters are passed on because
    // confirmErrorText() reads the code, message and identifier from them.
    auto failed = [this](const CustomEvent& e) {
        stopListening();
        QVariantMap options = e.params();
        options.insert(QStringLiteral("restart"), false);
        _show(m_row, kError, options);
    };
    m_handler->addEventListener(QStringLiteral("invoiceConfirmed"), this,
                                [this](const CustomEvent&) { finish(); });
    for (const char* type :
         {"invoiceConfirmFailed", "invoiceConfirmError", "invoiceUpdateError", "eventSaveError"}) {
        m_handler->addEventListener(QString::fromLatin1(type), this, failed);
    }
    m_handler->_fursInvoiceConfirm(false);
}

void DocumentVoidDialog::finish()
{
    // Comes first because it releases the hold: the synchronisation started below leaves held
    // invoices alone and would skip this one.
    stopListening();
    dispatchEvent(REFRESH_LIST);
    _hide();
    Sync::_exec({QStringLiteral("invoices")});
}
