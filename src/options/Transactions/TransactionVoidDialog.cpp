/*
 * Runs the void of one payment over three panels, of which _show makes one visible: the info panel
 * with the reason, the card terminal's status and an error. A tap on Void checks the right and the
 * row, then a card payment waits kStartDelayMs on the status panel before startCardVoid, while a
 * mobile payment starts at once from the info panel. Each void holds a client object, and the
 * handlers that end it drop the client first, lift the block and then change the display. The held
 * row and the typed reason outlast the panel changes, so Retry and Back work on the same payment.
 */
#include "options/Transactions/TransactionVoidDialog.h"

#include "backoffice/Sync/Sync.h"
#include "core/Settings.h"
#include "peripherals/Bankart/PaymentBankart.h"
#include "peripherals/Moneta/PaymentMoneta.h"
#include "shell/CustomButton.h"
#include "shell/CustomLoginInput.h"
#include "shell/GlobalStore.h"
#include "ui/TextField.h"
#include "ui/Theme.h"

namespace {

const QColor kStatusColour(0x2B, 0xA3, 0xD5);
// dropCardVoid unregisters by this list. An event type that startCardVoid listens to must also
// stand here, or its listener stays on the dropped client.
const QStringList kBankartEvents = {
    QStringLiteral("bankartStatus"), QStringLiteral("bankartComplete"),
    QStringLiteral("bankartError"), QStringLiteral("bankartConnectError")};

} // namespace

