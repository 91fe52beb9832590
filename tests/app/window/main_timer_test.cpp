/*
 * Drives the window's periodic timer work with made-up tick values instead of a real clock, so
 * each case can step to the exact millisecond where a result changes. One half checks the easing
 * arithmetic and the animations built on it; the other checks the throttled lookups that notice
 * tray items and places appearing or vanishing. The functions keep their state in objects that the
 * caller passes in, so the steps of a table run in order on one object and each depends on those
 * before it. Disk, drive-type and place lookups are partly replaced by recorders, which also show
 * which paths were asked about. The last tests combine the easing with the active tab and pane of
 * a window state.
 */
#include "app/window/main_timer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/places/places_catalog.h"
#include "app/panes/tray.h"
#include "app/panes/window_tabs.h"
#include "ui/graphics/easing.h"
#include "fs/drive_type.h"
#include "tests/app/place_probe_recorder.h"
#include "tests/app/fake_tray_query.h"
#include "tests/fs/remote_drives.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// Used for values that come out of float arithmetic. Values that must be assigned exactly, such as
// a start weight or a finished weight, are compared with EXPECT_EQ instead.
constexpr float kTolerance = 1e-5f;

// The expected values follow 3t² - 2t³ for the smooth column and 1 - (1 - t)³ for the cubic one.
// At t = 0.25 these give 0.1875 - 0.03125 = 0.15625 and 1 - 0.421875 = 0.578125. Inputs outside 0
// to 1 must be held at the ends: unclamped, t = 3 would give -27 on the smooth curve.
TEST(MainTimerEasingTest, CurvesFollowTheirFormulasAndStayWithinTheUnitRange) {
    struct Row {
        const char* name;
        float t;
        float smooth;
        float cubic;
    } rows[] = {
        {"before the start", -0.5f, 0.0f, 0.0f},
        {"start", 0.0f, 0.0f, 0.0f},
        {"a quarter", 0.25f, 0.15625f, 0.578125f},
        {"half", 0.5f, 0.5f, 0.875f},
        {"three quarters", 0.75f, 0.84375f, 0.984375f},
        {"end", 1.0f, 1.0f, 1.0f},
        {"past the end", 3.0f, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(SmoothStep(row.t), row.smooth, kTolerance) << row.name;
        EXPECT_NEAR(EaseOutCubic(row.t), row.cubic, kTolerance) << row.name;
    }
}

// The ticks are unsigned, so a reading before the start has to be caught before subtracting: 4000
// - 5000 would wrap to a huge number and read as finished. A duration of zero counts as finished
// even at the start tick, which also keeps the division from being by zero.
TEST(MainTimerEasingTest, ElapsedFractionIsCappedAtBothEnds) {
    struct Row {
        const char* name;
        uint64_t start;
        uint64_t now;
        uint32_t duration;
        float expected;
    } rows[] = {
        {"at the start", 5000, 5000, 150, 0.0f},
        {"a clock reading before the start", 5000, 4000, 150, 0.0f},
        {"half way", 5000, 5075, 150, 0.5f},
        {"exactly at the end", 5000, 5150, 150, 1.0f},
        {"long after the end", 5000, 90000, 150, 1.0f},
        {"no duration", 5000, 5000, 0, 1.0f},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(ElapsedFraction(row.start, row.now, row.duration), row.expected, kTolerance) << row.name;
    }
}

// The weight is start + (target - start) * smoothstep(elapsed / 150), with target 1 when expanding
// and 0 when collapsing. After 30 ms the fraction is 0.2, and 3 * 0.04 - 2 * 0.008 = 0.104.
// Collapsing from 0.5 is at 0.5 - 0.5 * 0.5 = 0.25 half way, so a reversal in mid-course does not
// jump.
TEST(MainTimerEasingTest, DetailsPanelMovesAlongTheSmoothstepFromItsStartWeight) {
    struct Row {
        const char* name;
        float weight;  // shown when the animation starts at tick 10000
        bool expanded;
        uint64_t now;
        float expected;
        bool running;  // start time still set afterwards
    } rows[] = {
        {"expanding, at the start", 0.0f, true, 10000, 0.0f, true},
        {"expanding, half way", 0.0f, true, 10075, 0.5f, true},
        {"expanding, a fifth of the time", 0.0f, true, 10030, 0.104f, true},
        {"expanding, at the end", 0.0f, true, 10150, 1.0f, false},
        {"expanding, long after", 0.0f, true, 20000, 1.0f, false},
        {"collapsing, half way", 1.0f, false, 10075, 0.5f, true},
        {"collapsing from mid-way keeps its start", 0.5f, false, 10000, 0.5f, true},
        {"collapsing from mid-way, half way", 0.5f, false, 10075, 0.25f, true},
        {"expanding from mid-way, half way", 0.5f, true, 10075, 0.75f, true},
        {"collapsing from mid-way, at the end", 0.5f, false, 10150, 0.0f, false},
    };
    for (const Row& row : rows) {
        DetailsPanelMotion motion;
        motion.weight = row.weight;
        // The weight has to be set before this call, which takes it as the start weight. Later
        // advances interpolate from that stored value and not from the moving weight, so the
        // result does not depend on how many ticks came in between.
        StartDetailsPanelMotion(motion, 10000);
        // True means that an animation was running at this tick, not that the weight moved: the
        // rows at tick 10000 expect true with an unchanged weight. The final tick reports true as
        // well, so the end position still gets painted.
        EXPECT_TRUE(AdvanceDetailsPanelMotion(motion, row.expanded, row.now)) << row.name;
        EXPECT_NEAR(motion.weight, row.expected, kTolerance) << row.name;
        // A start tick of 0 is the mark for no running animation, so 0 cannot serve as a real
        // start time.
        EXPECT_EQ(motion.startTick != 0, row.running) << row.name;
        EXPECT_EQ(motion.startWeight, row.weight) << row.name;
    }
}

// Changing the expanded flag alone moves nothing; whoever flips it must also start the motion. The
// first call shows this for a motion that was never started, the last one for a motion that has
// ended.
TEST(MainTimerEasingTest, DetailsPanelWithoutAStartTimeIsLeftAlone) {
    DetailsPanelMotion motion;
    motion.weight = 0.3f;
    EXPECT_FALSE(AdvanceDetailsPanelMotion(motion, true, 50000));
    EXPECT_EQ(motion.weight, 0.3f);

    // A finished animation clears its start time, so the next tick leaves the weight alone.
    StartDetailsPanelMotion(motion, 50000);
    // 200 ms is past the 150 ms duration, so this tick lands on the target and clears the start
    // time.
    EXPECT_TRUE(AdvanceDetailsPanelMotion(motion, true, 50200));
    EXPECT_EQ(motion.weight, 1.0f);
    EXPECT_FALSE(AdvanceDetailsPanelMotion(motion, false, 50300)) << "collapsing needs a new start";
    EXPECT_EQ(motion.weight, 1.0f);
}

// A change of target only records the current value and time, so that tick reports no change.
// Going from 1 to 0, half of the 180 ms gives 1 - 0.875 = 0.125. The turn at 2100 starts from that
// last computed 0.125, and 90 ms later the value is 0.125 + 0.875 * 0.875 = 0.890625.
TEST(MainTimerEasingTest, EasedWeightSnapsFirstAndEasesFromTheValueAtEachChange) {
    struct Step {
        const char* name;
        uint64_t now;
        float target;
        float expected;
        bool changed;
    } steps[] = {
        {"first sighting snaps", 1000, 1.0f, 1.0f, true},
        {"an unchanged target stays", 1500, 1.0f, 1.0f, false},
        {"a new target starts from the value", 2000, 0.0f, 1.0f, false},
        {"half the duration", 2090, 0.0f, 0.125f, true},
        {"turned back before the end", 2100, 1.0f, 0.125f, false},
        {"eases from where it turned", 2190, 1.0f, 0.125f + 0.875f * 0.875f, true},
        {"reaches the target exactly", 2280, 1.0f, 1.0f, true},
        {"stays there", 5000, 1.0f, 1.0f, false},
    };
    // One object goes through all the steps, because each expected value depends on the value and
    // start time left by the step before. A fresh object has seen no target yet, which is why the
    // first step snaps instead of easing up from zero.
    EasedWeight weight;
    for (const Step& step : steps) {
        EXPECT_EQ(AdvanceEasedWeight(weight, step.target, step.now, kActivePaneEaseMs), step.changed) << step.name;
        EXPECT_NEAR(weight.value, step.expected, kTolerance) << step.name;
    }
}

TEST(MainTimerEasingTest, PanelOffsetTargetAndStep) {
    struct TargetRow {
        const char* name;
        bool shown;
        float height;
        float scale;
        float expected;
    } targets[] = {
        {"shown at 100%", true, 100.0f, 1.0f, 144.0f},
        {"shown at 200%", true, 100.0f, 2.0f, 138.0f},
        {"shown but too small", true, 2.0f, 1.0f, 0.0f},
        {"hidden", false, 100.0f, 1.0f, 0.0f},
    };
    // For the same height the target falls from 144 to 138 when the scale doubles, so part of it
    // depends on the scale. A panel too low to leave a positive offset gets 0, the same as a
    // hidden one.
    for (const TargetRow& row : targets) {
        EXPECT_NEAR(PanelOffsetTarget(row.shown, row.height, row.scale), row.expected, kTolerance) << row.name;
    }

    struct StepRow {
        const char* name;
        float offset;
        float target;
        float expected;
    } steps[] = {
        {"a quarter of the way up", 0.0f, 100.0f, 25.0f},
        {"a quarter of the way down", 100.0f, 0.0f, 75.0f},
        {"a step of 0.125 px is taken", 0.5f, 0.0f, 0.375f},
        {"a step of 0.075 px snaps up", 99.7f, 100.0f, 100.0f},
        {"a step of 0.075 px snaps down", 0.3f, 0.0f, 0.0f},
        {"at the target", 40.0f, 40.0f, 40.0f},
    };
    // Each step covers a quarter of the remaining distance, so the steps shrink and would only
    // creep towards the target. A step that has become too small therefore jumps the rest of the
    // way: from 0.5 to 0 the step is 0.125 and is taken, while from 99.7 to 100 it would be 0.075,
    // so the offset becomes 100 exactly. The step has no time input, so the speed follows the rate
    // of the calls.
    for (const StepRow& row : steps) {
        EXPECT_NEAR(StepPanelOffset(row.offset, row.target), row.expected, kTolerance) << row.name;
    }
}

// Keeps one tray and one existence record through a test, as consecutive timer ticks would. The
// record maps each tested path to its last known answer and holds the tick of the last check; a
// path that was never tested has no entry.
class TrayExistenceTest : public ::testing::Test {
protected:
    // Puts the paths in the tray as they are written, so the check is seen asking about them.
    void AddGroup(const std::vector<std::wstring>& paths) {
        // Groups and items draw their ids from the same counter, so no id is used twice within the
        // tray.
        app::TrayGroup group;
        group.id = tray_.next_id++;
        for (const std::wstring& path : paths) {
            app::TrayItem item;
            item.id = tray_.next_id++;
            item.path = path;
            item.exists = true;
            group.items.push_back(std::move(item));
        }
        tray_.groups.push_back(std::move(group));
    }
    // Returns false and leaves the output untouched when the path has no entry. This separates an
    // item that was never tested from one that was tested and found missing, which the network and
    // mapped-drive tests rely on.
    bool Recorded(const std::wstring& path, bool& exists) const {
        const auto entry = record_.exists.find(path);
        if (entry == record_.exists.end()) return false;
        exists = entry->second;
        return true;
    }

    test::TempDir folder_;
    app::Tray tray_;
    TrayExistence record_;
};

TEST_F(TrayExistenceTest, RemovedFileIsNoticedOnTheFirstCheckTwoSecondsLater) {
    const std::wstring kept = folder_.Child(L"kept.txt");
    const std::wstring removed = folder_.Child(L"removed.txt");
    ASSERT_TRUE(test::WriteBytes(kept, "k"));
    ASSERT_TRUE(test::WriteBytes(removed, "r"));
    AddGroup({kept, removed});

    // The first check fills the record and sets the tick from which the two seconds count. Items
    // are taken to exist until a check says otherwise, so finding both files brings no change.
    EXPECT_FALSE(CheckTrayExistence(record_, tray_, 10000)) << "items that exist are no news";
    bool exists = false;
    ASSERT_TRUE(Recorded(removed, exists));
    EXPECT_TRUE(exists);

    // Deleted only after the first check, so that the record holds a stale "exists" until the next
    // check is due.
    ASSERT_TRUE(DeleteFileW(removed.c_str()));
    struct Step {
        const char* name;
        uint64_t now;
        bool changed;
        bool removedExists;
    } steps[] = {
        {"just after the check", 10001, false, true},
        {"one tick before two seconds", 11999, false, true},
        {"two seconds after the check", 12000, true, false},
        {"the next check sees nothing new", 14000, false, false},
    };
    // The ticks at 10001 and 11999 come too early and must return the old answer without moving
    // the last check tick; otherwise the check at 12000 would not be due. That check is the next
    // reference point, so 14000 is due as well and finds the same state.
    for (const Step& step : steps) {
        EXPECT_EQ(CheckTrayExistence(record_, tray_, step.now), step.changed) << step.name;
        ASSERT_TRUE(Recorded(removed, exists)) << step.name;
        EXPECT_EQ(exists, step.removedExists) << step.name;
        ASSERT_TRUE(Recorded(kept, exists)) << step.name;
        EXPECT_TRUE(exists) << step.name;
    }

    // The file coming back is a change as well.
    ASSERT_TRUE(test::WriteBytes(removed, "again"));
    EXPECT_TRUE(CheckTrayExistence(record_, tray_, 16000));
    ASSERT_TRUE(Recorded(removed, exists));
    EXPECT_TRUE(exists);
}

TEST_F(TrayExistenceTest, ItemsAreAskedWithCriticalErrorBoxesOff) {
    // "E:" stands for a card reader, which asks for a disk when it is empty and the boxes are on.
    test::FakeTrayQuery query;
    // Only the photo is given an answer, so the second path of the group counts as missing. That
    // makes the check report a change and proves that both answers were used.
    const std::wstring photo = L"E:\\DCIM\\photo.jpg";
    query.Answer(photo, {});
    AddGroup({photo, L"E:\\DCIM\\gone.jpg"});
    const DWORD original = GetThreadErrorMode();
    // The flag is cleared first because the thread may already run with the boxes off; the test
    // could then not tell whether the check turns them off itself.
    const DWORD shown = original & ~static_cast<DWORD>(SEM_FAILCRITICALERRORS);
    ASSERT_TRUE(SetThreadErrorMode(shown, nullptr));
    EXPECT_TRUE(CheckTrayExistence(record_, tray_, 10000)) << "the missing item is news";
    EXPECT_EQ(GetThreadErrorMode(), shown) << "the thread's mode comes back";
    // The error mode belongs to the thread, which goes on to run the following tests, so it is put
    // back before the remaining checks.
    SetThreadErrorMode(original, nullptr);
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths().size(), 2u);
    EXPECT_TRUE(test::FakeTrayQuery::AskedLoudly().empty());
    bool exists = false;
    ASSERT_TRUE(Recorded(photo, exists));
    EXPECT_TRUE(exists);
}

