/*
 * Builds and runs a modal dialog that takes an amount and a note and stores them as one database
 * row. A subclass calls open with its texts, keypad presses change m_amount, and OK calls the
 * subclass's confirm, which is expected to pass a row to write. A successful insert comes back
 * through written. m_writing holds off OK, Cancel and the keypad while the insert is pending.
 */
#include "shell/AmountDialog.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/SQLite.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/DbQuery.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "shell/Keyboards/KeypadAmountEntry.h"
#include "shell/PreventTouchOverlay.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

constexpr QSizeF kPanel(540, 440);
// The width between the side margins: 540 - 48 = 492.
constexpr qreal kInner = kPanel.width() - 2 * 24;
constexpr qreal kLeft = 24;

// Labels do not take the mouse, so a tap on the figure or the currency falls to the amount box
// beneath them.
TextField* text(QGraphicsItem* parent, qreal size, bool bold, const QColor& color)
{
    auto* t = new TextField(parent);
    t->setFontSize(size);
    t->setBold(bold);
    t->setColor(color);
    t->setMouseEnabled(false);
    return t;
}

// The keypad is shared through GlobalStore and may not be registered, so callers check for null.
KeyboardNumeric* keypad()
{
    return GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
}

} // namespace

AmountDialog::AmountDialog(const QString& name, QGraphicsItem* parent)
    : ModalDialog(name, kPanel, parent), m_db(SQLite::create())
{
    DisplayObject* p = panel();
    m_title = text(p, Theme::fontTitle, true, Theme::textOnDark);
    m_title->setName(QStringLiteral("title_mc"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_title->setBox(kInner, 0);
    m_title->setPos(kLeft, 22);
    m_user = text(p, Theme::fontBody, false, Theme::textMuted);
    m_user->setName(QStringLiteral("user_mc"));
    m_user->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_user->setBox(kInner, 0);
    m_user->setPos(kLeft, 66);
    m_amountCaption = text(p, Theme::fontBody, false, Theme::textOnDark);
    m_amountCaption->setName(QStringLiteral("amount_caption_mc"));
    m_amountCaption->setPos(kLeft, 112);

    m_amountBox = new RectShape(kInner, 72, Theme::light, Theme::radius, p);
    m_amountBox->setName(QStringLiteral("amount_box_mc"));
    m_amountBox->setStroke(Theme::border);
    m_amountBox->setPos(kLeft, 142);
    // The figure and the currency share the box: the figure runs from 12 to 394 (12 + 492 - 110),
    // the currency from 402 to 486, inside the width of 492.
    m_amountField = text(m_amountBox, Theme::fontLarge, true, Theme::textOnLight);
    m_amountField->setName(QStringLiteral("amount_mc"));
    m_amountField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amountField->setBox(kInner - 110, 72);
    m_amountField->setPos(12, 0);
    m_currency = text(m_amountBox, Theme::fontTitle, false, Theme::textOnLight);
    m_currency->setName(QStringLiteral("currency_mc"));
    m_currency->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_currency->setBox(84, 72);
    m_currency->setPos(kInner - 90, 0);
    // Lets the user bring the keypad back after closing it.
    m_amountBox->addEventListener(CLICK, this, [this](const CustomEvent&) { openKeypad(); });

    m_note = new CustomLoginInput(QStringLiteral("note_input_mc"), kInner, QPointF(kLeft, 236), p);

    // Two buttons and a gap of twice the spacing fill the inner width. With a spacing of 12 each
    // would be 234 wide and OK would start at 282 and end at 516, which is 24 short of the panel's
    // edge.
    const qreal bw = (kInner - Theme::spacing * 2) / 2;
    m_cancel = new CustomButton(QStringLiteral("cancel_button_mc"), QSizeF(bw, 64),
                                CustomButton::Look::Neutral, true, 4, p);
    m_cancel->setPos(kLeft, kPanel.height() - 64 - 28);
    m_ok = new CustomButton(QStringLiteral("ok_button_mc"), QSizeF(bw, 64),
                            CustomButton::Look::Primary, true, 4, p);
    m_ok->setPos(kLeft + bw + 2 * Theme::spacing, kPanel.height() - 64 - 28);
    // The m_writing check is what keeps a second tap from calling confirm again before the first
    // insert has answered.
    m_ok->onClick(this, [this] {
        if (_dialogOpened() && !m_writing) {
            confirm();
        }
    });
    m_cancel->onClick(this, [this] {
        if (_dialogOpened() && !m_writing) {
            cancel();
        }
    });
}

// The keypad does not belong to this dialog and can outlive it, so handlers that capture this must
// be removed.
AmountDialog::~AmountDialog()
{
    if (KeyboardNumeric* k = keypad()) {
        k->removeAllListeners(this);
    }
}

DisplayObject* AmountDialog::amountBox() const
{
    return m_amountBox;
}

QString AmountDialog::note() const
{
    return m_note->_getInputValue();
}

// Resets everything left from the last use (note, amount, writing flag) before showing the dialog,
// so one instance can be opened repeatedly.
void AmountDialog::open(const Texts& texts, double start)
{
    m_title->setHtmlText(texts.title);
    m_amountCaption->setHtmlText(texts.amountCaption);
    const QVariantMap employee = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    QString who = employee.value(QStringLiteral("name")).toString();
    const QString surname = employee.value(QStringLiteral("surname")).toString();
    // Without a surname no space is added after the name.
    if (!surname.isEmpty()) {
        who += QLatin1Char(' ') + surname;
    }
    // The name is data placed inside markup, so it is escaped; the texts from the subclass are set
    // as markup unchanged.
    m_user->setHtmlText(LangPack::tr(QStringLiteral("shift_dialog_user")) + QStringLiteral(" <b>") +
                        LangPack::escapeMarkup(who) + QStringLiteral("</b>"));
    m_user->setVisible(texts.showUser);
    m_currency->setText(Settings::text(SettingsKeys::currency_title));
    m_note->_changeOverlayText(texts.note);
    m_note->_setInputValue(QString());
    m_ok->_changeText(texts.ok);
    m_cancel->_changeText(texts.cancel);
    m_amount = start;
    m_writing = false;
    showAmount();
    // openDialog has to come before openKeypad, which returns at once unless the dialog counts as
    // open.
    openDialog(true);
    openKeypad();
}

void AmountDialog::showAmount()
{
    const int decimals = int(Settings::integer(SettingsKeys::number_decimal_precision, 2));
    m_amountField->setHtmlText(
        QStringLiteral("<b>") +
        LangPack::escapeMarkup(FormatHelper::_formatPrice(m_amount, decimals)) +
        QStringLiteral("</b>"));
}

// Connects the shared keypad to m_amount. It does nothing without a keypad, with the dialog closed
// or during a write, so the amount cannot change under a pending insert.
void AmountDialog::openKeypad()
{
    KeyboardNumeric* k = keypad();
    if (!k || !_dialogOpened() || m_writing) {
        return;
    }
    k->addEventListener(KeyboardNumeric::KEY_PRESS, this, [this](const CustomEvent& e) {
        // _apply works the key into m_amount, and the field is then redrawn from that number, so
        // m_amount is the value that counts and the text merely shows it.
        KeypadAmountEntry::_apply(m_amount, m_replace, e.params().value("key").toString());
        showAmount();
    });
    // Dropping both handlers on closing matters because the keypad is shared: keys typed later for
    // another field would otherwise change this amount.
    k->addEventListener(KeyboardNumeric::KEYBOARD_CLOSED, this,
                        [k, this](const CustomEvent&) { k->removeAllListeners(this); });
    m_replace = true;
    k->_show(m_amountBox);
}

// Employee and device are read at the moment of the call, and titles and codes are stored beside
// the ids, so the row keeps them as they were then.
QVariantMap AmountDialog::deviceAndEmployee()
{
    const QVariantMap employee = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    return {
        {QStringLiteral("pos_id"), Settings::integer(SettingsKeys::device_id)},
        {QStringLiteral("pos_title"), Settings::text(SettingsKeys::device_title)},
        {QStringLiteral("pos_prefix"), Settings::text(SettingsKeys::doc_prefix)},
        {QStringLiteral("employee_id"), employee.value(QStringLiteral("id"))},
        {QStringLiteral("employee_code"), employee.value(QStringLiteral("code"))},
        {QStringLiteral("employee_title"),
         employee.value(QStringLiteral("name")).toString() + QLatin1Char(' ') +
             employee.value(QStringLiteral("surname")).toString()},
    };
}

void AmountDialog::write(const QString& table, const QVariantMap& row)
{
    m_writing = true;
    PreventTouchOverlay::block(true);
    DbQuery::autoInsert(m_db, this, table, {row}, [this](bool ok, const QVariant& lastId) {
        // Flag and block are cleared on either outcome and before written, so a subclass may close
        // the dialog there. After a failure the amount and note are still in place for another
        // try.
        m_writing = false;
        PreventTouchOverlay::block(false);
        if (ok) {
            written(lastId);
        }
    });
}
