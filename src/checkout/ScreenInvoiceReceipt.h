#pragma once

#include "checkout/ReceiptSource.h"

#include <QPointer>

class PrintDialog;
class ScreenInvoice;

// The sales screen as the checkout reads it: its receipt lines, partner, discount, position,
// open order and transferred head; a partner set here goes to its totals panel too.
class ScreenInvoiceReceipt : public ReceiptSource
{
public:
    explicit ScreenInvoiceReceipt(ScreenInvoice* screen);

    // Makes the checkout of `screen`: a child of it, kept as its `_printDialog`, its
    // "invoiceReset" heard by the screen.
    static PrintDialog* attach(ScreenInvoice* screen);

    QVariantList receiptLines() const override;
    QVariantMap partnerData() const override;
    void setPartner(const QVariantMap& partner) override;
    double masterDiscount() const override;
    double positionID() const override;
    QString positionTitle() const override;
    QString positionNote() const override;
    QString orderID() const override;
    QVariantMap transferHead() const override;

private:
    QPointer<ScreenInvoice> m_screen;
};
