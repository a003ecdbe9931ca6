/*
 * Packs the report's fields into a map under their own names, the form in which the "complete"
 * event hands the report to listeners.
 */
#include "documents/ReportData.h"

QVariantMap ReportData::toMap() const
{
    return {{QStringLiteral("summary"), summary},
            {QStringLiteral("summary_start_cash"), summary_start_cash},
            {QStringLiteral("summary_deposit_cash"), summary_deposit_cash},
            {QStringLiteral("vats"), vats},
            {QStringLiteral("employees"), employees},
            {QStringLiteral("articles"), articles},
            {QStringLiteral("services"), services}};
}
