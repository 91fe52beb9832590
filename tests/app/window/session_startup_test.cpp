// The session taken over at start-up: what goes to the first window, to the process and to the
// queue of windows still to be opened; that nothing of the file reaches a server before a window
// shows it; that the queued windows and the undo history are written back as they came; and that
// the periodic save writes only a changed text. The windows are stand-ins (tests/app/
// session_test_support.h), and every access to a network path is seen through the program's
// announcement of it, so no server has to exist.

#include "app/window/session_startup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/network_access.h"
#include "app/panes/window_ops/network_probe_queue.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/restored_panes.h"
#include "app/settings/session_file.h"
#include "app/settings/unreadable_session.h"
#include "app/settings/window_ops/tab_restore.h"
#include "app/window/window_registry.h"
#include "app/window/window_session.h"
#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "fs/net_snapshot_cache.h"
#include "fs/path_forms.h"
#include "tests/app/fake_tray_query.h"
#include "tests/app/fixture_monitors.h"
#include "tests/app/session_test_support.h"
#include "tests/app/window/startup_session_fixture.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::FakeTrayQuery;
using test::kShareFile;
using test::kShareFolder;
using test::Narrow;

// The session stores the plain form and the fake tray query answers for the extended form, so the
// tray tests hold only while the path is converted before it is asked about.
constexpr wchar_t kLocalFile[] = L"C:\\windows\\win.ini";
constexpr wchar_t kLocalFileExtended[] = L"\\\\?\\C:\\windows\\win.ini";
// A pane restored from the sample's share folder carries this form in its path, and the access
// announcements and the probe in flight name it the same way.
constexpr wchar_t kShareFolderExtended[] = L"\\\\?\\UNC\\srv\\share\\docs";

// The defaulted comparison covers kind and path, which lets a whole recorded list be compared with
// an expected one, order included, and lets std::find look for a single access.
struct Access {
    NetworkAccess kind;
    std::wstring path;
    bool operator==(const Access&) const = default;
};

// The observer is a lambda without captures and so cannot reach a recorder object. The list is
// therefore a static that all recorders share, and a test can read it without naming its recorder.
std::vector<Access>& Accesses() {
    static std::vector<Access> accesses;
    return accesses;
}

// Gives one bracket per access, holding the kind as its number and then the path, so that a failed
// expectation shows what was touched. An empty list gives an empty text.
std::string Describe(const std::vector<Access>& accesses) {
    std::string text;
    for (const Access& access : accesses) {
        text += "[" + std::to_string(static_cast<int>(access.kind)) + " " + Narrow(access.path) + "]";
    }
    return text;
}

// Records every announced access to a network path while it lives.
class NetworkAccessRecorder {
public:
    // The list is emptied before the observer is installed, because a recorder leaves its entries
    // behind when it ends and the next test or table row would otherwise count them as its own.
    NetworkAccessRecorder() {
        Accesses().clear();
        previous_ = ReplaceNetworkAccessObserver(
            [](NetworkAccess kind, const std::wstring& path) { Accesses().push_back({kind, path}); });
    }
    // Puts back the observer found at construction. Recorders that overlap must therefore end in
    // the reverse order of their making, as locals of nested scopes do.
    ~NetworkAccessRecorder() { ReplaceNetworkAccessObserver(previous_); }
    // A copy would put the previous observer back a second time, possibly over one installed
    // since, so copying is ruled out.
    NetworkAccessRecorder(const NetworkAccessRecorder&) = delete;
    NetworkAccessRecorder& operator=(const NetworkAccessRecorder&) = delete;

private:
    NetworkAccessObserver previous_ = nullptr;
};

// A probe start that starts nothing and counts as started.
bool PretendProbe(HWND, UINT, std::wstring, uint64_t) { return true; }

// Makes Z: a network drive without any mapping on the machine. Only the capital letter matches;
// every other letter counts as a fixed disk.
UINT RemoteZ(wchar_t letter) { return letter == L'Z' ? DRIVE_REMOTE : DRIVE_FIXED; }

// Surrounds each test with replaced outside facts: the tray's file query, the drive types and the
// kept session files. The tests themselves then drive ApplyStartupSession, which hands out the
// session, and OpenFirstWindowStart, which turns the pending tabs into real ones.
class SessionStartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The 1234 bytes come back later as the tray group's total, which shows that the local
        // file was asked about and the item on the share added nothing.
        tray_.Answer(kLocalFileExtended, {FILE_ATTRIBUTE_ARCHIVE, 1234});
        previousDrives_ = fs::ReplaceDriveTypeQuery(&RemoteZ);
    }
    // The drive query is replaced for the whole process, so leaving RemoteZ in place would change
    // drive types for later tests. GoogleTest calls TearDown also after a failed ASSERT in the
    // test body.
    void TearDown() override { fs::ReplaceDriveTypeQuery(previousDrives_); }

    // The sample session as start-up reads it: parsed from its text while the recorder listens.
    static app::SessionData ReadSample() {
        app::SessionData session;
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns one. After a failed parse the test goes on with whatever the
        // session then holds.
        EXPECT_TRUE(app::ParseSessionJson(app::WriteSession(test::SampleSession(kLocalFile)), session));
        return session;
    }

    FakeTrayQuery tray_;
    fs::DriveTypeQuery previousDrives_ = nullptr;
    test::SaveFilesKeeper keeper_;
};

