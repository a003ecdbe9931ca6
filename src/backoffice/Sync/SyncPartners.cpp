/*
 * Local partners not yet synchronised go out first; when that push is done, the back office is
 * asked for the partners changed since the stored last-sync time. The reply is turned into table
 * rows up front and merged in one transaction, by sync key or, without one, by back-office id. The
 * stored time is written after the transaction has succeeded, so a failed merge asks for the same
 * window again on the next run. Each stage starts the next from its callback, and the step ends in
 * complete() or fail().
 */
#include "backoffice/Sync/SyncPartners.h"

#include "backoffice/Sync/SyncAck.h"
#include "backoffice/Sync/SyncValues.h"
#include "core/FormatHelper.h"
#include "core/SQLiteBatch.h"
#include "core/Settings.h"
#include "core/SettingsKeys.h"

#include <QDateTime>

namespace {

// Start of the pull window while no last-sync time is stored, so a first run asks from the
// earliest time.
const QString kEmptyDateTime = QStringLiteral("0000-00-00 00:00:00");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Reply members copied under the same name. Each name also becomes a column in the SQL of the
// merge, so it must exist in the partners table.
const QStringList& pulledColumns()
{
    static const QStringList columns = {
        QStringLiteral("code"),     QStringLiteral("title"),      QStringLiteral("title2"),
        QStringLiteral("name"),     QStringLiteral("surname"),    QStringLiteral("address"),
        QStringLiteral("address2"), QStringLiteral("zip"),        QStringLiteral("city"),
        QStringLiteral("country"),  QStringLiteral("country_id"), QStringLiteral("state"),
        QStringLiteral("is_vat"),   QStringLiteral("vat_num"),    QStringLiteral("tel1"),
        QStringLiteral("tel2"),     QStringLiteral("email")};
    return columns;
}

QVariantMap partnerRow(const QVariantMap& p, const QString& takenAt)
{
    QVariantMap row;
    for (const QString& c : pulledColumns()) {
        row.insert(c, p.value(c));
    }
    row.insert(QStringLiteral("discount"), SyncValues::number(p.value(QStringLiteral("discount"))));
    // The back office's id goes into its own column; the local id is not in the row, so an update
    // leaves it alone.
    row.insert(QStringLiteral("synced_remote_id"), p.value(QStringLiteral("id")));
    // Marked as synchronised, or the next push, which selects synced = 0, would send the pulled
    // partner straight back.
    row.insert(QStringLiteral("synced"), 1);
    row.insert(QStringLiteral("synced_datetime"), takenAt);
    row.insert(QStringLiteral("sync_key"), SyncValues::text(p.value(QStringLiteral("sync_key"))));
    row.insert(QStringLiteral("sync_last_change"), p.value(QStringLiteral("sync_last_change")));
    return row;
}

// Updates the rows `where` names with every member of the row; whether one was there to update.
std::optional<bool> updatePartner(SQLiteBatch& batch, const QVariantMap& row, const QString& by,
                                  const QVariant& value)
{
    // Looked up first to tell three outcomes apart: no value for a failed statement, false for no
    // such row, true for an update. `by` goes into the SQL as text and must be a column name from
    // the code; the value is bound.
    const auto found = batch.query(QStringLiteral("SELECT id FROM partners WHERE ") + by +
                                       QStringLiteral(" = :match"),
                                   {{QStringLiteral("match"), value}});
    if (!found) {
        return std::nullopt;
    }
    if (found->isEmpty()) {
        return false;
    }
    QStringList sets;
    // Bound as :match because `by` is a member of the row too and has its own placeholder in the
    // SET list.
    QVariantMap values{{QStringLiteral("match"), value}};
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        sets << it.key() + QStringLiteral(" = :") + it.key();
        values.insert(it.key(), it.value());
    }
    if (!batch.query(QStringLiteral("UPDATE partners SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE ") + by + QStringLiteral(" = :match"),
                     values)) {
        return std::nullopt;
    }
    return true;
}

} // namespace