// The second name starts with the same prefix as an extended drive path, so it takes more than
// that prefix to recognise a local item.
TEST_F(TrayExistenceTest, NetworkItemsAreNeverTested) {
    // Tested, these names would be reported missing (no such server), which would be a change.
    const std::vector<std::wstring> network = {L"\\\\quorl-no-such-server.invalid\\share\\a.txt",
                                               L"\\\\?\\UNC\\quorl-no-such-server.invalid\\share\\b.txt"};
    AddGroup(network);
    // The ticks are two seconds apart so that each call is due for a check; closer together, a
    // false result could come from the throttle alone.
    for (uint64_t now : {10000u, 12000u, 14000u}) {
        EXPECT_FALSE(CheckTrayExistence(record_, tray_, now)) << now;
    }
    bool exists = false;
    // Network items get no entry at all, not even one that says they exist.
    for (const std::wstring& path : network) EXPECT_FALSE(Recorded(path, exists));
}

// Upper case, lower case and the extended form all name drive M:, so the three items must share
// one drive-type question. The answer is kept for the length of one check only.
TEST_F(TrayExistenceTest, ItemsOnMappedDrivesAreNeverTestedAndEachDriveIsAskedOnce) {
    // Missing items on a drive that the answer calls mapped: tested, they would be news.
    const std::vector<std::wstring> mapped = {L"M:\\quorl-missing\\a.txt", L"m:\\quorl-missing\\b.txt",
                                              L"\\\\?\\M:\\quorl-missing\\c.txt", L"N:\\quorl-missing\\d.txt"};
    const std::wstring local_missing = folder_.Child(L"never-written.txt");
    std::vector<std::wstring> items = mapped;
    items.push_back(local_missing);
    AddGroup(items);
    const test::RemoteDrives drives(L"MN");
    const wchar_t temp_drive = fs::DriveLetterOf(local_missing);
    // Zero means that the path has no drive letter. Without one for the temporary folder, the
    // query counts below would have nothing to count.
    ASSERT_NE(temp_drive, 0);
    const auto asked = [&] {
        return test::RemoteDrives::QueriesOf(L'M') + test::RemoteDrives::QueriesOf(L'N') +
               test::RemoteDrives::QueriesOf(temp_drive);
    };
    EXPECT_TRUE(CheckTrayExistence(record_, tray_, 10000)) << "the local missing item is news";
    // Set to the opposite of the expected answer, so that the false below can only come from the
    // record.
    bool exists = true;
    ASSERT_TRUE(Recorded(local_missing, exists));
    EXPECT_FALSE(exists);
    for (const std::wstring& path : mapped) EXPECT_FALSE(Recorded(path, exists)) << Narrow(path);
    // M:, N: and the temporary folder's drive, once each.
    EXPECT_EQ(test::RemoteDrives::QueriesOf(L'M'), 1);
    EXPECT_EQ(test::RemoteDrives::QueriesOf(L'N'), 1);
    EXPECT_EQ(test::RemoteDrives::QueriesOf(temp_drive), 1);
    // 11000 is within two seconds of the check at 10000, so nothing is asked and the sum stays at
    // 3. At 12000 the three drives are asked again, making 6, and the missing file is already on
    // record, so it is no news.
    EXPECT_FALSE(CheckTrayExistence(record_, tray_, 11000));
    EXPECT_EQ(asked(), 3) << "no check, no question";
    EXPECT_FALSE(CheckTrayExistence(record_, tray_, 12000));
    EXPECT_EQ(asked(), 6) << "every check asks again: a drive can be mapped meanwhile";
}

