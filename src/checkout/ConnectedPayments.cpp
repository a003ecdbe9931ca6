/*
 * Runs a card terminal or mobile payment for the checkout dialog and hands its result back. Each
 * attempt creates a fresh client, waits a short delay, attaches listeners and starts the
 * transaction; the client's events then update the slide, offer a retry or end in
 * continueWithResult after another delay. The timer members double as state: a nonzero one means
 * that step is still pending. Touch is blocked and released along the way, so each new path out
 * must leave it released.
 */
#include "checkout/ConnectedPayments.h"

#include "checkout/CheckoutSlide.h"
#include "checkout/PrintDialog.h"
#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "peripherals/Bankart/PaymentBankart.h"
#include "peripherals/Moneta/PaymentMoneta.h"
#include "ui/TextField.h"

namespace {
const QString kPos = QStringLiteral("pos_terminal");
const QString kMoneta = QStringLiteral("moneta");

// Gives null when the dialog lacks the slide or the slide lacks a field of that name.
TextField* field(PrintDialog& d, const QString& slide, const QString& name)
{
    CheckoutSlide* s = d.slide(slide);
    return s ? s->child<TextField>(name) : nullptr;
}
} // namespace

ConnectedPayments::ConnectedPayments(PrintDialog& dialog) : m_dialog(dialog) {}

ConnectedPayments::~ConnectedPayments()
{
    *m_alive = false;
    stop();
}

void ConnectedPayments::clearTimer(Clock::TimerId& id)
{
    if (id != 0) {
        Clock::clearTimer(id);
        id = 0;
    }
}

// Runs a step once after the delay. The slot is captured by reference and must be a member of this
// object; the lambda checks that the object still exists before touching it. An earlier timer in
// the slot is not cleared here.
void ConnectedPayments::later(Clock::TimerId& slot, qint64 ms, void (ConnectedPayments::*step)())
{
    // The timer may outlive this object; `alive` tells.
    std::weak_ptr<bool> alive = m_alive;
    slot = Clock::setTimeout(ms, [this, alive, &slot, step] {
        if (alive.lock()) {
            // Set to 0 before the step runs, because the step may arm the same slot again or, like
            // monetaCancel, read a timer as a sign of what is pending.
            slot = 0;
            (this->*step)();
        }
    });
}

void ConnectedPayments::offerRetryAndBack(CheckoutSlide* s)
{
    s->button(QStringLiteral("ok"))
        ->_changeText(LangPack::tr(QStringLiteral("print_dialog_button_retry")));
    s->button(QStringLiteral("ok"))->setVisible(true);
    s->button(QStringLiteral("back"))
        ->_changeText(LangPack::tr(QStringLiteral("print_dialog_button_back")));
    s->button(QStringLiteral("back"))->setVisible(true);
}

// The result is copied out and the member cleared before the dialog is called, so whatever the
// dialog starts in that call finds no old result.
void ConnectedPayments::continueWithResult()
{
    PrintDialog::releaseTouch();
    const QVariantMap result = m_result;
    m_result.clear();
    m_dialog.checkPaymentTypeContinue(result, true);
}

// Drops whatever is pending without calling _cancel on the mobile client. Once the timers and
// listeners are gone, no step or event of the old attempt reaches this object.
void ConnectedPayments::stop()
{
    clearTimer(m_startTimer);
    clearTimer(m_completeTimer);
    clearTimer(m_cancelTimer);
    dropBankart();
    dropMoneta();
    m_cancelling = false;
}

// Listeners go before the client, so nothing it raises afterwards arrives here. The empty pointer
// also tells posTerminalExecDelay that there is nothing to start.
void ConnectedPayments::dropBankart()
{
    if (m_bankart) {
        m_bankart->dispatcher().removeAllListeners(this);
        m_bankart.reset();
    }
}

void ConnectedPayments::dropMoneta()
{
    if (m_moneta) {
        m_moneta->dispatcher().removeAllListeners(this);
        m_moneta.reset();
    }
}

// Card terminal.

void ConnectedPayments::posTerminalExec()
{
    clearTimer(m_startTimer);
    dropBankart();
    m_bankart = PaymentBankart::create();
    // The amount is fixed now; a change in the dialog during the delay does not alter what is
    // charged.
    m_amount = m_dialog.amounts._paymentAmount;
    later(m_startTimer, kStartDelayMs, &ConnectedPayments::posTerminalExecDelay);
}

void ConnectedPayments::posTerminalExecDelay()
{
    if (!m_bankart) {
        return;
    }
    PrintDialog::blockTouch();
    // The listeners are attached before the transaction starts, so an event raised during that
    // call is not lost.
    EventDispatcher& d = m_bankart->dispatcher();
    d.addEventListener(QStringLiteral("bankartConnectError"), this,
                       [this](const CustomEvent&) { posTerminalConnectError(); });
    d.addEventListener(QStringLiteral("bankartStatus"), this,
                       [this](const CustomEvent& e) { posTerminalStatus(e.params()); });
    d.addEventListener(QStringLiteral("bankartComplete"), this,
                       [this](const CustomEvent& e) { posTerminalComplete(e.params()); });
    d.addEventListener(QStringLiteral("bankartError"), this,
                       [this](const CustomEvent& e) { posTerminalError(e.params()); });
    m_bankart->_transaction(m_amount);
}

