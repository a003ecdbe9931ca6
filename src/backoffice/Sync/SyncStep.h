#pragma once

#include "core/EventSource.h"
#include "core/JsonScan.h"
#include "core/LangPack.h"
#include "core/SQLite.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

struct PushState;

// One synchroniser of a run: created for its turn with its own database connection and its
// own registry, started once by _exec(), and ended by exactly one of "syncComplete" {},
// "syncError" {error} or "syncAuthError" {}; "syncStatus" {text, text2} as often as it likes.
// After its end it does nothing more. Subclasses are built from the operations below, which
// keep the contract: every request and statement is answered, a failure ends the step.
class SyncStep : public EventSource, public std::enable_shared_from_this<SyncStep>
{
public:
    virtual ~SyncStep();

    virtual void _exec() = 0;

    bool ended() const { return m_ended; }

    // One record set of a push: its rows, each with its nested lists and added members.
    struct Nested
    {
        QString member;
        // Statement of the nested rows, with ":parent" for the parent row's id.
        QString statement;
    };
    struct PushSet
    {
        QString name;
        QString table;
        QString selection;
        QList<Nested> nested;
        // Adds members to a selected row; may read the row (for a per-row nested statement).
        std::function<void(QVariantMap& row)> addMembers;
        // A nested statement chosen per row (payment transactions by their type); empty: none.
        std::function<QString(const QVariantMap& row)> nestedFor;
        QString nestedMember;
        // Rows to leave out of the request (held elsewhere).
        std::function<bool(const QVariantMap& row)> skip;
    };

protected:
    SyncStep();

    QString tr(const QString& key) const;
    void status(const QString& key, const QString& text2 = {});
    void statusText(const QString& text, const QString& text2 = {});
    static QString progressText(qint64 current, qint64 total);
    // A row count's status under `key`: "current / total" while rows are left, then done.
    std::function<void(qint64, qint64)> progressStatus(const QString& key);
    // Whether the status of row `current` of `total` goes out: each of the first hundred,
    // then every hundredth and the last.
    static bool reportsProgress(qint64 current, qint64 total);

    void complete();
    // "syncStatus" with the failure text, then "syncError" {error}.
    void fail(int error = 2, const QString& textKey = QStringLiteral("sync_error"));
    void authError();

    // The callbacks of the operations below run only while the step lives: plain lambdas on `this`.

    // A back-office action; `onComplete` gets the reply envelope. A refused call, "error" or a
    // reply the caller finds lacking end the step with error 2, "authError" with
    // "syncAuthError". With `rawData`, `data` stays its JSON text (no conversion into records).
    void callAction(const QString& action, const QVariantMap& fields,
                    std::function<void(const QVariantMap& envelope)> onComplete,
                    bool rawData = false);

    // The pull skeleton: a request whose reply `data` must be a list (or an object); anything
    // else fails the step with error 2 before `onData` is called.
    enum class Expect { List, Object };
    void pull(const QString& action, const QVariantMap& fields, Expect expect,
              std::function<void(const QVariant& data)> onData, bool rawData = false);

    // Database work; a failure ends the step with error 2.
    void query(const QString& statement, const QVariantMap& values,
               std::function<void(const QVariantList& rows)> onRows);
    // A truncating upsert; `onProgress` (current, total) before each row.
    void refill(const QString& table, const QVariantList& rows,
                std::function<void(qint64, qint64)> onProgress, std::function<void()> onDone);
    // One transaction; `onDone(ok, answer)`; failures are the caller's to judge.
    void transaction(std::function<bool(SQLiteBatch&)> work,
                     std::function<void(bool ok, const QVariantMap& answer)> onDone);

    // Replaces `table` with rows converted, a batch at a time, from the JSON objects at
    // `elements` of `json`, in one transaction: a failure (also an element that is no object)
    // leaves the old table whole. `onProgress` is called on this thread as rows are written
    // (when the database runs apart from it) or once the last is written.
    using RowConverter = std::function<QVariantMap(const QJsonObject&)>;
    void refillFromJson(const QString& table, const QByteArray& json,
                        const QList<JsonScan::Span>& elements, RowConverter convert,
                        std::function<void(qint64, qint64)> onProgress,
                        std::function<void()> onDone);

    // Progress of work inside a transaction: `post` may be called from the work (it reaches
    // this thread as a posted call), `deliver` on this thread; each count goes out once, in
    // order, and none after the step has moved on to other work or ended.
    struct Progress
    {
        std::function<void(qint64, qint64)> post;
        std::function<void(qint64, qint64)> deliver;
    };
    Progress makeProgress(std::function<void(qint64, qint64)> onProgress);

    // The push procedure: selection, nested rows, the request and the marking. `sets` go in one
    // request; with `sendEmptySets` every set goes whenever one has rows (as an empty list).
    // `onDone` when the push is done (nothing to send, marked, or the reply lacked the lists).
    void push(QList<PushSet> sets, bool sendEmptySets, std::function<void()> onDone);

    std::shared_ptr<SQLite> db() const { return m_db; }

private:
    void stopListeningToApi();
    void stopListeningToDb();
    void end(const QString& type, const QVariantMap& params = {});

    void selectSet(std::shared_ptr<PushState> state, int index);
    void readNested(std::shared_ptr<PushState> state, int set, int row, int nested);
    void sendPush(std::shared_ptr<PushState> state);
    void markReply(std::shared_ptr<PushState> state, const QVariantMap& envelope);

    std::shared_ptr<SQLite> m_db;
    LangTable m_translates;
    bool m_ended = false;
    quint64 m_refillGeneration = 0;
};