TEST_F(TrayExistenceTest, LocalItemsMissingFromTheStartAreReportedAndExtendedPathsAreLocal) {
    const std::wstring missing = folder_.Child(L"never-written.txt");
    const std::wstring extended_missing = L"\\\\?\\" + folder_.Child(L"never-written-either.txt");
    AddGroup({missing});
    // A second group that mixes a local and a network item shows that the check goes through all
    // groups and decides item by item.
    AddGroup({extended_missing, L"\\\\quorl-no-such-server.invalid\\share\\c.txt"});

    // A path without an entry is compared as if it had existed, so an item that is missing at its
    // first check is reported at once instead of being silently recorded.
    EXPECT_TRUE(CheckTrayExistence(record_, tray_, 10000));
    bool exists = true;
    ASSERT_TRUE(Recorded(missing, exists));
    EXPECT_FALSE(exists);
    exists = true;
    ASSERT_TRUE(Recorded(extended_missing, exists)) << "an extended drive path is a local item";
    EXPECT_FALSE(exists);
}

TEST_F(TrayExistenceTest, EmptyTrayIsNotCheckedAndForgetsRemovedItems) {
    const std::wstring file = folder_.Child(L"file.txt");
    ASSERT_TRUE(test::WriteBytes(file, "f"));
    AddGroup({file});
    EXPECT_FALSE(CheckTrayExistence(record_, tray_, 10000));
    EXPECT_EQ(record_.lastCheckTick, 10000u);

    tray_.Clear();
    // This tick is long overdue, yet it only drops the records. Because the last check tick stays
    // at 10000, a tray that is filled again is checked on the next tick; had it moved to 20000, an
    // item added at 20001 would wait until 22000.
    EXPECT_FALSE(CheckTrayExistence(record_, tray_, 20000));
    EXPECT_EQ(record_.lastCheckTick, 10000u) << "an empty tray is not a check";
    EXPECT_TRUE(record_.exists.empty());

    // An item removed from the tray and put back later starts over, however its file fared.
    ASSERT_TRUE(DeleteFileW(file.c_str()));
    AddGroup({file});
    EXPECT_TRUE(CheckTrayExistence(record_, tray_, 30000));
}

