#include "backoffice/Sync/SyncShifts.h"

void SyncShifts::_exec()
{
    status(QStringLiteral("sync_shifts"));
    PushSet set;
    set.name = QStringLiteral("shifts");
    set.table = QStringLiteral("shifts");
    set.selection = QStringLiteral("SELECT * FROM shifts WHERE synced = 0 AND "
                                   "datetime_end <> '0000-00-00 00:00:00' ORDER BY id ASC");
    std::weak_ptr<SyncStep> weak = weak_from_this();
    push({set}, false, [this, weak] {
        if (weak.lock()) {
            complete();
        }
    });
}
