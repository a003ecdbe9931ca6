#pragma once

#include <functional>

// Writers of this process take turns at the database here. Every connection runs on the one
// thread, so a connection that waits for the write lock blocks the thread, and with it the
// writer that holds the lock across event-loop turns (an invoice's transaction): both would
// stall until the busy timeout. A writer whose statements span turns runs its work inside a
// turn and calls `done` exactly once when its last statement has answered.
class WriteTurn
{
public:
    using Done = std::function<void()>;
    using Work = std::function<void(Done done)>;

    // Runs `work` now when no turn is taken, else after the turns queued before it.
    static void run(Work work);
    static bool isTaken();
};