// Unlike the tray tests, this one reads the answer from the place item itself, and the tick of the
// last pass is a plain variable that the caller owns. Of the four places only the first is local:
// two are recognised as network places by their path alone, the last by the type of its drive.
TEST(PlaceExistenceTest, PlacesAreLookedUpAtMostEveryTwoSecondsAndNetworkPlacesNever) {
    // N: is mapped to a share; the local place disappears after the first pass.
    const test::PlaceProbeRecorder recorder(L"N", {L"\\\\?\\C:\\Place"});
    std::vector<app::PlaceSection> sections(1);
    for (const wchar_t* path : {L"\\\\?\\C:\\Place", L"\\\\srv\\share", L"\\\\?\\UNC\\srv\\share", L"N:\\docs"}) {
        app::PlaceItem item;
        item.path = path;
        sections[0].items.push_back(item);
    }
    uint64_t last = 0;
    struct Step {
        const char* name;
        uint64_t now;
        bool gone;
        bool looked;
        bool changed;
        bool exists;
    } steps[] = {
        {"first tick", 10000, false, true, false, true},
        {"disappeared, but only 1999 ms later", 11999, true, false, false, true},
        {"2000 ms after the last pass", 12000, true, true, true, false},
        {"right after that pass", 12001, true, false, false, false},
        {"the pass after", 14000, true, true, false, false},
    };
    for (const Step& step : steps) {
        // Presence is set and the call list emptied before each tick, so the calls compared below
        // belong to that tick only.
        test::PlaceProbeRecorder::SetPresent(L"\\\\?\\C:\\Place", !step.gone);
        test::PlaceProbeRecorder::ClearCalls();
        EXPECT_EQ(CheckPlaceExistence(sections, last, step.now), step.changed) << step.name;
        const std::vector<std::wstring> calls = test::PlaceProbeRecorder::Calls();
        // A pass looks up the local place and asks the types of C: and N:, nothing else.
        const std::vector<std::wstring> pass = {L"drive C", L"attributes \\\\?\\C:\\Place", L"drive N"};
        // The order matters too: the type of C: is asked before the attributes of the place on it,
        // so a place on a mapped drive is turned away before its path is touched. The two share
        // names add no call of any kind.
        EXPECT_EQ(calls, step.looked ? pass : std::vector<std::wstring>{}) << step.name;
        EXPECT_EQ(sections[0].items[0].exists, step.exists) << step.name;
        for (size_t i = 1; i < sections[0].items.size(); ++i) {
            EXPECT_TRUE(sections[0].items[i].exists) << step.name << ": network place " << i << " is left alone";
        }
    }
    // A window without place sections makes no pass and keeps its last instant.
    std::vector<app::PlaceSection> none;
    uint64_t untouched = 500;
    test::PlaceProbeRecorder::ClearCalls();
    EXPECT_FALSE(CheckPlaceExistence(none, untouched, 100000));
    EXPECT_EQ(untouched, 500u);
    EXPECT_TRUE(test::PlaceProbeRecorder::Calls().empty());
}

