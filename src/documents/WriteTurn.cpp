/*
 * Passes one process-wide turn from writer to writer in order of arrival: run() starts or queues
 * the work, and its done callback leads to release().
 */
#include "documents/WriteTurn.h"

#include "platform/Clock.h"

#include <QList>

#include <memory>

namespace {

struct Turns
{
    bool taken = false;
    QList<WriteTurn::Work> waiting;
};

Turns& turns()
{
    static Turns t;
    return t;
}

void start(WriteTurn::Work work);

void release()
{
    // While writers wait, the turn stays taken until the posted start, so a run() in between
    // queues up instead of overtaking.
    Turns& t = turns();
    if (t.waiting.isEmpty()) {
        t.taken = false;
        return;
    }
    // The next writer starts on a fresh turn, after the one that ended has sent its events.
    WriteTurn::Work next = t.waiting.takeFirst();
    Clock::post([next = std::move(next)] { start(next); });
}

void start(WriteTurn::Work work)
{
    // Shared by all copies of the callback, so a repeated done can't release the next writer's
    // turn.
    auto once = std::make_shared<bool>(false);
    work([once] {
        if (!*once) {
            *once = true;
            release();
        }
    });
}

} // namespace

void WriteTurn::run(Work work)
{
    Turns& t = turns();
    if (t.taken) {
        t.waiting.append(std::move(work));
        return;
    }
    t.taken = true;
    start(std::move(work));
}

bool WriteTurn::isTaken()
{
    return turns().taken;
}
