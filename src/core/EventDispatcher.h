#pragma once

#include "core/CustomEvent.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// A private listener registry. A listener is identified by a key (its owner, or the handle
// that listener() returns) together with the event type: adding the same key twice for a type
// counts once, and a handler can remove itself by the same key during a dispatch.
class EventDispatcher
{
public:
    using Handler = std::function<void(const CustomEvent&)>;
    using ListenerHandle = std::shared_ptr<Handler>;

    EventDispatcher();
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    // Wraps a handler into a handle whose identity is the handle itself.
    static ListenerHandle listener(Handler fn);

    void addEventListener(const QString& type, const void* key, Handler fn);
    void addEventListener(const QString& type, const ListenerHandle& handle);
    void removeEventListener(const QString& type, const void* key);
    void removeEventListener(const QString& type, const ListenerHandle& handle);
    // Drops every listener of `key`, whatever its type.
    void removeAllListeners(const void* key);
    // Delivers to the listeners registered when the dispatch begins, in their order; always
    // true. Safe against the registry being destroyed by one of its handlers.
    bool dispatchEvent(CustomEvent event);
    bool dispatchEvent(const QString& type, const QVariantMap& params = {});
    bool hasEventListener(const QString& type) const;

private:
    struct Entry
    {
        const void* key;
        std::shared_ptr<Handler> fn;
    };
    QHash<QString, QList<Entry>> m_listeners;
    std::shared_ptr<bool> m_alive;
};

// The four static operations of a single-instance service over one dispatcher.
template <class Service> class StaticEventSource
{
public:
    static EventDispatcher& dispatcher()
    {
        static EventDispatcher instance;
        return instance;
    }
    static void addEventListener(const QString& type, const void* key, EventDispatcher::Handler fn)
    {
        dispatcher().addEventListener(type, key, std::move(fn));
    }
    static void removeEventListener(const QString& type, const void* key)
    {
        dispatcher().removeEventListener(type, key);
    }
    static void removeAllListeners(const void* key) { dispatcher().removeAllListeners(key); }
    static bool dispatchEvent(CustomEvent event) { return dispatcher().dispatchEvent(event); }
    static bool dispatchEvent(const QString& type, const QVariantMap& params = {})
    {
        return dispatcher().dispatchEvent(type, params);
    }
    static bool hasEventListener(const QString& type)
    {
        return dispatcher().hasEventListener(type);
    }
};
