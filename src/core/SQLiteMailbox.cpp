#include "core/SQLiteMailbox.h"

#include "core/SQLiteWorkers.h"

#include <QCoreApplication>
#include <QHash>
#include <QThread>

#include <deque>
#include <mutex>

namespace {

// Enough to keep the overlay's counter moving, few enough to leave room for a frame.
constexpr int kAnswersPerTurn = 256;

std::mutex g_mutex;
// Guarded by g_mutex.
std::deque<std::function<void()>> g_queue;
bool g_wakePosted = false;
bool g_closing = false;
SQLiteMailbox* g_mailbox = nullptr;

// UI thread only.
QHash<const void*, std::shared_ptr<void>>& held()
{
    static QHash<const void*, std::shared_ptr<void>> map;
    return map;
}

void wake()
{
    // By name, so that nothing built on this thread travels with the posted event.
    QMetaObject::invokeMethod(g_mailbox, "drain", Qt::QueuedConnection);
}

} // namespace

SQLiteMailbox::SQLiteMailbox(QObject* parent) : QObject(parent) {}

void SQLiteMailbox::ensure()
{
    std::lock_guard lock(g_mutex);
    if (g_mailbox || g_closing) {
        return;
    }
    // A child of the application object, so that it goes before the program's statics do.
    QCoreApplication* app = QCoreApplication::instance();
    g_mailbox = new SQLiteMailbox(app);
    if (app && g_mailbox->thread() != app->thread()) {
        g_mailbox->moveToThread(app->thread());
    }
}

void SQLiteMailbox::post(std::function<void()> fn)
{
    std::unique_lock lock(g_mutex);
    if (!g_mailbox || g_closing) {
        lock.unlock();
        return; // the application is gone: nobody is left to answer
    }
    g_queue.push_back(std::move(fn));
    if (!g_wakePosted) {
        g_wakePosted = true;
        wake();
    }
}

void SQLiteMailbox::hold(std::shared_ptr<void> object)
{
    const void* key = object.get();
    held().insert(key, std::move(object));
}

std::shared_ptr<void> SQLiteMailbox::release(const void* object)
{
    return held().take(object);
}

bool SQLiteMailbox::busy()
{
    return !held().isEmpty();
}

void SQLiteMailbox::drain()
{
    // One answer at a time off the queue, so that a handler running a nested event loop
    // still sees the answers in their order.
    for (int i = 0; i < kAnswersPerTurn; ++i) {
        std::function<void()> fn;
        {
            std::lock_guard lock(g_mutex);
            if (g_queue.empty() || g_closing) {
                g_wakePosted = false;
                return;
            }
            fn = std::move(g_queue.front());
            g_queue.pop_front();
        }
        fn();
    }
    std::lock_guard lock(g_mutex);
    if (g_queue.empty()) {
        g_wakePosted = false;
    } else {
        wake();
    }
}

SQLiteMailbox::~SQLiteMailbox()
{
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(g_mutex);
        g_closing = true;
        dropped.swap(g_queue);
    }
    dropped.clear();
    // The objects go now, on this thread; their queued work keeps its connections and runs on.
    QHash<const void*, std::shared_ptr<void>> objects;
    objects.swap(held());
    objects.clear();
    SQLiteWorkers::shutdown();
    std::lock_guard lock(g_mutex);
    g_mailbox = nullptr;
}