// Only ApplyStartupSession runs here, without OpenFirstWindowStart, so the test sees the state
// between the two calls: values taken over, tabs and further windows still parked.
TEST_F(SessionStartupTest, TheFirstWindowAndTheProcessTakeOverTheSession) {
    test::SessionWindows windows;
    AppState& first = windows.First();
    const app::SessionData saved = test::ReadBack(test::SampleSession(kLocalFile));
    ApplyStartupSession(first, ReadSample());

    EXPECT_EQ(first.windowName, L"first") << "the focused record names the first window";
    EXPECT_EQ(first.windowColor, 2);
    EXPECT_EQ(first.sessionStartPath, L"C:\\windows");
    // The tabs are only parked at this point. OpenFirstWindowStart later makes panes of them or
    // drops them, depending on the settings and the launch options.
    EXPECT_EQ(first.pendingLayoutTabs, saved.layout_tabs);
    EXPECT_EQ(first.pendingActiveTab, 0);
    EXPECT_TRUE(first.dark);
    EXPECT_EQ(first.themeOverride, 2) << "a dark session starts in the dark theme";
    EXPECT_EQ(first.sidebarCollapsed, 5);
    EXPECT_EQ(first.sidebarHidden, 2);
    EXPECT_EQ(first.sidebarOrder, saved.sidebar_order);
    EXPECT_FALSE(first.starredExpanded);
    EXPECT_TRUE(first.detailsPanel);
    EXPECT_FLOAT_EQ(first.detailsPanelWidth, 512.0f);
    EXPECT_FALSE(first.detailsPreview);
    EXPECT_EQ(first.shared.sessionUndo, test::kUndoText);
    EXPECT_EQ(first.tray, saved.tray) << "the session's tray replaces the process tray";

    // The sample has two window records. The focused one, windows[0], has become the first window
    // and must not be queued as well, or it would open twice; windows[1] is what remains.
    ASSERT_EQ(first.shared.pendingSessionWindows.size(), 1u) << "every other window waits";
    EXPECT_EQ(first.shared.pendingSessionWindows[0], saved.windows[1]);
    ASSERT_EQ(first.shared.closedWindows.size(), 1u);
    const app::ClosedWindow& closed = first.shared.closedWindows.front();
    EXPECT_EQ(closed.title, L"closed title");
    EXPECT_EQ(closed.windowName, L"closed");
    // Numbering starts at 1 and the shared counter holds the last number given, so with one closed
    // window both are 1. The next one to be closed can then continue from the counter without a
    // clash.
    EXPECT_EQ(closed.sequence, 1u) << "closed windows take running numbers";
    EXPECT_EQ(closed.closedTick, 0u);
    EXPECT_EQ(first.shared.closed_sequence, 1u);
}

TEST_F(SessionStartupTest, TheFocusedRecordNamesTheFirstWindowAndTheOthersWaitInTheirOrder) {
    app::SessionData session;
    for (const wchar_t* name : {L"zero", L"one", L"two"}) {
        session.windows.push_back({});
        session.windows.back().window_name = name;
        // The size is read after push_back, so the colours are 1, 2 and 3 for "zero", "one" and
        // "two". With focused_window = 1 the first window must take the name "one" and colour 2
        // from the same record.
        session.windows.back().window_color = static_cast<int32_t>(session.windows.size());
    }
    // A focused record in the middle shows that it is taken out of the list without disturbing the
    // rest: "zero" and "two" close up and keep their order.
    session.focused_window = 1;
    test::SessionWindows windows;
    AppState& first = windows.First();
    ApplyStartupSession(first, std::move(session));
    EXPECT_EQ(first.windowName, L"one");
    EXPECT_EQ(first.windowColor, 2);
    ASSERT_EQ(first.shared.pendingSessionWindows.size(), 2u);
    EXPECT_EQ(first.shared.pendingSessionWindows[0].window_name, L"zero");
    EXPECT_EQ(first.shared.pendingSessionWindows[1].window_name, L"two");
}

