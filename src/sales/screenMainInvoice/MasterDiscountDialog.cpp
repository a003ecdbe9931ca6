/*
 * Edits the document discount and reports it while it is being typed. _show takes the starting
 * value from the source, opens the dialog and then the keypad; each key changes m_amount through
 * KeypadPercentEntry, is sent on and then shown. Closing therefore has nothing left to confirm,
 * and it does not bring the earlier value back. The keypad is shared, so the listeners added in
 * openKeypad have to go when it closes or when this dialog is destroyed.
 */
#include "sales/screenMainInvoice/MasterDiscountDialog.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "sales/screenMainInvoice/KeypadPercentEntry.h"
#include "shell/CustomButton.h"
#include "shell/GlobalStore.h"
#include "shell/Keyboards/KeyboardNumeric.h"
#include "ui/RectShape.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {
constexpr qreal kPanelW = 460;
constexpr qreal kPanelH = 260;
constexpr qreal kButtonW = 180;
} // namespace

MasterDiscountDialog::MasterDiscountDialog(QGraphicsItem* parent)
    : ModalDialog(QStringLiteral("master_discount_dialog_mc"), QSizeF(kPanelW, kPanelH), parent)
{
    DisplayObject* p = panel();
    m_title = new TextField(p);
    m_title->setFontSize(Theme::fontTitle);
    m_title->setBold(true);
    m_title->setPos(2 * Theme::padding, 2 * Theme::padding);
    m_label = new TextField(p);
    m_label->setFontSize(Theme::fontBody);
    m_label->setColor(Theme::textMuted);
    m_label->setBox(140, Theme::touchTarget);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setPos(2 * Theme::padding, 90);
    auto* box = new RectShape(200, Theme::touchTarget, Theme::light, Theme::radius, p);
    box->setName(QStringLiteral("amount_box"));
    box->setPos(kPanelW - 2 * Theme::padding - 200, 90);
    m_amountField = new TextField(box);
    m_amountField->setName(QStringLiteral("amount_mc"));
    m_amountField->setFontSize(Theme::fontTitle);
    m_amountField->setColor(Theme::textOnLight);
    m_amountField->setBox(200 - 2 * Theme::padding, Theme::touchTarget);
    m_amountField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_amountField->setPos(Theme::padding, 0);
    m_amountField->setMouseEnabled(false);
    // A tap on the amount opens the keypad again, and the next digit then starts a new value.
    box->addEventListener(CLICK, this, [this](const CustomEvent&) { openKeypad(); });

    const QSizeF size(kButtonW, Theme::touchTarget);
    const qreal y = kPanelH - 2 * Theme::padding - Theme::touchTarget;
    m_clear = new CustomButton(QStringLiteral("clear_button_mc"), size, CustomButton::Look::Neutral,
                               true, 4, p);
    m_clear->setPos(kPanelW / 2 - Theme::spacing - kButtonW, y);
    m_ok = new CustomButton(QStringLiteral("ok_button_mc"), size, CustomButton::Look::Primary, true,
                            4, p);
    m_ok->setPos(kPanelW / 2 + Theme::spacing, y);
    // OK sends no amount, because each key has already sent its own.
    m_ok->onClick(this, [this] { _hide(); });
    // The amount is 0 and the dialog hidden before "cleared" goes out, so a listener finds both
    // already settled.
    m_clear->onClick(this, [this] {
        m_amount = 0;
        showAmount();
        _hide();
        dispatchAction(QStringLiteral("cleared"));
    });
    setVisible(false);
}

MasterDiscountDialog::~MasterDiscountDialog()
{
    // The QPointer is null if the keypad was destroyed first. Otherwise the listeners must go, as
    // they capture this dialog.
    if (m_keypad) {
        m_keypad->removeAllListeners(this);
    }
}

void MasterDiscountDialog::_show()
{
    m_title->setText(LangPack::tr(QStringLiteral("master_discount_dialog_title")));
    m_label->setText(LangPack::tr(QStringLiteral("master_discount_dialog_discount")));
    // Without a source the entry starts from 0. The value must be in place before the keypad
    // opens, since minus and Del work on it.
    m_amount = m_source ? m_source() : 0;
    showAmount();
    m_ok->_changeText(LangPack::tr(QStringLiteral("master_discount_dialog_button_close")));
    m_clear->_changeText(LangPack::tr(QStringLiteral("master_discount_dialog_button_clear")));
    openDialog();
    openKeypad();
}

void MasterDiscountDialog::showAmount()
{
    m_amountField->setHtmlText(QStringLiteral("<b>") + FormatHelper::_formatNumber(m_amount) +
                               QStringLiteral("</b>"));
}

void MasterDiscountDialog::openKeypad()
{
    auto* kb = GlobalStore::objectAs<KeyboardNumeric>(GlobalStore::VKEYBOARD_NUMERIC);
    // With no keypad registered, the dialog stays open and its two buttons still work.
    if (!kb) {
        return;
    }
    m_reset = true;
    m_keypad = kb;
    kb->addEventListener(KeyboardNumeric::KEY_PRESS, this, [this](const CustomEvent& e) {
        // Starting from 10, the keys "1" and "5" send 1 and then 15: the reset flag drops the 10
        // at the first digit only.
        KeypadPercentEntry::_apply(m_amount, m_reset,
                                   e.params().value(QStringLiteral("key")).toString());
        dispatchAction(QStringLiteral("changed"), m_amount);
        showAmount();
    });
    // Once the keypad closes, keys typed for another field must no longer change this amount.
    kb->addEventListener(KeyboardNumeric::KEYBOARD_CLOSED, this, [this](const CustomEvent&) {
        if (m_keypad) {
            m_keypad->removeAllListeners(this);
        }
    });
    kb->_show(m_amountField);
}
