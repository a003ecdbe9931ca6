/*
 * Asks the back office for the full list of positions, keeps five members of each and refills the
 * table with them; an empty list is valid and leaves no positions behind.
 */
#include "backoffice/Sync/SyncPositions.h"

void SyncPositions::_exec()
{
    status(QStringLiteral("sync_positions_data"));
    pull(QStringLiteral("get_positions"), {}, Expect::List, [this](const QVariant& data) {
        status(QStringLiteral("sync_positions_updating"));
        QVariantList rows;
        for (const QVariant& p : data.toList()) {
            const QVariantMap position = p.toMap();
            QVariantMap row;
            for (const char* c : {"id", "sub_id", "color", "title", "order_num"}) {
                row.insert(QLatin1String(c), position.value(QLatin1String(c)));
            }
            rows << row;
        }
        refill(QStringLiteral("positions"), rows, {}, [this] { complete(); });
    });
}
