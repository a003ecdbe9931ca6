#pragma once

#include <functional>
#include <memory>

// The database's worker threads. Every connection has a strand: its tasks run one at a time,
// in the order they were posted; tasks of different strands may run side by side. Only the
// database layer uses these threads.
class SQLiteWorkers
{
public:
    struct Strand;

    static std::shared_ptr<Strand> newStrand();
    // Any thread. After shutdown() the task runs at once on the calling thread.
    static void post(const std::shared_ptr<Strand>& strand, std::function<void()> task);
    // Runs every task posted so far to its end, then stops the threads.
    static void shutdown();
};
