/*
 * Checks all rows first for being records, then groups neighbours with equal columns into
 * multi-row INSERT statements with named parameters. A failure at any row gives up the whole
 * result, so the caller never gets part of a batch.
 */
#include "documents/BatchInsert.h"

#include "core/DatabaseSchema.h"
#include "core/SQLite.h"

#include <QStringList>
#include <QtDebug>

namespace {

bool isNewId(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString() == QLatin1String("new") ||
           v.toString().isEmpty();
}

// The columns a row writes, in the row's own order; a new row's id is the database's.
QStringList columnsOf(const QVariantMap& row)
{
    // A QVariantMap iterates in key order, so two rows with the same keys give equal lists however
    // they were filled; the grouping in build relies on this.
    QStringList cols;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        if (it.key() == QLatin1String("id") && isNewId(it.value())) {
            continue;
        }
        cols << it.key();
    }
    return cols;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

} // namespace

std::optional<QList<BatchInsert::Statement>>
BatchInsert::build(const QString& table, const QVariantList& rows, bool returningId)
{
    // Table and column names go into the SQL as text and cannot be bound like values, so they are
    // checked against the schema.
    if (!DatabaseSchema::find(table)) {
        qWarning() << "BatchInsert: no table" << table;
        return std::nullopt;
    }
    QList<QVariantMap> maps;
    for (const QVariant& v : rows) {
        if (v.typeId() != QMetaType::QVariantMap) {
            qWarning() << "BatchInsert: a row of" << table << "is not a record";
            return std::nullopt;
        }
        maps << v.toMap();
    }

    QList<Statement> out;
    qsizetype i = 0;
    while (i < maps.size()) {
        const QStringList cols = columnsOf(maps[i]);
        if (cols.isEmpty()) {
            qWarning() << "BatchInsert: a row of" << table << "has nothing to write";
            return std::nullopt;
        }
        for (const QString& c : cols) {
            if (!DatabaseSchema::hasColumn(table, c)) {
                qWarning() << "BatchInsert: no column" << c << "in" << table;
                return std::nullopt;
            }
        }
        Statement st;
        QStringList tuples;
        // The first row always matches its own columns, so the outer loop advances. 250 equal rows
        // give statements of 100, 100 and 50; column sets A, A, B, A give three, since only
        // neighbours are joined.
        for (int n = 0; i < maps.size() && n < kMaxRowsPerStatement && columnsOf(maps[i]) == cols;
             ++i, ++n) {
            QStringList names;
            for (const QString& c : cols) {
                // The row number keeps names apart within a statement: `title` becomes r0_title,
                // then r1_title. It starts at 0 again in the next statement, which has its own
                // values.
                const QString param = QStringLiteral("r%1_%2").arg(n).arg(c);
                names << QLatin1Char(':') + param;
                const QVariant value = maps[i].value(c);
                st.values.insert(param,
                                 c == QLatin1String("id") ? value : SQLite::_escapeQuotes(value));
            }
            tuples << QLatin1Char('(') + names.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        QStringList quotedCols;
        for (const QString& c : cols) {
            quotedCols << quoted(c);
        }
        st.sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                     .arg(quoted(table), quotedCols.join(QLatin1Char(',')),
                          tuples.join(QLatin1Char(',')));
        if (returningId) {
            st.sql += QStringLiteral(" RETURNING id");
        }
        out << st;
    }
    return out;
}
