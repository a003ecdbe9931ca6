/*
 * Turns one payment into the key-value record from which the payment slide fills its list.
 */
#include "checkout/PaymentEntry.h"

QVariantMap PaymentEntry::toRecord() const
{
    QVariantMap r{{QStringLiteral("payment_id"), payment_id},
                  {QStringLiteral("payment_title"), payment_title},
                  {QStringLiteral("receive"), receive},
                  {QStringLiteral("return"), return_},
                  {QStringLiteral("total"), total},
                  {QStringLiteral("doc_connect_value"), doc_connect_value}};
    // The key is inserted without a result too, holding an invalid QVariant, so the set of keys
    // does not vary.
    r.insert(QStringLiteral("doc_connect_full_data"),
             doc_connect_full_data ? QVariant(*doc_connect_full_data) : QVariant());
    return r;
}
