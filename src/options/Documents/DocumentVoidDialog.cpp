#include "options/Documents/DocumentVoidDialog.h"

#include "backoffice/Sync/Sync.h"
#include "checkout/DocumentNumbering.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "documents/InvoiceHandler.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QDebug>

namespace {

constexpr qreal kWidth = 520;
constexpr qreal kHeight = 400;
const QString kInfo = QStringLiteral("invoice_info");
const QString kError = QStringLiteral("confirm_error");
const QString kDbError = QStringLiteral("db_error");
const QStringList kHandlerResults = {
    QStringLiteral("invoiceReady"),        QStringLiteral("invoiceLoadError"),
    QStringLiteral("invoiceVoided"),       QStringLiteral("invoiceVoidError"),
    QStringLiteral("invoiceConfirmed"),    QStringLiteral("invoiceConfirmFailed"),
    QStringLiteral("invoiceConfirmError"), QStringLiteral("invoiceUpdateError"),
    QStringLiteral("eventSaveError")};

PreventTouchOverlay* blocker()
{
    return GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH);
}

TextField* label(DisplayObject* parent, const QString& name, qreal size, bool bold, qreal y,
                 const QColor& colour = Theme::textOnDark)
{
    auto* t = new TextField(parent);
    t->setName(name);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(colour);
    t->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    t->setBox(kWidth - 2 * Theme::padding, size + 12);
    t->setPos(Theme::padding, y);
    t->setMouseEnabled(false);
    return t;
}

QString langText(const char* key)
{
    return LangPack::tr(QString::fromLatin1(key));
}

