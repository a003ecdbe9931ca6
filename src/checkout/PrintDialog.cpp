#include "checkout/PrintDialog.h"

#include "backoffice/Sync/Sync.h"
#include "checkout/CheckoutSlide.h"
#include "checkout/ConnectedPayments.h"
#include "checkout/DeliveryOrderIssue.h"
#include "checkout/InvoiceIssue.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/PrintDialog/PaymentsList.h"
#include "checkout/ReceiptSource.h"
#include "checkout/ReturnReferences.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "peripherals/Printing/Printing.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

#include <QMetaObject>

namespace {
const QString kPayment = QStringLiteral("payment_type");
const QColor kGreen(0x00, 0xCC, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

QString langText(const QString& key)
{
    return LangPack::tr(key);
}

bool restartOf(const QVariantMap& params)
{
    return params.value(QStringLiteral("restart"), true).toBool();
}
} // namespace

const QStringList PrintDialog::slideNames = {
    QStringLiteral("voidpart_list"),      QStringLiteral("voidpart_manual"),
    QStringLiteral("payment_type"),       QStringLiteral("pos_terminal"),
    QStringLiteral("pos_terminal_error"), QStringLiteral("moneta"),
    QStringLiteral("moneta_error"),       QStringLiteral("doc_connect"),
    QStringLiteral("partner_error"),      QStringLiteral("confirm_error"),
    QStringLiteral("no_printer"),         QStringLiteral("print_error"),
    QStringLiteral("invoice_duplicate"),  QStringLiteral("db_error")};

PrintDialog::PrintDialog(ReceiptSource* receipt, QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("print_dialog"), QSizeF(1, 1), parent), m_receipt(receipt)
{
    if (auto* p = qobject_cast<RectShape*>(panel())) {
        p->setFill(Qt::transparent);
        p->setStroke(Qt::transparent, 0);
    }
    buildSlides();
    m_references = std::make_unique<ReturnReferences>(*this);
    m_connected = std::make_unique<ConnectedPayments>(*this);
}

PrintDialog::PrintDialog(std::unique_ptr<ReceiptSource> receipt, QGraphicsItem* parent)
    : PrintDialog(receipt.get(), parent)
{
    m_ownedReceipt = std::move(receipt);
}

PrintDialog::~PrintDialog()
{
    if (auto* k = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC)) {
        k->removeAllListeners(this);
    }
    if (m_db) {
        m_db->removeAllListeners(this);
    }
    m_connected.reset();
    m_references.reset();
}

void PrintDialog::blockTouch()
{
    if (auto* t = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH)) {
        t->_activate();
    }
}

void PrintDialog::releaseTouch()
{
    if (auto* t = GlobalStore::objectAs<PreventTouchOverlay>(GlobalStore::PREVENT_TOUCH)) {
        t->_deactivate();
    }
}

// Construction of the slides.

