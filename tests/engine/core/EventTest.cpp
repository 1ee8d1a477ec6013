/*
 * Pins down what happens when handlers are added or removed while an event is being raised, and
 * that a scoped handler ends with its scope.
 */
#include <gtest/gtest.h>

#include "engine/core/Event.h"

using engine::Event;
using engine::EventHandle;

TEST(Events, AddRemoveWhileRaising) {
    Event<int> ev;
    ev.Raise(1);  // no handler: nothing happens
    std::vector<std::string> calls;
    // Declared before the first handler, which captures it by reference and reads the id assigned
    // further down.
    EventHandle second = 0;
    EventHandle first = ev.Add([&](int v) {
        calls.push_back("first" + std::to_string(v));
        ev.Remove(second);                                           // removed before its turn: not called
        ev.Add([&](int w) { calls.push_back("late" + std::to_string(w)); });  // called from the next raise
    });
    second = ev.Add([&](int v) { calls.push_back("second" + std::to_string(v)); });
    ev.Raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first2"}));
    ev.Remove(first);
    calls.clear();
    // Only the handler added during the second raise is left, and it runs once.
    ev.Raise(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"late3"}));
    ev.RemoveAll();
    EXPECT_TRUE(ev.Empty());
}

TEST(Events, ScopedHandlerUnsubscribes) {
    Event<> ev;
    int n = 0;
    {
        engine::ScopedHandler<> h(ev, [&] { ++n; });
        ev.Raise();
    }
    ev.Raise();
    EXPECT_EQ(n, 1);
}
