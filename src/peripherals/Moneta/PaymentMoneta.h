#pragma once

#include "core/EventSource.h"
#include "platform/Clock.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class SQLite;

// One mobile payment (with its possible cancellation) or one void of a mobile payment, carried
// out through the back-office action "moneta". Events on the object's own registry:
// "monetaStatus", "monetaComplete" ({full_data} for a stored payment or void, {} for a
// cancellation), "monetaError" and "monetaBusy". Hold it in a shared_ptr (create()); work in
// flight keeps it alive. A second payment or void on one object is ignored.
class PaymentMoneta : public EventSource, public std::enable_shared_from_this<PaymentMoneta>
{
public:
    static constexpr int _checkFirstInterval = 10; // seconds from the accepted start
    static constexpr int _checkInterval = 5;       // seconds between status checks
    static constexpr int _validityTimeoutSec = 180;
    // A request the busy back-office client refuses is tried again this often, this long.
    static constexpr int kRetryMs = 500;
    static constexpr int kRetryForMs = 10000;

    static std::shared_ptr<PaymentMoneta> create();
    // The text (with markup) that tells the user of a "monetaError" {error, error_code,
    // error_msg}.
    static QString errorText(const QVariantMap& error);
    ~PaymentMoneta();
    PaymentMoneta(const PaymentMoneta&) = delete;
    PaymentMoneta& operator=(const PaymentMoneta&) = delete;

    void _transaction(double amount);
    void _cancel();
    void _void(const QString& referenceId, const QString& note = {});

private:
    struct Request
    {
        QString action;
        QString data;
        std::function<void(const QVariantMap& data)> complete;
        std::function<void()> error;     // transport or format
        std::function<void()> authError; // the back office refused
        std::function<void()> refused;   // the client took no request
    };

    PaymentMoneta();
    void send(const Request& request);
    void dropApiListeners();
    // Sends `request`; a refusal by the client is tried again every 0.5 s for up to 10 s, then
    // `giveUp` runs ("monetaError" {error: 100} when none is given).
    void sendRetrying(Request request, qint64 startedMs, std::function<void()> giveUp = {});

    void onStartAccepted(const QVariantMap& data);
    void transactionCheckStatus();
    void scheduleCheck(int seconds);
    void onStatus(const QVariantMap& data);
    void validityCountdownLoop();
    void startCountdown();
    void stopCountdown();
    void requestAuthError();
    void sendVoid(const QVariantMap& sale);
    void transactionWrite(QVariantMap record, bool isVoid);
    bool begin(const char* name);
    void fail(const QVariantMap& params);
    void end();

    std::shared_ptr<SQLite> m_db;
    bool m_started = false;
    bool m_ended = false;
    bool m_cancelling = false;
    QString m_transactionId;
    QString m_referenceId;
    QString m_note;
    int m_secondsLeft = 0;
    Clock::TimerId m_countdown = 0;
    Clock::TimerId m_check = 0;
    Clock::TimerId m_retry = 0;
};
