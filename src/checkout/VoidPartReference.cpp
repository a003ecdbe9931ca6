/*
 * Converts a document reference between its struct and the variant record that the lists and the
 * dialog pass around. Both directions use the same keys, so a reference survives the round trip.
 */
#include "checkout/VoidPartReference.h"

// A missing key does not keep the struct's default: it yields 0 or an empty string, so a record
// without "type" gives an empty type, not "invoice". Records should carry all the keys, as those
// of toRecord() do.
VoidPartReference VoidPartReference::fromRecord(const QVariantMap& r)
{
    VoidPartReference v;
    v.id = r.value(QStringLiteral("id")).toLongLong();
    v.type = r.value(QStringLiteral("type")).toString();
    v.doc_format = r.value(QStringLiteral("doc_format")).toInt();
    v.doc_number = r.value(QStringLiteral("doc_number")).toLongLong();
    v.doc_prefix = r.value(QStringLiteral("doc_prefix")).toString();
    v.business_premise_prefix = r.value(QStringLiteral("business_premise_prefix")).toString();
    v.pos_prefix = r.value(QStringLiteral("pos_prefix")).toString();
    v.doc_datetime = r.value(QStringLiteral("doc_datetime")).toString();
    v.total_price = r.value(QStringLiteral("total_price")).toDouble();
    return v;
}

QVariantMap VoidPartReference::toRecord() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("type"), type},
            {QStringLiteral("doc_format"), doc_format},
            {QStringLiteral("doc_number"), doc_number},
            {QStringLiteral("doc_prefix"), doc_prefix},
            {QStringLiteral("business_premise_prefix"), business_premise_prefix},
            {QStringLiteral("pos_prefix"), pos_prefix},
            {QStringLiteral("doc_datetime"), doc_datetime},
            {QStringLiteral("total_price"), total_price}};
}

// Type, id, date and total take no part in the comparison.
bool VoidPartReference::sameDocument(const VoidPartReference& o) const
{
    return doc_number == o.doc_number && doc_prefix == o.doc_prefix &&
           business_premise_prefix == o.business_premise_prefix && pos_prefix == o.pos_prefix;
}
