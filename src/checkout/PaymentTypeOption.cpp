/*
 * Builds payment-type options and converts them to records and back. A database row is normalised
 * once by fromRow; the payment slide then puts each option into its list as a toRecord map, and
 * fromRecord rebuilds the option when a type is selected. The keys of toRecord and fromRecord must
 * therefore stay the same.
 */
#include "checkout/PaymentTypeOption.h"

namespace {
// Compares by way of text, so a column holding 1, "1" or " 1.0 " counts as set alike, while null,
// empty text, 0 and 2 do not.
bool isOne(const QVariant& v)
{
    return v.toString().trimmed().toDouble() == 1;
}
} // namespace

PaymentTypeOption PaymentTypeOption::fromRow(const QVariantMap& row)
{
    PaymentTypeOption o;
    o.id = row.value(QStringLiteral("id")).toLongLong();
    o.title = row.value(QStringLiteral("title")).toString();
    o.doc_connect = isOne(row.value(QStringLiteral("doc_connect")));
    const QString system = row.value(QStringLiteral("payment_system")).toString();
    // Another value leaves payment_system empty, and Confirm then handles the type as one without
    // a terminal or service.
    if (system == QLatin1String("bankart_terminal") || system == QLatin1String("monetaAPI")) {
        o.payment_system = system;
    }
    o.default_value_enabled = isOne(row.value(QStringLiteral("default_value_enabled")));
    o.default_value = row.value(QStringLiteral("default_value")).toString().toDouble();
    return o;
}

// The id stays 0 because no row stands behind this type; code must recognise it by delivery_order,
// since the empty choice has id 0 as well.
PaymentTypeOption PaymentTypeOption::deliveryOrder()
{
    PaymentTypeOption o;
    o.title = QStringLiteral("Postopna dobava");
    o.delivery_order = true;
    return o;
}

PaymentTypeOption PaymentTypeOption::fromRecord(const QVariantMap& r)
{
    PaymentTypeOption o;
    o.id = r.value(QStringLiteral("id")).toLongLong();
    o.title = r.value(QStringLiteral("title")).toString();
    o.doc_connect = r.value(QStringLiteral("doc_connect")).toBool();
    o.payment_system = r.value(QStringLiteral("payment_system")).toString();
    o.default_value_enabled = r.value(QStringLiteral("default_value_enabled")).toBool();
    o.default_value = r.value(QStringLiteral("default_value")).toDouble();
    o.delivery_order = r.value(QStringLiteral("delivery_order")).toBool();
    return o;
}

QVariantMap PaymentTypeOption::toRecord() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("title"), title},
            {QStringLiteral("doc_connect"), doc_connect},
            {QStringLiteral("payment_system"), payment_system},
            {QStringLiteral("default_value_enabled"), default_value_enabled},
            {QStringLiteral("default_value"), default_value},
            {QStringLiteral("delivery_order"), delivery_order}};
}
