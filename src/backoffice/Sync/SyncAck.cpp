/*
 * Turns the entries of a push reply into checked markings and writes them to the local rows that
 * were sent. An entry that fails the id checks is dropped without an error, and its row keeps its
 * `synced` value. Writing stops at the first failed statement and reports false, so that the
 * surrounding transaction can be undone.
 */
#include "backoffice/Sync/SyncAck.h"

#include "core/NumberText.h"
#include "core/SQLiteBatch.h"

#include <cmath>

qint64 SyncAck::wholeId(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() > 0 ? value.toLongLong() : 0;
    // The limit 9e15 lies below 2^53, up to which a double holds whole numbers exactly. So 12.0
    // gives 12, while 12.5, NaN and 1e16 give 0.
    case QMetaType::Double: {
        const double d = value.toDouble();
        return (std::isfinite(d) && d > 0 && d < 9e15 && std::floor(d) == d)
                   ? static_cast<qint64>(d)
                   : 0;
    }
    case QMetaType::QString: {
        const QString text = value.toString();
        bool ok = !text.isEmpty();
        // isDigit alone also accepts digits of other scripts, hence the ASCII bound. "007" gives
        // 7; "+7" and " 7" give 0.
        for (const QChar c : text) {
            ok = ok && c.isDigit() && c.unicode() < 128;
        }
        // A number too large for 64 bits clears `ok` and so gives 0.
        const qint64 n = ok ? text.toLongLong(&ok) : 0;
        return ok && n > 0 ? n : 0;
    }
    default:
        return 0;
    }
}

QList<SyncAck::Marking> SyncAck::markings(const QString& table, const QVariantList& entries,
                                          const QSet<qint64>& carried, bool withKey)
{
    QList<Marking> out;
    for (const QVariant& v : entries) {
        const QVariantMap entry = v.toMap();
        Marking m;
        m.table = table;
        // The names are seen from the back office: its `id` is the remote id here, and its
        // `remote_id` is the local one.
        m.remoteId = wholeId(entry.value(QStringLiteral("id")));
        m.localId = wholeId(entry.value(QStringLiteral("remote_id")));
        if (m.remoteId == 0 || m.localId == 0 || !carried.contains(m.localId)) {
            continue;
        }
        m.syncedDatetime = NumberText::fromVariant(entry.value(QStringLiteral("synced_datetime")));
        m.withKey = withKey;
        m.syncKey = NumberText::fromVariant(entry.value(QStringLiteral("sync_key")));
        out << m;
    }
    return out;
}

bool SyncAck::write(SQLiteBatch& batch, const QList<Marking>& markings)
{
    for (const Marking& m : markings) {
        // The table names are the push sets' own, never taken from the reply.
        QString statement = QStringLiteral("UPDATE ") + m.table +
                            QStringLiteral(" SET synced = 1, synced_remote_id = :remote, "
                                           "synced_datetime = :datetime");
        QVariantMap values{{QStringLiteral("remote"), m.remoteId},
                           {QStringLiteral("datetime"), m.syncedDatetime},
                           {QStringLiteral("local"), m.localId}};
        if (m.withKey) {
            statement += QStringLiteral(", sync_key = :key");
            values.insert(QStringLiteral("key"), m.syncKey);
        }
        statement += QStringLiteral(" WHERE id = :local");
        if (!batch.query(statement, values)) {
            return false;
        }
    }
    return true;
}
