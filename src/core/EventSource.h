#pragma once

#include "core/EventDispatcher.h"

// The listener operations of an object that sends events, over the dispatcher it owns. The
// dispatcher is the last thing of the object to go, so nothing the object holds outlives it.
class EventSource
{
public:
    void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn)
    {
        m_dispatcher.addEventListener(type, key, std::move(fn));
    }
    void removeEventListener(const QString& type, const void* key)
    {
        m_dispatcher.removeEventListener(type, key);
    }
    void removeAllListeners(const void* key) { m_dispatcher.removeAllListeners(key); }
    bool dispatchEvent(CustomEvent event) { return m_dispatcher.dispatchEvent(std::move(event)); }
    bool hasEventListener(const QString& type) const { return m_dispatcher.hasEventListener(type); }
    EventDispatcher& dispatcher() { return m_dispatcher; }

protected:
    EventSource() = default;
    ~EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;

    EventDispatcher m_dispatcher;
};
