/*
 * Common ground of the synchronisation steps: back-office calls, database work, progress and the
 * single ending event of a step. Each asynchronous helper registers listeners for this step,
 * starts one operation and removes the listeners before it runs the caller's callback, so
 * operations are chained through callbacks and must not overlap. Once the step has ended, the
 * helpers start nothing more. The push procedure selects the rows of every set, adds their nested
 * lists, sends everything in one call and marks the rows the reply acknowledges.
 */
#include "backoffice/Sync/SyncStep.h"

#include "backoffice/ApiResponse.h"
#include "backoffice/Sync/SetDataPayload.h"
#include "backoffice/Sync/SyncAck.h"
#include "backoffice/ZelvikAPI.h"
#include "core/DatabaseSchema.h"
#include "core/WhileAlive.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcSync, "zelvik.sync")

namespace {

// Event names of the API and the database object; the same constant has to serve for adding and
// removing, or a listener would outlive its operation.
const QString kComplete = QStringLiteral("complete");
const QString kError = QStringLiteral("error");
const QString kAuthError = QStringLiteral("authError");
const QString kSqlComplete = QStringLiteral("sqlComplete");
const QString kSqlError = QStringLiteral("sqlError");
const QString kSqlProgress = QStringLiteral("sqlProgress");

// Rows converted and written per batch of a refill from a JSON list.
constexpr int kRefillBatch = 500;

// Writes every member of the row into the row with its id (names from the schema only).
bool updateById(SQLiteBatch& batch, const QString& table, const QVariantMap& row)
{
    QStringList sets;
    for (auto it = row.constBegin(); it != row.constEnd(); ++it) {
        // Column names go into the SQL as text, so a name the schema does not have makes the
        // update fail instead of being written.
        if (!DatabaseSchema::hasColumn(table, it.key())) {
            return false;
        }
        if (it.key() != QLatin1String("id")) {
            sets << it.key() + QStringLiteral(" = :") + it.key();
        }
    }
    // A row that holds nothing but its id has nothing to set and counts as written. Otherwise the
    // id, left out of SET, is still bound from the row for the WHERE clause.
    return sets.isEmpty() ||
           batch
               .query(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                          sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE id = :id"),
                      row)
               .has_value();
}

} // namespace

// What one push carries from callback to callback, shared so that it lives until the last of them
// is gone. rows[i] belongs to sets[i]; the sets are therefore selected strictly in order.
struct PushState
{
    QList<SyncStep::PushSet> sets;
    QList<QVariantList> rows;
    bool sendEmptySets = false;
    std::function<void()> onDone;
};

SyncStep::SyncStep() : m_db(SQLite::create()), m_translates(LangPack::_translates()) {}

// The listeners were registered under this object's address, so none may remain once it is
// destroyed.
SyncStep::~SyncStep()
{
    ZelvikAPI::removeAllListeners(this);
    m_db->removeAllListeners(this);
}

QString SyncStep::tr(const QString& key) const
{
    return m_translates.value(key);
}

void SyncStep::status(const QString& key, const QString& text2)
{
    statusText(tr(key), text2);
}

void SyncStep::statusText(const QString& text, const QString& text2)
{
    // A late progress report must not put a status text after the ending event.
    if (m_ended) {
        return;
    }
    m_dispatcher.dispatchEvent(
        CustomEvent(QStringLiteral("syncStatus"),
                    {{QStringLiteral("text"), text}, {QStringLiteral("text2"), text2}}));
}

QString SyncStep::progressText(qint64 current, qint64 total)
{
    return QString::number(current) + QStringLiteral(" / ") + QString::number(total);
}

std::function<void(qint64, qint64)> SyncStep::progressStatus(const QString& key)
{
    return [this, key](qint64 current, qint64 total) {
        // At 37 of 250 the second text reads "37 / 250"; at the full count it becomes the
        // translated "sync_ok".
        status(key, current < total ? progressText(current, total) : tr(QStringLiteral("sync_ok")));
    };
}

bool SyncStep::reportsProgress(qint64 current, qint64 total)
{
    // Keeps long runs from flooding the display: with 250 items the first 100 are reported one by
    // one, then 200 and 250, which makes 102 reports.
    return current <= 100 || current % 100 == 0 || current == total;
}

