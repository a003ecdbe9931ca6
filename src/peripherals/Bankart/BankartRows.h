#pragma once

#include <QString>
#include <QVariantMap>

// The rows a card operation stores: the transaction, its card detail and the exchange log.
class BankartRows
{
public:
    // MD5 of the local date-time text and a random fraction, 32 lower-case hex digits.
    static QString uniqueId();
    // payment_transactions for an approved response (with payment_system set).
    static QVariantMap transaction(const QVariantMap& response, const QString& note);
    // payment_transactions_bankart without payment_trans_id.
    static QVariantMap detail(const QVariantMap& response);
    static QVariantMap log(const QString& logText);
};