TEST_F(SessionStartupTest, ANarrowOrMissingDetailsPanelWidthIsHeldInItsRange) {
    // The width is clamped to 300 to 4000: 120 is raised to 300, 9000 is cut to 4000 and 777
    // passes unchanged.
    const struct {
        const char* name;
        int32_t saved;
        float taken;
    } cases[] = {
        {"too narrow", 120, 300.0f},
        {"too wide", 9000, 4000.0f},
        {"in range", 777, 777.0f},
    };
    for (const auto& row : cases) {
        test::SessionWindows windows;
        app::SessionData session;
        session.details_panel_width = row.saved;
        ApplyStartupSession(windows.First(), std::move(session));
        EXPECT_FLOAT_EQ(windows.First().detailsPanelWidth, row.taken) << row.name;
        // The session here holds nothing but a width, so this line and the next also check the
        // defaults: an empty sidebar order is replaced by the standard one, and a session that is
        // not dark gives theme override 0.
        EXPECT_EQ(windows.First().sidebarOrder, app::DefaultSidebarOrder()) << row.name << ": an empty order";
        EXPECT_EQ(windows.First().themeOverride, 0) << row.name << ": a light session follows the system";
    }
}

TEST_F(SessionStartupTest, ATrayItemAndABackgroundPaneOnAShareReachNoServerAtStartUp) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    // The recorder has to exist before ReadSample runs, because parsing the file is part of the
    // start and must not touch a server either.
    NetworkAccessRecorder recorder;
    ApplyStartupSession(first, ReadSample());
    OpenFirstWindowStart(first);

    EXPECT_TRUE(Accesses().empty()) << Describe(Accesses());
    // The tray asks for file facts through its own query, which the fake records, so those paths
    // are checked apart from the recorder's list.
    for (const std::wstring& asked : FakeTrayQuery::AskedPaths()) {
        EXPECT_FALSE(fs::IsRemotePath(asked)) << "the tray asked about " << Narrow(asked);
    }
    ASSERT_EQ(first.tray.groups.size(), 1u);
    ASSERT_EQ(first.tray.groups[0].items.size(), 2u) << "the item on the share stays";
    // Nobody has asked the server about this item, so it is held as existing with size 0. Treating
    // unknown as missing would let RemoveMissingItems throw away items whenever a start does not
    // contact the share.
    const app::TrayItem& shared = first.tray.groups[0].items[1];
    EXPECT_TRUE(shared.exists);
    EXPECT_EQ(shared.size, 0u);
    EXPECT_EQ(first.tray.groups[0].total_bytes, 1234u) << "only the local file's size counts";
    EXPECT_EQ(first.tray.RemoveMissingItems(), 0u) << "unknown facts never drop the item";

    ASSERT_EQ(first.tabs.tabs.size(), 2u);
    app::Pane& local = *first.tabs.tabs[0]->panes[0];
    app::Pane& remote = *first.tabs.tabs[1]->panes[0];
    // A generation of 0 means that no listing has been requested for the pane. The local pane in
    // the active tab has moved past 0, while the pane in the background tab on the share stays
    // there and is marked as waiting.
    EXPECT_NE(local.requested_generation, 0u) << "a local pane starts loading at once";
    EXPECT_EQ(remote.path, kShareFolderExtended);
    EXPECT_EQ(remote.requested_generation, 0u) << "the pane on the share is not listed";
    EXPECT_TRUE(IsWaitingNetworkPane(first, remote));
    EXPECT_TRUE(first.networkProbeQueue.empty()) << "nor probed";
    EXPECT_TRUE(first.networkProbeInFlight.empty());
}

