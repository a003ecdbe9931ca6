/*
 * Builds two record sets, the unsynchronised payment transactions with their detail rows and the
 * terminal log, and hands both to push(), which selects, sends and marks them. The step completes
 * from push()'s callback, also when neither set had rows.
 */
#include "backoffice/Sync/SyncTransactions.h"

void SyncTransactions::_exec()
{
    status(QStringLiteral("sync_transactions"));
    PushSet transactions;
    transactions.name = QStringLiteral("transactions");
    transactions.table = QStringLiteral("payment_transactions");
    transactions.selection =
        QStringLiteral("SELECT * FROM payment_transactions WHERE synced = 0 ORDER BY id ASC");
    transactions.nestedMember = QStringLiteral("full_data");
    // The exact type text picks the detail table; a row of another type gets an empty statement
    // and so no detail rows.
    transactions.nestedFor = [](const QVariantMap& row) {
        const QString type = row.value(QStringLiteral("type")).toString();
        if (type == QLatin1String("bankart_terminal")) {
            return QStringLiteral("SELECT * FROM payment_transactions_bankart WHERE "
                                  "payment_trans_id = :parent ORDER BY id ASC");
        }
        if (type == QLatin1String("monetaAPI")) {
            return QStringLiteral("SELECT * FROM payment_transactions_moneta WHERE "
                                  "payment_trans_id = :parent ORDER BY id ASC");
        }
        return QString();
    };
    PushSet log;
    log.name = QStringLiteral("transactions_log_bankart");
    log.table = QStringLiteral("payment_transactions_bankart_log");
    log.selection = QStringLiteral(
        "SELECT * FROM payment_transactions_bankart_log WHERE synced = 0 ORDER BY id ASC");
    // With true, three transactions and no log rows still send the log set, as an empty list.
    push({transactions, log}, true, [this] { complete(); });
}
