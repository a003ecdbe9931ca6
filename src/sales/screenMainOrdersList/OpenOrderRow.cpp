/*
 * Converts open orders between loosely typed maps and the struct, using the same keys both ways. A
 * record made by toRecord can therefore be read again by fromRow, which OrderList does when it
 * makes its items.
 */
#include "sales/screenMainOrdersList/OpenOrderRow.h"

// Missing or null columns do not fail: numbers become 0 and texts empty.
OpenOrderRow OpenOrderRow::fromRow(const QVariantMap& r)
{
    OpenOrderRow o;
    o.id = r.value(QStringLiteral("id")).toLongLong();
    o.position_id = r.value(QStringLiteral("position_id")).toDouble();
    o.position_title = r.value(QStringLiteral("position_title")).toString();
    o.position_note = r.value(QStringLiteral("position_note")).toString();
    o.datetime_start = r.value(QStringLiteral("datetime_start")).toString();
    o.datetime_update = r.value(QStringLiteral("datetime_update")).toString();
    o.datetime_end = r.value(QStringLiteral("datetime_end")).toString();
    const QVariant total = r.value(QStringLiteral("total_price"));
    bool ok = false;
    const double value = total.toDouble(&ok);
    // A null of a numeric type can convert to 0 with `ok` set, so isNull is tested too. 12.5 is
    // kept; null or a text that is no number leaves the total unset, distinct from 0.
    if (!total.isNull() && ok) {
        o.total_price = value;
    }
    return o;
}

QList<OpenOrderRow> OpenOrderRow::fromRows(const QVariantList& rows)
{
    QList<OpenOrderRow> out;
    out.reserve(rows.size());
    for (const QVariant& r : rows) {
        out << fromRow(r.toMap());
    }
    return out;
}

QVariantMap OpenOrderRow::toRecord() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("position_id"), position_id},
            {QStringLiteral("position_title"), position_title},
            {QStringLiteral("position_note"), position_note},
            {QStringLiteral("datetime_start"), datetime_start},
            {QStringLiteral("datetime_update"), datetime_update},
            {QStringLiteral("datetime_end"), datetime_end},
            {QStringLiteral("total_price"), total_price ? QVariant(*total_price) : QVariant()}};
}
