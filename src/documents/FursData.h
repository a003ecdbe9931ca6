#pragma once

#include "documents/InvoiceData.h"

#include <QJsonArray>
#include <QJsonObject>

// The fiscal confirmation request of one invoice, as the back office passes it on to the tax
// authority: head fields, VAT groups, amounts, update members and references.
class FursData
{
public:
    static QJsonObject build(const InvoiceData& invoice, bool delayed);

    // Lines grouped by rate (rate 0 also by `vat_nontaxable_id`), in ascending order of rate,
    // each {tax_rate, nontax_id, taxable_amount, tax_amount}.
    static QJsonArray vatGroups(const QVariantList& lines);

    // "." and exactly two decimals, ties away from zero: -12.3 gives "-12.30", -1.125 "-1.13";
    // a value that is not a number gives "0.00".
    static QString amountText(double value);
};