TransactionVoidDialog::TransactionVoidDialog(QGraphicsItem* parent)
    : OptionDialog(QStringLiteral("transaction_void_dialog_mc"), QSizeF(520, 420), parent)
{
    const qreal inner = innerWidth();
    const qreal half = halfWidth();
    const qreal left = leftX();
    const qreal right = rightX();

    m_info = slide(QStringLiteral("transaction_info_mc"));
    m_infoTitle = label(m_info, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_reference = label(m_info, QStringLiteral("reference_txt"), Theme::fontBody + 2, true, 76);
    m_kind =
        label(m_info, QStringLiteral("kind_txt"), Theme::fontBody, false, 116, Theme::textMuted);
    m_date =
        label(m_info, QStringLiteral("date_txt"), Theme::fontBody, false, 148, Theme::textMuted);
    m_amount =
        label(m_info, QStringLiteral("amount_txt"), Theme::fontBody, false, 180, Theme::textMuted);
    m_reason = new CustomLoginInput(QStringLiteral("reason_mc"), inner, QPointF(left, 228), m_info);
    m_reason->setOriginalPos(m_reason->pos());
    m_cancel =
        button(QStringLiteral("cancel_btn"), left, half, CustomButton::Look::Neutral, m_info);
    m_void = button(QStringLiteral("void_btn"), right, half, CustomButton::Look::Danger, m_info);
    // While a client exists Cancel does nothing, so this button can't close the dialog in the
    // middle of a void.
    m_cancel->onClick(this, [this] {
        if (!voidRunning()) {
            _hide();
        }
    });
    m_void->onClick(this, [this] { voidTapped(); });

    m_statusSlide = slide(QStringLiteral("void_status_bankart_mc"));
    m_statusTitle = label(m_statusSlide, QStringLiteral("title_txt"), Theme::fontTitle, true, 20);
    m_instruction =
        label(m_statusSlide, QStringLiteral("instruction_txt"), Theme::fontBody, false, 100);
    // Shares its height with the instruction. The instruction shows until the terminal reports
    // something, then this label takes its place.
    m_statusLabel = label(m_statusSlide, QStringLiteral("status_label_txt"), Theme::fontBody, false,
                          100, Theme::textMuted);
    m_status = label(m_statusSlide, QStringLiteral("status_txt"), Theme::fontBody + 2, true, 140,
                     kStatusColour);
    m_status->setBox(panelSize().width() - 2 * Theme::padding, 120);
    m_statusBack =
        button(QStringLiteral("back_btn"), left, half, CustomButton::Look::Neutral, m_statusSlide);
    m_retry = button(QStringLiteral("retry_btn"), right, half, CustomButton::Look::Primary,
                     m_statusSlide);
    // Passing no row keeps the held one, and restart=false keeps the reason already typed.
    m_statusBack->onClick(this, [this] {
        _show(nullptr, INFO, {{QStringLiteral("restart"), false}});
    });
    // Retry takes the whole way through the status panel again, so the texts and buttons are reset
    // and the start delay applies once more.
    m_retry->onClick(this, [this] { _show(nullptr, STATUS_BANKART); });

    // One panel serves both kinds of error; _show fills in the title and text by slide name.
    m_errorSlide = slide(QStringLiteral("void_error_mc"));
    m_errorTitle = label(m_errorSlide, QStringLiteral("error_title_txt"), Theme::fontTitle, true,
                         20, Theme::danger);
    m_errorText = label(m_errorSlide, QStringLiteral("error_txt"), Theme::fontBody, false, 84);
    m_errorText->setBox(panelSize().width() - 2 * Theme::padding, 200);
    m_errorBack =
        button(QStringLiteral("back_btn"), left, inner, CustomButton::Look::Neutral, m_errorSlide);
    m_errorBack->onClick(this, [this] {
        _show(nullptr, INFO, {{QStringLiteral("restart"), false}});
    });
}

// The timer callback and the client listeners capture this dialog, so they are withdrawn before it
// goes.
TransactionVoidDialog::~TransactionVoidDialog()
{
    if (m_startTimer) {
        Clock::clearTimer(m_startTimer);
    }
    dropCardVoid();
    dropMobileVoid();
}

void TransactionVoidDialog::_show(const TransactionRow* row, const QString& askedSlide,
                                  const QVariantMap& givenOptions)
{
    const QString slideName = askedSlide;
    // The row is copied, so the dialog doesn't depend on the caller's object, which in the
    // transactions screen is a local variable.
    if (row) {
        m_row = *row;
    }
    // An empty map means a fresh start with an empty reason field. Only a caller that passes
    // restart=false keeps the text.
    const QVariantMap options =
        givenOptions.isEmpty() ? QVariantMap{{QStringLiteral("restart"), true}} : givenOptions;
    m_current = slideName;
    m_info->setVisible(false);
    m_statusSlide->setVisible(false);
    m_errorSlide->setVisible(false);
    if (slideName == STATUS_BANKART) {
        m_statusTitle->setText(langText("transaction_void_dialog_title"));
        m_instruction->setText(langText("print_dialog_pos_terminal_text"));
        m_instruction->setVisible(true);
        m_statusLabel->setText(langText("print_dialog_pos_terminal_status"));
        m_statusLabel->setVisible(false);
        m_status->setText(QString());
        m_status->setVisible(false);
        m_statusBack->_changeText(buttonText("print_dialog_button_back"));
        m_retry->_changeText(buttonText("print_dialog_button_retry"));
        m_statusBack->setVisible(false);
        m_retry->setVisible(false);
        m_statusSlide->setVisible(true);
        // Only one start may be pending. If the panel is shown at 0 ms and again at 100 ms, the
        // first timer is dropped and a single void starts at 400 ms.
        if (m_startTimer) {
            Clock::clearTimer(m_startTimer);
        }
        m_startTimer = Clock::setTimeout(
            kStartDelayMs,
            [this] {
                // The timer is spent, so its id is cleared first; cardVoidPending() then turns
                // false and a later cancel has nothing to clear.
                m_startTimer = 0;
                startCardVoid();
            },
            this);
    } else if (slideName == ERROR_BANKART || slideName == ERROR_MONETA) {
        if (slideName == ERROR_BANKART) {
            m_errorTitle->setText(langText("print_dialog_pos_terminal_error_title"));
            m_errorText->setHtmlText(langText("print_dialog_connect_error_lan"));
        } else {
            m_errorTitle->setText(langText("print_dialog_moneta_error_title"));
            m_errorText->setHtmlText(PaymentMoneta::errorText(options));
        }
        m_errorBack->_changeText(buttonText("print_dialog_button_back"));
        m_errorSlide->setVisible(true);
    } else {
        // Any slide name not handled above lands here too, but voidTapped acts only when the name
        // is INFO.
        m_infoTitle->setText(langText("transaction_void_dialog_title"));
        m_reference->setText(m_row.reference_id);
        m_kind->setText(langText("transaction_void_dialog_card_type") + QLatin1Char(' ') +
                        m_row.kindText());
        m_date->setText(langText("transaction_void_dialog_datetime") + QLatin1Char(' ') +
                        m_row.dateTimeText());
        m_amount->setText(langText("transaction_void_dialog_total_price") + QLatin1Char(' ') +
                          m_row.amountText());
        m_reason->_changeOverlayText(langText("transaction_void_dialog_reason"));
        if (options.value(QStringLiteral("restart"), true).toBool()) {
            m_reason->_setInputValue(QString());
        }
        // Also brings back the normal button text after startMobileVoid has changed it to the
        // "voiding" one.
        m_void->_changeText(buttonText("transaction_void_button_void"));
        m_cancel->_changeText(buttonText("transaction_void_button_cancel"));
        m_info->setVisible(true);
    }
    present();
}

void TransactionVoidDialog::voidTapped()
{
    // Two checks are needed: a mobile void runs while INFO is still the current slide, and a card
    // void waiting for its timer has no client yet.
    if (voidRunning() || m_current != INFO) {
        return;
    }
    // The right and the row are checked again here: the list may be older than either.
    const QVariantMap user = GlobalStore::get(GlobalStore::LOCAL_USER_DATA).toMap();
    if (!Settings::isOnValue(user.value(QStringLiteral("manager"))) || !m_row.isVoidable()) {
        return;
    }
    // A row of neither kind starts nothing, and the info panel stays as it is.
    if (m_row.isCard()) {
        _show(nullptr, STATUS_BANKART);
    } else if (m_row.isMobile()) {
        startMobileVoid();
    }
}

void TransactionVoidDialog::startCardVoid()
{
    // Each of the three events that end the void lifts this block again; a further ending would
    // have to do the same.
    block(true);
    dropCardVoid();
    m_bankart = PaymentBankart::create();
    // The local copy keeps the client alive until this method returns, even if an event sent
    // within _void makes a handler reset m_bankart.
    auto client = m_bankart;
    client->addEventListener(QStringLiteral("bankartStatus"), this, [this](const CustomEvent& e) {
        m_instruction->setVisible(false);
        m_statusLabel->setVisible(true);
        showStatus(e.params().value(QStringLiteral("terminal_msg")).toString());
    });
    // The client is dropped before succeeded(), so voidRunning() is already false when the dialog
    // closes and the list is refreshed.
    client->addEventListener(QStringLiteral("bankartComplete"), this, [this](const CustomEvent& e) {
        dropCardVoid();
        block(false);
        showStatus(e.params().value(QStringLiteral("terminal_msg")).toString());
        succeeded();
    });
    // A terminal error stays on the status panel, where its message can be read beside Back and
    // Retry. A failed connection goes to the error panel instead.
    client->addEventListener(QStringLiteral("bankartError"), this, [this](const CustomEvent& e) {
        dropCardVoid();
        block(false);
        m_statusBack->setVisible(true);
        m_retry->setVisible(true);
        m_instruction->setVisible(false);
        m_statusLabel->setVisible(true);
        showStatus(e.params().value(QStringLiteral("terminal_msg")).toString());
        Sync::_exec({QStringLiteral("transactions")});
    });
    client->addEventListener(QStringLiteral("bankartConnectError"), this,
                             [this](const CustomEvent&) {
                                 dropCardVoid();
                                 block(false);
                                 _show(nullptr, ERROR_BANKART);
                             });
    // The terminal finds the payment by its own transaction number, whereas a mobile void goes by
    // the reference.
    client->_void(m_row.bankart_trans_number, m_row.price_total, m_reason->_getInputValue());
}

void TransactionVoidDialog::startMobileVoid()
{
    block(true);
    // A mobile void has no status panel, so the button's text is what shows that it is running.
    m_void->_changeText(buttonText("print_dialog_button_voiding"));
    dropMobileVoid();
    m_moneta = PaymentMoneta::create();
    auto client = m_moneta;
    client->addEventListener(QStringLiteral("monetaComplete"), this, [this](const CustomEvent&) {
        dropMobileVoid();
        block(false);
        succeeded();
    });
    client->addEventListener(QStringLiteral("monetaError"), this, [this](const CustomEvent& e) {
        dropMobileVoid();
        block(false);
        // The event's parameters travel as the slide options, from which PaymentMoneta::errorText
        // words the message.
        _show(nullptr, ERROR_MONETA, e.params());
    });
    client->_void(m_row.reference_id, m_reason->_getInputValue());
}

void TransactionVoidDialog::dropCardVoid()
{
    // Listeners go before the pointer is reset, because startCardVoid may still hold the same
    // client and its later events must not reach this dialog. Without a client the call does
    // nothing.
    if (m_bankart) {
        for (const QString& type : kBankartEvents) {
            m_bankart->removeEventListener(type, this);
        }
        m_bankart.reset();
    }
}

void TransactionVoidDialog::dropMobileVoid()
{
    if (m_moneta) {
        m_moneta->removeEventListener(QStringLiteral("monetaComplete"), this);
        m_moneta->removeEventListener(QStringLiteral("monetaError"), this);
        m_moneta.reset();
    }
}

void TransactionVoidDialog::showStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(true);
}

void TransactionVoidDialog::succeeded()
{
    // The dialog closes first, then its listeners reload from the local database, and only then is
    // the synchronisation started.
    _hide();
    dispatchEvent(REFRESH_LIST);
    Sync::_exec({QStringLiteral("transactions")});
}

void TransactionVoidDialog::cancelPendingStart()
{
    if (m_startTimer) {
        Clock::clearTimer(m_startTimer);
        m_startTimer = 0;
    }
}

void TransactionVoidDialog::_hide(bool immediate)
{
    // A card void still waiting for its start never reaches the terminal once the dialog goes.
    cancelPendingStart();
    ModalDialog::_hide(immediate);
}

void TransactionVoidDialog::hidden()
{
    ModalDialog::hidden();
    // Cancels once more at the end of closing, in case a start was set after _hide had cleared the
    // timer.
    cancelPendingStart();
}

TextField* TransactionVoidDialog::label(DisplayObject* parent, const QString& name, qreal size,
                                        bool bold, qreal y, const QColor& colour) const
{
    TextField* t = OptionDialog::label(parent, name, size, bold, y, colour);
    t->setWordWrap(true);
    return t;
}
