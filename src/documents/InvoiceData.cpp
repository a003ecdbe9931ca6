/*
 * Sums an invoice's line prices, counting a missing or non-numeric one as 0.
 */
#include "documents/InvoiceData.h"

double InvoiceData::total() const
{
    double sum = 0;
    for (const QVariant& line : content) {
        sum += line.toMap().value(QStringLiteral("total_price")).toDouble();
    }
    return sum;
}