void PrintDialog::buildSlides()
{
    const QSizeF small(600, 340);
    for (const QString& name : slideNames) {
        QSizeF size = small;
        if (name == kPayment) {
            size = QSizeF(760, 580);
        } else if (name == QLatin1String("voidpart_list")) {
            size = QSizeF(960, 600);
        } else if (name == QLatin1String("voidpart_manual") || name == QLatin1String("moneta")) {
            size = QSizeF(600, 420);
        }
        auto* s = new CheckoutSlide(name, size, this);
        s->setVisible(false);
        m_slides.insert(name, s);
    }
    auto wire = [this](CheckoutSlide* s) {
        for (auto it = s->buttons().begin(); it != s->buttons().end(); ++it) {
            const QString role = it.key();
            const QString slideName = s->name();
            it.value()->onClick(this, [this, slideName, role] { buttonTapped(slideName, role); });
        }
    };
    using L = CustomButton::Look;

    CheckoutSlide* s = slide(QStringLiteral("voidpart_list"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("cancel"), 1);
    s->addButton(QStringLiteral("ignore"), 2);
    s->addButton(QStringLiteral("manual"), 3);
    s->addText(QStringLiteral("avail_txt"), QPointF(Theme::padding, 124), 440, Theme::fontBody,
               true);
    s->addText(QStringLiteral("ref_txt"), QPointF(496, 124), 440, Theme::fontBody, true);
    s->addText(QStringLiteral("loading_txt"), QPointF(Theme::padding, 164), 440, Theme::fontBody);
    s->addText(QStringLiteral("no_results_txt"), QPointF(Theme::padding, 164), 440,
               Theme::fontBody);
    new CustomLoginInput(QStringLiteral("search_input"), 300, QPointF(Theme::padding, 52), s);
    new CustomLoginInput(QStringLiteral("reason_input"), 440, QPointF(Theme::padding, 464), s);
    wire(s);

    s = slide(QStringLiteral("voidpart_manual"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("back"), 1);
    new CustomLoginInput(QStringLiteral("number_input"), 568, QPointF(Theme::padding, 70), s);
    s->addText(QStringLiteral("number_note_txt"), QPointF(Theme::padding, 130), 568,
               Theme::fontSmall);
    new CustomLoginInput(QStringLiteral("datetime_input"), 568, QPointF(Theme::padding, 180), s);
    s->addText(QStringLiteral("datetime_note_txt"), QPointF(Theme::padding, 240), 568,
               Theme::fontSmall);
    wire(s);

    buildPaymentSlide(slide(kPayment));
    wire(slide(kPayment));

    s = slide(QStringLiteral("pos_terminal"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("back"), 1);
    s->addText(QStringLiteral("status_caption_txt"), QPointF(Theme::padding, 64), 568,
               Theme::fontBody, true);
    s->addText(QStringLiteral("status_txt"), QPointF(Theme::padding, 100), 568, Theme::fontTitle);
    wire(s);

    s = slide(QStringLiteral("moneta"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("cancel"), 1);
    s->addButton(QStringLiteral("back"), 2);
    const char* rows[][2] = {{"amount_caption_txt", "amount_txt"},
                             {"token_caption_txt", "token_txt"},
                             {"token_pin_caption_txt", "token_pin_txt"},
                             {"validity_caption_txt", "validity_txt"},
                             {"status_caption_txt", "status_txt"}};
    qreal y = 70;
    for (const auto& r : rows) {
        s->addText(QLatin1String(r[0]), QPointF(Theme::padding, y), 200, Theme::fontBody, true);
        s->addText(QLatin1String(r[1]), QPointF(230, y), 350, Theme::fontBody);
        y += 48;
    }
    wire(s);

    s = slide(QStringLiteral("doc_connect"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    m_docConnect =
        new CustomLoginInput(QStringLiteral("value_input"), 568, QPointF(Theme::padding, 90), s);
    wire(s);

    for (const char* name :
         {"pos_terminal_error", "moneta_error", "confirm_error", "print_error", "db_error"}) {
        s = slide(QLatin1String(name));
        s->addButton(QStringLiteral("ok"), 0, L::Primary);
        s->addButton(QStringLiteral("cancel"), 1);
        wire(s);
    }
    for (const char* name : {"no_printer", "invoice_duplicate"}) {
        s = slide(QLatin1String(name));
        s->addButton(QStringLiteral("ok"), 0, L::Primary);
        s->addButton(QStringLiteral("cancel"), 1);
        wire(s);
    }
    s = slide(QStringLiteral("partner_error"));
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    wire(s);
}

void PrintDialog::buildPaymentSlide(CheckoutSlide* s)
{
    using L = CustomButton::Look;
    s->addButton(QStringLiteral("ok"), 0, L::Primary);
    s->addButton(QStringLiteral("cancel"), 1);
    const qreal right = 400;
    s->addText(QStringLiteral("payments_title_txt"), QPointF(right, Theme::padding), 340,
               Theme::fontTitle, true);
    m_typeList = new PaymentTypeList(QRectF(Theme::padding, 64, 330, 420), s);
    m_typeList->_render();
    m_paymentsList = new PaymentsList(QRectF(right, 64, 330, 150), s);
    m_paymentsList->_render();
    s->addText(QStringLiteral("total_caption_txt"), QPointF(right, 236), 160, Theme::fontBody,
               true);
    m_total = s->addText(QStringLiteral("total_txt"), QPointF(right + 170, 230), 170,
                         Theme::fontTitle, true);
    m_total->setAlignment(Qt::AlignRight);
    s->addText(QStringLiteral("amount_caption_txt"), QPointF(right, 300), 160, Theme::fontBody);
    auto* amountBox = new RectShape(170, Theme::touchTarget, Theme::light, Theme::radius, s);
    amountBox->setName(QStringLiteral("amount_mc"));
    amountBox->setPos(right + 170, 284);
    amountBox->addEventListener(CLICK, this, [this](const CustomEvent&) { paymentAmountTapped(); });
    m_amount = new TextField(amountBox);
    m_amount->setName(QStringLiteral("amount_txt"));
    m_amount->setFontSize(Theme::fontTitle);
    m_amount->setColor(Theme::textOnLight);
    // Grows to the left from the box's right edge.
    m_amount->setBox(170 - Theme::spacing * 2, Theme::touchTarget);
    m_amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amount->setPos(Theme::spacing, 0);
    m_diffCaption =
        s->addText(QStringLiteral("return_caption_txt"), QPointF(right, 360), 160, Theme::fontBody);
    m_diff = s->addText(QStringLiteral("return_txt"), QPointF(right + 170, 354), 170,
                        Theme::fontTitle, true);
    m_diff->setAlignment(Qt::AlignRight);
    m_note = new CustomLoginInput(QStringLiteral("note_input"), 340, QPointF(right, 420), s);
    m_typeList->addEventListener(QStringLiteral("itemSelected"), this,
                                 [this](const CustomEvent& e) { paymentTypeSelected(e); });
}

// Showing and hiding.

void PrintDialog::layOut()
{
    ModalDialog::layOut();
    screenResize();
}

void PrintDialog::screenResize()
{
    const double w = GlobalStore::rescaleStageWidth();
    const double h = GlobalStore::rescaleStageHeight();
    for (CheckoutSlide* s : std::as_const(m_slides)) {
        s->setPos(std::round((w - s->size().width()) / 2),
                  std::round((h - s->size().height()) / 2));
    }
}

void PrintDialog::_show(const QString& slideName, const QVariantMap& given)
{
    if (m_db) {
        m_db->removeAllListeners(this);
    }
    m_db = SQLite::create();
    layOut();
    QVariantMap params = given;
    if (!params.contains(QStringLiteral("restart"))) {
        params.insert(QStringLiteral("restart"), true);
    }
    QString name = slideName;
    if (name.isEmpty() || name == QLatin1String("default")) {
        _isVoidPart = false;
        for (const QVariant& l : m_receipt->receiptLines()) {
            if (l.toMap().value(QStringLiteral("quantity")).toDouble() < 0) {
                _isVoidPart = true;
            }
        }
        name = _isVoidPart ? QStringLiteral("voidpart_list") : kPayment;
        // A new checkout: no payments, references or issue from the last one.
        m_invoiceIssue.reset();
        m_deliveryIssue.reset();
        m_issuingDelivery = false;
        m_connected->stop();
    }
    if (!m_slides.contains(name)) {
        return;
    }
    _screenLast = _screenCurr;
    _screenCurr = name;
    if (name != QLatin1String("voidpart_list") && name != QLatin1String("voidpart_manual")) {
        m_progressSlide = name;
    }
    showSlideOnly(name);
    setUpSlide(name, params);
    bringToFront();
    releaseTouch();
    if (!_dialogOpened()) {
        openDialog(true);
    }
}

void PrintDialog::showSlideOnly(const QString& name)
{
    for (auto it = m_slides.begin(); it != m_slides.end(); ++it) {
        it.value()->setVisible(it.key() == name);
    }
}

void PrintDialog::_hide(bool immediate)
{
    m_hideImmediate = immediate;
    ModalDialog::_hide(immediate);
}

void PrintDialog::hidden()
{
    ModalDialog::hidden();
    // Put out of sight at once, the dialog leaves the blocker to whoever hid it: the sales
    // screen does so at every showing, possibly while its own work still blocks touches.
    if (!m_hideImmediate) {
        releaseTouch();
    }
}

CustomButton* PrintDialog::progressButton() const
{
    CheckoutSlide* s = slide(m_progressSlide);
    return s ? s->button(QStringLiteral("ok")) : nullptr;
}

void PrintDialog::setButton(const QString& slideName, const QString& role, const QString& langKey,
                            bool visible)
{
    CustomButton* b = slide(slideName)->button(role);
    b->_changeText(langText(langKey));
    b->_enable();
    b->setVisible(visible);
}

void PrintDialog::setUpSlide(const QString& name, const QVariantMap& params)
{
    CheckoutSlide* s = slide(name);
    const bool restart = restartOf(params);
    if (name == QLatin1String("voidpart_list")) {
        s->title()->setHtmlText(langText(QStringLiteral("print_dialog_voidpart_title")));
        s->text()->setText(QString());
        s->child<TextField>(QStringLiteral("avail_txt"))
            ->setHtmlText(langText(QStringLiteral("print_dialog_voidpart_avail_invoice")));
        s->child<TextField>(QStringLiteral("ref_txt"))
            ->setHtmlText(langText(QStringLiteral("print_dialog_voidpart_ref_invoice")));
        s->child<TextField>(QStringLiteral("loading_txt"))
            ->setHtmlText(langText(QStringLiteral("loading")));
        s->child<TextField>(QStringLiteral("no_results_txt"))
            ->setHtmlText(langText(QStringLiteral("print_dialog_voidpart_search_no_results")));
        s->child<CustomLoginInput>(QStringLiteral("search_input"))
            ->_changeOverlayText(langText(QStringLiteral("print_dialog_voidpart_search")));
        s->child<CustomLoginInput>(QStringLiteral("reason_input"))
            ->_changeOverlayText(langText(QStringLiteral("print_dialog_voidpart_reason")));
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
        setButton(name, QStringLiteral("cancel"), QStringLiteral("print_dialog_button_cancel"));
        setButton(name, QStringLiteral("ignore"), QStringLiteral("print_dialog_button_ignore"));
        setButton(name, QStringLiteral("manual"),
                  QStringLiteral("print_dialog_voidpart_button_manual"));
        applyCancelLock();
        m_references->showList(restart, params.value(QStringLiteral("autoinsert_doc")).toMap());
    } else if (name == QLatin1String("voidpart_manual")) {
        s->title()->setHtmlText(langText(QStringLiteral("print_dialog_voidpart_manual_title")));
        s->text()->setText(QString());
        s->child<CustomLoginInput>(QStringLiteral("number_input"))
            ->_changeOverlayText(
                langText(QStringLiteral("print_dialog_voidpart_manual_doc_number")));
        s->child<CustomLoginInput>(QStringLiteral("datetime_input"))
            ->_changeOverlayText(langText(QStringLiteral("print_dialog_voidpart_manual_datetime")));
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
        setButton(name, QStringLiteral("back"), QStringLiteral("print_dialog_button_back"));
        m_references->showManual(restart);
    } else if (name == kPayment) {
        setUpPaymentSlide(restart);
    } else if (name == QLatin1String("pos_terminal")) {
        s->title()->setHtmlText(langText(QStringLiteral("print_dialog_pos_terminal_title")));
        s->text()->setHtmlText(langText(QStringLiteral("print_dialog_pos_terminal_text")));
        s->text()->setVisible(true);
        s->child<TextField>(QStringLiteral("status_caption_txt"))
            ->setHtmlText(langText(QStringLiteral("print_dialog_pos_terminal_status")));
        s->child<TextField>(QStringLiteral("status_caption_txt"))->setVisible(false);
        s->child<TextField>(QStringLiteral("status_txt"))->setVisible(false);
        s->button(QStringLiteral("ok"))->setVisible(false);
        s->button(QStringLiteral("back"))->setVisible(false);
        posTerminalExec();
    } else if (name == QLatin1String("moneta")) {
        s->title()->setHtmlText(langText(QStringLiteral("print_dialog_moneta_title")));
        s->text()->setText(QString());
        const QList<std::pair<const char*, const char*>> captions = {
            {"amount_caption_txt", "print_dialog_moneta_total_price"},
            {"token_caption_txt", "print_dialog_moneta_token"},
            {"token_pin_caption_txt", "print_dialog_moneta_token_pin"},
            {"validity_caption_txt", "print_dialog_moneta_validity"},
            {"status_caption_txt", "print_dialog_moneta_status"}};
        for (const auto& c : captions) {
            s->child<TextField>(QLatin1String(c.first))
                ->setHtmlText(langText(QLatin1String(c.second)));
        }
        s->child<TextField>(QStringLiteral("amount_txt"))
            ->setText(
                FormatHelper::_formatPrice(amounts._paymentAmount, CheckoutAmounts::precision()));
        for (const char* f : {"token_txt", "token_pin_txt", "validity_txt"}) {
            s->child<TextField>(QLatin1String(f))->setText(QStringLiteral("/"));
        }
        auto* status = s->child<TextField>(QStringLiteral("status_txt"));
        status->setColor(Theme::textOnDark);
        status->setHtmlText(langText(QStringLiteral("print_dialog_moneta_status_retriving")));
        setButton(name, QStringLiteral("cancel"), QStringLiteral("print_dialog_button_cancel"));
        s->button(QStringLiteral("ok"))->setVisible(false);
        s->button(QStringLiteral("back"))->setVisible(false);
        monetaExec();
    } else if (name == QLatin1String("doc_connect")) {
        s->title()->setHtmlText(langText(QStringLiteral("print_dialog_doc_connect_title")));
        s->text()->setText(QString());
        m_docConnect->_changeOverlayText(langText(QStringLiteral("print_dialog_value")));
        if (restart) {
            m_docConnect->_setInputValue(QString());
        }
        setButton(name, QStringLiteral("ok"), QStringLiteral("print_dialog_button_ok"));
    } else {
        setUpMessageSlide(name, params);
    }
}

void PrintDialog::setUpMessageSlide(const QString& name, const QVariantMap& params)
{
    CheckoutSlide* s = slide(name);
    QString title;
    QString text;
    QString ok = QStringLiteral("print_dialog_button_retry");
    QString cancel = QStringLiteral("print_dialog_button_back");
    if (name == QLatin1String("pos_terminal_error")) {
        title = QStringLiteral("print_dialog_pos_terminal_error_title");
        text = langText(QStringLiteral("print_dialog_connect_error_lan"));
    } else if (name == QLatin1String("moneta_error")) {
        title = QStringLiteral("print_dialog_moneta_error_title");
        switch (params.value(QStringLiteral("error")).toInt()) {
        case 1:
            text = langText(QStringLiteral("print_dialog_moneta_error_cert_missing"));
            break;
        case 2:
            text = langText(QStringLiteral("print_dialog_moneta_error_cert_pass_error"));
            break;
        case 3:
            text = langText(QStringLiteral("print_dialog_moneta_error_amount_error"));
            break;
        case 4:
            text = LangPack::fill(langText(QStringLiteral("print_dialog_moneta_error_error_code")),
                                  {{QStringLiteral("error_code"),
                                    params.value(QStringLiteral("error_code")).toString()},
                                   {QStringLiteral("error_msg"),
                                    params.value(QStringLiteral("error_msg")).toString()}});
            break;
        default:
            text = langText(QStringLiteral("print_dialog_moneta_error_general_error"));
        }
    } else if (name == QLatin1String("partner_error")) {
        title = QStringLiteral("print_dialog_partner_error_title");
        text = langText(QStringLiteral("print_dialog_partner_error"));
        ok = QStringLiteral("print_dialog_button_close");
    } else if (name == QLatin1String("confirm_error")) {
        title = QStringLiteral("print_dialog_confirm_error_title");
        text = langText(QStringLiteral("print_dialog_confirm_error")) +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_code")).toString()) +
               QStringLiteral("<br>") +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_msg")).toString()) +
               QStringLiteral("<br>") +
               LangPack::escapeMarkup(params.value(QStringLiteral("error_uuid")).toString());
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("no_printer")) {
        title = QStringLiteral("print_dialog_print_error");
        text = langText(QStringLiteral("print_dialog_print_error_noprinter"));
        ok = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("print_error")) {
        title = QStringLiteral("print_dialog_print_error");
        const QString type = params.value(QStringLiteral("printer_type")).toString();
        if (type == QLatin1String("BT")) {
            text = langText(QStringLiteral("print_dialog_connect_error_bt"));
        } else if (type == QLatin1String("LAN") || type == QLatin1String("os_driver") ||
                   type == QLatin1String("pos_terminal")) {
            text = langText(QStringLiteral("print_dialog_connect_error_lan"));
        }
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("invoice_duplicate")) {
        title = QStringLiteral("print_dialog_print_duplicate");
        text = langText(QStringLiteral("print_dialog_print_duplicate_text"));
        ok = QStringLiteral("print_dialog_button_print");
        cancel = QStringLiteral("print_dialog_button_ignore");
    } else if (name == QLatin1String("db_error")) {
        title = QStringLiteral("print_dialog_db_error_title");
        text = langText(QStringLiteral("print_dialog_db_error"));
    }
    s->title()->setHtmlText(langText(title));
    s->text()->setHtmlText(text);
    setButton(name, QStringLiteral("ok"), ok);
    if (CustomButton* c = s->button(QStringLiteral("cancel"))) {
        c->_changeText(langText(cancel));
        c->_enable();
        c->setVisible(true);
    }
}

void PrintDialog::applyCancelLock()
{
    // An approved card or mobile payment is never dropped: the receipt can only be settled.
    const bool locked = amounts.holdsApprovedPayment();
    for (const char* name : {"payment_type", "voidpart_list"}) {
        CustomButton* c = slide(QLatin1String(name))->button(QStringLiteral("cancel"));
        locked ? c->_disable() : c->_enable();
    }
}

// The payment slide.

void PrintDialog::setUpPaymentSlide(bool restart)
{
    CheckoutSlide* s = slide(kPayment);
    s->title()->setHtmlText(langText(QStringLiteral("print_dialog_payment_type_title")));
    s->text()->setText(QString());
    s->child<TextField>(QStringLiteral("payments_title_txt"))
        ->setHtmlText(langText(QStringLiteral("print_dialog_payments_title")));
    s->child<TextField>(QStringLiteral("total_caption_txt"))
        ->setHtmlText(langText(QStringLiteral("print_dialog_payments_total_price")));
    s->child<TextField>(QStringLiteral("amount_caption_txt"))
        ->setHtmlText(langText(QStringLiteral("print_dialog_payments_amount")));
    m_diffCaption->setHtmlText(langText(QStringLiteral("print_dialog_payments_return")));
    m_note->_changeOverlayText(langText(QStringLiteral("print_dialog_note")));
    setButton(kPayment, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
    setButton(kPayment, QStringLiteral("cancel"),
              _isVoidPart ? QStringLiteral("print_dialog_button_back")
                          : QStringLiteral("print_dialog_button_cancel"));
    if (restart) {
        m_note->_setInputValue(QString());
        amounts.restart(m_receipt->receiptLines());
    }
    applyCancelLock();
    m_total->setHtmlText(
        QStringLiteral("<b>") +
        FormatHelper::_formatPrice(amounts._paymentTotalPrice, CheckoutAmounts::precision()) +
        QStringLiteral("</b>"));
    setPaymentTypeList();
    QVariantList entries;
    for (const PaymentEntry& p : amounts._payments) {
        entries.append(p.toRecord());
    }
    const QRectF listBounds = m_paymentsList->_bounds();
    delete m_paymentsList;
    m_paymentsList = new PaymentsList(listBounds, s);
    m_paymentsList->_populateList(entries);
    m_paymentsList->_render();
    amounts.showSlide();
    updateAmount();
    if (!amounts._payments.isEmpty()) {
        paymentAmountTapped();
    }
}

void PrintDialog::setPaymentTypeList()
{
    m_typesReady = false;
    const QRectF bounds = m_typeList->_bounds();
    delete m_typeList;
    m_typeList = new PaymentTypeList(bounds, slide(kPayment));
    m_typeList->addEventListener(QStringLiteral("itemSelected"), this,
                                 [this](const CustomEvent& e) { paymentTypeSelected(e); });
    m_db->addEventListener(QStringLiteral("sqlComplete"), this,
                           [this](const CustomEvent& e) { setPaymentTypeListCompleted(e); });
    // A failed read builds the list without the stored types.
    m_db->addEventListener(QStringLiteral("sqlError"), this, [this](const CustomEvent&) {
        setPaymentTypeListCompleted(CustomEvent(QStringLiteral("sqlComplete")));
    });
    m_db->_sqlQuery(QStringLiteral("SELECT * FROM payment_types ORDER BY order_num ASC;"));
}

void PrintDialog::setPaymentTypeListCompleted(const CustomEvent& event)
{
    m_db->removeAllListeners(this);
    QVariantList options;
    if (!(_isVoidPart && m_references->anyDeliveryOrder())) {
        for (const QVariant& row : event.params().value(QStringLiteral("data")).toList()) {
            options.append(PaymentTypeOption::fromRow(row.toMap()).toRecord());
        }
    }
    if (Settings::number(QStringLiteral("delivery_orders")) != 0 && amounts._payments.isEmpty()) {
        options.append(PaymentTypeOption::deliveryOrder().toRecord());
    }
    m_typeList->_populateList(options, true);
    m_typeList->_render();
    m_typesReady = true;
}

void PrintDialog::paymentTypeSelected(const CustomEvent& event)
{
    amounts.selectType(PaymentTypeOption::fromRecord(event.params()));
    updateAmount();
}

void PrintDialog::paymentAmountTapped()
{
    auto* keypad = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
    if (!keypad) {
        return;
    }
    keypad->addEventListener(KeyboardNumeric::KEYBOARD_OPENED, this,
                             [this](const CustomEvent& e) { keyboardOpen(e); });
    keypad->addEventListener(KeyboardNumeric::KEYBOARD_CLOSED, this,
                             [this](const CustomEvent& e) { keyboardClose(e); });
    keypad->addEventListener(KeyboardNumeric::KEY_PRESS, this,
                             [this](const CustomEvent& e) { keyboardKeyPress(e); });
    keypad->addEventListener(KeyboardNumeric::KEY_PRESS_AMOUNT, this,
                             [this](const CustomEvent& e) { keyboardKeyPressAmount(e); });
    amounts.keypadOpened();
    keypad->_show(slide(kPayment)->childByName(QStringLiteral("amount_mc")), true);
}

void PrintDialog::keyboardKeyPress(const CustomEvent& event)
{
    amounts.keyPress(event.params().value(QStringLiteral("key")).toString());
    updateAmount();
}

void PrintDialog::keyboardKeyPressAmount(const CustomEvent& event)
{
    amounts.keyPressAmount(event.params().value(QStringLiteral("key")).toString().toDouble());
    updateAmount();
}

void PrintDialog::keyboardOpen(const CustomEvent&) {}

void PrintDialog::keyboardClose(const CustomEvent&)
{
    if (auto* k = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC)) {
        k->removeAllListeners(this);
    }
}

void PrintDialog::updateAmount()
{
    amounts.updateAmount();
    const int p = CheckoutAmounts::precision();
    m_amount->setHtmlText(QStringLiteral("<b>") +
                          FormatHelper::_formatPrice(amounts._paymentAmount, p) +
                          QStringLiteral("</b>"));
    const double d = amounts._paymentTotalDiff;
    const QString text = d > 0 ? QStringLiteral("+") + FormatHelper::_formatPrice(d, p)
                               : FormatHelper::_formatPrice(d, p);
    const QColor colour = d < 0 ? kRed : kGreen;
    m_diff->setText(text);
    m_diff->setColor(colour);
    m_diffCaption->setColor(colour);
}

void PrintDialog::checkPaymentType()
{
    if (!m_typesReady) {
        return;
    }
    blockTouch();
    const PaymentTypeOption option = m_typeList->_itemSelected;
    if (option.delivery_order) {
        if (m_receipt->partnerData().value(QStringLiteral("title")).toString().isEmpty()) {
            if (Settings::number(QStringLiteral("delivery_orders_default_partner")) == 0) {
                _show(QStringLiteral("partner_error"));
                return;
            }
            m_receipt->setPartner(IssueRecords::companyPartner());
        }
        if (!amounts.settles()) {
            releaseTouch();
            return;
        }
        deliveryOrderCreate();
        return;
    }
    // Any amount goes to the terminal or the service, which answer one they refuse.
    if (option.payment_system == QLatin1String("bankart_terminal") ||
        option.payment_system == QLatin1String("monetaAPI")) {
        _show(option.payment_system == QLatin1String("bankart_terminal")
                  ? QStringLiteral("pos_terminal")
                  : QStringLiteral("moneta"));
        return;
    }
    if (option.doc_connect) {
        _show(QStringLiteral("doc_connect"));
        return;
    }
    checkPaymentTypeContinue();
}

void PrintDialog::checkPaymentTypeContinue(const std::optional<QVariantMap>& reference,
                                           bool approved)
{
    const bool settled = amounts.close(m_typeList->_itemSelected, reference, approved);
    if (!settled) {
        _show(kPayment, {{QStringLiteral("restart"), false}});
        return;
    }
    if (!Printing::printerSetUp()) {
        _show(QStringLiteral("no_printer"));
        return;
    }
    invoiceCreate();
}

// Connected payments.

void PrintDialog::posTerminalExec()
{
    m_connected->posTerminalExec();
}

void PrintDialog::monetaExec()
{
    m_connected->monetaExec();
}

void PrintDialog::monetaCancel()
{
    m_connected->monetaCancel();
}

void PrintDialog::invoiceDocConnect()
{
    checkPaymentTypeContinue(
        QVariantMap{{QStringLiteral("reference_id"), m_docConnect->_getInputValue()}});
}

// Issuing.

IssueRecords::Inputs PrintDialog::issueInputs() const
{
    IssueRecords::Inputs in;
    in.receipt = m_receipt;
    in.note = m_note->_getInputValue();
    in.payments = amounts._payments;
    if (_isVoidPart) {
        in.references = m_references->chosen();
    }
    return in;
}

void PrintDialog::invoiceCreate()
{
    m_issuingDelivery = false;
    m_invoiceIssue = InvoiceIssue::create(this);
    m_invoiceIssue->invoiceCreate(issueInputs());
}

void PrintDialog::deliveryOrderCreate()
{
    m_issuingDelivery = true;
    IssueRecords::Inputs in = issueInputs();
    in.payments.clear();
    in.references.reset();
    m_deliveryIssue = DeliveryOrderIssue::create(this);
    m_deliveryIssue->deliveryOrderCreate(in);
}

void PrintDialog::issueProgress(const QString& langKey)
{
    blockTouch();
    if (CustomButton* b = progressButton()) {
        b->_changeText(langText(langKey));
        b->setVisible(true);
    }
}

void PrintDialog::issueShow(const QString& name, const QVariantMap& params)
{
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

void PrintDialog::invoicePrintDuplicateContinue()
{
    dispatchEvent(QStringLiteral("invoiceReset"));
    QObject* screen = GlobalStore::object(GlobalStore::SCREEN_CURRENT);
    if (Settings::text(QStringLiteral("orders")) == QLatin1String("1") && screen) {
        const QVariantMap restart{{QStringLiteral("restart"), true}};
        QMetaObject::invokeMethod(screen, "_switchSlide", Qt::DirectConnection,
                                  Q_ARG(QString, QStringLiteral("orders")),
                                  Q_ARG(QVariantMap, restart));
    } else {
        _hide();
    }
    QStringList types{QStringLiteral("invoices")};
    if (Settings::number(QStringLiteral("payment_bankart")) != 0 ||
        Settings::number(QStringLiteral("payment_moneta")) != 0) {
        types << QStringLiteral("transactions");
    }
    if (Settings::number(QStringLiteral("delivery_orders")) != 0) {
        types << QStringLiteral("delivery_orders");
    }
    Sync::_exec(types);
}

// Buttons.

void PrintDialog::buttonTapped(const QString& name, const QString& button)
{
    if (name != _screenCurr || !_dialogOpened()) {
        return;
    }
    const QVariantMap keep{{QStringLiteral("restart"), false}};
    if (name == QLatin1String("voidpart_list")) {
        if (button == QLatin1String("ok")) {
            if (!m_references->chosen().isEmpty()) {
                _show(kPayment);
            }
        } else if (button == QLatin1String("ignore")) {
            m_references->clear();
            _show(kPayment);
        } else if (button == QLatin1String("manual")) {
            _show(QStringLiteral("voidpart_manual"));
        } else if (button == QLatin1String("cancel")) {
            if (!amounts.holdsApprovedPayment()) {
                _hide();
            }
        }
    } else if (name == QLatin1String("voidpart_manual")) {
        if (button == QLatin1String("ok")) {
            m_references->manualConfirm();
        } else if (button == QLatin1String("back")) {
            _show(QStringLiteral("voidpart_list"), keep);
        }
    } else if (name == kPayment) {
        if (button == QLatin1String("ok")) {
            checkPaymentType();
        } else if (button == QLatin1String("cancel") && !amounts.holdsApprovedPayment()) {
            if (_isVoidPart) {
                _show(QStringLiteral("voidpart_list"), keep);
            } else {
                _hide();
            }
        }
    } else if (name == QLatin1String("pos_terminal") ||
               name == QLatin1String("pos_terminal_error")) {
        if (button == QLatin1String("ok") &&
            (name == QLatin1String("pos_terminal_error") ||
             !slide(name)->button(QStringLiteral("ok"))->label().isEmpty())) {
            _show(QStringLiteral("pos_terminal"));
        } else if (button == QLatin1String("back") || button == QLatin1String("cancel")) {
            _show(kPayment, keep);
        }
    } else if (name == QLatin1String("moneta") || name == QLatin1String("moneta_error")) {
        if (button == QLatin1String("ok") &&
            (name == QLatin1String("moneta_error") ||
             !slide(name)->button(QStringLiteral("ok"))->label().isEmpty())) {
            _show(QStringLiteral("moneta"));
        } else if (name == QLatin1String("moneta") && button == QLatin1String("cancel")) {
            monetaCancel();
        } else if (button == QLatin1String("back") ||
                   (name == QLatin1String("moneta_error") && button == QLatin1String("cancel"))) {
            _show(kPayment, keep);
        }
    } else if (name == QLatin1String("doc_connect")) {
        if (button == QLatin1String("ok")) {
            invoiceDocConnect();
        }
    } else if (name == QLatin1String("partner_error")) {
        _hide();
    } else if (name == QLatin1String("no_printer")) {
        if (button == QLatin1String("ok")) {
            invoiceCreate();
        } else {
            // The settling payment is recorded: the payment slide shows it, nothing is taken
            // or recorded again.
            _show(kPayment, keep);
        }
    } else if (name == QLatin1String("confirm_error") && m_invoiceIssue) {
        if (button == QLatin1String("ok")) {
            m_invoiceIssue->invoiceConfirm();
        } else {
            m_invoiceIssue->invoiceConfirmContinue();
        }
    } else if (name == QLatin1String("print_error")) {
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
            invoicePrintDuplicateContinue();
        }
    } else if (name == QLatin1String("db_error")) {
        if (button == QLatin1String("ok")) {
            if (m_issuingDelivery && m_deliveryIssue) {
                m_deliveryIssue->retrySave();
            } else if (m_invoiceIssue) {
                m_invoiceIssue->retrySave();
            }
        } else {
            _show(kPayment, keep);
        }
    }
}
