/*
 * Pins down the rules of event delivery and of the wrappers that tie a callback to the life of an
 * object. The dispatcher tests cover order, duplicates, changes made during a dispatch and a
 * dispatcher destroyed by its own handler. The wrapper tests use one small listener that writes
 * down its calls, first through a dispatcher and then as plain callbacks, and repeat the calls
 * after the object is gone.
 */
#include "core/EventDispatcher.h"
#include "core/WhileAlive.h"

#include <gtest/gtest.h>

#include <memory>

TEST(EventDispatcher, DeliversInRegistrationOrderAndCountsADuplicateOnce)
{
    EventDispatcher d;
    QStringList calls;
    int a = 0, b = 0;
    d.addEventListener("x", &a, [&](const CustomEvent&) { calls << "a"; });
    d.addEventListener("x", &b, [&](const CustomEvent&) { calls << "b"; });
    // Same event type and same key as the first listener, so this one is dropped and the first
    // callable stays: "a2" never shows up.
    d.addEventListener("x", &a, [&](const CustomEvent&) { calls << "a2"; });
    auto h = EventDispatcher::listener(
        [&](const CustomEvent& e) { calls << e.params()["v"].toString(); });
    d.addEventListener("x", h);
    // A listener made as a handle is its own key, so adding it twice also counts once.
    d.addEventListener("x", h);
    EXPECT_TRUE(d.dispatchEvent("x", {{"v", "h"}}));
    EXPECT_EQ(calls, QStringList({"a", "b", "h"}));
    // Dispatching a type that has no listener still returns true.
    EXPECT_TRUE(d.dispatchEvent("other"));
    EXPECT_EQ(calls.size(), 3);
}

// A dispatch works on the listeners registered when it began. Removing b in the first handler does
// not stop b in this round, and c, added meanwhile, waits for the next one: first a and b, then
// only c.
TEST(EventDispatcher, SnapshotRulesDuringADispatch)
{
    EventDispatcher d;
    QStringList calls;
    int a = 0, b = 0, c = 0;
    d.addEventListener("x", &a, [&](const CustomEvent& e) {
        calls << "a";
        // Removing itself through the target, removing a later one, adding a new one.
        e.target()->removeEventListener("x", &a);
        e.target()->removeEventListener("x", &b);
        e.target()->addEventListener("x", &c, [&](const CustomEvent&) { calls << "c"; });
    });
    d.addEventListener("x", &b, [&](const CustomEvent&) { calls << "b"; });
    d.dispatchEvent("x");
    EXPECT_EQ(calls, QStringList({"a", "b"})); // b was registered when the dispatch began
    calls.clear();
    d.dispatchEvent("x");
    EXPECT_EQ(calls, QStringList({"c"}));
    EXPECT_TRUE(d.hasEventListener("x"));
    d.removeAllListeners(&c);
    EXPECT_FALSE(d.hasEventListener("x"));
    d.removeEventListener("x", &c); // unknown listener is ignored
}

// Destroying the dispatcher is the exception to the snapshot rule: b was registered when the
// dispatch began but is not called. After a handler returns, the dispatch must not touch the
// dispatcher before knowing that it still exists.
TEST(EventDispatcher, HandlerMayDestroyTheRegistry)
{
    auto d = std::make_unique<EventDispatcher>();
    int a = 0, b = 0;
    bool secondCalled = false;
    d->addEventListener("x", &a, [&](const CustomEvent&) { d.reset(); });
    d->addEventListener("x", &b, [&](const CustomEvent&) { secondCalled = true; });
    d->dispatchEvent("x");
    EXPECT_FALSE(secondCalled);
    EXPECT_EQ(d, nullptr);
}

// A clone has the same type and equal parameters. In the text the parameters come before type=,
// and bubbles before cancelable.
TEST(CustomEvent, CloneSharesParamsAndToStringNamesEverything)
{
    CustomEvent e("sqlComplete", {{"last_id", 7}});
    const CustomEvent c = e.clone();
    EXPECT_EQ(c.type(), "sqlComplete");
    EXPECT_EQ(c.params(), e.params());
    const QString s = e.toString();
    EXPECT_TRUE(s.startsWith("[CustomEvent"));
    EXPECT_LT(s.indexOf("last_id"), s.indexOf("type="));
    EXPECT_LT(s.indexOf("bubbles=false"), s.indexOf("cancelable=false"));
}

