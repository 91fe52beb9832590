// The routing decisions on their own: which rule applies to a set of candidate windows, what the
// memory of the previous requests becomes, and when equal choices in a row make the offer.

#include "app/window/open_routing.h"

#include <gtest/gtest.h>

#include <vector>

namespace quorl {
namespace {

// All ticks in the tables are counted from this one. They are unsigned, so it must exceed the
// largest age subtracted from it, 8000, or the difference would wrap to a huge tick.
constexpr uint64_t kNow = 1'000'000;

// With every member at its default the candidate is an untouched window: visible, not busy and
// with no input so far.
RouteCandidate Window() { return RouteCandidate{}; }

RouteCandidate Showing() {
    RouteCandidate c;
    c.showsPath = true;
    return c;
}

// The mark matters only together with a memory that is still a burst; with one 501 ms old the same
// candidate is passed over and the mode decides.
RouteCandidate LastTarget() {
    RouteCandidate c;
    c.wasLastTarget = true;
    return c;
}

// The tick is absolute and not an age, so callers pass kNow minus the age.
RouteCandidate WithInput(uint64_t tick) {
    RouteCandidate c;
    c.lastInputTick = tick;
    return c;
}

// The rows pin the order of the rules: a shown path first, then a running burst, then the mode,
// and only in mode 0 the state of the first candidate. Where two rules could apply, the row
// expects the result of the earlier one.
TEST(OpenRoutingTest, DecideRouteTakesTheFirstRuleThatApplies) {
    // The members in order are lastRoutedTick, burstCount, burstNewWindow and
    // burstIntoTabBesideOthers. This empty memory has a count of 0, which is never a burst.
    const RouteMemory none{};
    // A burst that opened a tab beside others in the first window.
    const RouteMemory tab_burst{kNow - 100, 1, 0, 1};
    // A burst that went to a new window.
    const RouteMemory window_burst{kNow - 100, 1, 1, 0};
    // Busy or input 10 ms ago would each ask for a new window in mode 0, so the expected {1, 0}
    // shows that the minimised state is looked at before both.
    RouteCandidate minimised_busy;
    minimised_busy.minimised = true;
    minimised_busy.busy = true;
    minimised_busy.lastInputTick = kNow - 10;
    RouteCandidate hidden_recent;
    hidden_recent.hidden = true;
    hidden_recent.lastInputTick = kNow - 10;
    RouteCandidate busy;
    busy.busy = true;
    const struct {
        const char* name;
        std::vector<RouteCandidate> candidates;
        RouteMemory memory;
        int32_t mode;
        bool thisPc;
        // The action comes first, then the index of the candidate it concerns. Action 0 activates
        // a shown path, 1 takes the first window, 2 makes a new one, 3 goes on in the burst's
        // window and 4 moves the burst's tab out of it. With tab_burst and the target at index 1,
        // mode 0 gives {4, 1} but mode 1 gives {3, 1}.
        RouteDecision expected;
    } rows[] = {
        {"a shown path opens there, even in mode 2", {Window(), Showing()}, none, 2, false, {0, 1}},
        {"a shown path wins over a burst", {LastTarget(), Showing()}, tab_burst, 0, false, {0, 1}},
        {"This PC is never a shown path", {Showing()}, none, 2, true, {2, 0}},
        {"a tab burst in mode 0 moves the tab out", {Window(), LastTarget()}, tab_burst, 0, false, {4, 1}},
        {"a tab burst in mode 2 moves the tab out", {Window(), LastTarget()}, tab_burst, 2, false, {4, 1}},
        {"a tab burst in mode 1 stays in the tab's window", {Window(), LastTarget()}, tab_burst, 1, false, {3, 1}},
        {"a window burst goes on into that window", {Window(), LastTarget()}, window_burst, 0, false, {3, 1}},
        {"a burst of a tab that is alone goes on there", {LastTarget()}, {kNow - 100, 1, 0, 0}, 0, false, {3, 0}},
        {"a burst exactly 500 ms old still counts", {Window(), LastTarget()}, {kNow - 500, 1, 1, 0}, 1, false, {3, 1}},
        {"a burst 501 ms old is over", {Window(), LastTarget()}, {kNow - 501, 1, 1, 0}, 1, false, {1, 0}},
        {"a memory from after now is no burst", {Window(), LastTarget()}, {kNow + 1, 1, 1, 0}, 1, false, {1, 0}},
        {"a memory with no count is no burst", {Window(), LastTarget()}, {kNow - 1, 0, 1, 0}, 1, false, {1, 0}},
        {"a burst whose target is gone", {Window(), Window()}, window_burst, 1, false, {1, 0}},
        {"mode 2: a new window", {Window()}, none, 2, false, {2, 0}},
        {"mode 1: the first window, even with recent input", {WithInput(kNow - 10)}, none, 1, false, {1, 0}},
        {"mode 0, untouched window: there", {Window()}, none, 0, false, {1, 0}},
        {"mode 0, input 3 s ago: a new window", {WithInput(kNow - 3000)}, none, 0, false, {2, 0}},
        {"mode 0, input 7999 ms ago: a new window", {WithInput(kNow - 7999)}, none, 0, false, {2, 0}},
        {"mode 0, input 8000 ms ago: there", {WithInput(kNow - 8000)}, none, 0, false, {1, 0}},
        {"mode 0, input tick after now: there", {WithInput(kNow + 5)}, none, 0, false, {1, 0}},
        {"mode 0, minimised wins over busy and input", {minimised_busy}, none, 0, false, {1, 0}},
        {"mode 0, hidden wins over input", {hidden_recent}, none, 0, false, {1, 0}},
        {"mode 0, busy: a new window", {busy}, none, 0, false, {2, 0}},
        {"only the first window's input counts", {Window(), WithInput(kNow - 10)}, none, 0, false, {1, 0}},
    };
    for (const auto& row : rows) {
        const RouteDecision got = DecideRoute(row.candidates, row.memory, row.mode, row.thisPc, kNow);
        EXPECT_EQ(got.action, row.expected.action) << row.name;
        EXPECT_EQ(got.candidate, row.expected.candidate) << row.name;
    }
}

// Actions 3 and 4 carry a burst on, so a count of 2 becomes 3, while 1 and 2 start again at 1. A
// request that was not routed leaves the memory alone while the burst lasts and clears it
// afterwards: the 200 ms old memory is kept, the 900 ms old one is not.
TEST(OpenRoutingTest, NextRouteMemory) {
    const RouteMemory burst{kNow - 200, 2, 1, 0};
    const RouteMemory old{kNow - 900, 2, 1, 1};
    const struct {
        const char* name;
        RouteMemory memory;
        int32_t action;
        bool routed;
        // True sets burstIntoTabBesideOthers only with action 1; the routed rows with actions 2
        // and 3 pass true as well and still expect 0.
        bool intoTab;
        RouteMemory expected;
    } rows[] = {
        {"not routed within a burst: kept", burst, 0, false, false, burst},
        {"not routed after a burst: cleared", old, 0, false, false, {}},
        {"a failed new window within a burst: kept", burst, 2, false, true, burst},
        {"first window beside other tabs", old, 1, true, true, {kNow, 1, 0, 1}},
        {"first window alone", burst, 1, true, false, {kNow, 1, 0, 0}},
        {"new window", burst, 2, true, true, {kNow, 1, 1, 0}},
        {"burst target extends the count and keeps the window flag", burst, 3, true, true, {kNow, 3, 1, 0}},
        {"burst target of a tab burst", RouteMemory{kNow - 10, 1, 0, 1}, 3, true, false, {kNow, 2, 0, 0}},
        {"moved out: a new-window burst", RouteMemory{kNow - 10, 1, 0, 1}, 4, true, false, {kNow, 2, 1, 0}},
    };
    for (const auto& row : rows) {
        const RouteMemory got = NextRouteMemory(row.memory, row.action, row.routed, row.intoTab, kNow);
        EXPECT_EQ(got.lastRoutedTick, row.expected.lastRoutedTick) << row.name;
        EXPECT_EQ(got.burstCount, row.expected.burstCount) << row.name;
        EXPECT_EQ(got.burstNewWindow, row.expected.burstNewWindow) << row.name;
        EXPECT_EQ(got.burstIntoTabBesideOthers, row.expected.burstIntoTabBesideOthers) << row.name;
    }
}

// The third equal choice returns true and resets the count, so six equal choices make the offer at
// the third and the sixth and not at each one from the third on. In 1, 1, 2, 1, 1 the 2 breaks the
// run and neither side reaches three.
TEST(OpenRoutingTest, ThreeEqualChoicesInARowMakeTheOffer) {
    const struct {
        const char* name;
        std::vector<uint8_t> choices;
        // Whether each choice makes the offer.
        std::vector<bool> offers;
    } rows[] = {
        {"three of kind 1", {1, 1, 1}, {false, false, true}},
        {"three of kind 2", {2, 2, 2}, {false, false, true}},
        {"another choice between restarts the count", {1, 1, 2, 1, 1}, {false, false, false, false, false}},
        {"the count starts over after an offer", {1, 1, 1, 1, 1, 1}, {false, false, true, false, false, true}},
        {"three after a restart", {2, 1, 1, 1}, {false, false, false, true}},
    };
    for (const auto& row : rows) {
        // The count is carried from call to call, so a row needs one counter for all its choices
        // and a new one so that nothing is left from the row before.
        SameChoiceCounter counter;
        // The loop below indexes offers by the position in choices, so a shorter offers list would
        // be read past its end.
        ASSERT_EQ(row.choices.size(), row.offers.size()) << row.name;
        for (size_t i = 0; i < row.choices.size(); ++i) {
            EXPECT_EQ(CountWindowChoice(counter, row.choices[i]), row.offers[i]) << row.name << ", choice " << i;
        }
    }
}

// Only 1 and 2 are taken as they are; 0 and whatever lies outside the range, such as 3 or -1, read
// as the automatic mode 0.
TEST(OpenRoutingTest, TheSettingReadsAsAMode) {
    const struct {
        int32_t setting;
        int32_t mode;
    } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {-1, 0}, {100, 0}};
    for (const auto& row : rows) EXPECT_EQ(RoutingModeOf(row.setting), row.mode) << row.setting;
}

}  // namespace
}  // namespace quorl
