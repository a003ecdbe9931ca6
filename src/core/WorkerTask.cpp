/*
 * Runs the work on a pool thread, then posts a call that fetches the waiting delivery from the
 * mailbox and runs it.
 */
#include "core/WorkerTask.h"

#include "core/SQLiteMailbox.h"

#include <QThreadPool>

void WorkerTask::start(std::function<void()> work, std::function<void()> deliver)
{
    SQLiteMailbox::ensure();
    auto pending = std::make_shared<std::function<void()>>(std::move(deliver));
    // The worker carries only this address, never the callback itself, so what `deliver` captured
    // is not released on the worker.
    const void* key = pending.get();
    SQLiteMailbox::hold(pending);
    // The application waits for the pool's tasks before it goes.
    QThreadPool::globalInstance()->start([work = std::move(work), key] {
        work();
        SQLiteMailbox::post([key] {
            if (const std::shared_ptr<void> held = SQLiteMailbox::release(key)) {
                (*std::static_pointer_cast<std::function<void()>>(held))();
            }
        });
    });
}
