/*
 * Keeps a list of handlers for each event type and calls them synchronously in the order they were
 * added. An entry is identified by a key pointer, either the caller's own or the address of the
 * shared handler, and a key occurs at most once per type. Dispatch walks a copy of the list, so a
 * handler may add or remove listeners, or destroy the dispatcher, while it runs.
 */
#include "core/EventDispatcher.h"

EventDispatcher::EventDispatcher() : m_alive(std::make_shared<bool>(true)) {}

EventDispatcher::~EventDispatcher()
{
    *m_alive = false;
}

EventDispatcher::ListenerHandle EventDispatcher::listener(Handler fn)
{
    return std::make_shared<Handler>(std::move(fn));
}

void EventDispatcher::addEventListener(const QString& type, const void* key, Handler fn)
{
    QList<Entry>& list = m_listeners[type];
    // A repeated key keeps the first handler and its position; the new `fn` is dropped.
    for (const Entry& e : list) {
        if (e.key == key) {
            return;
        }
    }
    list.append(Entry{key, std::make_shared<Handler>(std::move(fn))});
}

void EventDispatcher::addEventListener(const QString& type, const ListenerHandle& handle)
{
    if (!handle) {
        return;
    }
    QList<Entry>& list = m_listeners[type];
    for (const Entry& e : list) {
        if (e.key == handle.get()) {
            return;
        }
    }
    list.append(Entry{handle.get(), handle});
}

void EventDispatcher::removeEventListener(const QString& type, const void* key)
{
    auto it = m_listeners.find(type);
    if (it == m_listeners.end()) {
        return;
    }
    it->removeIf([key](const Entry& e) { return e.key == key; });
    if (it->isEmpty()) {
        m_listeners.erase(it);
    }
}

void EventDispatcher::removeEventListener(const QString& type, const ListenerHandle& handle)
{
    removeEventListener(type, static_cast<const void*>(handle.get()));
}

void EventDispatcher::removeAllListeners(const void* key)
{
    for (auto it = m_listeners.begin(); it != m_listeners.end();) {
        it->removeIf([key](const Entry& e) { return e.key == key; });
        // `erase` already returns the following entry, so the loop header must not advance again.
        it = it->isEmpty() ? m_listeners.erase(it) : std::next(it);
    }
}

bool EventDispatcher::dispatchEvent(CustomEvent event)
{
    const auto it = m_listeners.constFind(event.type());
    if (it == m_listeners.constEnd()) {
        return true;
    }
    // The snapshot keeps each handler alive even if it is removed while the dispatch runs.
    const QList<Entry> snapshot = *it;
    // This local reference keeps the flag readable after a handler has destroyed the dispatcher
    // and its members.
    const std::shared_ptr<bool> alive = m_alive;
    event.setTarget(this);
    // A handler removed during this loop is still called; one added waits for the next dispatch.
    for (const Entry& e : snapshot) {
        (*e.fn)(event);
        if (!*alive) {
            break;
        }
    }
    return true;
}

bool EventDispatcher::dispatchEvent(const QString& type, const QVariantMap& params)
{
    return dispatchEvent(CustomEvent(type, params));
}

bool EventDispatcher::hasEventListener(const QString& type) const
{
    const auto it = m_listeners.constFind(type);
    return it != m_listeners.constEnd() && !it->isEmpty();
}
