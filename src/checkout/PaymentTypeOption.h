#pragma once

#include <QString>
#include <QVariantMap>

// One entry of the checkout's payment-type list: a row of `payment_types`, the fixed
// delivery-order type, or the empty choice (id 0) of a list without a selection.
struct PaymentTypeOption
{
    qint64 id = 0;
    QString title;
    bool doc_connect = false;
    QString payment_system; // "bankart_terminal", "monetaAPI" or empty
    bool default_value_enabled = false;
    double default_value = 0;
    bool delivery_order = false;

    static PaymentTypeOption fromRow(const QVariantMap& row);
    static PaymentTypeOption deliveryOrder();
    static PaymentTypeOption fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;
};
