/*
 * Checks two decisions the host makes from tick counts: when to send a change notification and
 * when an idle host ends. Both take the current tick as an argument, so the cases name exact
 * milliseconds and need no waiting. The idle cases replay connects and leaves on a real client
 * list, then ask once at a chosen tick.
 */
#include "index/host/host_tick_rules.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "index/host/client.h"

namespace quorl::index {
namespace {

using Action = NotifyDecision::Action;

// The delay is what remains of the 250 ms: at 5100 after a broadcast at 5000, 100 ms have passed
// and 150 are left. A last tick of 0 stands for no broadcast yet, so tick 10 still sends at once.
// A pending notification wins over the elapsed time, and a last tick later than now sends at once.
TEST(HostTickRules, NotificationsAreSpacedBy250Milliseconds) {
    struct Case {
        const char* name;
        uint64_t now;
        uint64_t last;
        bool pending;
        Action action;
        uint32_t delay;
    };
    const Case cases[] = {
        {"the first change", 5000, 0, false, Action::BroadcastNow, 0},
        {"the first change early in the run", 10, 0, false, Action::BroadcastNow, 0},
        {"at the same tick as the last", 5000, 5000, false, Action::Delay, 250},
        {"1 ms after", 5001, 5000, false, Action::Delay, 249},
        {"100 ms after", 5100, 5000, false, Action::Delay, 150},
        {"249 ms after", 5249, 5000, false, Action::Delay, 1},
        {"250 ms after", 5250, 5000, false, Action::BroadcastNow, 0},
        {"long after", 90000, 5000, false, Action::BroadcastNow, 0},
        {"one already armed", 5100, 5000, true, Action::Nothing, 0},
        {"one armed long after", 90000, 5000, true, Action::Nothing, 0},
        {"a last broadcast after now", 4000, 5000, false, Action::BroadcastNow, 0},
    };
    for (const Case& row : cases) {
        const NotifyDecision decision = DecideNotify(row.now, row.last, row.pending);
        EXPECT_EQ(decision.action, row.action) << row.name;
        EXPECT_EQ(decision.delay_ms, row.delay) << row.name;
    }
}

// The host's client list through a day of connections, each step at its tick, and whether the
// idle check at the end ends the host.
TEST(HostTickRules, AHostEndsFifteenSecondsAfterItsLastClientLeft) {
    enum Step { Connect, Leave };
    struct Event {
        Step step;
        int client;
        // Used for a leave only; listing a client takes no tick.
        uint64_t at;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        uint64_t check_at;
        bool service;
        bool ends;
    };
    // The limit itself counts as reached: after a leave at 3000 the host stays at 17999 and ends
    // at 18000. The time runs from the leave that emptied the list, so with leaves at 3000 and
    // 9000 it ends from 24000 on. A host that has had no client stays up even after an hour, and a
    // service stays up in any case.
    const Case cases[] = {
        {"never a client", {}, 1000 + 3600000, false, false},
        {"a client still connected", {{Connect, 0, 2000}}, 2000 + 60000, false, false},
        {"14,999 ms after the last left", {{Connect, 0, 2000}, {Leave, 0, 3000}}, 3000 + 14999, false, false},
        {"15,000 ms after the last left", {{Connect, 0, 2000}, {Leave, 0, 3000}}, 3000 + 15000, false, true},
        {"long after the last left", {{Connect, 0, 2000}, {Leave, 0, 3000}}, 3000 + 600000, false, true},
        {"one of two left", {{Connect, 0, 2000}, {Connect, 1, 2500}, {Leave, 0, 3000}}, 3000 + 60000, false, false},
        {"both left, counted from the second",
         {{Connect, 0, 2000}, {Connect, 1, 2500}, {Leave, 0, 3000}, {Leave, 1, 9000}},
         9000 + 14999,
         false,
         false},
        {"both left long enough ago",
         {{Connect, 0, 2000}, {Connect, 1, 2500}, {Leave, 0, 3000}, {Leave, 1, 9000}},
         9000 + 15000,
         false,
         true},
        {"a client came back", {{Connect, 0, 2000}, {Leave, 0, 3000}, {Connect, 1, 10000}}, 3000 + 60000, false, false},
        {"the service never ends idle", {{Connect, 0, 2000}, {Leave, 0, 3000}}, 3000 + 600000, true, false},
    };
    for (const Case& row : cases) {
        // Each row gets a state of its own, so no client or leave time carries over from the row
        // before.
        HostState state;
        ConfigureHostRole(state, row.service, false, L"pipe", L"mutex");
        state.stop.Start();
        state.clients.Reset(1000);
        // The events name these two clients by index, 0 or 1.
        std::vector<std::shared_ptr<Client>> clients{std::make_shared<Client>(INVALID_HANDLE_VALUE),
                                                     std::make_shared<Client>(INVALID_HANDLE_VALUE)};
        for (const Event& event : row.events) {
            if (event.step == Connect) {
                ASSERT_TRUE(state.clients.List(clients[event.client])) << row.name;
            } else {
                // The tick passed here is the one the idle time is measured from once the list is
                // empty.
                state.clients.Unlist(clients[event.client].get(), event.at);
            }
        }
        EXPECT_EQ(IdleTickEndsHost(state, row.check_at), row.ends) << row.name;
        // A host that is stopping already has nothing left to end.
        state.stop.RequestStop();
        EXPECT_FALSE(IdleTickEndsHost(state, row.check_at)) << row.name;
    }
}

}  // namespace
}  // namespace quorl::index