void SyncStep::end(const QString& type, const QVariantMap& params)
{
    // The first ending wins; a second complete() or fail() does nothing, so listeners get exactly
    // one ending event.
    if (m_ended) {
        return;
    }
    // Set before the event goes out, and the listeners are dropped too, so that a receiver calling
    // back into the step finds it already closed.
    m_ended = true;
    stopListeningToApi();
    stopListeningToDb();
    m_dispatcher.dispatchEvent(CustomEvent(type, params));
}

void SyncStep::complete()
{
    end(QStringLiteral("syncComplete"));
}

void SyncStep::fail(int error, const QString& textKey)
{
    if (m_ended) {
        return;
    }
    // The text has to go out before end(), because statusText() is silent once the step has ended.
    status(textKey);
    end(QStringLiteral("syncError"), {{QStringLiteral("error"), error}});
}

void SyncStep::authError()
{
    end(QStringLiteral("syncAuthError"));
}

void SyncStep::stopListeningToApi()
{
    ZelvikAPI::removeEventListener(kComplete, this);
    ZelvikAPI::removeEventListener(kError, this);
    ZelvikAPI::removeEventListener(kAuthError, this);
}

void SyncStep::stopListeningToDb()
{
    m_db->removeAllListeners(this);
}

// Runs one back-office call. The API's listeners are keyed by event and step, not by call, so a
// second call may start only after the first has been answered; an error ends the step here, and
// onComplete sees successful replies alone.
void SyncStep::callAction(const QString& action, const QVariantMap& fields,
                          std::function<void(const QVariantMap&)> onComplete, bool rawData)
{
    if (m_ended) {
        return;
    }
    // Listeners hold a weak pointer, so a waiting call does not keep the step alive.
    std::weak_ptr<SyncStep> weak = weak_from_this();
    ZelvikAPI::addEventListener(
        kComplete, this, whileAlive(weak, [onComplete](SyncStep& self, const CustomEvent& e) {
            // Removed before the callback, which may well start the next call and register its own
            // listeners; removing afterwards would take those away.
            self.stopListeningToApi();
            onComplete(e.params());
        }));
    ZelvikAPI::addEventListener(kError, this, whileAlive(weak, [](SyncStep& self) {
                                    self.stopListeningToApi();
                                    self.fail();
                                }));
    ZelvikAPI::addEventListener(kAuthError, this, whileAlive(weak, [](SyncStep& self) {
                                    self.stopListeningToApi();
                                    self.authError();
                                }));
    // A call that was refused at once fails the step here instead of waiting for a reply event.
    if (!ZelvikAPI::_call_action(action, fields, rawData)) {
        stopListeningToApi();
        fail();
    }
}

// Adds a shape check to callAction(): the callback runs only if the reply's data is the list or
// object asked for, and anything else fails the step.
void SyncStep::pull(const QString& action, const QVariantMap& fields, Expect expect,
                    std::function<void(const QVariant&)> onData, bool rawData)
{
    callAction(
        action, fields,
        [this, expect, onData, rawData](const QVariantMap& envelope) {
            const QVariant data = ApiResponse::data(envelope);
            bool fits = false;
            if (rawData) {
                const QByteArray json = data.toByteArray();
                // Raw data stays unparsed bytes, so the first byte, '[' or '{', stands in for the
                // type; a list that is malformed further in is not noticed until it is parsed.
                fits = data.typeId() == QMetaType::QByteArray &&
                       JsonScan::firstByte(json, {0, json.size()}) ==
                           (expect == Expect::List ? '[' : '{');
            } else {
                fits = data.typeId() ==
                       (expect == Expect::List ? QMetaType::QVariantList : QMetaType::QVariantMap);
            }
            if (!fits) {
                fail();
                return;
            }
            onData(data);
        },
        rawData);
}

// Reads rows and passes them on; a failed statement ends the step through fail(), so onRows needs
// no error case.
void SyncStep::query(const QString& statement, const QVariantMap& values,
                     std::function<void(const QVariantList&)> onRows)
{
    if (m_ended) {
        return;
    }
    std::weak_ptr<SyncStep> weak = weak_from_this();
    m_db->addEventListener(kSqlComplete, this,
                           whileAlive(weak, [onRows](SyncStep& self, const CustomEvent& e) {
                               // Dropped first because onRows often starts the next query, as
                               // readNested() does for every nested list.
                               self.stopListeningToDb();
                               onRows(e.params().value(QStringLiteral("data")).toList());
                           }));
    m_db->addEventListener(kSqlError, this, whileAlive(weak, [](SyncStep& self) { self.fail(); }));
    m_db->_sqlQuery(statement, values);
}

