/*
 * Runs statements one at a time on one SQLite connection. step() registers a listener for the
 * answer and one for the error, then starts the statement; whichever event comes removes the
 * listeners and calls the matching callback. The next step belongs in such a callback, since two
 * steps in flight would hear each other's events.
 */
#include "documents/StatementChain.h"

#include "core/SQLite.h"

std::shared_ptr<StatementChain> StatementChain::create()
{
    // A shared_ptr must own the object before step() calls shared_from_this(); the private
    // constructor rules out make_shared.
    return std::shared_ptr<StatementChain>(new StatementChain());
}

StatementChain::StatementChain() : m_db(SQLite::create()) {}

void StatementChain::step(const std::function<void(SQLite&)>& start,
                          std::function<void(const QVariantMap&)> ok, Fail fail)
{
    auto self = shared_from_this();
    m_db->addEventListener(QStringLiteral("sqlComplete"), this,
                           [self, ok = std::move(ok)](const CustomEvent& e) {
                               // Removed before the callback runs, because the callback may start
                               // the next step, whose new listeners a later removal would take
                               // away.
                               self->m_db->removeAllListeners(self.get());
                               ok(e.params());
                           });
    m_db->addEventListener(QStringLiteral("sqlError"), this,
                           [self, fail = std::move(fail)](const CustomEvent&) {
                               self->m_db->removeAllListeners(self.get());
                               fail();
                           });
    start(*m_db);
}

void StatementChain::query(const QString& statement, const QVariantMap& values, Rows ok, Fail fail)
{
    step([statement, values](SQLite& db) { db._sqlQuery(statement, values); },
         [ok = std::move(ok)](const QVariantMap& p) {
             ok(p.value(QStringLiteral("data")).toList());
         },
         std::move(fail));
}

void StatementChain::upsert(const QString& table, const QVariantList& rows,
                            std::function<void(qint64)> ok, Fail fail)
{
    if (rows.isEmpty()) {
        ok(0);
        return;
    }
    step([table, rows](SQLite& db) { db._sqlAutoInsert(table, rows); },
         [ok = std::move(ok)](const QVariantMap& p) {
             ok(p.value(QStringLiteral("last_id")).toLongLong());
         },
         std::move(fail));
}

void StatementChain::transaction(std::function<bool(SQLiteBatch&)> work,
                                 std::function<void(const QVariantMap&)> ok, Fail fail)
{
    // The work can be moved out because step() calls this function just once.
    step([work = std::move(work)](SQLite& db) mutable { db._sqlTransaction(std::move(work)); },
         std::move(ok), std::move(fail));
}