namespace {

// Has one method for each shape a handler may take: the whole event, only its parameters, or no
// argument.
struct Listener
{
    QStringList calls;
    void onEvent(const CustomEvent& e) { calls << "event " + e.type(); }
    void onParams(const QVariantMap& p) { calls << "params " + p.value("v").toString(); }
    void onNothing() { calls << "nothing"; }
};

} // namespace

TEST(WhileAlive, CallsItsObjectOnlyWhileItLives)
{
    EventDispatcher d;
    auto object = std::make_shared<Listener>();
    const std::weak_ptr<Listener> weak = object;
    int key = 0;
    d.addEventListener("a", &key, whileAlive(weak, &Listener::onEvent));
    d.addEventListener("b", &key, whileAlive(weak, &Listener::onParams));
    d.addEventListener("c", &key, whileAlive(weak, &Listener::onNothing));
    d.addEventListener("d", &key, whileAlive(weak, [](Listener& self, const CustomEvent& e) {
                           self.calls << "lambda " + e.params().value("v").toString();
                       }));
    for (const char* type : {"a", "b", "c", "d"}) {
        // Each event carries its own type as v, so the recorded lines show which payload reached
        // which handler.
        d.dispatchEvent(type, {{"v", type}});
    }
    EXPECT_EQ(object->calls, (QStringList{"event a", "params b", "nothing", "lambda d"}));
    // A count of 1 means the four registrations hold no shared ownership; otherwise the reset
    // below would not destroy the object.
    EXPECT_EQ(object.use_count(), 1) << "the listeners hold the object weakly";

    object.reset();
    for (const char* type : {"a", "b", "c", "d"}) {
        EXPECT_TRUE(d.dispatchEvent(type)) << "a listener whose object is gone does nothing";
    }
}

// Here the callable does not receive the object, which serves only as a condition. The list stays
// at two entries after the reset although the captured list itself is still alive.
TEST(WhileAlive, ACallableWithoutTheObjectRunsOnlyWhileItLives)
{
    EventDispatcher d;
    auto object = std::make_shared<Listener>();
    QStringList calls;
    int key = 0;
    d.addEventListener("a", &key,
                       whileAlive(std::weak_ptr<Listener>(object), [&calls] { calls << "alone"; }));
    d.addEventListener("b", &key,
                       whileAlive(std::weak_ptr<Listener>(object), [&calls](const QVariantMap& p) {
                           calls << p.value("v").toString();
                       }));
    d.dispatchEvent("a");
    d.dispatchEvent("b", {{"v", "params"}});
    EXPECT_EQ(calls, (QStringList{"alone", "params"}));
    object.reset();
    d.dispatchEvent("a");
    d.dispatchEvent("b", {{"v", "late"}});
    EXPECT_EQ(calls, (QStringList{"alone", "params"}));
}

TEST(WhileAliveCall, APlainCallbackReachesItsObjectOnlyWhileItLives)
{
    auto object = std::make_shared<Listener>();
    const std::weak_ptr<Listener> weak = object;
    QStringList alone;
    const std::function<void()> member = whileAliveCall(weak, &Listener::onNothing);
    const std::function<void(const QVariantMap&)> withArgs =
        whileAliveCall(weak, &Listener::onParams);
    // Captured by copy, so the count lives inside the callback and this variable stays 0. Steps 2
    // and 3 give 2 and then 5; a wrapper that called a fresh copy each time would give 2 and then
    // 3.
    int runs = 0;
    // A callable may keep state of its own from call to call.
    const std::function<void(int)> counting =
        whileAliveCall(weak, [runs](Listener& self, int step) mutable {
            runs += step;
            self.calls << "runs " + QString::number(runs);
        });
    const std::function<void(const QString&)> withoutObject =
        whileAliveCall(weak, [&alone](const QString& text) { alone << text; });

    member();
    withArgs({{"v", "x"}});
    counting(2);
    counting(3);
    withoutObject("alone");
    EXPECT_EQ(object->calls, (QStringList{"nothing", "params x", "runs 2", "runs 5"}));
    EXPECT_EQ(alone, QStringList{"alone"});
    EXPECT_EQ(object.use_count(), 1) << "the callbacks hold the object weakly";

    // From here on each callback can still be called but does nothing. For withoutObject this
    // shows in alone, which outlives the object and gets no second entry.
    object.reset();
    member();
    withArgs({{"v", "late"}});
    counting(1);
    withoutObject("late");
    EXPECT_EQ(alone, QStringList{"alone"}) << "a callback whose object is gone does nothing";
}
