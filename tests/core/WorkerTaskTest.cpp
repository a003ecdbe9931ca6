#include "core/WorkerTask.h"
#include "core/SQLiteMailbox.h"

#include "support/EventLoop.h"
#include "support/LoopTurns.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

// Long work beside the UI thread: the UI thread keeps turning while it runs, and its result
// comes back on the UI thread after the call, counted as work in flight until then.
TEST(WorkerTask, TheWorkRunsBesideTheUiThreadAndItsResultComesBackToIt)
{
    QThread* const ui = QThread::currentThread();
    // The work waits until the UI thread has turned a few times: it could not, were the work
    // run on it.
    auto turned = std::make_shared<std::atomic<int>>(0);
    std::optional<std::pair<bool, bool>> got; // (work beside the UI thread, UI thread turned)
    QThread* doneOn = nullptr;
    WorkerTask::run<std::pair<bool, bool>>(
        [ui, turned] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (turned->load() < 3 && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return std::make_pair(QThread::currentThread() != ui, turned->load() >= 3);
        },
        [&](std::pair<bool, bool> result) {
            got = result;
            doneOn = QThread::currentThread();
        });
    EXPECT_FALSE(got.has_value()) << "answered within the call";
    EXPECT_TRUE(SQLiteMailbox::busy());
    {
        LoopTurns turns;
        ASSERT_TRUE(testloop::runUntil(
            [&] {
                turned->store(turns.count());
                return got.has_value();
            },
            15000));
    }
    EXPECT_TRUE(got->first) << "the work ran on the UI thread";
    EXPECT_TRUE(got->second) << "the UI thread stood still while the work ran";
    EXPECT_EQ(doneOn, ui);
    testloop::runUntilIdle();
    EXPECT_FALSE(SQLiteMailbox::busy());
}

// Waiting until nothing is in flight waits for a worker's result too, so that a test (or a
// shutdown) that settles the loop never leaves one on its way.
TEST(WorkerTask, AnIdleWaitWaitsForTheResult)
{
    QStringList got;
    for (const QString& name : {QStringLiteral("a"), QStringLiteral("b")}) {
        WorkerTask::run<QString>(
            [name] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return name.toUpper();
            },
            [&got](QString result) { got << result; });
        testloop::runUntilIdle();
        EXPECT_EQ(got.value(got.size() - 1), name.toUpper());
    }
    EXPECT_EQ(got, (QStringList{"A", "B"}));
}
