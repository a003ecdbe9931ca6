/*
 * Chains two inserts by callbacks: write stores the head row and, from its answer, starts the
 * detail row that points back to it. An insert listens on the shared db object for success or
 * failure, and the first answer drops both listeners. A failure calls insert again until the
 * attempts are used up, so the chain moves on either way.
 */
#include "peripherals/PaymentRowWriter.h"

#include "core/SQLite.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPaymentRows, "zelvik.payments")

void PaymentRowWriter::insert(const std::shared_ptr<SQLite>& db, const QString& table,
                              const QVariantMap& row, Done done, int attempts)
{
    // A key of its own, so that the answer of this insert alone is taken.
    auto key = std::make_shared<int>(0);
    const void* k = key.get();
    // Both handlers hold db and key, so the object stays alive and the address k stays unique
    // while they are registered.
    db->addEventListener(QStringLiteral("sqlComplete"), k, [db, key, done](const CustomEvent& e) {
        db->removeAllListeners(key.get());
        done(true, e.params().value(QStringLiteral("last_id")).toLongLong());
    });
    db->addEventListener(
        QStringLiteral("sqlError"), k, [db, key, table, row, done, attempts](const CustomEvent&) {
            db->removeAllListeners(key.get());
            // With the default of 2, the first failure calls insert with 1 and the second one ends
            // in done(false, 0).
            if (attempts > 1) {
                insert(db, table, row, done, attempts - 1);
                return;
            }
            qCWarning(lcPaymentRows) << "could not store a row of" << table << "after retrying";
            done(false, 0);
        });
    db->_sqlAutoInsert(table, QVariantList{row});
}

void PaymentRowWriter::write(const std::shared_ptr<SQLite>& db, const QVariantMap& head,
                             const QString& detailTable, const QVariantMap& detail,
                             std::function<void()> done)
{
    insert(db, QStringLiteral("payment_transactions"), head,
           [db, detailTable, detail, done](bool ok, qint64 lastId) {
               QVariantMap row = detail;
               row.insert(QStringLiteral("payment_trans_id"), ok ? lastId : 0);
               insert(db, detailTable, row, [done](bool, qint64) { done(); });
           });
}
