#pragma once

#include "core/EventDispatcher.h"

#include <functional>
#include <memory>
#include <type_traits>

// A listener that reaches its object only while the object lives: the handler holds the object
// weakly, so a listener left on a longer-lived dispatcher neither keeps it alive nor calls into
// it once it is gone. `fn` is a member function or a callable taking the object first, then the
// event, its params, or nothing:
//   dispatcher.addEventListener("numberTaken", this, whileAlive(weak_from_this(), &Issue::taken));
template <class T, class Fn> EventDispatcher::Handler whileAlive(std::weak_ptr<T> weak, Fn fn)
{
    return [weak = std::move(weak), fn = std::move(fn)](const CustomEvent& event) {
        const std::shared_ptr<T> self = weak.lock();
        if (!self) {
            return;
        }
        if constexpr (std::is_invocable_v<const Fn&, T&, const CustomEvent&>) {
            std::invoke(fn, *self, event);
        } else if constexpr (std::is_invocable_v<const Fn&, T&, const QVariantMap&>) {
            std::invoke(fn, *self, event.params());
        } else {
            static_assert(std::is_invocable_v<const Fn&, T&>,
                          "whileAlive: fn takes the object and then the event, its params or "
                          "nothing");
            std::invoke(fn, *self);
        }
    };
}