TEST_F(SessionStartupTest, AWaitingPaneStartsOnceItsTabIsOnScreenInAShownWindow) {
    // The order matters, since the vectors are compared element by element: the probe is announced
    // first and the listing second, each once.
    const std::vector<Access> started = {{NetworkAccess::Probe, kShareFolderExtended},
                                         {NetworkAccess::Listing, kShareFolderExtended}};
    // Two conditions must hold together: the window is shown and not minimized, and the pane's tab
    // is the active one. The first three rows each break one of them and the last row meets both.
    const struct {
        const char* name;
        int show;  // ShowWindow command; -1 leaves the window hidden
        size_t active;
        bool starts;
    } cases[] = {
        {"hidden window, its tab active", -1, 1, false},
        {"shown window, another tab active", SW_SHOWNOACTIVATE, 0, false},
        {"minimized window, its tab active", SW_SHOWMINNOACTIVE, 1, false},
        {"shown window, its tab active", SW_SHOWNOACTIVATE, 1, true},
    };
    for (const auto& row : cases) {
        test::SessionWindows windows;
        AppState& first = windows.Add(L"");
        NetworkAccessRecorder recorder;
        ApplyStartupSession(first, ReadSample());
        OpenFirstWindowStart(first);
        // The sample opens on tab 0 and its share is on tab 1, so the row picks the tab here.
        // SyncActiveTab has to follow the direct change of the index before panes are started.
        first.tabs.active_tab = row.active;
        SyncActiveTab(first);
        // SW_HIDE is 0 and a valid command, which is why -1 stands for making no call at all.
        if (row.show >= 0) ShowWindow(first.hwnd, row.show);
        // PretendProbe reports success and never sends an answer, so the probe stays in flight and
        // its path can still be read below.
        StartShownNetworkPanesWith(first, first.hwnd, &PretendProbe);
        const app::Pane& remote = *first.tabs.tabs[1]->panes[0];
        if (row.starts) {
            EXPECT_EQ(Accesses(), started) << row.name << ": " << Describe(Accesses());
            EXPECT_NE(remote.requested_generation, 0u) << row.name;
            EXPECT_FALSE(IsWaitingNetworkPane(first, remote)) << row.name;
            // A pane that starts by itself must not bring up a sign-in, so the permission stays
            // off for a start the user did not ask for.
            EXPECT_FALSE(remote.sign_in_allowed) << row.name << ": the session, not the user, asked";
            EXPECT_EQ(first.networkProbeInFlight, kShareFolderExtended) << row.name;
            // The first start's entries are removed so that the second call is judged alone. It
            // must add nothing, as the pane no longer waits.
            Accesses().clear();
            StartShownNetworkPanesWith(first, first.hwnd, &PretendProbe);
            EXPECT_TRUE(Accesses().empty()) << row.name << ": a pane starts once";
        } else {
            EXPECT_TRUE(Accesses().empty()) << row.name << ": " << Describe(Accesses());
            EXPECT_EQ(remote.requested_generation, 0u) << row.name;
            EXPECT_TRUE(IsWaitingNetworkPane(first, remote)) << row.name;
        }
    }
}

// Whether a location waits follows from its form and its drive type. Both spellings of a share
// wait, Z: waits because RemoteZ calls it remote, and the empty path and a quorl: location do not
// although they are no local folders.
TEST_F(SessionStartupTest, OnlyNetworkLocationsWaitWhenTheyAreRestored) {
    const struct {
        const char* name;
        std::wstring location;
        bool waits;
    } cases[] = {
        {"share", L"\\\\srv\\share", true},
        {"share in extended form", L"\\\\?\\UNC\\srv\\share\\x", true},
        {"mapped network drive", L"Z:\\projects", true},
        {"local drive", L"C:\\windows", false},
        {"This PC", L"", false},
        {"virtual location", L"quorl:recycle", false},
    };
    for (const auto& row : cases) {
        test::SessionWindows windows;
        AppState& first = windows.Add(L"");
        NetworkAccessRecorder recorder;
        RestoreTabsFromSnapshots(first, {test::TabAt(L"t", row.location)}, {}, 0);
        const app::Pane& pane = *first.tabs.tabs[0]->panes[0];
        EXPECT_EQ(IsWaitingNetworkPane(first, pane), row.waits) << row.name;
        EXPECT_TRUE(Accesses().empty()) << row.name << ": " << Describe(Accesses());
        if (row.waits) {
            // Checked for waiting panes only, because a local pane may request its listing as soon
            // as it is restored.
            EXPECT_EQ(pane.requested_generation, 0u) << row.name;
        }
    }
}

TEST_F(SessionStartupTest, AWaitingPaneShowsItsSnapshotAndAnUnreachableServerMarksItOffline) {
    // The banner and title are compared with English texts further down, so the language is fixed
    // instead of being left to the machine.
    ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const std::wstring folder = L"\\\\?\\UNC\\srv\\share\\snapshot-shown";
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();
    rows->push_back({});
    rows->back().name = L"kept.txt";
    // The write takes a ticket acquired for the folder beforehand. The snapshot must be on disk
    // before the tab is restored, as the restore is what reads it.
    const fs::NetSnapshotTicket ticket = fs::NetSnapshotCache::AcquireTicket(folder);
    ASSERT_TRUE(fs::NetSnapshotCache::Write(ticket, rows));

    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    NetworkAccessRecorder recorder;
    RestoreTabsFromSnapshots(first, {test::TabAt(L"t", folder)}, {}, 0);
    const app::Pane& pane = *first.tabs.tabs[0]->panes[0];
    ASSERT_TRUE(pane.listing) << "the snapshot is on screen before anything is listed";
    ASSERT_EQ(pane.listing->size(), 1u);
    EXPECT_EQ((*pane.listing)[0].name, L"kept.txt");
    EXPECT_FALSE(pane.loading);
    EXPECT_TRUE(Accesses().empty()) << Describe(Accesses());
    // The banner a navigation to the folder shows over its snapshot.
    EXPECT_EQ(pane.banner_title, L"Cache");
    EXPECT_NE(pane.snapshot_cache_time, 0u) << "the snapshot's time is kept for its age";
    // The expected age is worked out from the time stored in the pane, so the test does not depend
    // on how long ago the snapshot was written.
    EXPECT_EQ(pane.banner_text, fs::RelativeAgeText(pane.snapshot_cache_time) + L" \u00B7 Refreshing...")
        << Narrow(pane.banner_text);

    ShowWindow(first.hwnd, SW_SHOWNOACTIVATE);
    StartShownNetworkPanesWith(first, first.hwnd, &PretendProbe);
    // The answer given next counts for the folder being probed, so this must be the one in flight.
    // PretendProbe never answers, and the test plays that part itself.
    ASSERT_EQ(first.networkProbeInFlight, folder);
    // The probe's answer: the server cannot be reached. The pane keeps the snapshot and says so.
    BroadcastNetworkPathState(first, folder, true);
    // The pane reference still points into the window's tab, so it shows what the broadcast
    // changed. Going offline replaces the title but must leave the listing in place, or the user
    // would lose the rows already on screen.
    EXPECT_TRUE(pane.offline);
    EXPECT_EQ(pane.title_override, L"Offline");
    ASSERT_TRUE(pane.listing);
    // The snapshot is a real file and outlives the test, so it is removed to keep a later run from
    // finding it.
    DeleteFileW(fs::NetSnapshotCache::FileFor(folder).c_str());
}

