/*
 * Reduces a query on the shifts table to one id and passes it to the callback.
 */
#include "shell/ShiftLookup.h"

#include "core/FormatHelper.h"
#include "shell/DbQuery.h"

void ShiftLookup::openShift(const std::shared_ptr<SQLite>& db, QObject* context, qint64 employeeId,
                            std::function<void(bool ok, qint64 shiftId)> done)
{
    // The zero date marks a shift without an end. If shifts 7 and 9 are both open, the ordering
    // makes 7 the answer.
    DbQuery::query(db, context,
                   QStringLiteral("SELECT id FROM shifts WHERE employee_id = :employee AND "
                                  "datetime_end = '0000-00-00 00:00:00' AND datetime_start <= "
                                  ":now ORDER BY id ASC"),
                   {{QStringLiteral("employee"), employeeId},
                    {QStringLiteral("now"), FormatHelper::_getNow(true)}},
                   [done](bool ok, const QVariantList& rows) {
                       if (!ok) {
                           done(false, 0);
                           return;
                       }
                       // No row is a success with id 0, which lets the caller tell "no open shift"
                       // from a failed statement.
                       done(true,
                            rows.isEmpty()
                                ? 0
                                : rows.first().toMap().value(QStringLiteral("id")).toLongLong());
                   });
}
