#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// One row of the open-orders list: an order of `orders` with `active` 1 and the sum of its
// lines' totals.
struct OpenOrderRow
{
    qint64 id = 0;
    double position_id = 0;
    QString position_title; // when grouped: group title, " / ", position title
    QString position_note;
    QString datetime_start; // "YYYY-MM-DD HH:MM:SS", local time
    QString datetime_update;
    QString datetime_end;
    std::optional<double> total_price; // none for an order without lines

    // A row of the open-orders statement.
    static OpenOrderRow fromRow(const QVariantMap& row);
    static QList<OpenOrderRow> fromRows(const QVariantList& rows);
    // The record an order row keeps and its tap carries; a missing sum is a null value.
    QVariantMap toRecord() const;
};
