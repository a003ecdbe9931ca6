/*
 * Gives UI code an event-based front to one database connection whose work runs on a worker
 * strand. Each scheduled request becomes a task that opens the connection if needed and then runs
 * one operation on it. The connection's answers come back through the mailbox to the UI thread,
 * where deliver() turns them into events. A count of unanswered requests decides how long the
 * object is held and when an empty request may be answered at once.
 */
#include "core/SQLite.h"

#include "core/DatabaseSchema.h"
#include "core/SQLiteConnection.h"
#include "core/SQLiteMailbox.h"
#include "core/SQLiteWorkers.h"
#include "core/WhileAlive.h"
#include "platform/AppPaths.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcSql, "zelvik.sqlite")

namespace {

const QString kComplete = QStringLiteral("sqlComplete");
const QString kError = QStringLiteral("sqlError");
const QString kProgress = QStringLiteral("sqlProgress");
const QString kRepairError = QStringLiteral("sqlRepairError");

} // namespace

// The UI-thread side of the object. The connection is touched only by tasks on the object's
// strand; what they answer comes back through the mailbox.
struct SQLite::Private
{
    EventDispatcher dispatcher;
    // Each queued task takes its own shared copy, so a task never has to reach into this object
    // from the worker thread.
    std::shared_ptr<SQLiteConnection> connection;
    std::shared_ptr<SQLiteWorkers::Strand> strand = SQLiteWorkers::newStrand();
    // Operations asked and not yet finally answered; an answer "within the call" must not
    // overtake them.
    int inFlight = 0;
    // As the last final answer found the connection.
    bool opened = false;

    void send(const QString& type, const QVariantMap& params = {})
    {
        dispatcher.dispatchEvent(CustomEvent(type, params));
    }

    static void schedule(const std::shared_ptr<SQLite>& self,
                         std::function<void(SQLiteConnection&)> op, const QString& failType);
    void deliver(SQLite& self, SQLiteAnswer& answer);
};

// `failType` is the event sent when the file cannot be opened. It must be a type that the
// connection counts as final, or inFlight would never come back to zero and the object would stay
// held.
void SQLite::Private::schedule(const std::shared_ptr<SQLite>& self,
                               std::function<void(SQLiteConnection&)> op, const QString& failType)
{
    Private& p = *self->d;
    // Only the step from 0 to 1 makes the mailbox hold the object; deliver() releases it on the
    // step back to 0. Two requests in a row therefore cause one hold and one release.
    if (p.inFlight++ == 0) {
        SQLiteMailbox::hold(self);
    }
    // The data directory is read here, where it belongs; an open connection needs it no more.
    const QString path = p.opened ? QString() : AppPaths::filePath(QStringLiteral("data.db"));
    SQLiteWorkers::post(p.strand,
                        [connection = p.connection, path, op = std::move(op), failType]() mutable {
                            if (!connection->open(path)) {
                                // What the operation holds (a transaction's group) is released on
                                // the UI thread.
                                SQLiteMailbox::post([leftover = std::move(op)] {});
                                connection->failOpen(failType);
                                return;
                            }
                            op(*connection);
                        });
}

// Handles one answer on the UI thread. Progress and truncate answers are passed on without
// touching the count; only a final answer ends a request, so each scheduled operation must send
// exactly one.
void SQLite::Private::deliver(SQLite& self, SQLiteAnswer& answer)
{
    if (answer.type == kProgress && !answer.final) {
        // The params are built only when somebody listens, as one upsert can send more than a
        // hundred of these.
        if (dispatcher.hasEventListener(kProgress)) {
            send(kProgress, {{QStringLiteral("current"), answer.current},
                             {QStringLiteral("total"), answer.total}});
        }
        return;
    }
    if (!answer.final) {
        send(answer.type, answer.params);
        return;
    }
    // The state is updated before the event goes out, so a listener that asks for something new
    // from its handler finds this request already counted as finished.
    opened = answer.opened;
    // Takes over the mailbox's hold until send() has returned: a listener may drop the last other
    // reference, and the dispatcher must not be destroyed while it is still dispatching.
    std::shared_ptr<void> keep;
    if (--inFlight == 0) {
        keep = SQLiteMailbox::release(&self);
    }
    send(answer.type, answer.params);
}

SQLite::SQLite() : d(std::make_unique<Private>()) {}

SQLite::~SQLite()
{
    // The connection is closed on its strand, after whatever was queued on it.
    SQLiteWorkers::post(d->strand,
                        [connection = std::move(d->connection)]() mutable { connection.reset(); });
}

