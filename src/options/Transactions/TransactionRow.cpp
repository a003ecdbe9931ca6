/*
 * Turns the loosely typed record of a payment transaction into a typed row and back, and words its
 * kind, date and amount for display. fromRecord and toRecord must use the same nine keys, as a row
 * travels through tap events as a record. The texts are built anew at each call from the language
 * pack and the settings.
 */
#include "options/Transactions/TransactionRow.h"

#include "core/FormatHelper.h"
#include "core/LangPack.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

TransactionRow TransactionRow::fromRecord(const QVariantMap& r)
{
    TransactionRow t;
    // A missing key gives 0 or an empty string and no error. A record has to carry status and
    // voided, since 0 in both passes isVoidable().
    t.id = r.value(QStringLiteral("id")).toLongLong();
    t.payment_system = r.value(QStringLiteral("payment_system")).toString();
    t.reference_id = r.value(QStringLiteral("reference_id")).toString();
    t.transaction_datetime = r.value(QStringLiteral("transaction_datetime")).toString();
    t.price_total = FormatHelper::_convertNumberToFloat(r.value(QStringLiteral("price_total")));
    t.status = r.value(QStringLiteral("status")).toInt();
    t.voided = r.value(QStringLiteral("voided")).toInt();
    t.bankart_card_name = r.value(QStringLiteral("bankart_card_name")).toString();
    t.bankart_trans_number = r.value(QStringLiteral("bankart_trans_number")).toString();
    return t;
}

QVariantMap TransactionRow::toRecord() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("payment_system"), payment_system},
            {QStringLiteral("reference_id"), reference_id},
            {QStringLiteral("transaction_datetime"), transaction_datetime},
            {QStringLiteral("price_total"), price_total},
            {QStringLiteral("status"), status},
            {QStringLiteral("voided"), voided},
            {QStringLiteral("bankart_card_name"), bankart_card_name},
            {QStringLiteral("bankart_trans_number"), bankart_trans_number}};
}

QString TransactionRow::kindText() const
{
    // The list query delivers '' when a payment has no terminal record, so the general card text
    // stands in for the name.
    if (isCard()) {
        return bankart_card_name.isEmpty()
                   ? LangPack::tr(QStringLiteral("transactions_credit_card"))
                   : bankart_card_name;
    }
    if (isMobile()) {
        return LangPack::tr(QStringLiteral("transactions_moneta"));
    }
    return {};
}

QString TransactionRow::dateTimeText() const
{
    return FormatHelper::_formatDateAsString(transaction_datetime) + QStringLiteral(", ") +
           FormatHelper::_formatTimeAsString(transaction_datetime, false);
}

QString TransactionRow::amountText() const
{
    // The 2 is the number of decimals handed over as the fallback for the precision setting.
    return FormatHelper::_formatPrice(price_total, static_cast<int>(Settings::integer(
                                                       SettingsKeys::number_decimal_precision, 2)));
}