void ConnectedPayments::posTerminalStatus(const QVariantMap& params)
{
    posTerminalOutputText(params.value(QStringLiteral("terminal_msg")).toString());
}

void ConnectedPayments::posTerminalOutputText(const QString& text)
{
    CheckoutSlide* s = m_dialog.slide(kPos);
    if (!s) {
        return;
    }
    s->text()->setVisible(false);
    if (TextField* caption = field(m_dialog, kPos, QStringLiteral("status_caption_txt"))) {
        caption->setVisible(true);
    }
    if (TextField* status = field(m_dialog, kPos, QStringLiteral("status_txt"))) {
        status->setText(text);
        status->setVisible(true);
    }
}

// Touch stays blocked from the start of the transaction until continueWithResult, while the
// terminal's last message remains readable for the delay.
void ConnectedPayments::posTerminalComplete(const QVariantMap& params)
{
    dropBankart();
    posTerminalOutputText(params.value(QStringLiteral("terminal_msg")).toString());
    m_result = params.value(QStringLiteral("full_data")).toMap();
    later(m_completeTimer, kCompleteDelayMs, &ConnectedPayments::posTerminalCompleteDelay);
}

void ConnectedPayments::posTerminalCompleteDelay()
{
    if (CustomButton* ok = m_dialog.slide(kPos)->button(QStringLiteral("ok"))) {
        ok->_changeText(QString());
        ok->setVisible(true);
    }
    continueWithResult();
}

// The attempt is over, so the slide stays with its message and offers retry and back. A connection
// error goes to a slide of its own instead.
void ConnectedPayments::posTerminalError(const QVariantMap& params)
{
    dropBankart();
    PrintDialog::releaseTouch();
    CheckoutSlide* s = m_dialog.slide(kPos);
    offerRetryAndBack(s);
    posTerminalOutputText(params.value(QStringLiteral("terminal_msg")).toString());
}

void ConnectedPayments::posTerminalConnectError()
{
    dropBankart();
    PrintDialog::releaseTouch();
    m_dialog._show(QStringLiteral("pos_terminal_error"));
}

// Mobile payment.

void ConnectedPayments::monetaExec()
{
    clearTimer(m_startTimer);
    dropMoneta();
    m_cancelling = false;
    m_moneta = PaymentMoneta::create();
    m_amount = m_dialog.amounts._paymentAmount;
    later(m_startTimer, kStartDelayMs, &ConnectedPayments::monetaExecDelay);
}

// Also called when a cancel has failed, to put the payment listeners back. The old ones are
// removed first, otherwise one event would be handled twice.
void ConnectedPayments::listenMonetaPayment()
{
    EventDispatcher& d = m_moneta->dispatcher();
    d.removeAllListeners(this);
    d.addEventListener(QStringLiteral("monetaStatus"), this,
                       [this](const CustomEvent& e) { monetaStatus(e.params()); });
    d.addEventListener(QStringLiteral("monetaComplete"), this,
                       [this](const CustomEvent& e) { monetaComplete(e.params()); });
    d.addEventListener(QStringLiteral("monetaError"), this,
                       [this](const CustomEvent& e) { monetaError(e.params()); });
}

void ConnectedPayments::monetaExecDelay()
{
    if (!m_moneta) {
        return;
    }
    PrintDialog::blockTouch();
    listenMonetaPayment();
    m_moneta->_transaction(m_amount);
}

// Releases touch, so the payer's wait can be cancelled. Only the keys present are applied; the
// other fields keep their last text. A status that is none of the four known ones shows the
// general error in red.
void ConnectedPayments::monetaStatus(const QVariantMap& params)
{
    PrintDialog::releaseTouch();
    if (params.contains(QStringLiteral("ussd"))) {
        field(m_dialog, kMoneta, QStringLiteral("token_txt"))
            ->setHtmlText(QStringLiteral("<b>") +
                          LangPack::escapeMarkup(params.value(QStringLiteral("ussd")).toString()) +
                          QStringLiteral("</b>"));
    }
    if (params.contains(QStringLiteral("ussd_pin"))) {
        field(m_dialog, kMoneta, QStringLiteral("token_pin_txt"))
            ->setText(params.value(QStringLiteral("ussd_pin")).toString());
    }
    if (params.contains(QStringLiteral("timeoutTime"))) {
        field(m_dialog, kMoneta, QStringLiteral("validity_txt"))
            ->setText(params.value(QStringLiteral("timeoutTime")).toString());
    }
    if (params.contains(QStringLiteral("status"))) {
        const QString status = params.value(QStringLiteral("status")).toString();
        QString key = QStringLiteral("print_dialog_moneta_status_error");
        QColor colour(0xFF, 0x00, 0x00);
        if (status == QLatin1String("waiting")) {
            key = QStringLiteral("print_dialog_moneta_status_waiting");
            colour = QColor(0xFF, 0x7C, 0x35);
        } else if (status == QLatin1String("payed")) {
            key = QStringLiteral("print_dialog_moneta_status_payed");
            colour = QColor(0x00, 0xCC, 0x00);
        } else if (status == QLatin1String("expired")) {
            key = QStringLiteral("print_dialog_moneta_status_expired");
        } else if (status == QLatin1String("failed")) {
            key = QStringLiteral("print_dialog_moneta_status_failed");
        }
        TextField* t = field(m_dialog, kMoneta, QStringLiteral("status_txt"));
        t->setColor(colour);
        t->setHtmlText(LangPack::tr(key));
    }
}

