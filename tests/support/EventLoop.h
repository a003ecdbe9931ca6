#pragma once

#include "core/EventDispatcher.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace testloop {

// Runs the Qt event loop until nothing more is queued and no database operation is in flight.
void runUntilIdle();

// Runs the event loop until `done` holds or `timeoutMs` of real time pass; true if it held.
bool runUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace testloop

// Records every event of the given types on a dispatcher, for as long as it lives.
class EventRecorder
{
public:
    EventRecorder(EventDispatcher& dispatcher, const QStringList& types);
    ~EventRecorder();

    const QList<CustomEvent>& events() const { return m_events; }
    QStringList types() const;
    int count(const QString& type) const;
    std::optional<CustomEvent> last(const QString& type) const;
    // Waits (running the loop) until an event of one of `types` has arrived; the first such.
    std::optional<CustomEvent> waitFor(const QStringList& types, int timeoutMs = 5000);
    void clear() { m_events.clear(); }

private:
    EventDispatcher& m_dispatcher;
    QStringList m_types;
    QList<CustomEvent> m_events;
};
