/*
 * Takes in the record sets a device pushes and answers with acknowledgements. `handle` goes
 * through the sets row by row, lets `storeRow` check and store each row of a known set, logs the
 * row in `pushes` whatever the result, and acknowledges it if no reason against it was found.
 * `records` holds one entry per row identity, which is how a repeated row gets its earlier id
 * back. Partners also go through the partner register, whose id and sync key end up in the reply.
 */
#include "PushHandler.h"

#include "PartnerRegister.h"
#include "SimStore.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString compact(const QJsonObject& o)
{
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A row's local id: a whole number above 0, as a number or a text.
qint64 localId(const QJsonObject& row)
{
    const QJsonValue v = row.value(QStringLiteral("id"));
    qint64 id = 0;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // The round trip through a whole number rejects fractions: 12.5 becomes 12, differs from
        // the original and yields 0, which callers treat as no id.
        id = d == static_cast<double>(static_cast<qint64>(d)) ? static_cast<qint64>(d) : 0;
    } else if (v.isString()) {
        bool ok = false;
        id = v.toString().toLongLong(&ok);
        if (!ok) {
            id = 0;
        }
    }
    return id > 0 ? id : 0;
}

// Lets a number and a text compare equal: 2024 and "2024" both give "2024", so an invoice keeps
// its record key whichever way its prefix is sent.
QString text(const QJsonValue& v)
{
    if (v.isDouble()) {
        return QString::number(static_cast<qint64>(v.toDouble()));
    }
    return v.toString();
}

} // namespace

bool PushHandler::isKnownSet(const QString& name)
{
    static const QStringList sets{QStringLiteral("shifts"),
                                  QStringLiteral("deposits"),
                                  QStringLiteral("delivery_orders"),
                                  QStringLiteral("invoices"),
                                  QStringLiteral("invoices_events"),
                                  QStringLiteral("transactions"),
                                  QStringLiteral("transactions_log_bankart"),
                                  QStringLiteral("partners")};
    return sets.contains(name);
}

// The checks come before the write to `records`, so a refused row leaves no record there. An empty
// `reason` in the result means the row was stored.
PushHandler::Outcome PushHandler::storeRow(const QString& set, const QJsonObject& row,
                                           const QString& device, const QString& now)
{
    Outcome out;
    const qint64 id = localId(row);
    if (id == 0) {
        out.reason = QStringLiteral("row without a local id");
        return out;
    }
    // An end time of all zeros marks a shift that has not ended. It gets no record until it is
    // sent with another end time; a row without the field passes this check.
    if (set == QLatin1String("shifts") && row.value(QStringLiteral("datetime_end")).toString() ==
                                              QLatin1String("0000-00-00 00:00:00")) {
        out.reason = QStringLiteral("shift still open");
        return out;
    }
    if (set == QLatin1String("invoices_events")) {
        const qint64 invoice =
            static_cast<qint64>(row.value(QStringLiteral("invoice_remote_id")).toDouble());
        // An event refers to its invoice by the back office's id, so that invoice must already be
        // recorded for the same device. An id sent as text reads as 0 here and is refused.
        const auto known =
            m_store.query(QStringLiteral("SELECT id FROM records WHERE record_set = 'invoices' AND "
                                         "device_id = ? AND remote_id = ?"),
                          {device, invoice});
        if (invoice <= 0 || known.isEmpty()) {
            out.reason = QStringLiteral("unknown invoice_remote_id");
            return out;
        }
    }
    // The register comes first because its sync key is needed for the id lookup at the end and for
    // the acknowledgement. If it fails, no record is written.
    if (set == QLatin1String("partners")) {
        const PartnerRegister::Stored p = m_partners.storeFromDevice(row, now, device);
        if (p.id < 0) {
            out.reason = QStringLiteral("partner not stored");
            return out;
        }
        out.syncKey = p.syncKey;
    }

    // A corrected year of issue makes an invoice a new document for the back office.
    QString key = QString::number(id);
    // Local id 17 with prefix 2024 gets the key "17/2024", and with prefix 2025 the key "17/2025",
    // hence a second record with its own id. Other sets use plain "17".
    if (set == QLatin1String("invoices")) {
        key += QLatin1Char('/') + text(row.value(QStringLiteral("doc_prefix")));
    }
    const auto existing = m_store.query(
        QStringLiteral("SELECT id, remote_id FROM records WHERE record_set = ? AND device_id = ? "
                       "AND record_key = ?"),
        {set, device, key});
    // A row seen before keeps its `remote_id` and `first_at`; the count, the last time and the
    // row's content are renewed.
    if (!existing.isEmpty()) {
        out.remoteId = existing.first().value(QStringLiteral("remote_id")).toLongLong();
        m_store.run(QStringLiteral("UPDATE records SET received_count = received_count + 1, "
                                   "last_at = ?, row_json = ? WHERE id = ?"),
                    {now, compact(row), existing.first().value(QStringLiteral("id"))});
    } else {
        const qint64 rec = m_store.run(
            QStringLiteral("INSERT INTO records (record_set, device_id, record_key, local_id, "
                           "remote_id, received_count, first_at, last_at, row_json) "
                           "VALUES (?, ?, ?, ?, 0, 1, ?, ?, ?)"),
            {set, device, key, id, now, now, compact(row)});
        if (rec < 0) {
            out.reason = QStringLiteral("not stored");
            return out;
        }
        // The id handed out is derived from the record's own row id, so the insert writes 0 first
        // and this update fills it in: record 5 becomes 1005.
        out.remoteId = 1000 + rec;
        m_store.run(QStringLiteral("UPDATE records SET remote_id = ? WHERE id = ?"),
                    {out.remoteId, rec});
    }
    if (set == QLatin1String("partners")) {
        // The partner register's id is the one the partner pull hands out.
        const auto p = m_store.query(QStringLiteral("SELECT id FROM partners WHERE sync_key = ?"),
                                     {out.syncKey});
        // Replaces the id in the outcome, and so in the reply and the log, while the row in
        // `records` keeps its own number.
        if (!p.isEmpty()) {
            out.remoteId = p.first().value(QStringLiteral("id")).toLongLong();
        }
    }
    return out;
}

