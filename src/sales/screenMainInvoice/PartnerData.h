#pragma once

#include <QVariantMap>

// The receipt's partner: id (0 for none), code, title, title2, address, zip, city, vat_num,
// discount (percent), tel, email.
class PartnerData
{
public:
    // A record of the eleven fields from any record of that shape: id and discount as numbers
    // (discount within -100..100, 0 when no number), the texts as given or empty.
    static QVariantMap from(const QVariantMap& record);
    static QVariantMap empty();
};
