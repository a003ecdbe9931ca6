// PrintDialog: the payments part. The payment slide: the payment types read from the
// database, the payments entered so far, the amount typed on the shell's keypad, the change, and
// Confirm, which hands the receipt to a connected payment, a delivery order or an invoice. The
// amounts themselves are CheckoutAmounts'.

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "checkout/PrintDialog/PaymentTypeList.h"
#include "checkout/PrintDialog/PaymentsList.h"
#include "checkout/ReceiptSource.h"
#include "checkout/ReturnReferences.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "peripherals/Printing/Printing.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
// Colours of the change: red below zero, green from zero upwards.
const QColor kGreen(0x00, 0xCC, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);

} // namespace

// Creates the controls once, without their texts, which setUpPaymentSlide fills in at each
// showing. The two lists made here only last until the first set-up, which puts new ones in the
// same bounds.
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
    // paymentAmountTapped looks the box up by this name to hand it to the keypad, so both places
    // must change together.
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
    // Belongs to this first list only; setPaymentTypeList deletes it and has to attach the
    // listener again to its successor.
    m_typeList->addEventListener(QStringLiteral("itemSelected"), this,
                                 [this](const CustomEvent& e) { paymentTypeSelected(e); });
}

// Runs at each showing of the slide. The amounts are reset first if asked for, then the total, the
// types and the payments are drawn from them, and the typed amount and change come last.
void PrintDialog::setUpPaymentSlide(bool restart)
{
    CheckoutSlide* s = slide(kPayment);
    s->title()->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_payment_type_title")));
    s->text()->setText(QString());
    s->child<TextField>(QStringLiteral("payments_title_txt"))
        ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_payments_title")));
    s->child<TextField>(QStringLiteral("total_caption_txt"))
        ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_payments_total_price")));
    s->child<TextField>(QStringLiteral("amount_caption_txt"))
        ->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_payments_amount")));
    m_diffCaption->setHtmlText(LangPack::tr(QStringLiteral("print_dialog_payments_return")));
    m_note->_changeOverlayText(LangPack::tr(QStringLiteral("print_dialog_note")));
    setButton(kPayment, QStringLiteral("ok"), QStringLiteral("print_dialog_button_confirm"));
    // On a return this button leads back to the reference list and does not close the dialog,
    // hence the other caption.
    setButton(kPayment, QStringLiteral("cancel"),
              _isVoidPart ? QStringLiteral("print_dialog_button_back")
                          : QStringLiteral("print_dialog_button_cancel"));
    // Skipped when the slide comes back during the same checkout, for instance after a part
    // payment, so the note and the recorded payments survive.
    if (restart) {
        m_note->_setInputValue(QString());
        amounts.restart(m_receipt->receiptLines());
    }
    // Has to follow the restart, so that the lock is judged by the payments that are left and not
    // by those just cleared.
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
    // The bounds are read before the old list is deleted, and the new one takes its place exactly.
    // A fresh list also leaves no rows from the last showing.
    const QRectF listBounds = m_paymentsList->_bounds();
    delete m_paymentsList;
    m_paymentsList = new PaymentsList(listBounds, s);
    m_paymentsList->_populateList(entries);
    m_paymentsList->_render();
    amounts.showSlide();
    updateAmount();
    // Once a payment has been recorded, the keypad opens by itself; at the first showing it waits
    // for a tap on the amount.
    if (!amounts._payments.isEmpty()) {
        paymentAmountTapped();
    }
}

// Replaces the list and asks the database for the types. Until the answer arrives the new list has
// no entries, and m_typesReady false makes Confirm do nothing.
void PrintDialog::setPaymentTypeList()
{
    m_typesReady = false;
    const QRectF bounds = m_typeList->_bounds();
    delete m_typeList;
    m_typeList = new PaymentTypeList(bounds, slide(kPayment));
    m_typeList->addEventListener(QStringLiteral("itemSelected"), this,
                                 [this](const CustomEvent& e) { paymentTypeSelected(e); });
    // Both listeners are attached before the query is sent, so an early answer is not missed.
    m_db->addEventListener(QStringLiteral("sqlComplete"), this,
                           [this](const CustomEvent& e) { setPaymentTypeListCompleted(e); });
    // A failed read builds the list without the stored types.
    m_db->addEventListener(QStringLiteral("sqlError"), this, [this](const CustomEvent&) {
        // This event carries no data, so the loop over the rows runs zero times; the
        // delivery-order type can still be added.
        setPaymentTypeListCompleted(CustomEvent(QStringLiteral("sqlComplete")));
    });
    m_db->_sqlQuery(QStringLiteral("SELECT * FROM payment_types ORDER BY order_num ASC;"));
}

void PrintDialog::setPaymentTypeListCompleted(const CustomEvent& event)
{
    // Takes off the success and the error listener together, so one query is answered once and a
    // later query on the same object does not rebuild the list.
    m_db->removeAllListeners(this);
    QVariantList options;
    // A return that refers to a delivery order is offered none of the stored types; what remains
    // is the delivery-order type, if the setting allows it.
    if (!(_isVoidPart && m_references->anyDeliveryOrder())) {
        for (const QVariant& row : event.params().value(QStringLiteral("data")).toList()) {
            options.append(PaymentTypeOption::fromRow(row.toMap()).toRecord());
        }
    }
    // Offered only while nothing has been paid, because a delivery order is issued without
    // payments: after a first part payment the type is gone from the list.
    if (Settings::isNonZero(SettingsKeys::delivery_orders) && amounts._payments.isEmpty()) {
        options.append(PaymentTypeOption::deliveryOrder().toRecord());
    }
    m_typeList->_populateList(options, true);
    m_typeList->_render();
    // Set only after the list is filled, since Confirm reads the selection from it.
    m_typesReady = true;
}

