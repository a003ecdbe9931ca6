#pragma once

#include <QString>
#include <QVariantMap>

// One row of the documents list, an invoice or a delivery order, as the list query gives it;
// the dialogs of the documents screen get their own copy.
struct DocumentRow
{
    qint64 id = 0;
    QString type; // "invoice" or "delivery_order"
    int doc_format = 0;
    qint64 doc_number = 0;
    QString doc_prefix;
    QString business_premise_prefix;
    QString pos_prefix;
    QString doc_datetime;
    int voided_full = 0;
    int furs = 0;
    int furs_confirmed = 0;
    double total_price = 0;

    static DocumentRow fromRecord(const QVariantMap& record);
    QVariantMap toRecord() const;

    bool isInvoice() const { return type != QLatin1String("delivery_order"); }
    bool awaitsConfirmation() const { return furs == 1 && furs_confirmed == 0; }
    // The number as the register shows it: premise, device and plain number for format 2;
    // device, zero-filled number and year otherwise.
    QString numberText() const;
    // The kind and the number text.
    QString title() const;
    // Date and time by the format settings, without seconds.
    QString dateTimeText() const;
};
