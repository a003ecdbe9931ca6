#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class SQLite;

// One statement on a screen's database object, with its outcome handed to one callback: the
// listeners are added before the call and removed at the first outcome, which is dropped once
// `context` is gone. A screen runs one at a
// time on an object, since every listener of the object hears every outcome.
namespace DbQuery {

using RowsDone = std::function<void(bool ok, const QVariantList& rows)>;
using InsertDone = std::function<void(bool ok, const QVariant& lastId)>;

void query(const std::shared_ptr<SQLite>& db, QObject* context, const QString& statement,
           const QVariantMap& values, RowsDone done);
void autoInsert(const std::shared_ptr<SQLite>& db, QObject* context, const QString& table,
                const QVariantList& rows, InsertDone done);

} // namespace DbQuery
