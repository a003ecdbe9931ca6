#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class SimStore;

// "moneta": the mobile-payment service behind the back office. A payment is started ("init"),
// answers "waiting" to the first `polls` status checks and then its outcome ("payed" with the
// transaction data, or "failed", "expired", "error"); it expires when checked after its validity.
// It can be cancelled while it waits, and a paid payment can be voided once. The outcome, the
// number of waiting polls and the validity are taken when the payment starts.
class MonetaService
{
public:
    MonetaService(SimStore& store, int polls, QString outcome, int validitySec)
        : m_store(store), m_polls(polls), m_outcome(std::move(outcome)), m_validitySec(validitySec)
    {
    }

    bool configure(int polls, const QString& outcome, int validitySec, QString& error);
    static QStringList outcomes();

    // The reply's `data` for a sub-action; `refuseError` (1 to 4) forces a refusal of "init" or
    // "void" (fault data_error).
    QJsonObject handle(const QString& subAction, const QString& dataText, const QString& device,
                       qint64 requestId, const QString& now, int refuseError);
    QJsonArray toJson() const;

private:
    struct Payment
    {
        QString id;
        QString device;
        double amount = 0;
        qint64 startedMs = 0;
        int pollsLeft = 0;
        QString outcome;
        int validitySec = 0;
        QString state; // waiting, payed, failed, expired, error, cancelled, voided
        QString referenceId;
        QString voidId;
        QJsonObject transactionData;
        int checks = 0;
    };
    QJsonObject init(const QJsonObject& d, const QString& device, const QString& now,
                     int refuseError);
    QJsonObject checkStatus(const QJsonObject& d, const QString& now);
    QJsonObject cancel(const QJsonObject& d);
    QJsonObject voidPayment(const QJsonObject& d, const QString& device, int refuseError);
    static QJsonObject refusal(int error, const QString& code, const QString& msg);

    SimStore& m_store;
    int m_polls;
    QString m_outcome;
    int m_validitySec;
    int m_counter = 0;
    QHash<QString, Payment> m_payments;
    QStringList m_order;
};
