#pragma once

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// What the checkout reads of the receipt on the sales screen, and the one thing it changes
// there (the partner). The sales screen provides it; the checkout never reaches into it.
class ReceiptSource
{
public:
    virtual ~ReceiptSource() = default;
    // The receipt lines (`ArtData` records), in list order.
    virtual QVariantList receiptLines() const = 0;
    // The receipt's partner, {} when none.
    virtual QVariantMap partnerData() const = 0;
    // Makes `partner` the receipt's partner and shows it on the totals panel.
    virtual void setPartner(const QVariantMap& partner) = 0;
    virtual double masterDiscount() const = 0;
    virtual double positionID() const = 0;
    virtual QString positionTitle() const = 0;
    virtual QString positionNote() const = 0;
    // The open order the receipt came from, or "new".
    virtual QString orderID() const = 0;
    virtual QVariantMap transferHead() const = 0;
};
