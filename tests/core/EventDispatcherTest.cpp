#include "core/EventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>

TEST(EventDispatcher, DeliversInRegistrationOrderAndCountsADuplicateOnce)
{
    EventDispatcher d;
    QStringList calls;
    int a = 0, b = 0;
    d.addEventListener("x", &a, [&](const CustomEvent&) { calls << "a"; });
    d.addEventListener("x", &b, [&](const CustomEvent&) { calls << "b"; });
    d.addEventListener("x", &a, [&](const CustomEvent&) { calls << "a2"; });
    auto h = EventDispatcher::listener(
        [&](const CustomEvent& e) { calls << e.params()["v"].toString(); });
    d.addEventListener("x", h);
    d.addEventListener("x", h);
    EXPECT_TRUE(d.dispatchEvent("x", {{"v", "h"}}));
    EXPECT_EQ(calls, QStringList({"a", "b", "h"}));
    EXPECT_TRUE(d.dispatchEvent("other"));
    EXPECT_EQ(calls.size(), 3);
}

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
