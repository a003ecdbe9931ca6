/*
 * Lets a test wait for asynchronous work by running the Qt event loop in place. runUntil() polls a
 * condition; runUntilIdle() uses it to wait for the SQLite mailbox, and EventRecorder::waitFor()
 * to wait for an event that the recorder's listeners have stored.
 */
#include "support/EventLoop.h"

#include "core/SQLiteMailbox.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

namespace testloop {

// Each round makes 50 passes over the queue and returns if the mailbox is idle. Otherwise it waits
// up to 30 s and goes round again, because database answers can post new work. After three rounds
// it returns even if work remains.
void runUntilIdle()
{
    // Posted calls can post more; a few rounds settle chains of them. Database work runs on
    // its workers, so idle also means every operation asked has given its final answer.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        if (!SQLiteMailbox::busy()) {
            return;
        }
        runUntil([] { return !SQLiteMailbox::busy(); }, 30000);
    }
}

bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds gives true even with a
    // zero timeout.
    while (!done()) {
        if (timer.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

} // namespace testloop

EventRecorder::EventRecorder(EventDispatcher& dispatcher, const QStringList& types)
    : m_dispatcher(dispatcher), m_types(types)
{
    for (const QString& t : types) {
        m_dispatcher.addEventListener(t, this,
                                      [this](const CustomEvent& e) { m_events.append(e); });
    }
}

EventRecorder::~EventRecorder()
{
    // The listeners capture this object, so they must not outlive it.
    m_dispatcher.removeAllListeners(this);
}

QStringList EventRecorder::types() const
{
    QStringList out;
    for (const CustomEvent& e : m_events) {
        out << e.type();
    }
    return out;
}

int EventRecorder::count(const QString& type) const
{
    int n = 0;
    for (const CustomEvent& e : m_events) {
        n += e.type() == type ? 1 : 0;
    }
    return n;
}

std::optional<CustomEvent> EventRecorder::last(const QString& type) const
{
    for (auto it = m_events.crbegin(); it != m_events.crend(); ++it) {
        if (it->type() == type) {
            return *it;
        }
    }
    return std::nullopt;
}

std::optional<CustomEvent> EventRecorder::waitFor(const QStringList& types, int timeoutMs)
{
    // Searches from the oldest event, including those recorded before the wait began. An earlier
    // match therefore ends the wait at once unless clear() was called first.
    auto find = [&]() -> std::optional<CustomEvent> {
        for (const CustomEvent& e : m_events) {
            if (types.contains(e.type())) {
                return e;
            }
        }
        return std::nullopt;
    };
    testloop::runUntil([&] { return find().has_value(); }, timeoutMs);
    return find();
}
