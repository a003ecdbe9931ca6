#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Work too long for a frame that touches nothing shared, such as scanning the text of a large
// back-office reply: it runs on a worker thread and its result comes back to the UI thread as
// a posted call, through the database's mailbox (so in order with the database's answers, and
// dropped on the UI thread once the application is gone). Until then the task counts as work
// in flight (SQLiteMailbox::busy). Besides the database, the only use of threads.
class WorkerTask
{
public:
    // UI thread. `work` runs on a worker: it holds its values by copy and touches nothing but
    // them. `done` runs on the UI thread with the result, always after the call; it stays on the
    // UI thread's side until then (so it may hold what belongs there, weakly).
    template <typename T> static void run(std::function<T()> work, std::function<void(T)> done)
    {
        auto result = std::make_shared<std::optional<T>>();
        start([work = std::move(work), result] { *result = work(); },
              [done = std::move(done), result] { done(std::move(**result)); });
    }

private:
    static void start(std::function<void()> work, std::function<void()> deliver);
};