TEST_F(SessionStartupTest, PrefetchReadiesANetworkFolderAndLeavesOtherPathsAlone) {
    const std::wstring folder = L"\\\\?\\UNC\\srv\\share\\prefetched";
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();
    rows->push_back({});
    rows->back().name = L"from-snapshot.txt";
    ASSERT_TRUE(fs::NetSnapshotCache::Write(fs::NetSnapshotCache::AcquireTicket(folder), rows));

    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    NetworkAccessRecorder recorder;
    // The path is passed in its plain form while the probe, the cache and the announcement are all
    // checked under the extended one. Without that conversion the same folder could sit in the
    // cache under two keys.
    PrefetchNetworkFolderWith(first, L"\\\\srv\\share\\prefetched", &PretendProbe);
    EXPECT_EQ(first.networkProbeInFlight, folder);
    const app::ListingSnapshot cached = first.listingCache.Peek(folder);
    ASSERT_TRUE(cached) << "the snapshot fills the cache";
    ASSERT_EQ(cached->size(), 1u);
    EXPECT_EQ((*cached)[0].name, L"from-snapshot.txt");
    // A search is used here instead of comparing the whole list, so further accesses or another
    // order do not fail the test.
    EXPECT_NE(std::find(Accesses().begin(), Accesses().end(), Access{NetworkAccess::Listing, folder}), Accesses().end())
        << Describe(Accesses());

    // A listing already cached, even a stale one, is newer than the snapshot and stays.
    const std::wstring other = L"\\\\?\\UNC\\srv\\share\\listed";
    ASSERT_TRUE(fs::NetSnapshotCache::Write(fs::NetSnapshotCache::AcquireTicket(other), rows));
    // Two rows set this listing apart from the one-row snapshot written for the same folder. If
    // the prefetch replaced the cached entry, the comparison below would notice, even though the
    // entry is marked stale.
    auto listed = std::make_shared<std::vector<fs::DirEntry>>(2);
    first.listingCache.Put(other, listed);
    first.listingCache.MarkStale(other);
    PrefetchNetworkFolderWith(first, other, &PretendProbe);
    EXPECT_EQ(first.listingCache.Peek(other), listed);

    // The two prefetches above have left entries, so the list is emptied before the paths that
    // must cause none: a local folder, the empty path and a virtual location.
    Accesses().clear();
    for (const wchar_t* path : {L"C:\\windows", L"", L"quorl:recycle"}) {
        PrefetchNetworkFolderWith(first, path, &PretendProbe);
        EXPECT_FALSE(first.listingCache.Peek(fs::ToExtendedPath(path))) << Narrow(path);
    }
    EXPECT_TRUE(Accesses().empty()) << Describe(Accesses());
    DeleteFileW(fs::NetSnapshotCache::FileFor(folder).c_str());
    DeleteFileW(fs::NetSnapshotCache::FileFor(other).c_str());
}

TEST_F(SessionStartupTest, AClosedPaneLeavesNoWaitingEntryBehind) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    // Tab 0 is active and local, so exactly one entry waits, the one for the share on tab 1.
    RestoreTabsFromSnapshots(first, {test::TabAt(L"a", L"C:\\"), test::TabAt(L"b", kShareFolder)}, {}, 0);
    ASSERT_EQ(first.shared.networkPanesWaiting.size(), 1u);
    first.tabs.tabs.pop_back();
    // The window was never shown, so no pane could start here. The call still has to drop the
    // entry whose pane is gone, otherwise the shared list would keep growing with closed tabs.
    StartShownNetworkPanesWith(first, first.hwnd, &PretendProbe);
    EXPECT_TRUE(first.shared.networkPanesWaiting.empty());
}