void SyncStep::refill(const QString& table, const QVariantList& rows,
                      std::function<void(qint64, qint64)> onProgress, std::function<void()> onDone)
{
    if (m_ended) {
        return;
    }
    std::weak_ptr<SyncStep> weak = weak_from_this();
    // Without a progress callback no progress listener is registered; the other two are needed in
    // every case.
    if (onProgress) {
        m_db->addEventListener(kSqlProgress, this,
                               whileAlive(weak, [onProgress](SyncStep& self, const CustomEvent& e) {
                                   if (!self.m_ended) {
                                       onProgress(
                                           e.params().value(QStringLiteral("current")).toLongLong(),
                                           e.params().value(QStringLiteral("total")).toLongLong());
                                   }
                               }));
    }
    m_db->addEventListener(kSqlComplete, this, whileAlive(weak, [onDone](SyncStep& self) {
                               self.stopListeningToDb();
                               onDone();
                           }));
    m_db->addEventListener(kSqlError, this, whileAlive(weak, [](SyncStep& self) { self.fail(); }));
    m_db->_sqlAutoInsert(table, rows, QStringLiteral("truncate"));
}

// Unlike query(), a failure is handed to onDone as false and does not end the step, so the caller
// decides: mergePartners() fails, while markReply() logs it and goes on. The work returns false to
// give up.
void SyncStep::transaction(std::function<bool(SQLiteBatch&)> work,
                           std::function<void(bool, const QVariantMap&)> onDone)
{
    if (m_ended) {
        return;
    }
    std::weak_ptr<SyncStep> weak = weak_from_this();
    m_db->addEventListener(kSqlComplete, this,
                           whileAlive(weak, [onDone](SyncStep& self, const CustomEvent& e) {
                               self.stopListeningToDb();
                               onDone(true, e.params());
                           }));
    m_db->addEventListener(kSqlError, this, whileAlive(weak, [onDone](SyncStep& self) {
                               self.stopListeningToDb();
                               onDone(false, {});
                           }));
    m_db->_sqlTransaction(std::move(work));
}

SyncStep::Progress SyncStep::makeProgress(std::function<void(qint64, qint64)> onProgress)
{
    // Each new progress pair outdates the earlier ones, so a report still queued from a previous
    // refill cannot show up in the next.
    const quint64 generation = ++m_refillGeneration;
    // Shared because the deliver function is copied into every posted call and all copies have to
    // see the same last count.
    auto delivered = std::make_shared<qint64>(0);
    std::weak_ptr<SyncStep> weak = weak_from_this();
    Progress out;
    out.deliver = whileAliveCall(
        weak, [generation, onProgress, delivered](SyncStep& self, qint64 current, qint64 n) {
            // Counts may only rise. After deliver(250, 250) at the end of the work, a posted 200
            // that arrives late is dropped and the finished text stays.
            if (self.m_ended || self.m_refillGeneration != generation || current <= *delivered) {
                return;
            }
            *delivered = current;
            if (onProgress) {
                onProgress(current, n);
            }
        });
    // Progress is handed to this thread as a posted call, so the work itself touches nothing
    // but its batch wherever the database runs it.
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    out.post = [app, deliver = out.deliver](qint64 current, qint64 n) {
        if (app) {
            QMetaObject::invokeMethod(
                app.data(), [deliver, current, n] { deliver(current, n); }, Qt::QueuedConnection);
        }
    };
    return out;
}

