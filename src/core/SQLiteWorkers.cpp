#include "core/SQLiteWorkers.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

struct SQLiteWorkers::Strand
{
    // Guarded by the pool's mutex.
    std::deque<std::function<void()>> tasks;
    bool queued = false;
};

namespace {

// Statements of different connections overlap only where the file allows it (readers beside
// one writer), so a few threads are enough; a connection waiting for a lock holds only one.
constexpr int kThreads = 4;
// A handler chains its statements: each is asked as soon as the answer of the one before has
// arrived. One idle worker looks out for it a little while before it sleeps, which spares
// the chain a thread wake-up per statement.
constexpr int kSpinRounds = 4000;

class Pool
{
public:
    void post(const std::shared_ptr<SQLiteWorkers::Strand>& strand, std::function<void()> task)
    {
        {
            std::unique_lock lock(m_mutex);
            if (!m_stopped) {
                if (m_threads.empty()) {
                    for (int i = 0; i < kThreads; ++i) {
                        m_threads.emplace_back([this] { work(); });
                    }
                }
                strand->tasks.push_back(std::move(task));
                if (!strand->queued) {
                    strand->queued = true;
                    m_ready.push_back(strand);
                    m_readyCount.store(static_cast<int>(m_ready.size()), std::memory_order_release);
                    // Also when a worker looks out for work: it may have lost its processor.
                    m_wake.notify_one();
                }
                return;
            }
        }
        task();
    }

    void shutdown()
    {
        std::vector<std::thread> threads;
        {
            std::unique_lock lock(m_mutex);
            m_stopped = true;
            threads.swap(m_threads);
            m_wake.notify_all();
        }
        for (std::thread& t : threads) {
            t.join();
        }
    }

private:
    void work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (m_ready.empty() && !m_stopped && !m_spinning) {
                m_spinning = true;
                lock.unlock();
                for (int i = 0;
                     i < kSpinRounds && m_readyCount.load(std::memory_order_acquire) == 0; ++i) {
                    std::this_thread::yield();
                }
                lock.lock();
                m_spinning = false;
            }
            m_wake.wait(lock, [this] { return !m_ready.empty() || m_stopped; });
            if (m_ready.empty()) {
                return; // stopped, and everything posted has run
            }
            std::shared_ptr<SQLiteWorkers::Strand> strand = std::move(m_ready.front());
            m_ready.pop_front();
            m_readyCount.store(static_cast<int>(m_ready.size()), std::memory_order_release);
            std::function<void()> task = std::move(strand->tasks.front());
            strand->tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            // One task per turn, so a long queue on one connection does not hold up the others.
            if (strand->tasks.empty()) {
                strand->queued = false;
            } else {
                m_ready.push_back(std::move(strand));
                m_readyCount.store(static_cast<int>(m_ready.size()), std::memory_order_release);
                m_wake.notify_one();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<SQLiteWorkers::Strand>> m_ready;
    std::vector<std::thread> m_threads;
    bool m_stopped = false;
    bool m_spinning = false;
    // m_ready.size(), readable without the lock by the worker that looks out for work.
    std::atomic<int> m_readyCount{0};
};

// Never destroyed: tasks may still be posted while the program's statics are torn down.
Pool& pool()
{
    static Pool* instance = new Pool();
    return *instance;
}

} // namespace

std::shared_ptr<SQLiteWorkers::Strand> SQLiteWorkers::newStrand()
{
    return std::make_shared<Strand>();
}

void SQLiteWorkers::post(const std::shared_ptr<Strand>& strand, std::function<void()> task)
{
    pool().post(strand, std::move(task));
}

void SQLiteWorkers::shutdown()
{
    pool().shutdown();
}