// May arrive while a cancel waits for its next try; that timer is cleared, since the payment now
// stands. Touch is blocked again because the status events had released it.
void ConnectedPayments::monetaComplete(const QVariantMap& params)
{
    clearTimer(m_cancelTimer);
    m_cancelling = false;
    dropMoneta();
    PrintDialog::blockTouch();
    m_result = params.value(QStringLiteral("full_data")).toMap();
    later(m_completeTimer, kCompleteDelayMs, &ConnectedPayments::monetaCompleteDelay);
}

void ConnectedPayments::monetaCompleteDelay()
{
    CheckoutSlide* s = m_dialog.slide(kMoneta);
    s->button(QStringLiteral("cancel"))->setVisible(false);
    s->button(QStringLiteral("ok"))->_changeText(QString());
    s->button(QStringLiteral("ok"))->setVisible(true);
    continueWithResult();
}

// Codes 1 to 4 and 100 open the error slide with the parameters. Any other, such as 7, or a
// missing one, which reads as 0, stays on this slide with retry and back; Cancel is hidden because
// the client is already gone.
void ConnectedPayments::monetaError(const QVariantMap& params)
{
    dropMoneta();
    PrintDialog::releaseTouch();
    const int error = params.value(QStringLiteral("error")).toInt();
    if ((error >= 1 && error <= 4) || error == 100) {
        m_dialog._show(QStringLiteral("moneta_error"), params);
        return;
    }
    CheckoutSlide* s = m_dialog.slide(kMoneta);
    s->button(QStringLiteral("cancel"))->setVisible(false);
    offerRetryAndBack(s);
}

// Acts by the stage of the attempt: a start still pending is simply dropped, a missing client
// means nothing to do, and a running payment is asked to cancel. It is also the step that the busy
// timer repeats.
void ConnectedPayments::monetaCancel()
{
    if (m_startTimer != 0) {
        // Not started yet: the start is dropped and nothing reaches the service.
        clearTimer(m_startTimer);
        dropMoneta();
        monetaCancelComplete();
        return;
    }
    if (!m_moneta) {
        return;
    }
    m_cancelling = true;
    PrintDialog::blockTouch();
    EventDispatcher& d = m_moneta->dispatcher();
    // The payment listeners are swapped for the cancel's own. Status events are no longer heard,
    // which matters because monetaStatus would release touch in the middle of the cancel.
    d.removeAllListeners(this);
    // The same event reports both a finished payment and a finished cancel; only full_data tells
    // them apart.
    d.addEventListener(QStringLiteral("monetaComplete"), this, [this](const CustomEvent& e) {
        if (e.params().contains(QStringLiteral("full_data"))) {
            // Paid before the cancel took: the payment stands and is entered.
            monetaComplete(e.params());
            return;
        }
        monetaCancelComplete();
    });
    d.addEventListener(QStringLiteral("monetaError"), this, [this](const CustomEvent& e) {
        if (m_cancelTimer != 0) {
            // The cancel is still waiting for the busy client, so nothing was cancelled: the
            // attempt itself ended (its validity ran out, say) and is shown as such.
            clearTimer(m_cancelTimer);
            m_cancelling = false;
            monetaError(e.params());
            return;
        }
        // The cancel failed: the attempt goes on, and Cancel can be tapped again.
        m_cancelling = false;
        listenMonetaPayment();
        PrintDialog::releaseTouch();
    });
    d.addEventListener(QStringLiteral("monetaBusy"), this,
                       [this](const CustomEvent&) { monetaCancelBusy(); });
    m_moneta->_cancel();
}

// Reached from a start that was dropped and from a confirmed cancel; both return to the choice of
// payment type.
void ConnectedPayments::monetaCancelComplete()
{
    m_cancelling = false;
    dropMoneta();
    PrintDialog::releaseTouch();
    m_dialog._show(QStringLiteral("payment_type"), {{QStringLiteral("restart"), false}});
}

// The retry runs monetaCancel from the top with m_cancelTimer back at 0, so an error after it
// counts as the cancel's failure and not as the end of the attempt, unless the client is busy
// again.
void ConnectedPayments::monetaCancelBusy()
{
    // The cancel's listeners stay: a payment completed meanwhile is still heard.
    later(m_cancelTimer, kCancelRetryMs, &ConnectedPayments::monetaCancel);
}