// Rebuilds a table from the located elements of a JSON list within one transaction, converting a
// batch at a time. With no elements the table ends up empty and the refill still succeeds.
void SyncStep::refillFromJson(const QString& table, const QByteArray& json,
                              const QList<JsonScan::Span>& elements, RowConverter convert,
                              std::function<void(qint64, qint64)> onProgress,
                              std::function<void()> onDone)
{
    if (m_ended) {
        return;
    }
    const qint64 total = elements.size();
    const Progress progress = makeProgress(std::move(onProgress));
    const auto post = progress.post;
    const auto deliver = progress.deliver;
    auto work = [table, json, elements, convert, post, total](SQLiteBatch& batch) {
        const TableSchema* schema = DatabaseSchema::find(table);
        // Dropping and creating the table belong to the same transaction as the inserts, so a
        // later failure brings the old rows back. A table the schema does not know is refused
        // before anything is dropped.
        if (!schema || !batch.query(QStringLiteral("DROP TABLE IF EXISTS ") + table) ||
            !batch.query(schema->query)) {
            return false;
        }
        for (const QString& index : schema->indexes) {
            if (!batch.query(index)) {
                return false;
            }
        }
        // Each element is parsed on its own, so the payload is never held as records whole.
        // A repeated id leaves one row with the values of its later element: replaced in the
        // batch in hand, or updated once its batch is written.
        QVariantList rows;
        rows.reserve(kRefillBatch);
        QHash<qint64, qsizetype> seen; // id -> index in `rows`, or -1 once written
        QList<qint64> idsInBatch;
        // Writes the rows in hand. Their ids are then set to -1, since indexes into the cleared
        // list would point at the wrong rows; with nothing in hand it succeeds without a
        // statement.
        auto flush = [&] {
            if (!rows.isEmpty() && !batch.insert(table, rows)) {
                return false;
            }
            for (qint64 id : std::as_const(idsInBatch)) {
                seen[id] = -1;
            }
            rows.clear();
            idsInBatch.clear();
            return true;
        };
        // Parsed a batch at a time: one document per batch, not per element.
        QJsonArray parsed;
        qint64 parsedFrom = 0;
        for (qint64 i = 0; i < total; ++i) {
            // True at the first element, where nothing is parsed yet, and whenever the parsed part
            // is used up: with 1200 elements at 0, 500 and 1000, the last part holding 200.
            if (i == parsedFrom + parsed.size()) {
                parsedFrom = i;
                const qint64 last = std::min(total, i + kRefillBatch) - 1;
                // Runs from the start of the first element to the end of the last, commas
                // included, so that brackets around it make a complete JSON array.
                const JsonScan::Span span{elements.at(i).begin, elements.at(last).end};
                const QJsonValue part =
                    JsonScan::parse('[' + json.mid(span.begin, span.end - span.begin) + ']',
                                    {0, span.end - span.begin + 2});
                // The count must match the spans, or the index i - parsedFrom would pick the wrong
                // element.
                if (!part.isArray() || part.toArray().size() != last - i + 1) {
                    return false;
                }
                parsed = part.toArray();
            }
            const QJsonValue element = parsed.at(i - parsedFrom);
            if (!element.isObject()) {
                return false;
            }
            const QVariantMap row = convert(element.toObject());
            const qint64 id = SyncAck::wholeId(row.value(QStringLiteral("id")));
            // Rows without a positive id cannot be told apart as repeats, so each of them is
            // inserted.
            const bool keyed = id > 0;
            const auto found = keyed ? seen.constFind(id) : seen.constEnd();
            if (found == seen.constEnd()) {
                if (keyed) {
                    seen.insert(id, rows.size());
                    idsInBatch << id;
                }
                rows << row;
            } else if (*found >= 0) {
                rows[*found] = row;
            } else if (!flush() || !updateById(batch, table, row)) {
                return false;
            }
            // Repeats add no row, so the written batches need not line up with the parsed ones.
            // The last element flushes whatever is left, even if it was itself an update.
            if ((rows.size() >= kRefillBatch || i + 1 == total) && !flush()) {
                return false;
            }
            if (reportsProgress(i + 1, total)) {
                post(i + 1, total);
            }
        }
        return true;
    };
    transaction(work, [this, deliver, total, onDone](bool ok, const QVariantMap&) {
        if (!ok) {
            fail();
            return;
        }
        // Reports the end directly, ahead of posted calls that may still be queued; those are then
        // dropped as not higher.
        if (total > 0) {
            deliver(total, total);
        }
        onDone();
    });
}

// ---- the push procedure ----

void SyncStep::push(QList<PushSet> sets, bool sendEmptySets, std::function<void()> onDone)
{
    // Control runs from selectSet() through readNested() for each row and back for the next set,
    // then to sendPush() and markReply(). The callbacks share this state, so the caller's sets
    // need not outlive the call.
    auto state = std::make_shared<PushState>();
    state->sets = std::move(sets);
    state->sendEmptySets = sendEmptySets;
    state->onDone = std::move(onDone);
    selectSet(state, 0);
}

