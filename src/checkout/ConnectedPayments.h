#pragma once

#include "platform/Clock.h"

#include <QVariantMap>

#include <memory>

class CheckoutSlide;
class PaymentBankart;
class PaymentMoneta;
class PrintDialog;

// The card-terminal and mobile payments of the checkout, one attempt at a time, each on a new
// client object. An approved result is held 1.5 s and then handed to the close rule.
// A mobile cancel that the service answers with a completed payment completes it; a cancel
// that fails is no cancel: the attempt goes on, with Cancel offered again.
class ConnectedPayments
{
public:
    static constexpr qint64 kStartDelayMs = 300;
    static constexpr qint64 kCompleteDelayMs = 1500;
    static constexpr qint64 kCancelRetryMs = 500;

    explicit ConnectedPayments(PrintDialog& dialog);
    ~ConnectedPayments();

    void posTerminalExec();
    void posTerminalExecDelay();
    void posTerminalStatus(const QVariantMap& params);
    void posTerminalOutputText(const QString& text);
    void posTerminalComplete(const QVariantMap& params);
    void posTerminalCompleteDelay();
    void posTerminalError(const QVariantMap& params);
    void posTerminalConnectError();

    void monetaExec();
    void monetaExecDelay();
    void monetaStatus(const QVariantMap& params);
    void monetaComplete(const QVariantMap& params);
    void monetaCompleteDelay();
    void monetaError(const QVariantMap& params);
    void monetaCancel();
    void monetaCancelComplete();
    void monetaCancelBusy();

    // Drops whatever attempt or delayed call is in hand (the dialog closes).
    void stop();
    bool startPending() const { return m_startTimer != 0; }
    const std::shared_ptr<PaymentMoneta>& moneta() const { return m_moneta; }
    const std::shared_ptr<PaymentBankart>& bankart() const { return m_bankart; }

private:
    void dropBankart();
    void dropMoneta();
    void listenMonetaPayment();
    void clearTimer(Clock::TimerId& id);
    // Runs `step` after `ms` unless this object is gone by then; `slot` holds the timer until.
    void later(Clock::TimerId& slot, qint64 ms, void (ConnectedPayments::*step)());
    void offerRetryAndBack(CheckoutSlide* s);
    // Touch back, then the payment's result entered on the payment slide.
    void continueWithResult();

    PrintDialog& m_dialog;
    std::shared_ptr<PaymentBankart> m_bankart;
    std::shared_ptr<PaymentMoneta> m_moneta;
    QVariantMap m_result;
    double m_amount = 0;
    Clock::TimerId m_startTimer = 0;
    Clock::TimerId m_completeTimer = 0;
    Clock::TimerId m_cancelTimer = 0;
    bool m_cancelling = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