std::shared_ptr<SQLite> SQLite::create()
{
    SQLiteMailbox::ensure();
    std::shared_ptr<SQLite> db(new SQLite());
    // The connection's sink gets only a weak reference. The object owns the connection and the
    // connection owns the sink, so a strong one would form a cycle and neither would ever be
    // freed.
    std::weak_ptr<SQLite> weak = db;
    db->d->connection = std::make_shared<SQLiteConnection>([weak](SQLiteAnswer answer) {
        SQLiteMailbox::post(
            whileAliveCall(weak, [answer = std::move(answer)](SQLite& self) mutable {
                self.d->deliver(self, answer);
            }));
    });
    return db;
}

void SQLite::addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn)
{
    d->dispatcher.addEventListener(type, key, std::move(fn));
}

void SQLite::removeEventListener(const QString& type, const void* key)
{
    d->dispatcher.removeEventListener(type, key);
}

void SQLite::removeAllListeners(const void* key)
{
    d->dispatcher.removeAllListeners(key);
}

bool SQLite::dispatchEvent(CustomEvent event)
{
    return d->dispatcher.dispatchEvent(std::move(event));
}

bool SQLite::hasEventListener(const QString& type) const
{
    return d->dispatcher.hasEventListener(type);
}

EventDispatcher& SQLite::dispatcher()
{
    return d->dispatcher;
}

void SQLite::_sqlQuery(const QString& statement, const QVariantMap& values)
{
    Private::schedule(
        shared_from_this(),
        [statement, values](SQLiteConnection& c) { c.runQuery(statement, values); }, kError);
}

void SQLite::_sqlQueryRows(const QString& statement, const QVariantMap& values)
{
    Private::schedule(
        shared_from_this(),
        [statement, values](SQLiteConnection& c) { c.runQueryRows(statement, values); }, kError);
}

void SQLite::_sqlAutoInsert(const QString& table, const QVariantList& rows, const QString& mode,
                            const QString& referenceField)
{
    const bool truncate = mode == QLatin1String("truncate");
    const QString reference = referenceField.isEmpty() ? QStringLiteral("id") : referenceField;
    // Truncating is left out because it has to rebuild the table even without rows. While the
    // connection is not known to be open, or another request is unanswered, the empty request is
    // queued like any other, so a failing open is still reported and the order of answers holds.
    if (!truncate && rows.isEmpty() && d->opened && d->inFlight == 0) {
        // Nothing to write: answered within the call, as callers of an open object expect.
        const bool known =
            DatabaseSchema::find(table) && DatabaseSchema::hasColumn(table, reference);
        if (!known) {
            qCWarning(lcSql) << "upsert refused: unknown table or reference" << table << reference;
        }
        d->send(known ? kComplete : kError);
        return;
    }
    Private::schedule(
        shared_from_this(),
        [table, rows, truncate, reference](SQLiteConnection& c) {
            c.runUpsert(table, rows, truncate, reference);
        },
        kError);
}

void SQLite::_sqlDelete(const QString& table, const QVariantList& rows)
{
    // The same shortcut as for an empty upsert, under the same conditions; runDelete() gives the
    // same answer when the request has to be queued.
    if (rows.isEmpty() && d->opened && d->inFlight == 0) {
        const bool known = DatabaseSchema::find(table) != nullptr;
        if (!known) {
            qCWarning(lcSql) << "delete refused: unknown table" << table;
        }
        d->send(known ? kComplete : kError);
        return;
    }
    Private::schedule(
        shared_from_this(), [table, rows](SQLiteConnection& c) { c.runDelete(table, rows); },
        kError);
}

void SQLite::_sqlTransaction(std::function<bool(Batch&)> work)
{
    Private::schedule(
        shared_from_this(),
        [work = std::move(work)](SQLiteConnection& c) mutable {
            c.runTransaction(std::move(work));
        },
        kError);
}

void SQLite::_repairTables()
{
    // A file that cannot be opened answers "sqlRepairError" here, so a caller waiting for the
    // repair events is not left without one.
    Private::schedule(
        shared_from_this(), [](SQLiteConnection& c) { c.runRepair(); }, kRepairError);
}

QVariant SQLite::_escapeQuotes(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) {
        return value;
    }
    QString text = value.toString();
    text.remove(QLatin1Char('\'')).remove(QLatin1Char('\\'));
    return text;
}
