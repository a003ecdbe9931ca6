/*
 * Keeps partners as rows holding an id, a sync key, a change time and the remaining columns as one
 * JSON text. Seeding fills an empty table, and a pull reads back the rows changed after a given
 * time. A partner from a device is matched first by the sync key it sends, then by the key
 * remembered for that device and local id, and is otherwise inserted. The `partner_origins` table
 * carries that memory from one call to the next.
 */
#include "PartnerRegister.h"

#include "SimStore.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace {

// The columns taken over from a device's row. `id`, `sync_key` and `sync_last_change` are left out
// because the table's own columns hold them, and a device's local id must not pass for the back
// office's id.
const char* const kColumns[] = {"code",       "title",    "title2", "name",    "surname",
                                "address",    "address2", "zip",    "city",    "country",
                                "country_id", "state",    "is_vat", "vat_num", "discount",
                                "tel1",       "tel2",     "email",  "cat_id"};

// Four random 32-bit numbers, each padded to eight hexadecimal digits, so a key is 32 characters
// long. Without the padding, 0x1f would add "1f" and the length would vary.
QString newKey()
{
    QString key;
    for (int i = 0; i < 4; ++i) {
        key += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16,
                                        QLatin1Char('0'));
    }
    return key;
}

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

// A column missing from the row stays missing here instead of becoming empty. The merge in
// `storeFromDevice` relies on this to leave unsent columns as they are.
QJsonObject PartnerRegister::dataColumns(const QJsonObject& row)
{
    QJsonObject out;
    for (const char* c : kColumns) {
        const QString name = QString::fromLatin1(c);
        if (row.contains(name)) {
            out.insert(name, row.value(name));
        }
    }
    return out;
}

void PartnerRegister::seedIfEmpty(const QJsonArray& partners, const QString& at)
{
    // A single existing row is enough to skip seeding, so a restart on the same store neither
    // doubles the demo partners nor undoes changes to them.
    const auto rows = m_store.query(QStringLiteral("SELECT COUNT(*) AS n FROM partners"));
    if (!rows.isEmpty() && rows.first().value(QStringLiteral("n")).toLongLong() > 0) {
        return;
    }
    for (const QJsonValue& v : partners) {
        m_store.run(QStringLiteral("INSERT INTO partners (sync_key, sync_last_change, row_json) "
                                   "VALUES (?, ?, ?)"),
                    {newKey(), at, compact(v.toObject())});
    }
}

QJsonArray PartnerRegister::changedSince(const QString& lastSync) const
{
    QJsonArray list;
    // Times are compared as text, which follows time order while both sides use the same
    // fixed-width form, such as "yyyy-MM-dd HH:mm:ss". A row whose change time equals `lastSync`
    // is not returned.
    const auto rows = m_store.query(
        QStringLiteral("SELECT id, sync_key, sync_last_change, row_json FROM partners "
                       "WHERE sync_last_change > ? ORDER BY id"),
        {lastSync});
    for (const QVariantMap& r : rows) {
        QJsonObject p =
            QJsonDocument::fromJson(r.value(QStringLiteral("row_json")).toString().toUtf8())
                .object();
        p.remove(QStringLiteral("cat_id"));
        // Set after the JSON is parsed, so the table's values win over members of the same name in
        // the stored text.
        p.insert(QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong());
        p.insert(QStringLiteral("sync_key"), r.value(QStringLiteral("sync_key")).toString());
        p.insert(QStringLiteral("sync_last_change"),
                 r.value(QStringLiteral("sync_last_change")).toString());
        list.append(p);
    }
    return list;
}

PartnerRegister::Stored PartnerRegister::storeFromDevice(const QJsonObject& row, const QString& at,
                                                         const QString& device)
{
    QJsonObject data = dataColumns(row);
    QString key = row.value(QStringLiteral("sync_key")).toString();
    // A partner sent again before its acknowledgement reached the device still has no key: it
    // is the partner this device sent before under the same local id, not a new one.
    const qint64 localId = static_cast<qint64>(row.value(QStringLiteral("id")).toDouble());
    // Created before the lookup below, which would otherwise have no table to read on a new store.
    // The UNIQUE pair lets the later INSERT OR REPLACE keep one key per device and local id.
    m_store.run(QStringLiteral("CREATE TABLE IF NOT EXISTS partner_origins (device_id TEXT, "
                               "local_id INTEGER, sync_key TEXT, UNIQUE(device_id, local_id))"));
    // A key sent by the device takes precedence over the remembered one. A missing or textual `id`
    // reads as 0 and skips the lookup.
    if (key.isEmpty() && !device.isEmpty() && localId > 0) {
        const auto origin = m_store.query(QStringLiteral("SELECT sync_key FROM partner_origins "
                                                         "WHERE device_id = ? AND local_id = ?"),
                                          {device, localId});
        if (!origin.isEmpty()) {
            key = origin.first().value(QStringLiteral("sync_key")).toString();
        }
    }
    if (!key.isEmpty()) {
        const auto found = m_store.query(
            QStringLiteral("SELECT id, row_json FROM partners WHERE sync_key = ?"), {key});
        if (!found.isEmpty()) {
            QJsonObject merged =
                QJsonDocument::fromJson(
                    found.first().value(QStringLiteral("row_json")).toString().toUtf8())
                    .object();
            // Sent columns overwrite the stored ones, except that an empty code does not erase a
            // code already given: with "K0007" stored and "" sent, "K0007" stays.
            for (auto it = data.constBegin(); it != data.constEnd(); ++it) {
                if (it.key() != QLatin1String("code") || !it->toString().isEmpty()) {
                    merged.insert(it.key(), it.value());
                }
            }
            const qint64 id = found.first().value(QStringLiteral("id")).toLongLong();
            if (m_store.run(QStringLiteral("UPDATE partners SET row_json = ?, sync_last_change = ? "
                                           "WHERE id = ?"),
                            {compact(merged), at, id}) < 0) {
                return {-1, {}};
            }
            return {id, key};
        }
    }
    // A key that matched no row is kept for the new row, so the device and the register go on
    // using the same one.
    const QString newSyncKey = key.isEmpty() ? newKey() : key;
    const qint64 id = m_store.run(
        QStringLiteral(
            "INSERT INTO partners (sync_key, sync_last_change, row_json) VALUES (?, ?, ?)"),
        {newSyncKey, at, compact(data)});
    if (id < 0) {
        return {-1, {}};
    }
    // The made-up code contains the row's id, which is known after the insert, hence the second
    // write. Id 7 gives "K0007" and id 12345 gives "K12345".
    if (data.value(QStringLiteral("code")).toString().isEmpty()) {
        data.insert(QStringLiteral("code"), QStringLiteral("K%1").arg(id, 4, 10, QLatin1Char('0')));
        m_store.run(QStringLiteral("UPDATE partners SET row_json = ? WHERE id = ?"),
                    {compact(data), id});
    }
    // Remembers which key this local id received, so that the same row sent again without a key
    // finds this partner through the lookup above.
    if (!device.isEmpty() && localId > 0) {
        m_store.run(QStringLiteral("INSERT OR REPLACE INTO partner_origins (device_id, local_id, "
                                   "sync_key) VALUES (?, ?, ?)"),
                    {device, localId, newSyncKey});
    }
    return {id, newSyncKey};
}