void SyncPartners::_exec()
{
    status(QStringLiteral("sync_partners"));
    PushSet set;
    set.name = QStringLiteral("partners");
    set.table = QStringLiteral("partners");
    set.selection = QStringLiteral("SELECT * FROM partners WHERE synced = 0 ORDER BY id ASC");
    const QVariant catId =
        SyncValues::number(QVariant(Settings::text(SettingsKeys::partners_cat_id)));
    set.addMembers = [catId](QVariantMap& row) { row.insert(QStringLiteral("cat_id"), catId); };
    push({set}, false, [this] { pullPartners(); });
}

void SyncPartners::pullPartners()
{
    const QString lastSync = Settings::text(SettingsKeys::last_sync_partners, kEmptyDateTime);
    pull(QStringLiteral("get_partners"), {{QStringLiteral("last_sync"), lastSync}}, Expect::List,
         [this](const QVariant& data) { mergePartners(data.toList()); });
}

void SyncPartners::mergePartners(const QVariantList& partners)
{
    status(QStringLiteral("sync_partners_updating"));
    const QString takenAt = FormatHelper::_getNow(true);
    QVariantList rows;
    for (const QVariant& p : partners) {
        rows << partnerRow(p.toMap(), takenAt);
    }
    const qint64 total = rows.size();
    const Progress progress =
        makeProgress(progressStatus(QStringLiteral("sync_partners_updating")));
    const auto post = progress.post;
    const QString next = nextLastSync(partners);
    // All of one reply or none: a failure leaves the table as it was and the window unmoved.
    transaction(
        [rows, post, total](SQLiteBatch& batch) {
            for (qint64 i = 0; i < total; ++i) {
                if (reportsProgress(i + 1, total)) {
                    post(i + 1, total);
                }
                const QVariantMap row = rows.at(i).toMap();
                const QString key = row.value(QStringLiteral("sync_key")).toString();
                if (!key.isEmpty()) {
                    const auto updated = updatePartner(batch, row, QStringLiteral("sync_key"), key);
                    // No match under the key means a new partner, which is inserted.
                    if (!updated ||
                        (!*updated && !batch.insert(QStringLiteral("partners"), {row}))) {
                        return false;
                    }
                    continue;
                }
                // Without a key only a partner already known by its back-office id is updated.
                const qint64 remote =
                    SyncAck::wholeId(row.value(QStringLiteral("synced_remote_id")));
                // A lookup that finds nothing holds false and passes, so the partner is left out
                // without an error; a failed statement holds no value and undoes the whole reply.
                if (remote > 0 &&
                    !updatePartner(batch, row, QStringLiteral("synced_remote_id"), remote)) {
                    return false;
                }
            }
            return true;
        },
        [this, progress, total, next](bool ok, const QVariantMap&) {
            if (!ok) {
                fail();
                return;
            }
            if (total > 0) {
                progress.deliver(total, total);
            }
            // A reply that names no change time still moves the window on, from the device's
            // clock at the end of the write.
            Settings::_writeLocalSettings(SettingsKeys::last_sync_partners,
                                          next.isEmpty() ? FormatHelper::_getNow(true) : next);
            complete();
        });
}

// Change times 10:00:05 and 10:00:09 give 10:00:08, so a partner changed later in that same last
// second still falls into the next window; one sent twice is merged again by its key. Times that
// do not parse are passed over.
QString SyncPartners::nextLastSync(const QVariantList& partners)
{
    QDateTime latest;
    for (const QVariant& p : partners) {
        const QDateTime t = QDateTime::fromString(
            SyncValues::text(p.toMap().value(QStringLiteral("sync_last_change"))), kDateTimeFormat);
        if (t.isValid() && (!latest.isValid() || t > latest)) {
            latest = t;
        }
    }
    return latest.isValid() ? latest.addSecs(-1).toString(kDateTimeFormat) : QString();
}
