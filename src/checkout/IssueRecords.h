#pragma once

#include "checkout/PaymentEntry.h"
#include "checkout/VoidPartReference.h"
#include "documents/DeliveryOrderData.h"
#include "documents/InvoiceData.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class ReceiptSource;

// The records the checkout hands to the invoice and delivery-order handlers, built from the
// receipt, the payments, the references, the settings and the employee.
class IssueRecords
{
public:
    struct Inputs
    {
        const ReceiptSource* receipt = nullptr;
        QString note;
        QList<PaymentEntry> payments;
        // Present for a return: the chosen references (possibly none).
        std::optional<QList<VoidPartReference>> references;
    };

    // `number` is the numbering's "numberTaken" params; `now` the issue's date and time. With
    // a business premise (`bp_id` not 0) the head carries the protection code and QR value.
    static InvoiceData invoice(const Inputs& in, const QVariantMap& number, const QString& now);
    static DeliveryOrderData deliveryOrder(const Inputs& in, const QVariantMap& number,
                                           const QString& now);
    // The company as the receipt's partner, for a delivery order without one.
    static QVariantMap companyPartner();
    // `bp_id` is an id: read as a number, never as a switch.
    static bool fiscal();
};