// Builds two layout tabs with two panes each. Tab 0 and its pane 0 are active by default, and the
// tests count on that.
class PaneHighlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int tab_index = 0; tab_index < 2; ++tab_index) {
            auto tab = std::make_unique<app::LayoutTab>();
            for (int pane_index = 0; pane_index < 2; ++pane_index) {
                auto pane = std::make_unique<app::Pane>();
                pane->path = L"C:\\tab" + std::to_wstring(tab_index) + L"\\pane" + std::to_wstring(pane_index);
                tab->panes.push_back(std::move(pane));
            }
            state_.tabs.tabs.push_back(std::move(tab));
        }
    }
    const app::Pane* PaneOf(size_t tab, size_t pane) const { return state_.tabs.tabs[tab]->panes[pane].get(); }
    // Highlights are keyed by the address of the pane, not by its path or position. A null result
    // means that the pane has no entry, which is different from an entry whose weight is 0.
    const PaneHighlight* HighlightOf(size_t tab, size_t pane) const {
        const auto entry = state_.paneHighlights.find(PaneOf(tab, pane));
        return entry == state_.paneHighlights.end() ? nullptr : &entry->second;
    }

    AppState state_;
};

// The two weights run in opposite directions over the same 180 ms and add up to 1 at every step.
// At 2190 the first is 0.125 + 0.765625 = 0.890625 and the second 0.875 - 0.765625 = 0.109375. The
// steps at 2000 and 2100 only register the switch, so the weights stay as they were.
TEST_F(PaneHighlightTest, SwitchingTheActivePaneTwiceEasesFromTheCurrentWeight) {
    struct Step {
        const char* name;
        uint64_t now;
        size_t activePane;
        float first;
        float second;
    } steps[] = {
        {"first sighting snaps", 1000, 0, 1.0f, 0.0f},
        {"second pane activated", 2000, 1, 1.0f, 0.0f},
        {"half of 180 ms", 2090, 1, 0.125f, 0.875f},
        {"first pane again before the end", 2100, 0, 0.125f, 0.875f},
        {"half way back", 2190, 0, 0.125f + 0.875f * 0.875f, 0.875f - 0.875f * 0.875f},
        {"settled", 2280, 0, 1.0f, 0.0f},
    };
    for (const Step& step : steps) {
        state_.tabs.tabs[0]->active_pane_index = static_cast<int32_t>(step.activePane);
        UpdatePaneHighlights(state_, step.now);
        const PaneHighlight* first = HighlightOf(0, 0);
        const PaneHighlight* second = HighlightOf(0, 1);
        ASSERT_NE(first, nullptr) << step.name;
        ASSERT_NE(second, nullptr) << step.name;
        EXPECT_NEAR(first->active.value, step.first, kTolerance) << step.name;
        EXPECT_NEAR(second->active.value, step.second, kTolerance) << step.name;
    }
}