// The event's params are the record that toRecord made for the entry, which is why fromRecord and
// not fromRow reads them.
void PrintDialog::paymentTypeSelected(const CustomEvent& event)
{
    amounts.selectType(PaymentTypeOption::fromRecord(event.params()));
    updateAmount();
}

void PrintDialog::paymentAmountTapped()
{
    auto* keypad = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
    // Without a keypad in the shell the amount simply stays as it is.
    if (!keypad) {
        return;
    }
    keypad->addEventListener(KeyboardNumeric::KEYBOARD_CLOSED, this,
                             [this](const CustomEvent& e) { keyboardClose(e); });
    keypad->addEventListener(KeyboardNumeric::KEY_PRESS, this,
                             [this](const CustomEvent& e) { keyboardKeyPress(e); });
    keypad->addEventListener(KeyboardNumeric::KEY_PRESS_AMOUNT, this,
                             [this](const CustomEvent& e) { keyboardKeyPressAmount(e); });
    // The amounts learn of the opening before the keypad is shown, and so before a first key can
    // arrive from it.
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
    // An amount key carries a whole number as text, which is converted at once: "50" becomes 50,
    // and text that is no number becomes 0.
    amounts.keyPressAmount(event.params().value(QStringLiteral("key")).toString().toDouble());
    updateAmount();
}

// Opening the keypad attaches three listeners. Removing them at closing keeps the next opening
// from adding a second set, with which each key would count twice.
void PrintDialog::keyboardClose(const CustomEvent&)
{
    if (auto* k = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC)) {
        k->removeAllListeners(this);
    }
}

// Lets CheckoutAmounts work out the figures first and then redraws the amount and the change, so
// whoever alters the amounts must call this afterwards.
void PrintDialog::updateAmount()
{
    amounts.updateAmount();
    const int p = CheckoutAmounts::precision();
    m_amount->setHtmlText(QStringLiteral("<b>") +
                          FormatHelper::_formatPrice(amounts._paymentAmount, p) +
                          QStringLiteral("</b>"));
    // A difference of 5 is shown with a plus sign in green, 0 in green without a sign, and -5 in
    // red.
    const double d = amounts._paymentTotalDiff;
    const QString text = d > 0 ? QStringLiteral("+") + FormatHelper::_formatPrice(d, p)
                               : FormatHelper::_formatPrice(d, p);
    const QColor colour = d < 0 ? kRed : kGreen;
    m_diff->setText(text);
    m_diff->setColor(colour);
    m_diffCaption->setColor(colour);
}

// Acts on the selected type in a fixed order: delivery order, terminal or mobile service, typed
// reference, plain payment. A type with both a payment system and doc_connect therefore goes to
// the system and is not asked for a reference.
void PrintDialog::checkPaymentType()
{
    if (!m_typesReady) {
        return;
    }
    // Keeps a second tap on Confirm from starting the same payment twice. Each way out must lift
    // the block again, either by showing a slide or, where none is shown, by calling releaseTouch.
    blockTouch();
    const PaymentTypeOption option = m_typeList->_itemSelected;
    if (option.delivery_order) {
        // A delivery order needs a partner with a title. If there is none, the setting decides
        // between the error slide and entering the company itself as the partner.
        if (m_receipt->partnerData().value(QStringLiteral("title")).toString().isEmpty()) {
            if (!Settings::isNonZero(SettingsKeys::delivery_orders_default_partner)) {
                _show(QStringLiteral("partner_error"));
                return;
            }
            m_receipt->setPartner(IssueRecords::companyPartner());
        }
        // The payment slide stays in view and no document is created; since _show is not called,
        // the blocker is released here.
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
        // The default restart does not harm the payments already entered, because only the payment
        // slide's own set-up resets them.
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

// Records the payment and decides what follows: back to the payment slide while the receipt is not
// settled, otherwise on to the printer check and the invoice.
void PrintDialog::checkPaymentTypeContinue(const std::optional<QVariantMap>& reference,
                                           bool approved)
{
    // Must come before _show, which draws the recorded payments and deletes the type list that the
    // selection is read from.
    const bool settled = amounts.close(m_typeList->_itemSelected, reference, approved);
    if (!settled) {
        _show(kPayment, {{QStringLiteral("restart"), false}});
        return;
    }
    // Checked after the payment has been recorded, so the no-printer slide must not lead through
    // this method again.
    if (!Printing::printerSetUp()) {
        _show(QStringLiteral("no_printer"));
        return;
    }
    invoiceCreate();
}

bool PrintDialog::paymentButtonTapped(const QString& name, const QString& button)
{
    const QVariantMap keep{{QStringLiteral("restart"), false}};
    if (name == kPayment) {
        if (button == QLatin1String("ok")) {
            // Approved payments are checked here as well as at the button, so a Cancel tap that
            // still arrives has no effect.
            checkPaymentType();
        } else if (button == QLatin1String("cancel") && !amounts.holdsApprovedPayment()) {
            if (_isVoidPart) {
                _show(QStringLiteral("voidpart_list"), keep);
            } else {
                _hide();
            }
        }
    } else if (name == QLatin1String("partner_error")) {
        // Whichever button is tapped, the checkout closes; its next default showing starts with
        // fresh amounts.
        _hide();
    } else if (name == QLatin1String("no_printer")) {
        if (button == QLatin1String("ok")) {
            // Goes straight to the invoice: checkPaymentTypeContinue would record the settling
            // payment a second time.
            invoiceCreate();
        } else {
            // The settling payment is recorded: the payment slide shows it, nothing is taken
            // or recorded again.
            _show(kPayment, keep);
        }
    } else {
        return false;
    }
    return true;
}
