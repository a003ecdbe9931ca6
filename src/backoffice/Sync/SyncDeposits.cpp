/*
 * Sends the deposits whose `synced` is 0, in id order, as one push set and then completes.
 */
#include "backoffice/Sync/SyncDeposits.h"

void SyncDeposits::_exec()
{
    status(QStringLiteral("sync_deposits"));
    PushSet set;
    set.name = QStringLiteral("deposits");
    set.table = QStringLiteral("deposits");
    set.selection = QStringLiteral("SELECT * FROM deposits WHERE synced = 0 ORDER BY id ASC");
    push({set}, false, [this] { complete(); });
}