void SyncStep::selectSet(std::shared_ptr<PushState> state, int index)
{
    // Past the last set the push is decided: with no rows in any set nothing is sent, even if
    // empty sets were asked for, and the push counts as done.
    if (index >= state->sets.size()) {
        bool any = false;
        for (const QVariantList& r : std::as_const(state->rows)) {
            any = any || !r.isEmpty();
        }
        if (!any) {
            state->onDone();
            return;
        }
        sendPush(state);
        return;
    }
    const PushSet& set = state->sets[index];
    query(set.selection, {}, [this, state, index](const QVariantList& selected) {
        const PushSet& selectedSet = state->sets[index];
        QVariantList kept;
        for (const QVariant& r : selected) {
            if (!selectedSet.skip || !selectedSet.skip(r.toMap())) {
                kept << r;
            }
        }
        // Appended even when empty, because the position in this list is what ties the rows to
        // their set.
        state->rows << kept;
        readNested(state, index, 0, 0);
    });
}

// Walks the rows one query at a time: each callback stores its list in the row and calls again
// with the next nested index, and after the last row the next set is selected.
void SyncStep::readNested(std::shared_ptr<PushState> state, int set, int row, int nested)
{
    const PushSet& s = state->sets[set];
    QVariantList& rows = state->rows[set];
    if (row >= rows.size()) {
        selectSet(state, set + 1);
        return;
    }
    QVariantMap current = rows[row].toMap();
    // The fixed nested lists first, then the one chosen by the row, then the added members.
    QString statement;
    QString member;
    // With two fixed lists and a nestedFor, indexes 0 and 1 are the fixed ones, 2 is the list
    // chosen by the row and 3 adds the members and moves to the next row.
    if (nested < s.nested.size()) {
        statement = s.nested[nested].statement;
        member = s.nested[nested].member;
    } else if (nested == s.nested.size() && s.nestedFor) {
        statement = s.nestedFor(current);
        member = s.nestedMember;
        // An empty statement means this row has no such list; the member is then left out, not
        // sent as an empty list.
        if (statement.isEmpty()) {
            readNested(state, set, row, nested + 1);
            return;
        }
    } else {
        if (s.addMembers) {
            // Runs last, so it sees the nested lists already read. It changes a copy, which has to
            // be stored back.
            s.addMembers(current);
            rows[row] = current;
        }
        readNested(state, set, row + 1, 0);
        return;
    }
    query(statement, {{QStringLiteral("parent"), current.value(QStringLiteral("id"))}},
          [this, state, set, row, nested, member](const QVariantList& list) {
              QVariantMap r = state->rows[set][row].toMap();
              r.insert(member, list);
              state->rows[set][row] = r;
              readNested(state, set, row, nested + 1);
          });
}

void SyncStep::sendPush(std::shared_ptr<PushState> state)
{
    SetDataPayload payload;
    for (int i = 0; i < state->sets.size(); ++i) {
        // An empty set is named in the payload only when the caller wants it; otherwise the reply
        // is not expected to cover it.
        if (!state->rows[i].isEmpty() || state->sendEmptySets) {
            payload.add(state->sets[i].name, state->rows[i]);
        }
    }
    const QString text = payload.toText();
    callAction(QStringLiteral("set_data"), {{QStringLiteral("data"), text}},
               [this, state](const QVariantMap& envelope) { markReply(state, envelope); });
}

void SyncStep::markReply(std::shared_ptr<PushState> state, const QVariantMap& envelope)
{
    const QVariant data = ApiResponse::data(envelope);
    QList<SyncAck::Marking> markings;
    // A reply without an object marks nothing, and the push still goes on to onDone; its rows stay
    // unsynchronised and are selected again next time.
    if (data.typeId() == QMetaType::QVariantMap) {
        const QVariantMap lists = data.toMap();
        for (int i = 0; i < state->sets.size(); ++i) {
            const PushSet& set = state->sets[i];
            const QVariant list = lists.value(set.name);
            if (list.typeId() != QMetaType::QVariantList) {
                continue;
            }
            // The ids sent in this push, given to SyncAck so that the reply's entries can be
            // matched against the rows that really went out.
            QSet<qint64> carried;
            for (const QVariant& r : std::as_const(state->rows[i])) {
                carried.insert(r.toMap().value(QStringLiteral("id")).toLongLong());
            }
            markings << SyncAck::markings(set.table, list.toList(), carried,
                                          set.name == QLatin1String("partners"));
        }
    }
    if (markings.isEmpty()) {
        state->onDone();
        return;
    }
    // A failed marking is not reported: the rows stay unsynchronised and go again.
    transaction([markings](SQLiteBatch& batch) { return SyncAck::write(batch, markings); },
                [state](bool ok, const QVariantMap&) {
                    if (!ok) {
                        qCWarning(lcSync) << "marking of pushed rows failed; they go again";
                    }
                    state->onDone();
                });
}
