#pragma once

#include <QObject>

#include <functional>
#include <memory>

class SQLite;

// The shift check of a login: the employee's open shift (not closed, started no later than
// now), the lowest id first; 0 when there is none. `done` gets false when the statement failed.
namespace ShiftLookup {

void openShift(const std::shared_ptr<SQLite>& db, QObject* context, qint64 employeeId,
               std::function<void(bool ok, qint64 shiftId)> done);

} // namespace ShiftLookup