bool isManager()
{
    return Settings::isOnValue(
        GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap().value(QStringLiteral("manager")));
}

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
    : ModalDialog(QStringLiteral("document_void_dialog_mc"), QSizeF(kWidth, kHeight), parent),
      m_handler(InvoiceHandler::create()), m_numbering(DocumentNumbering::create())
{
    DisplayObject* p = panel();
    m_info = new DisplayObject(p);
    m_info->setName(QStringLiteral("invoice_info_mc"));
    m_title = label(m_info, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_doc = label(m_info, QStringLiteral("document_txt"), Theme::fontBody + 2, true, 84);
    m_date =
        label(m_info, QStringLiteral("date_txt"), Theme::fontBody, false, 128, Theme::textMuted);
    m_amount =
        label(m_info, QStringLiteral("amount_txt"), Theme::fontBody, false, 162, Theme::textMuted);
    const qreal inner = kWidth - 3 * Theme::padding;
    m_reason = new CustomLoginInput(QStringLiteral("reason_mc"), inner,
                                    QPointF(Theme::padding * 1.5, 210), m_info);
    const qreal bw = (inner - Theme::padding) / 2;
    const qreal by = kHeight - Theme::padding * 1.5 - Theme::touchTarget;
    m_cancel = new CustomButton(QStringLiteral("cancel_btn"), QSizeF(bw, Theme::touchTarget),
                                CustomButton::Look::Neutral, true, 4, m_info);
    m_cancel->setPos(Theme::padding * 1.5, by);
    m_void = new CustomButton(QStringLiteral("void_btn"), QSizeF(bw, Theme::touchTarget),
                              CustomButton::Look::Danger, true, 4, m_info);
    m_void->setPos(Theme::padding * 2.5 + bw, by);
    m_cancel->onClick(this, [this] {
        if (!m_running) {
            _hide();
        }
    });
    m_void->onClick(this, [this] { startVoid(); });

    m_error = new DisplayObject(p);
    m_error->setName(QStringLiteral("confirm_error_mc"));
    m_errorTitle = label(m_error, QStringLiteral("error_title_txt"), Theme::fontTitle, true, 20,
                         Theme::danger);
    m_errorText = new TextField(m_error);
    m_errorText->setName(QStringLiteral("error_txt"));
    m_errorText->setFontSize(Theme::fontBody);
    m_errorText->setWordWrap(true);
    m_errorText->setBox(inner, by - 90);
    m_errorText->setPos(Theme::padding * 1.5, 72);
    m_errorText->setMouseEnabled(false);
    m_retry = new CustomButton(QStringLiteral("retry_btn"), QSizeF(bw, Theme::touchTarget),
                               CustomButton::Look::Primary, true, 4, m_error);
    m_retry->setPos(Theme::padding * 1.5, by);
    m_ignore = new CustomButton(QStringLiteral("ignore_btn"), QSizeF(bw, Theme::touchTarget),
                                CustomButton::Look::Neutral, true, 4, m_error);
    m_ignore->setPos(Theme::padding * 2.5 + bw, by);
    m_back = new CustomButton(QStringLiteral("back_btn"), QSizeF(inner, Theme::touchTarget),
                              CustomButton::Look::Neutral, true, 4, m_error);
    m_back->setPos(Theme::padding * 1.5, by);
    m_retry->onClick(this, [this] {
        if (!m_running && m_current == kError) {
            confirm();
        }
    });
    m_ignore->onClick(this, [this] {
        if (!m_running && m_current == kError) {
            finish();
        }
    });
    m_back->onClick(this, [this] {
        if (!m_running && m_current == kDbError) {
            backToInfo();
        }
    });
    m_info->setVisible(false);
    m_error->setVisible(false);
}

DocumentVoidDialog::~DocumentVoidDialog()
{
    m_handler->removeAllListeners(this);
    m_numbering->removeEventListener(QStringLiteral("numberTaken"), this);
    m_numbering->removeEventListener(QStringLiteral("numberError"), this);
    if (m_heldId) {
        InvoiceHandler::releaseConfirmation(m_heldId);
    }
}

void DocumentVoidDialog::_show(const DocumentRow& row, const QString& slide,
                               const QVariantMap& givenOptions)
{
    if (slide == kInfo && row.voided_full != 0) {
        qWarning() << "DocumentVoidDialog: invoice" << row.id << "is voided already";
        return;
    }
    m_row = row;
    const QVariantMap options =
        givenOptions.isEmpty() ? QVariantMap{{QStringLiteral("restart"), true}} : givenOptions;
    m_current = slide;
    m_info->setVisible(false);
    m_error->setVisible(false);
    if (slide == kError || slide == kDbError) {
        const auto esc = [&](const char* key) {
            return LangPack::escapeMarkup(options.value(QString::fromLatin1(key)).toString());
        };
        const bool db = slide == kDbError;
        m_errorTitle->setText(
            langText(db ? "print_dialog_db_error_title" : "print_dialog_confirm_error_title"));
        m_errorText->setHtmlText(db ? langText("print_dialog_db_error")
                                    : langText("print_dialog_confirm_error") + esc("error_code") +
                                          QStringLiteral("<br>") + esc("error_msg") +
                                          QStringLiteral("<br>") + esc("error_uuid"));
        m_retry->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_retry")));
        m_ignore->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_ignore")));
        m_back->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_back")));
        m_retry->setVisible(!db);
        m_ignore->setVisible(!db);
        m_back->setVisible(db);
        m_error->setVisible(true);
    } else {
        m_title->setText(langText("print_dialog_print_void"));
        m_doc->setText(langText("invoice_doc") + QLatin1Char(' ') + row.numberText());
        m_date->setText(langText("print_dialog_print_duplicate_date") + QLatin1Char(' ') +
                        row.dateTimeText());
        m_amount->setText(langText("print_dialog_print_duplicate_total_price") + QLatin1Char(' ') +
                          FormatHelper::_formatPrice(
                              row.total_price, static_cast<int>(Settings::integer(
                                                   SettingsKeys::number_decimal_precision, 2))));
        m_reason->_changeOverlayText(langText("print_dialog_voidpart_reason"));
        if (options.value(QStringLiteral("restart")).toBool()) {
            m_reason->_setInputValue(QString());
        }
        m_void->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_void")));
        m_cancel->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_cancel")));
        m_info->setVisible(true);
    }
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_running = false;
    if (_dialogOpened()) {
        bringToFront();
    } else {
        openDialog(true);
    }
}

void DocumentVoidDialog::stopListening()
{
    for (const QString& type : kHandlerResults) {
        m_handler->removeEventListener(type, this);
    }
    m_numbering->removeEventListener(QStringLiteral("numberTaken"), this);
    m_numbering->removeEventListener(QStringLiteral("numberError"), this);
    if (m_heldId) {
        InvoiceHandler::releaseConfirmation(m_heldId);
        m_heldId = 0;
    }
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
    if (m_running || m_current != kInfo || m_row.voided_full != 0 || !isManager()) {
        return;
    }
    m_running = true;
    m_reasonText = m_reason->_getInputValue();
    if (auto* b = blocker()) {
        b->_activate();
    }
    m_void->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_voiding")));
    m_handler->addEventListener(QStringLiteral("invoiceLoadError"), this,
                                [this](const CustomEvent&) { dbError(); });
    m_handler->addEventListener(QStringLiteral("invoiceReady"), this,
                                [this](const CustomEvent&) { loaded(); });
    m_handler->_setData(m_row.id);
}

void DocumentVoidDialog::loaded()
{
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
        m_running = false;
        if (auto* b = blocker()) {
            b->_deactivate();
        }
        m_void->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_void")));
        return;
    }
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
    r.head.insert(QStringLiteral("voided_full"), 1);
    r.head.insert(QStringLiteral("furs"), 0);
    r.head.insert(QStringLiteral("furs_zoi"), QString());
    r.head.insert(QStringLiteral("furs_eor"), QString());
    r.head.insert(QStringLiteral("furs_delay"), 0);
    r.head.insert(QStringLiteral("furs_confirmed"), 0);
    r.head.insert(QStringLiteral("furs_qr_value"), QString());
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
        p.insert(QStringLiteral("info_datetime"), issueTime);
        r.payments << p;
    }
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
    m_handler->_setData(QStringLiteral("new"), record);
    m_handler->_invoiceVoidFull(m_voidedHead, m_reasonText);
}

void DocumentVoidDialog::stored(qint64 number)
{
    DocumentNumbering::_raise(DocumentNumbering::Sequence::Invoices, number);
    m_row.voided_full = 1;
    if (Settings::integer(SettingsKeys::bp_id) == 0) {
        finish();
        return;
    }
    confirm();
}

void DocumentVoidDialog::confirm()
{
    m_running = true;
    if (auto* b = blocker()) {
        b->_activate();
    }
    CustomButton* first = m_current == kError ? m_retry : m_void;
    first->_changeText(LangPack::escapeMarkup(langText("print_dialog_button_confirming")));
    // The invoice synchronisation leaves a held invoice alone, so it is never sent twice.
    const qint64 id = m_handler->_getID();
    m_heldId = id;
    InvoiceHandler::holdConfirmation(id);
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
    stopListening();
    dispatchEvent(REFRESH_LIST);
    _hide();
    Sync::_exec({QStringLiteral("invoices")});
}

void DocumentVoidDialog::_hide(bool immediate)
{
    ModalDialog::_hide(immediate);
}

void DocumentVoidDialog::hidden()
{
    ModalDialog::hidden();
    if (auto* b = blocker()) {
        b->_deactivate();
    }
    m_running = false;
}
