/*
 * Builds the column maps for the rows a card operation leaves behind and writes none of them
 * itself. PaymentBankart makes the transaction and detail maps from one approved response and
 * hands them, like the log map, to PaymentRowWriter. The functions share no state; transaction and
 * log each draw a fresh id.
 */
#include "peripherals/Bankart/BankartRows.h"

#include "core/FormatHelper.h"
#include "core/NumberText.h"
#include "core/SignedInEmployee.h"
#include "peripherals/Bankart/TerminalResponse.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

QString BankartRows::uniqueId()
{
    const QString seed = FormatHelper::_getNow(true) +
                         NumberText::fromDouble(QRandomGenerator::global()->generateDouble());
    return QString::fromLatin1(
        QCryptographicHash::hash(seed.toUtf8(), QCryptographicHash::Md5).toHex());
}

QVariantMap BankartRows::transaction(const QVariantMap& response, const QString& note)
{
    const QString type = response.value(QStringLiteral("trans_type")).toString();
    const double amount = response.value(QStringLiteral("trans_amount")).toDouble();
    double price = 0;
    int status = 0;
    // A sale keeps its sign and gets status 1, a void is booked negative with status 2: an amount
    // of 12.5 gives a price_total of -12.5. Another type leaves both at 0.
    if (type == QLatin1String("01")) {
        price = amount;
        status = 1;
    } else if (type == QLatin1String("10")) {
        price = -amount;
        status = 2;
    }
    // Goes in first, because insert replaces an equal key: the values set below win.
    QVariantMap row = SignedInEmployee::recordFields();
    row.insert(QStringLiteral("type"), QStringLiteral("bankart_terminal"));
    row.insert(QStringLiteral("reference_id"), response.value(QStringLiteral("reference_id")));
    row.insert(QStringLiteral("log_uniqueid"), uniqueId());
    row.insert(QStringLiteral("price_total"), price);
    row.insert(QStringLiteral("status"), status);
    row.insert(QStringLiteral("currency"), response.value(QStringLiteral("amount_currency")));
    row.insert(QStringLiteral("transaction_datetime"),
               response.value(QStringLiteral("trans_date")).toString() + QLatin1Char(' ') +
                   response.value(QStringLiteral("trans_time")).toString());
    row.insert(QStringLiteral("note"), note);
    return row;
}

QVariantMap BankartRows::detail(const QVariantMap& response)
{
    QVariantMap row;
    // A column the response lacks is stored as an empty string, so the row still has its key.
    for (const QString& column : TerminalResponse::storedColumns()) {
        row.insert(column, response.value(column, QString()));
    }
    return row;
}

QVariantMap BankartRows::log(const QString& logText)
{
    return {{QStringLiteral("uniqueid"), uniqueId()},
            {QStringLiteral("log_data"), logText},
            {QStringLiteral("log_datetime"), FormatHelper::_getNow(true)}};
}
