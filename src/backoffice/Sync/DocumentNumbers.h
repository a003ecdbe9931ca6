#pragma once

#include <QString>
#include <QVariantMap>

// The merge of the device's document sequences with the back office's numbers, made by the
// settings synchronisation before it writes the sequence keys.
class DocumentNumbers
{
public:
    struct Stored
    {
        QString docLastNumber, docLastYear, docPrefix, bpPrefix;
        QString ordersLastNumber, ordersLastYear;
        QString deliveryLastNumber, deliveryLastYear;
    };
    struct Merged
    {
        qint64 invoice = 1;
        qint64 orders = 1;
        qint64 delivery = 1;
    };

    // `reply` is the settings reply; `year` the device's current year; `invoiceMax` and
    // `deliveryMax` the highest numbers issued here this year under the prefixes the reply puts
    // in force (0 for none): the merged numbers are never at or below them, so a document
    // issued offline and not yet pushed is never numbered twice.
    static Merged merge(const Stored& stored, const QVariantMap& reply, int year, qint64 invoiceMax,
                        qint64 deliveryMax);
};
