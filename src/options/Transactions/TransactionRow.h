#pragma once

#include <QString>
#include <QVariantMap>

// One row of the transactions list, a card-terminal or mobile payment or void, as the list
// query gives it; the void dialog gets its own copy.
struct TransactionRow
{
    qint64 id = 0;
    QString payment_system; // "bankart_terminal" or "monetaAPI"
    QString reference_id;
    QString transaction_datetime;
    double price_total = 0;
    int status = 0; // 1 payment, 2 void
    int voided = 0;
    QString bankart_card_name;
    QString bankart_trans_number;

    static TransactionRow fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;

    bool isCard() const { return payment_system == QLatin1String("bankart_terminal"); }
    bool isMobile() const { return payment_system == QLatin1String("monetaAPI"); }
    // A payment no void stands against yet.
    bool isVoidable() const { return status != 2 && voided == 0; }
    // The card name (or "Pay. Card"), "Moneta", or nothing for another kind.
    QString kindText() const;
    // Date and time by the format settings, without seconds.
    QString dateTimeText() const;
    QString amountText() const;
};
