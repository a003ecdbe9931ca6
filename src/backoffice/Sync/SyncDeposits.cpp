#include "backoffice/Sync/SyncDeposits.h"

void SyncDeposits::_exec()
{
    status(QStringLiteral("sync_deposits"));
    PushSet set;
    set.name = QStringLiteral("deposits");
    set.table = QStringLiteral("deposits");
    set.selection = QStringLiteral("SELECT * FROM deposits WHERE synced = 0 ORDER BY id ASC");
    std::weak_ptr<SyncStep> weak = weak_from_this();
    push({set}, false, [this, weak] {
        if (weak.lock()) {
            complete();
        }
    });
}