QJsonObject PushHandler::handle(const QJsonObject& payload, const QString& device, qint64 requestId,
                                const QString& now, const QString& withhold)
{
    QJsonObject reply;
    for (auto it = payload.constBegin(); it != payload.constEnd(); ++it) {
        const QString set = it.key();
        const bool known = isKnownSet(set);
        QJsonArray acks;
        // A value that is not an array reads as an empty one, so a known set is then answered with
        // an empty list and nothing is logged for it.
        const QJsonArray rows = it.value().toArray();
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            Outcome out;
            if (!known) {
                out.reason = QStringLiteral("unknown record set");
            } else if (!v.isObject()) {
                out.reason = QStringLiteral("row is not an object");
            } else {
                out = storeRow(set, row, device, now);
            }
            // Tested after the row has been stored, so withholding affects the reply and not the
            // data. A row refused for another reason keeps that reason.
            const bool withheld = withhold == QLatin1String("*") || withhold == set;
            if (out.reason.isEmpty() && withheld) {
                out.reason = QStringLiteral("acknowledgement withheld (fault no_ack)");
            }
            // A JSON document has an object or an array at its top, so a bare value is wrapped to
            // be logged: 5 becomes "[5]".
            const QString rowText =
                v.isObject() ? compact(row)
                             : QString::fromUtf8(
                                   QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact));
            // Must stay ahead of the `continue` below, or refused rows would be missing from the
            // log.
            m_store.run(QStringLiteral("INSERT INTO pushes (request_id, record_set, device_id, "
                                       "local_id, remote_id, acked, reason, received_at, row_json) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {requestId, set, device, localId(row), out.remoteId,
                         out.reason.isEmpty() ? 1 : 0, out.reason, now, rowText});
            if (!out.reason.isEmpty()) {
                continue;
            }
            // The names are seen from the device's side: `id` is the back office's id and
            // `remote_id` is the device's own. Local id 17 stored as record 5 is answered with
            // `id` 1005 and `remote_id` 17.
            QJsonObject ack{{QStringLiteral("id"), out.remoteId},
                            {QStringLiteral("remote_id"), localId(row)},
                            {QStringLiteral("synced_datetime"), now}};
            if (set == QLatin1String("partners")) {
                ack.insert(QStringLiteral("sync_key"), out.syncKey);
            }
            acks.append(ack);
        }
        // A known set whose rows were all refused still appears, with an empty list; an unknown
        // set does not appear at all.
        if (known && withhold != QLatin1String("*") && withhold != set) {
            reply.insert(set, acks);
        }
    }
    return reply;
}

int PushHandler::nextNumber(const QString& recordSet, const QString& device, int year)
{
    // The casts make 2024 and "2024" match the same year and compare document numbers by value, so
    // 10 ranks above 9. A resent row counts with its latest content.
    const auto rows = m_store.query(
        QStringLiteral("SELECT MAX(CAST(json_extract(row_json, '$.doc_number') AS INTEGER)) AS n "
                       "FROM records WHERE record_set = ? AND device_id = ? AND "
                       "CAST(json_extract(row_json, '$.doc_prefix') AS TEXT) = ?"),
        {recordSet, device, QString::number(year)});
    // MAX over no matching rows still returns one row holding NULL, so both cases must be tested
    // before starting at 1.
    if (rows.isEmpty() || rows.first().value(QStringLiteral("n")).isNull()) {
        return 1;
    }
    return static_cast<int>(rows.first().value(QStringLiteral("n")).toLongLong()) + 1;
}