TEST_F(SessionStartupTest, APaneMadeWhereAWaitingPaneWasDoesNotWaitInItsPlace) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    NetworkAccessRecorder recorder;
    // One slot, so that the second pane is made at the first one's address.
    std::optional<app::Pane> slot;
    slot.emplace();
    LoadRestoredPaneLocation(first, *slot, kShareFolder);
    ASSERT_TRUE(IsWaitingNetworkPane(first, *slot));
    // Kept for comparison only and never followed. An optional holds its value inside itself, so a
    // value made after reset lies at the same address.
    const app::Pane* address = &*slot;
    slot.reset();
    slot.emplace();
    // Guards the premise: at a different address the next check would pass without showing that an
    // address alone does not identify a waiting pane.
    ASSERT_EQ(&*slot, address);
    EXPECT_FALSE(IsWaitingNetworkPane(first, *slot)) << "the new pane is not the one restored";
    EXPECT_TRUE(Accesses().empty()) << Describe(Accesses());
}

// A save can come before the queued windows have opened. CollectSession must then add them after
// the open window, since a file holding open windows only would lose them for the next start.
TEST_F(SessionStartupTest, TheQueuedWindowsAndTheUndoHistoryAreWrittenBackUnchanged) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    const app::SessionData saved = test::ReadBack(test::SampleSession(kLocalFile));
    ApplyStartupSession(first, ReadSample());
    OpenFirstWindowStart(first);
    first.windowName = L"first";
    const app::SessionData collected = CollectSession(first, first.hwnd);
    // One record is for the open window and one for the queue, with the queued one second and
    // equal to what was read.
    ASSERT_EQ(collected.windows.size(), 2u);
    EXPECT_EQ(collected.windows[1], saved.windows[1]);
    EXPECT_EQ(collected.undo, test::kUndoText);
    EXPECT_EQ(collected.tray, saved.tray);
    ASSERT_EQ(collected.closed_windows.size(), 1u);
    EXPECT_EQ(collected.closed_windows[0].closed_name, L"closed title");
    EXPECT_EQ(collected.closed_windows[0].layout_tabs, saved.closed_windows[0].layout_tabs);
}

TEST_F(SessionStartupTest, StartingAfreshRestoresNoTabsAndDropsTheQueuedWindows) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    ApplyStartupSession(first, ReadSample());
    // The setting must be in place before OpenFirstWindowStart, which decides between restoring
    // and starting afresh. The two saved tabs are then left out and the home folder opens in the
    // one existing tab, its path in extended form.
    first.settings.startup_open = 1;
    first.settings.home_folder = L"C:\\users";
    OpenFirstWindowStart(first);
    ASSERT_EQ(first.tabs.tabs.size(), 1u) << "the stand-in's own tab only";
    EXPECT_EQ(first.activePane->path, L"\\\\?\\C:\\users");
    EXPECT_TRUE(first.shared.pendingSessionWindows.empty());
}

// A window's picture shows the saved tabs as they are, even where a start would begin afresh, and
// no further window; the picture of a menu keeps its own single pane.
TEST_F(SessionStartupTest, AShotRunPicturesTheSavedTabsAndNoQueuedWindow) {
    // Both rows set startup_open to 1, which in an ordinary run leaves a single tab. The window's
    // picture overrides that and gets the two saved tabs, the menu's picture stays at one, and the
    // queue is emptied in both.
    const struct {
        const char* name;
        bool shot;
        bool menu_shot;
        size_t tabs;
    } cases[] = {
        {"a window's picture", true, false, 2},
        {"a menu's picture", false, true, 1},
    };
    for (const auto& row : cases) {
        test::SessionWindows windows;
        AppState& first = windows.Add(L"");
        ApplyStartupSession(first, ReadSample());
        first.launch.shot = row.shot;
        first.launch.menuShot = row.menu_shot;
        first.settings.startup_open = 1;
        OpenFirstWindowStart(first);
        ASSERT_EQ(first.tabs.tabs.size(), row.tabs) << row.name;
        EXPECT_TRUE(first.shared.pendingSessionWindows.empty()) << row.name << ": a picture is of one window";
        if (row.tabs == 2) {
            EXPECT_EQ(first.tabs.active_tab, 0u) << row.name;
            EXPECT_EQ(app::LayoutTabTitle(*first.tabs.tabs[1]), L"there") << row.name;
        }
    }
}

