#pragma once

#include "core/EventDispatcher.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace WhileAliveDetail {

// Whether `fn` takes `args`, with the object first or alone (a callable that reaches its object
// itself, such as a lambda on `this` of a class derived from T).
template <class T, class Fn, class... Args>
constexpr bool takes = std::is_invocable_v<Fn&, T&, Args...> || std::is_invocable_v<Fn&, Args...>;

template <class T, class Fn, class... Args> void call(Fn& fn, T& self, Args&&... args)
{
    if constexpr (std::is_invocable_v<Fn&, T&, Args...>) {
        std::invoke(fn, self, std::forward<Args>(args)...);
    } else {
        std::invoke(fn, std::forward<Args>(args)...);
    }
}

} // namespace WhileAliveDetail

// A listener that reaches its object only while the object lives: the handler holds the object
// weakly, so a listener left on a longer-lived dispatcher neither keeps it alive nor calls into
// it once it is gone. `fn` is a member function or a callable taking the object first (or not
// at all), then the event, its params, or nothing:
//   dispatcher.addEventListener("numberTaken", this, whileAlive(weak_from_this(), &Issue::taken));
template <class T, class Fn> EventDispatcher::Handler whileAlive(std::weak_ptr<T> weak, Fn fn)
{
    return [weak = std::move(weak), fn = std::move(fn)](const CustomEvent& event) {
        const std::shared_ptr<T> self = weak.lock();
        if (!self) {
            return;
        }
        using namespace WhileAliveDetail;
        if constexpr (takes<T, const Fn, const CustomEvent&>) {
            call(fn, *self, event);
        } else if constexpr (takes<T, const Fn, const QVariantMap&>) {
            call(fn, *self, event.params());
        } else {
            static_assert(takes<T, const Fn>, "whileAlive: fn takes the event, its params or "
                                              "nothing, after the object or alone");
            call(fn, *self);
        }
    };
}

// The same for a plain callback (a timeout, a posted call, a completion): `fn` takes the
// callback's arguments, after the object or alone, and may keep state of its own:
//   Clock::setTimeout(ms, whileAliveCall(weak_from_this(), &Issue::print));
template <class T, class Fn> auto whileAliveCall(std::weak_ptr<T> weak, Fn fn)
{
    return [weak = std::move(weak), fn = std::move(fn)](auto&&... args) mutable -> void {
        if (const std::shared_ptr<T> self = weak.lock()) {
            WhileAliveDetail::call(fn, *self, std::forward<decltype(args)>(args)...);
        }
    };
}
