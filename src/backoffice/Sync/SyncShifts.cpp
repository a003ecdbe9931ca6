/*
 * Pushes shifts that have an end time and are not yet synchronised, oldest id first, then
 * completes without pulling anything.
 */
#include "backoffice/Sync/SyncShifts.h"

void SyncShifts::_exec()
{
    status(QStringLiteral("sync_shifts"));
    PushSet set;
    set.name = QStringLiteral("shifts");
    set.table = QStringLiteral("shifts");
    set.selection = QStringLiteral("SELECT * FROM shifts WHERE synced = 0 AND "
                                   "datetime_end <> '0000-00-00 00:00:00' ORDER BY id ASC");
    push({set}, false, [this] { complete(); });
}