TEST_F(SessionStartupTest, ALaunchPathOpensBesideTheRestoredTabs) {
    test::SessionWindows windows;
    AppState& first = windows.Add(L"");
    ApplyStartupSession(first, ReadSample());
    first.launch.launchPath = L"C:\\users";
    OpenFirstWindowStart(first);
    // Two restored tabs and one for the launch path make three, and the new one at index 2 becomes
    // active. Unlike a fresh start, a launch path leaves the queued window waiting.
    ASSERT_EQ(first.tabs.tabs.size(), 3u);
    EXPECT_EQ(first.tabs.active_tab, 2u);
    EXPECT_EQ(first.activePane->path, L"\\\\?\\C:\\users");
    EXPECT_EQ(first.shared.pendingSessionWindows.size(), 1u);
}

TEST_F(SessionStartupTest, TheSavedRectanglePlacesTheFirstWindowOnAMonitor) {
    // Each entry is a monitor's rectangle followed by its work area. The first loses 40 pixels at
    // the top to a taskbar, and the second, to its right, loses nothing.
    test::FixtureMonitors monitors({{{0, 0, 1920, 1080}, {0, 40, 1920, 1080}}, {{1920, 0, 3840, 1080}, {1920, 0, 3840, 1080}}});
    // Saved places are moved by the offset of the work area: on the first monitor top 100 becomes
    // 140 and bottom 700 becomes 740, on the second nothing changes. The last rectangle is 2000 by
    // 2000 and off every monitor, so it is brought to the first one and cut to its work area of
    // 1920 by 1040. A width of zero, as with left and right both 500, counts as no rectangle.
    const struct {
        const char* name;
        RECT saved;
        bool placed;
        RECT screen;
    } cases[] = {
        {"no rectangle", {0, 0, 0, 0}, false, {}},
        {"right not right of left", {500, 100, 500, 600}, false, {}},
        {"work area below a top taskbar", {100, 100, 900, 700}, true, {100, 140, 900, 740}},
        {"second monitor", {2000, 100, 2800, 700}, true, {2000, 100, 2800, 700}},
        {"on no monitor, larger than the work area", {-5000, -5000, -3000, -3000}, true, {0, 40, 1920, 1080}},
    };
    for (const auto& row : cases) {
        app::SessionData session;
        session.left = row.saved.left;
        session.top = row.saved.top;
        session.right = row.saved.right;
        session.bottom = row.saved.bottom;
        const std::optional<RECT> rect = SessionWindowRect(session);
        ASSERT_EQ(rect.has_value(), row.placed) << row.name;
        // Rows without a placement end here, as reading the empty optional would be undefined.
        if (!rect) continue;
        EXPECT_EQ(rect->left, row.screen.left) << row.name;
        EXPECT_EQ(rect->top, row.screen.top) << row.name;
        EXPECT_EQ(rect->right - rect->left, row.screen.right - row.screen.left) << row.name;
        EXPECT_EQ(rect->bottom - rect->top, row.screen.bottom - row.screen.top) << row.name;
    }
}

TEST_F(SessionStartupTest, ThePeriodicSaveWritesTheFileOnlyWhenItsTextChanged) {
    test::SessionWindows windows;
    AppState& state = windows.Add(L"one");
    test::AllowSaving(state);
    const std::wstring file = test::SessionJsonPath();
    // The file is removed here and after every step, so its presence after a tick means that this
    // very tick wrote it.
    DeleteFileW(file.c_str());
    const uint64_t start = 700000;
    // The wait is counted from the last due check, not from the last write. The tick at 3000 finds
    // the same text and writes nothing, yet it makes 4000 too early, being only 1000 later. At
    // 6000 the new name is noticed and written, and at 9000 the text is the same again.
    const struct {
        const char* name;
        uint64_t at;
        void (*change)(AppState&);
        bool written;
    } steps[] = {
        {"first tick", start, nullptr, true},
        {"three seconds later, nothing changed", start + 3000, nullptr, false},
        {"renamed, but too early", start + 4000, [](AppState& s) { s.windowName = L"renamed"; }, false},
        {"the next due tick after the change", start + 6000, nullptr, true},
        {"unchanged again", start + 9000, nullptr, false},
    };
    for (const auto& step : steps) {
        if (step.change != nullptr) step.change(state);
        PeriodicSessionSave(state, state.hwnd, step.at);
        EXPECT_EQ(test::FileExists(file), step.written) << step.name;
        // The removal also shows that the comparison is with the remembered text and not with the
        // file: a missing file alone does not bring about a write at the next due tick.
        DeleteFileW(file.c_str());
    }
}

