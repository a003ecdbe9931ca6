/*
 * Rebuilds a partner record field by field, so that other columns are dropped and each expected
 * key exists; the blank partner takes the same path, starting from an empty map.
 */
#include "sales/screenMainInvoice/PartnerData.h"

#include "sales/screenMainInvoice/ArtData.h"

QVariantMap PartnerData::from(const QVariantMap& r)
{
    QVariantMap out{
        {QStringLiteral("id"), ArtData::number(r.value(QStringLiteral("id")))},
        {QStringLiteral("discount"), ArtData::clampDiscount(r.value(QStringLiteral("discount")))}};
    for (const char* f :
         {"code", "title", "title2", "address", "zip", "city", "vat_num", "tel", "email"}) {
        out.insert(QLatin1String(f), r.value(QLatin1String(f)).toString());
    }
    return out;
}

QVariantMap PartnerData::empty()
{
    return from({});
}
