/*
 * Checks how news about a network path, a drive or a share spreads over the windows of one
 * process, and which panes it changes or reloads. The fixture keeps two bare windows, each with
 * its own AppState over one shared record. The scenarios fill the panes, call one function with a
 * chosen window as the caller, then read the pane fields and the windows' update regions. A reload
 * is told by a changed requested_generation, not by a finished load. Scenarios clear the panes and
 * register both windows again where an earlier one may have unregistered B.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "common/owned_payload.h"

#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/share_connect.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::test::ListingOfPaths;

// A function and not a constant, because the strings are loaded in SetUp, after the constants of
// this file are initialised.
const std::wstring& OfflineTitle() { return quorl::ui::LocalizedString(1264); }
const std::wstring& SnapshotStatus() { return quorl::ui::LocalizedString(1705); }

// Two visible windows, A built first and owning the shared record, B built against it, both
// registered as the process's main windows are.
class WindowBroadcastsTest : public testing::Test {
protected:
    void SetUp() override {
        quorl::test::UseTestStrings();
        // Fresh panes have empty titles and status texts. If these strings were empty too, a pane
        // marked offline could not be told from one left alone.
        ASSERT_FALSE(OfflineTitle().empty());
        ASSERT_FALSE(SnapshotStatus().empty());
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlWindowBroadcastsTest";
        // Runs before each test. From the second time on in one process the class already exists
        // and the call fails, which does no harm as the windows are created by the class name.
        RegisterClassW(&wc);
        a_ = std::make_unique<AppState>();
        // B takes over A's shared record, so A has to be built first and TearDown lets go of B
        // first.
        b_ = std::make_unique<AppState>(a_->shared);
        int i = 0;
        for (AppState* state : {a_.get(), b_.get()}) {
            // The second window is set 40 pixels right and down of the first, so neither covers
            // the other completely and both have a part that can be in need of painting.
            HWND window = CreateWindowExW(0, wc.lpszClassName, L"broadcasts", WS_OVERLAPPEDWINDOW, 10 + 40 * i,
                                          10 + 40 * i, 200, 150, nullptr, nullptr, wc.hInstance, nullptr);
            ASSERT_NE(window, nullptr);
            // The windows must be visible, because Windows gathers no update region for a hidden
            // one and NeedsPaint would stay false. They are shown without taking the focus.
            ShowWindow(window, SW_SHOWNOACTIVATE);
            state->hwnd = window;
            ++i;
        }
        Pump();
        RegisterBoth();
    }

    void TearDown() override {
        for (AppState* state : {a_.get(), b_.get()}) {
            // TearDown also runs after an ASSERT in SetUp has failed, when a state or its window
            // may not exist yet.
            if (!state || !state->hwnd) continue;
            DestroyWindow(state->hwnd);
            // Loading a share starts a real reachability probe, whose answer these bare windows
            // never take; the main window frees such records when it is destroyed, and so do they.
            quorl::DiscardOwnedPayloads(state->hwnd);
        }
        b_.reset();
        a_.reset();
    }

    static void Pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    }

    // Also called at the start of scenarios while the windows may still be registered, so it
    // relies on registering the same window twice being allowed.
    void RegisterBoth() {
        quorl::RegisterWindow(a_->hwnd, a_.get());
        quorl::RegisterWindow(b_->hwnd, b_.get());
    }

    // Paints both windows, so that a later invalidation shows.
    void ValidateBoth() {
        for (AppState* state : {a_.get(), b_.get()}) {
            // UpdateWindow has a pending paint handled at once, and ValidateRect clears whatever
            // is left. After that NeedsPaint is false until something invalidates the window.
            UpdateWindow(state->hwnd);
            ValidateRect(state->hwnd, nullptr);
        }
    }

    // Asks for the update region without changing it, so it can be called more than once. The
    // FALSE keeps the background from being erased.
    static bool NeedsPaint(const AppState& state) { return GetUpdateRect(state.hwnd, nullptr, FALSE) != FALSE; }

    // Destroys the panes of both windows. References and pointers to panes from the scenario
    // before are dead after this call.
    void ClearPanes() {
        a_->tabs.tabs.clear();
        b_->tabs.tabs.clear();
    }

    std::unique_ptr<AppState> a_;
    std::unique_ptr<AppState> b_;
};

const std::wstring kShare = L"\\\\?\\UNC\\srv\\share\\docs";

// The path is compared as it stands: another letter case, a trailing separator or a subfolder
// leaves the pane alone. Going offline needs a listing to keep on screen. Coming back clears the
// flag, but a title or status that is not the offline notice stays.
TEST_F(WindowBroadcastsTest, MarkPanesOfflineChangesOnlyPanesAtExactlyThePath) {
    struct Case {
        const char* name;
        std::wstring pane_path;
        bool has_listing;
        bool offline_before;
        std::wstring title_before;
        std::wstring status_before;
        bool mark_offline;
        bool offline_after;
        std::wstring title_after;
        std::wstring status_after;
    };
    const std::wstring offline = OfflineTitle();
    const std::wstring snapshot = SnapshotStatus();
    const Case cases[] = {
        {"offline with a snapshot", kShare, true, false, L"", L"", true, true, offline, snapshot},
        {"offline without a snapshot", kShare, false, false, L"", L"", true, false, L"", L""},
        {"subfolder", kShare + L"\\2024", true, false, L"", L"", true, false, L"", L""},
        {"other letter case", L"\\\\?\\UNC\\SRV\\share\\docs", true, false, L"", L"", true, false, L"", L""},
        {"trailing separator", kShare + L"\\", true, false, L"", L"", true, false, L"", L""},
        {"online clears the offline notice", kShare, true, true, offline, snapshot, false, false, L"", L""},
        {"online keeps another title", kShare, true, true, L"Quarterly", L"Reading", false, false, L"Quarterly",
         L"Reading"},
        {"online keeps the status of an untitled pane", kShare, true, true, L"", L"Reading", false, false, L"",
         L"Reading"},
        {"online for a subfolder", kShare + L"\\2024", true, true, offline, snapshot, false, true, offline,
         snapshot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        Pane& pane = *AddLayoutTab(*a_, {c.pane_path})[0];
        // Without a listing there is no snapshot to show, and the second row expects such a pane
        // to stay unmarked even though its path matches.
        if (c.has_listing) pane.SetListing(ListingOfPaths({c.pane_path + L"\\a.txt"}));
        pane.offline = c.offline_before;
        pane.title_override = c.title_before;
        pane.status_text = c.status_before;

        quorl::MarkPanesOffline(*a_, kShare, c.mark_offline);

        EXPECT_EQ(pane.offline, c.offline_after);
        EXPECT_EQ(pane.title_override, c.title_after);
        EXPECT_EQ(pane.status_text, c.status_after);
    }
}

// A registered caller reaches the panes of both windows, whichever of the two it is. A caller that
// is no longer registered changes its own panes and leaves the other window alone, down to its
// painting.
TEST_F(WindowBroadcastsTest, NetworkPathStateReachesOtherWindowsOnlyFromARegisteredState) {
    struct Case {
        const char* name;
        bool caller_is_b;
        bool unregister_b;
        bool a_marked;
        bool b_marked;
    };
    const Case cases[] = {
        {"from the first registered window", false, false, true, true},
        {"from the other registered window", true, false, true, true},
        {"from a window that is no longer registered", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        RegisterBoth();
        Pane& in_a = *AddLayoutTab(*a_, {kShare})[0];
        Pane& in_b = *AddLayoutTab(*b_, {kShare})[0];
        in_a.SetListing(ListingOfPaths({kShare + L"\\a.txt"}));
        in_b.SetListing(ListingOfPaths({kShare + L"\\a.txt"}));
        // Only the registration ends here. The window and its state live on, so the test can still
        // see B's own pane marked and B repainted.
        if (c.unregister_b) quorl::UnregisterWindow(b_->hwnd);
        // Comes after the panes are set up, so that a repaint asked for during the preparation is
        // not taken for one caused by the broadcast.
        ValidateBoth();

        quorl::BroadcastNetworkPathState(c.caller_is_b ? *b_ : *a_, kShare, true);

        EXPECT_EQ(in_a.offline, c.a_marked);
        EXPECT_EQ(in_b.offline, c.b_marked);
        EXPECT_EQ(in_a.title_override == OfflineTitle(), c.a_marked);
        EXPECT_EQ(NeedsPaint(*a_), c.a_marked) << "each window that was visited is repainted";
        EXPECT_EQ(NeedsPaint(*b_), c.b_marked);
    }
}

// The kind is the text between "quorl:" and the next colon or the end, and it has to match whole:
// "search" counts, "searching" does not. The prefix is compared with its letter case.
TEST_F(WindowBroadcastsTest, SearchAndSettingsPagesAreRecognisedByTheirExactKind) {
    struct Case {
        const char* name;
        std::vector<std::wstring> second_tab;  // the first layout tab always shows a folder
        bool expected;
    };
    const Case cases[] = {
        {"search", {L"quorl:search:report"}, true},
        {"search with an empty query", {L"quorl:search:"}, true},
        {"saved search", {L"quorl:saved-search:0"}, true},
        {"settings", {L"quorl:settings"}, true},
        {"settings page with an argument", {L"quorl:settings:general"}, true},
        {"search in the second pane of a split", {L"C:\\Data", L"quorl:search:x"}, true},
        {"another kind that starts alike", {L"quorl:searching"}, false},
        {"saved search spelled otherwise", {L"quorl:saved-searches:0"}, false},
        {"bare prefix", {L"quorl:"}, false},
        {"capitalised prefix", {L"Quorl:search:x"}, false},
        {"recycle bin", {L"quorl:recycle"}, false},
        {"plain folder", {L"\\\\?\\C:\\Users"}, false},
        {"no second tab", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        AddLayoutTab(*a_, {L"\\\\?\\C:\\Data"});
        if (!c.second_tab.empty()) {
            // Makes a tab without panes, which are then added one by one. This way a row with two
            // paths becomes one split tab, and the search in its second pane has to be found as
            // well.
            AddLayoutTab(*a_, {});
            for (const std::wstring& path : c.second_tab) {
                a_->tabs.tabs.back()->panes.push_back(std::make_unique<Pane>());
                a_->tabs.tabs.back()->panes.back()->path = path;
            }
        }
        // The other window shows a search, which must not count for this one.
        AddLayoutTab(*b_, {L"quorl:search:other"});
        EXPECT_EQ(quorl::ShowsSearchOrSettingsTab(*a_), c.expected);
    }
}

// A search by name is run again, and one with a content term is not, even if that term is
// excluded. Quotes make "content:x" an ordinary name. The focused row's path is kept in
// restore_path so that the row can be found in the new results.
TEST_F(WindowBroadcastsTest, RefreshSearchTabsRerunsOnlyNameSearches) {
    struct Case {
        const char* name;
        std::wstring path;
        bool has_listing;
        int32_t caret;
        bool reruns;
        std::wstring restore_path;
    };
    const Case cases[] = {
        {"name search with a focused row", L"quorl:search:report", true, 1, true, L"C:\\r\\b.txt"},
        {"focused first row", L"quorl:search:report", true, 0, true, L"C:\\r\\a.txt"},
        {"caret past the rows", L"quorl:search:report", true, 2, true, L""},
        {"no focused row", L"quorl:search:report", true, -1, true, L""},
        {"no listing", L"quorl:search:report", false, 0, true, L""},
        {"quoted keyword is a name", L"quorl:search:\"content:x\"", true, 0, true, L"C:\\r\\a.txt"},
        {"content search", L"quorl:search:content:budget", true, 1, false, L""},
        {"excluded content term", L"quorl:search:report !content:draft", true, 1, false, L""},
        {"saved search", L"quorl:saved-search:0", true, 1, false, L""},
        {"folder", L"\\\\?\\C:\\r", true, 1, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        Pane& pane = *AddLayoutTab(*a_, {c.path})[0];
        if (c.has_listing) pane.SetListing(ListingOfPaths({L"C:\\r\\a.txt", L"C:\\r\\b.txt"}));
        // The caret is an index into the two rows: 1 gives b.txt. With -1, with 2, which is past
        // the end, or without a listing there is no row, and restore_path must stay empty.
        pane.caret = c.caret;
        Pane& other = *AddLayoutTab(*b_, {L"quorl:search:report"})[0];

        quorl::RefreshSearchTabs(*a_);

        EXPECT_EQ(pane.requested_generation != 0, c.reruns);
        // Holds for both outcomes: a search run again carries the new request's number in both
        // fields, and a pane left alone has 0 in both.
        EXPECT_EQ(pane.search_request_id, pane.requested_generation);
        EXPECT_EQ(pane.restore_path, c.restore_path);
        EXPECT_EQ(other.requested_generation, 0u) << "only the given window is refreshed";
    }
}

TEST_F(WindowBroadcastsTest, RefreshedSearchTakesANewRequest) {
    Pane& pane = *AddLayoutTab(*a_, {L"quorl:search:report"})[0];
    quorl::RefreshSearchTabs(*a_);
    const uint64_t first = pane.requested_generation;
    ASSERT_NE(first, 0u);
    // The second refresh comes while the first is unanswered. It must take a new number, since an
    // answer is matched to its pane by that number.
    quorl::RefreshSearchTabs(*a_);
    EXPECT_NE(pane.requested_generation, first) << "a late answer to the old request is not taken";
}

// Seven panes over the two windows; each scenario says, pane by pane, which are reloaded.
struct PaneSetup {
    bool in_b;
    std::wstring path;
    bool loading;
    uint64_t generation;
    bool offline;
};

// Gives each setup a layout tab of its own and returns the panes in the order of the setups, so
// that index i means the same pane in both lists. The pointers last until ClearPanes.
std::vector<Pane*> BuildPanes(AppState& a, AppState& b, const std::vector<PaneSetup>& setups) {
    std::vector<Pane*> panes;
    for (const PaneSetup& setup : setups) {
        Pane& pane = *AddLayoutTab(setup.in_b ? b : a, {setup.path})[0];
        pane.loading = setup.loading;
        pane.requested_generation = setup.generation;
        pane.offline = setup.offline;
        panes.push_back(&pane);
    }
    return panes;
}

// 'R' for a pane that was given a new request, '.' for one left alone.
std::string Reloaded(const std::vector<Pane*>& panes, const std::vector<PaneSetup>& setups) {
    std::string flags;
    for (size_t i = 0; i < panes.size(); ++i) {
        // The number must differ from the one the pane started with and must not be 0. A pane set
        // up with 99 that still has 99, or was reset to 0, counts as left alone.
        const bool reloaded =
            panes[i]->requested_generation != 0 && panes[i]->requested_generation != setups[i].generation;
        flags += reloaded ? 'R' : '.';
    }
    return flags;
}

// A drive that opens reloads each location on it once per window. In "R.R.R.RR" the second pane is
// left out as a repeat of the first, the fourth is on C:, and the sixth is a search that merely
// mentions D:. The empty path, This PC, reloads for any unlocked drive.
TEST_F(WindowBroadcastsTest, DriveUnlockReloadsOnePanePerLocationOnThatDrive) {
    const std::vector<PaneSetup> setups = {
        {false, L"\\\\?\\D:\\Data", false, 0, false},   // on the drive
        {false, L"\\\\?\\D:\\Data", false, 0, false},   // same location again: one reload is enough
        {false, L"\\\\?\\d:\\Other", false, 0, false},  // drive letter in lower case
        {false, L"\\\\?\\C:\\Data", false, 0, false},   // another drive
        {false, L"", false, 0, false},                  // This PC shows the drive's state
        {false, L"quorl:search:D:", false, 0, false},   // not a drive location
        {true, L"D:\\", false, 0, false},               // plain root in the other window
        {true, L"\\\\?\\D:\\Busy", true, 99, false},    // every pane there is loading: reloaded anew
    };
    struct Case {
        const char* name;
        bool caller_is_b;
        bool unregister_b;
        std::wstring drive;
        bool unlocked;
        std::string reloaded;
        bool a_repainted;
        bool b_repainted;
    };
    const Case cases[] = {
        {"unlocked, from a registered window", false, false, L"D:\\", true, "R.R.R.RR", true, true},
        {"drive text in lower case", false, false, L"d:\\", true, "R.R.R.RR", true, true},
        {"still locked", false, false, L"D:\\", false, "........", true, true},
        {"another drive reloads This PC only", false, false, L"E:\\", true, "....R...", true, true},
        {"from a window no longer registered", true, true, L"D:\\", true, "......RR", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        RegisterBoth();
        const std::vector<Pane*> panes = BuildPanes(*a_, *b_, setups);
        if (c.unregister_b) quorl::UnregisterWindow(b_->hwnd);
        // The repaint is checked apart from the reloads: a drive that is still locked reloads
        // nothing, yet both windows are repainted.
        ValidateBoth();

        quorl::ApplyDriveUnlock(c.caller_is_b ? *b_ : *a_, quorl::BitLockerUnlockResult{c.drive, c.unlocked});

        EXPECT_EQ(Reloaded(panes, setups), c.reloaded);
        EXPECT_EQ(NeedsPaint(*a_), c.a_repainted);
        EXPECT_EQ(NeedsPaint(*b_), c.b_repainted);
        // The pane was set up with the plain path "D:\". A reload must also bring it to the
        // extended-length form, and it is under way at this point, so loading is set.
        if (c.reloaded[6] == 'R') {
            EXPECT_EQ(panes[6]->path, L"\\\\?\\D:\\") << "reloaded in extended-length form";
            EXPECT_TRUE(panes[6]->loading);
        }
    }
}

// Unlike MarkPanesOffline, the share is compared without regard to letter case, and as a whole
// name, so "share2" is not taken for "share". Panes that are online or already loading keep their
// request. The same folder open in both windows is reloaded in each.
TEST_F(WindowBroadcastsTest, ShareProbeReloadsTheOfflinePanesOnThatShare) {
    const std::vector<PaneSetup> setups = {
        {false, L"\\\\?\\UNC\\srv\\share\\docs", false, 0, true},    // offline on the share
        {false, L"\\\\?\\UNC\\SRV\\Share\\other", false, 0, true},   // share named in another case
        {false, L"\\\\?\\UNC\\srv\\share2\\x", false, 0, true},      // another share of the server
        {false, L"\\\\?\\UNC\\srv\\share\\online", false, 0, false},  // answered all along
        {false, L"\\\\?\\UNC\\srv\\share\\busy", true, 77, true},    // started loading meanwhile
        {true, L"\\\\srv\\share\\plain", false, 0, true},           // plain form in the other window
        {true, L"\\\\?\\UNC\\srv\\share\\docs", false, 0, true},     // same location in the other window
    };
    struct Case {
        const char* name;
        bool caller_is_b;
        bool unregister_b;
        std::wstring share;
        // The Windows error code of the connection attempt, where 0 means the share answered. Any
        // of the other codes in the table must leave all panes as they are.
        uint32_t error;
        std::string reloaded;
    };
    const Case cases[] = {
        {"share answers", false, false, L"\\\\srv\\share", 0, "RR...RR"},
        {"share named in upper case", false, false, L"\\\\SRV\\SHARE", 0, "RR...RR"},
        {"server unreachable", false, false, L"\\\\srv\\share", 53, "......."},
        {"sign-in cancelled", false, false, L"\\\\srv\\share", 1223, "......."},
        {"another share", false, false, L"\\\\srv\\other", 0, "......."},
        {"from a window no longer registered", true, true, L"\\\\srv\\share", 0, ".....RR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        RegisterBoth();
        const std::vector<Pane*> panes = BuildPanes(*a_, *b_, setups);
        if (c.unregister_b) quorl::UnregisterWindow(b_->hwnd);

        quorl::ApplyShareProbe(c.caller_is_b ? *b_ : *a_, quorl::ShareConnectResult{c.share, c.error});

        EXPECT_EQ(Reloaded(panes, setups), c.reloaded);
        for (size_t i = 0; i < panes.size(); ++i) {
            if (c.reloaded[i] == 'R') {
                EXPECT_FALSE(panes[i]->offline) << "pane " << i << " answers again";
                // Pane 5 starts as "\\srv\share\plain" and must end up in the extended-length UNC
                // form; the other reloaded panes have that form from the start.
                EXPECT_EQ(panes[i]->path, quorl::fs::ToExtendedPath(setups[i].path)) << "pane " << i;
            }
        }
    }
}

// When the unlock fails, the text under the "locked" banner is replaced, but only where three
// things hold: the pane is on that drive, its banner title is the locked one, and it is not
// loading. Panes 1, 2 and 3 each miss exactly one of them.
TEST_F(WindowBroadcastsTest, AStillLockedDriveTellsThePanesThatWaitForIt) {
    const std::vector<PaneSetup> setups = {
        {false, L"\\\\?\\D:\\Locked", false, 0, false},
        {false, L"\\\\?\\D:\\Other", false, 0, false},
        {false, L"\\\\?\\E:\\Locked", false, 0, false},
        {false, L"\\\\?\\D:\\Again", true, 55, false},
    };
    ClearPanes();
    RegisterBoth();
    const std::vector<Pane*> panes = BuildPanes(*a_, *b_, setups);
    // Panes that wait for the drive are told by this banner title, so the test has to use the same
    // localized string as the program.
    const std::wstring locked = quorl::ui::LocalizedString(2580);
    ASSERT_FALSE(locked.empty());
    panes[0]->banner_title = locked;
    panes[0]->banner_text = L"unlock to browse";
    panes[1]->banner_title = L"Something else";
    panes[1]->banner_text = L"kept";
    panes[2]->banner_title = locked;
    panes[2]->banner_text = L"kept too";
    panes[3]->banner_title = locked;
    panes[3]->banner_text = L"loading again";

    quorl::ApplyDriveUnlock(*a_, quorl::BitLockerUnlockResult{L"D:\\", false});

    EXPECT_EQ(panes[0]->banner_text, quorl::ui::LocalizedString(2582));
    EXPECT_EQ(panes[1]->banner_text, L"kept") << "only a pane that says the drive is locked";
    EXPECT_EQ(panes[2]->banner_text, L"kept too") << "another drive";
    EXPECT_EQ(panes[3]->banner_text, L"loading again") << "a pane that started loading again";
    EXPECT_EQ(Reloaded(panes, setups), "....");
}

// A failed probe reloads nothing and puts the reason into the banners of the offline panes. Title
// and text depend on the error: 53 gets the offline title, while 1326 and 1223 share another one.
TEST_F(WindowBroadcastsTest, AFailedShareProbeSaysWhyInTheBanners) {
    const std::vector<PaneSetup> setups = {
        {false, L"\\\\?\\UNC\\srv\\share\\listed", false, 0, true},
        {false, L"\\\\?\\UNC\\srv\\share\\empty", false, 0, true},
        {false, L"\\\\?\\UNC\\srv\\share\\online", false, 0, false},
    };
    const struct {
        const char* name;
        uint32_t error;
        int32_t title;
        // True where the banner text is the message for the error code. A cancelled sign-in has
        // its own texts instead, which depend on whether the pane has a listing.
        bool systemText;
    } cases[] = {
        {"server unreachable", 53, 1264, true},
        {"wrong password", 1326, 1265, true},
        {"sign-in cancelled", 1223, 1265, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearPanes();
        RegisterBoth();
        const std::vector<Pane*> panes = BuildPanes(*a_, *b_, setups);
        // Two blank entries are enough: what counts is that pane 0 has a listing to keep showing
        // and pane 1 has none. The difference shows in the cancelled case, where the two panes get
        // different texts.
        panes[0]->SetListing(std::make_shared<const std::vector<quorl::fs::DirEntry>>(2));

        quorl::ApplyShareProbe(*a_, quorl::ShareConnectResult{L"\\\\srv\\share", c.error});

        EXPECT_EQ(Reloaded(panes, setups), "...");
        // Covers the two offline panes. Pane 2 is on the same share but online, and is checked on
        // its own at the end.
        for (int i = 0; i < 2; ++i) EXPECT_EQ(panes[i]->banner_title, quorl::ui::LocalizedString(c.title)) << i;
        if (c.systemText) {
            EXPECT_EQ(panes[0]->banner_text, quorl::ShareConnectErrorText(c.error));
            EXPECT_EQ(panes[1]->banner_text, quorl::ShareConnectErrorText(c.error));
        } else {
            EXPECT_EQ(panes[0]->banner_text, quorl::ui::LocalizedString(1266)) << "the snapshot stays on screen";
            EXPECT_EQ(panes[1]->banner_text, L"Not signed in to this share.");
        }
        EXPECT_TRUE(panes[2]->banner_title.empty()) << "a pane that answered all along is left alone";
    }
}

}  // namespace