TEST_F(SessionStartupTest, OnlyARunThatIsNoTestInstanceKeepsTheSessionFile) {
    const struct {
        const char* name;
        bool test_instance;
        bool keeps;
    } cases[] = {
        {"ordinary run", false, true},
        {"test instance", true, false},
    };
    for (const auto& row : cases) {
        test::SessionWindows windows;
        AppState& state = windows.Add(L"one");
        test::AllowSaving(state);
        state.testInstance = row.test_instance;
        EXPECT_EQ(KeepsSessionFile(state), row.keeps) << row.name;
        // Without this a file left by the previous row or test would look like one written by the
        // save.
        DeleteFileW(test::SessionJsonPath().c_str());
        EXPECT_EQ(SaveSession(state, state.hwnd, true), row.keeps) << row.name;
        EXPECT_EQ(test::FileExists(test::SessionJsonPath()), row.keeps) << row.name;

        // The second half checks reading on its own, with a file of known content and a fresh set
        // of windows whose name is still empty. A test instance must leave that name empty.
        ASSERT_TRUE(test::WriteBytes(test::SessionJsonPath(), "{\"windows\":[{\"windowName\":\"saved\"}]}"));
        test::SessionWindows fresh;
        AppState& starting = fresh.First();
        starting.testInstance = row.test_instance;
        LoadStartupSession(starting);
        EXPECT_EQ(starting.windowName, row.keeps ? L"saved" : L"") << row.name << ": the session is read";
    }
}

// The set-aside copies of session.json in the user data folder, oldest first.
std::vector<std::wstring> SetAsideSessionCopies() {
    std::vector<std::wstring> names;
    const std::wstring folder = app::GetUserDataDirectory();
    WIN32_FIND_DATAW data{};
    // The wildcard finds every copy whatever follows the prefix. With no match the search gives no
    // valid handle and the list stays empty.
    common::UniqueFind find(FindFirstFileW((folder + L"\\" + app::kUnreadableSessionPrefix + L"*").c_str(), &data));
    if (!find) return names;
    do {
        // The search reports bare file names, so the folder is put in front to give callers a path
        // they can read or delete.
        names.push_back(folder + L"\\" + data.cFileName);
    } while (FindNextFileW(find.Get(), &data));
    // The search promises no order, so the names are sorted.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SessionStartupTest, ASessionFileTheStartCouldNotReadIsSetAsideBeforeTheFirstSaveReplacesIt) {
    // Only a file with content that cannot be parsed is worth keeping, here JSON cut off in the
    // middle of a record. An empty file holds nothing to lose and is simply replaced, like a
    // readable or an absent one.
    const struct {
        const char* name;
        const char* bytes;  // null: no file
        bool setAside;
    } rows[] = {
        {"a damaged file", "{\"windows\":[{\"windowName\":", true},
        {"a file that reads", "{\"windows\":[{\"windowName\":\"saved\"}]}", false},
        {"an empty file", "", false},
        {"no file", nullptr, false},
    };
    for (const auto& row : rows) {
        // Copies from earlier runs or rows would spoil the counts below, so each row begins with
        // none.
        for (const std::wstring& copy : SetAsideSessionCopies()) DeleteFileW(copy.c_str());
        DeleteFileW(test::SessionJsonPath().c_str());
        if (row.bytes != nullptr) {
            ASSERT_TRUE(test::WriteBytes(test::SessionJsonPath(), row.bytes)) << row.name;
        }
        test::SessionWindows windows;
        AppState& state = windows.First();
        test::AllowSaving(state);
        LoadStartupSession(state);
        EXPECT_TRUE(SetAsideSessionCopies().empty()) << row.name << ": reading alone changes no file";
        // Set after the load, because the readable file gives the window the name "saved". Finding
        // "now" in the file later proves that the save replaced the old content.
        state.windowName = L"now";
        windows.Add(L"now");

        // The copy must be made by this first save and before the write, as afterwards the unread
        // bytes would be gone from session.json.
        ASSERT_TRUE(SaveSession(state, state.hwnd, false)) << row.name;
        const std::vector<std::wstring> copies = SetAsideSessionCopies();
        if (row.setAside) {
            ASSERT_EQ(copies.size(), 1u) << row.name;
            std::string kept;
            ASSERT_TRUE(test::ReadBytes(copies[0], kept)) << row.name;
            EXPECT_EQ(kept, row.bytes) << row.name << ": the unread file is kept byte for byte";
        } else {
            EXPECT_TRUE(copies.empty()) << row.name;
        }
        app::SessionData saved;
        ASSERT_TRUE(app::LoadSession(saved)) << row.name << ": the session was written";
        ASSERT_FALSE(saved.windows.empty()) << row.name;
        EXPECT_EQ(saved.windows[0].window_name, L"now") << row.name;

        // The new name makes the second save differ from the first. By then session.json is the
        // program's own good file, so the number of copies must stay at one for the damaged file
        // and at zero for the others.
        state.windowName = L"later";
        ASSERT_TRUE(SaveSession(state, state.hwnd, true)) << row.name;
        EXPECT_EQ(SetAsideSessionCopies().size(), copies.size()) << row.name << ": a file is set aside once";
        for (const std::wstring& copy : SetAsideSessionCopies()) DeleteFileW(copy.c_str());
    }
}

}  // namespace
}  // namespace quorl
