#pragma once

#include "documents/ReportData.h"

#include <QString>
#include <QVariantMap>

// The daily report's printout: its print-template markup, built in code for the receipt width
// and the employee's report flags, and the values the markup refers to.
// Amounts are never cut: a value longer than its column widens the column and the title or
// rate column beside it gives way; a row that still does not fit goes over two lines. When
// every value fits, the columns keep their usual widths (title W - 10 and amount 10, title
// W - 7 and quantity 7, VAT table F, C, C, C with C = (W - 7) / 3).
class ReportPrintout
{
public:
    struct Flags
    {
        bool summary = false;
        bool vats = false;
        bool employees = false;
        bool articles = false;
        bool services = false;
        // The `reports_*` columns of an employees row.
        static Flags of(const QVariantMap& employee);
    };

    // The receipt width to lay out for: the invoice template's largest column count, or 32
    // when that is below 10.
    static int width(int colMax);
    // `date` is the business date "YYYY-MM-DD".
    static QVariantMap printData(const ReportData& report, const QString& date);
    // `data` is printData's result for `report`.
    static QString markup(const ReportData& report, const QVariantMap& data, const Flags& flags,
                          int width);
};
