#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Brings the database workers' answers to the UI thread, in the order they were posted, a
// bounded number per event-loop turn so that frames and input keep their turns during a long
// stream of progress events. It also keeps every database object with work in flight alive
// until its last answer has been delivered. Lives as long as the application object; when that
// goes, queued work still runs to its end, and what it answers is dropped.
class SQLiteMailbox : public QObject
{
    Q_OBJECT

public:
    // UI thread: makes sure the mailbox exists (before any worker posts to it).
    static void ensure();
    // Any thread: `fn` runs on the UI thread after everything posted before it.
    static void post(std::function<void()> fn);
    // UI thread: `object` stays alive until release() is called with it.
    static void hold(std::shared_ptr<void> object);
    // UI thread: ends the hold; the caller keeps the returned reference for as long as it
    // still uses the object.
    static std::shared_ptr<void> release(const void* object);
    // UI thread: whether any database object still has an operation without its final answer
    // (or a worker task its result, WorkerTask).
    static bool busy();

    ~SQLiteMailbox() override;

private:
    explicit SQLiteMailbox(QObject* parent);
    Q_INVOKABLE void drain();
};