TEST_F(PaneHighlightTest, OnlyPanesOfTheActiveLayoutTabAreKeptAndARevisitSnaps) {
    // A new entry counts as a change even for the inactive pane's weight of 0 beside it, because
    // the active pane snaps to 1 on the same tick.
    EXPECT_TRUE(UpdatePaneHighlights(state_, 1000)) << "first sightings repaint";
    EXPECT_FALSE(UpdatePaneHighlights(state_, 1100)) << "nothing moves";
    state_.tabs.tabs[0]->active_pane_index = 1;
    UpdatePaneHighlights(state_, 1200);
    // 90 ms after the switch the second pane is at 0.875, so the tab is left in the middle of an
    // animation.
    UpdatePaneHighlights(state_, 1290);
    ASSERT_NE(HighlightOf(0, 1), nullptr);
    EXPECT_LT(HighlightOf(0, 1)->active.value, 1.0f) << "still easing";

    state_.tabs.active_tab = 1;
    // True because the panes of tab 1 are seen for the first time. The same call drops the entries
    // of tab 0, so the map holds the panes of one tab at a time.
    EXPECT_TRUE(UpdatePaneHighlights(state_, 1300));
    EXPECT_EQ(HighlightOf(0, 0), nullptr) << "panes of a hidden tab are forgotten";
    EXPECT_EQ(HighlightOf(0, 1), nullptr);
    ASSERT_NE(HighlightOf(1, 0), nullptr);
    EXPECT_EQ(HighlightOf(1, 0)->active.value, 1.0f);
    EXPECT_EQ(HighlightOf(1, 1)->active.value, 0.0f);

    state_.tabs.active_tab = 0;
    UpdatePaneHighlights(state_, 1310);
    ASSERT_NE(HighlightOf(0, 1), nullptr);
    // Pane 1 is still the active pane of tab 0. Had its animation carried on from tick 1200, it
    // would be at about 0.94 after 110 ms, so exactly 1 shows that a new entry was made.
    EXPECT_EQ(HighlightOf(0, 1)->active.value, 1.0f) << "a pane shown again snaps instead of resuming";
    EXPECT_EQ(HighlightOf(1, 0), nullptr);

    // A window without tabs, or with a null entry as the active tab, keeps nothing.
    state_.tabs.tabs[0].reset();
    // Dropping entries is not reported as a change: the map is emptied here, yet the result is
    // false.
    EXPECT_FALSE(UpdatePaneHighlights(state_, 1400));
    EXPECT_TRUE(state_.paneHighlights.empty());
    state_.tabs.tabs.clear();
    // The active tab index is still 0 while the list is empty, so the index has to be checked
    // against the list before it is used.
    EXPECT_FALSE(UpdatePaneHighlights(state_, 1500));
}

}  // namespace
}  // namespace quorl
