#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class SQLite;

// Stores a payment transaction: its row of payment_transactions, then its detail row with
// payment_trans_id set to the new row's id (0 when that row could not be stored). A payment
// that was made must not be lost to a passing database failure, so each insert that fails is
// tried once more; a second failure is logged and the chain goes on. Answers after the call.
class PaymentRowWriter
{
public:
    using Done = std::function<void(bool ok, qint64 lastId)>;

    // One insert through `db`, tried again once when it fails.
    static void insert(const std::shared_ptr<SQLite>& db, const QString& table,
                       const QVariantMap& row, Done done, int attempts = 2);
    // Head, then detail; `done` runs once both have ended, whatever became of them.
    static void write(const std::shared_ptr<SQLite>& db, const QVariantMap& head,
                      const QString& detailTable, const QVariantMap& detail,
                      std::function<void()> done);
};
