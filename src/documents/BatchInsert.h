#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

// INSERT statements for rows of a new document, written inside the caller's own transaction
// (the layer's upsert opens one of its own, which cannot nest). Consecutive rows with the same
// columns share one statement; rows keep their order, so the database numbers them in it.
// Values are stripped of quotes and backslashes exactly as the upsert would store them, an
// `id` of "new" is left to the database, and every name must be a column of the schema.
class BatchInsert
{
public:
    struct Statement
    {
        QString sql;
        QVariantMap values;
    };

    static constexpr int kMaxRowsPerStatement = 100;

    // Nothing when a row is not a record, has nothing to write or names a column the table
    // does not have.
    // With `returningId` every statement answers the ids of its rows.
    static std::optional<QList<Statement>> build(const QString& table, const QVariantList& rows,
                                                 bool returningId = false);
};
