// Listing results reaching the panes: stale results, failures and their banners, the selection
// across a reload, merges, the repository-root map and the poll of unwatched network folders.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/places/bitlocker_unlock.h"
#include "app/places/share_connect.h"
#include "app/places/share_probe.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"
#include "fs/listing_request.h"
#include "fs/recycle_bin.h"
#include "ui/view_model/window_ops/recycle_summary.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/text.h"

namespace {

using quorl::AppState;
using quorl::app::ListingSnapshot;
using quorl::app::Pane;
using quorl::app::WorkResult;
using quorl::test::AddLayoutTab;
using quorl::test::Narrow;

const std::wstring kFolder = L"\\\\?\\C:\\quorl-listing-test";
// The UNC form is what marks a folder as a share. A failure without an error code titles this path
// "Offline" and sets the offline mark, while the same failure on kFolder gives "Could not open"
// and leaves the mark off.
const std::wstring kShare = L"\\\\?\\UNC\\srv\\share\\dir";

// Rows keep the order in which the names are given, which the merge and nearest-survivor cases
// depend on. Each entry is a plain file with no size or time, so "New folder" is a file here as
// well; the tests match rows by name.
ListingSnapshot Names(std::initializer_list<std::wstring> names) {
    auto entries = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    for (const std::wstring& name : names) {
        quorl::fs::DirEntry entry;
        entry.name = name;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// Leaves the failed flag at its default, so the result counts as a success. A pane installs it
// when both path and generation agree with what it asked for.
WorkResult ResultOf(const std::wstring& path, uint64_t generation, ListingSnapshot entries) {
    WorkResult result;
    result.path = path;
    result.generation = generation;
    result.entries = std::move(entries);
    return result;
}

// Carries no error code and no lock flag. Tests that need a sign-in, a particular message or a
// locked drive set error or volume_locked before they append the result.
WorkResult FailureOf(const std::wstring& path, uint64_t generation) {
    WorkResult result;
    result.path = path;
    result.generation = generation;
    result.failed = true;
    return result;
}

using quorl::test::RowNamed;
using quorl::test::SelectedNames;

// A pane that shows a listing of the folder with one row selected and then asks for it again, as
// a reload does: the selection is remembered by name and a new generation is outstanding.
Pane& ReloadingPane(AppState& state, const std::wstring& path, ListingSnapshot shown, const std::wstring& selected,
                    uint64_t generation) {
    Pane& pane = *AddLayoutTab(state, {path})[0];
    pane.SetListing(std::move(shown));
    // The installed listing must be older than the requested one, or the coming result would be
    // refused. With generation 8 the pane shows 7 and waits for 8; the generation passed in must
    // therefore be at least 1.
    pane.listing_generation = static_cast<int64_t>(generation - 1);
    if (!selected.empty()) pane.SelectOnly(RowNamed(pane, selected));
    // Must follow the SelectOnly above, because it records whatever is selected at this moment. A
    // selection that changes after this call counts as made during the reload and is treated
    // differently when the result arrives.
    pane.RememberSelectionForReload();
    pane.requested_generation = generation;
    return pane;
}

TEST(ApplyListingResults, OfTwoResultsForOneFolderInOneDrainTheNewerIsInstalled) {
    AppState state;
    Pane& pane = *AddLayoutTab(state, {kFolder})[0];
    pane.requested_generation = 12;
    pane.loading = true;
    // Both results wait in the queue before the one call that drains it. Generation 11 is not the
    // one the pane asked for, so its two rows must not show up; 12 matches and brings three.
    state.listingResults.Append(ResultOf(kFolder, 11, Names({L"a", L"b"})));
    state.listingResults.Append(ResultOf(kFolder, 12, Names({L"a", L"b", L"c"})));
    EXPECT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_EQ(pane.RowCount(), 3u);
    EXPECT_EQ(pane.listing_generation, 12);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.requested_generation, 0u);
}

TEST(ApplyListingResults, LeavesPanesAloneThatWaitForSomethingElse) {
    // Each case spoils one condition for installing: the path differs, the result's generation is
    // 4 where 5 is awaited, the pane's request is 0, which means nothing is outstanding, or the
    // pane already shows generation 6 although it still waits for 5.
    const struct {
        const char* name;
        std::wstring panePath;
        uint64_t requested;
        int64_t installed;
        std::wstring resultPath;
        uint64_t resultGeneration;
    } cases[] = {
        {"another folder", kFolder, 5, 0, kFolder + L"\\sub", 5},
        {"an older generation", kFolder, 5, 0, kFolder, 4},
        {"a pane that waits for nothing", kFolder, 0, 0, kFolder, 5},
        {"a newer listing is installed", kFolder, 5, 6, kFolder, 5},
    };
    for (const auto& c : cases) {
        AppState state;
        Pane& pane = *AddLayoutTab(state, {c.panePath})[0];
        pane.SetListing(Names({L"kept"}));
        pane.listing_generation = c.installed;
        pane.requested_generation = c.requested;
        state.listingResults.Append(ResultOf(c.resultPath, c.resultGeneration, Names({L"x", L"y"})));
        EXPECT_FALSE(quorl::ApplyListingResults(state, 1000)) << c.name;
        EXPECT_EQ(pane.RowCount(), 1u) << c.name;
        // A refused result must not use up the request, or a pane that still waits for generation
        // 5 would turn down the right answer when it comes.
        EXPECT_EQ(pane.requested_generation, c.requested) << c.name;
    }
}

TEST(ApplyListingResults, AFailureWordsTheBannerAndKeepsTheSnapshotOnScreen) {
    // The expected banners are written out in English, so the test strings have to be in place
    // before any banner is worded.
    quorl::test::UseTestStrings();
    const struct {
        const char* name;
        std::wstring path;
        // Whether the pane has rows before the failure arrives. This decides the text: with rows
        // the banner speaks of the last snapshot, without them it says that the folder can't be
        // opened.
        bool snapshot;
        // Becomes the result's volume_locked. A locked drive has its own title and text, and does
        // not set the offline mark.
        bool locked;
        const wchar_t* title;
        const wchar_t* text;
        bool offline;
    } cases[] = {
        {"a share over its snapshot", kShare, true, false, L"Offline", L"Browsing the last snapshot read-only", true},
        {"a share without a snapshot", kShare, false, false, L"Offline",
         L"This folder can't be opened. It may not exist, may have moved, or you may not have access.", true},
        {"a local folder over its listing", kFolder, true, false, L"Could not open",
         L"Browsing the last snapshot read-only", false},
        {"a local folder without one", kFolder, false, false, L"Could not open",
         L"This folder can't be opened. It may not exist, may have moved, or you may not have access.", false},
        {"a locked drive", kFolder, false, true, L"Drive is locked",
         L"This drive is protected by BitLocker. Enter the password or recovery key in the prompt; it opens as soon "
         L"as it is unlocked.",
         false},
    };
    for (const auto& c : cases) {
        AppState state;
        Pane& pane = *AddLayoutTab(state, {c.path})[0];
        if (c.snapshot) pane.SetListing(Names({L"one", L"two"}));
        pane.requested_generation = 3;
        pane.loading = true;
        WorkResult failure = FailureOf(c.path, 3);
        failure.volume_locked = c.locked;
        state.listingResults.Append(std::move(failure));
        EXPECT_TRUE(quorl::ApplyListingResults(state, 1000)) << c.name;
        EXPECT_EQ(Narrow(pane.banner_title), Narrow(c.title)) << c.name;
        EXPECT_EQ(Narrow(pane.banner_text), Narrow(c.text)) << c.name;
        EXPECT_EQ(pane.offline, c.offline) << c.name;
        EXPECT_EQ(pane.RowCount(), c.snapshot ? 2u : 0u) << c.name << ": the rows stay as they were";
        EXPECT_FALSE(pane.loading) << c.name;
        EXPECT_EQ(pane.requested_generation, 0u) << c.name;
    }
}

// The connection and the drive each test holds while it looks at the panes.
quorl::common::UniqueKernelHandle g_listing_access_release;

// Blocks until the test sets the event, so the connection is still pending while the panes are
// checked. The wait ends after 20 seconds at the latest, so a test that stops early cannot hold
// the thread for good.
uint32_t HeldListingShareConnect(HWND, const std::wstring&) {
    WaitForSingleObject(g_listing_access_release.Get(), 20000);
    return ERROR_CANCELLED;
}
// Reports a launched prompt without showing one and leaves the handle untouched, so that the
// unlock goes on to wait for the drive.
bool NoUnlockPrompt(HWND, const std::wstring&, quorl::common::UniqueKernelHandle&) { return true; }
bool NoOpenUnlockPrompt() { return false; }
// Holds the drive read on the same event as the share connection. The unlock wait is therefore
// still running when the test tries to start a second one for the drive.
DWORD HeldLockedDrive(const std::wstring&) {
    WaitForSingleObject(g_listing_access_release.Get(), 20000);
    return ERROR_NOT_READY;
}

TEST(ApplyListingResults, AFailedShareOrLockedDriveStartsItsAccessAndTheShareSaysSignInMayBeAsked) {
    quorl::test::UseTestStrings();
    // A manual-reset event that starts unsignalled: a single SetEvent lets go of the share
    // connection and the drive read together, and also of a call that only reaches its wait
    // afterwards.
    g_listing_access_release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // The replacements have to be in place before the results are applied, because applying them
    // is what starts the accesses. Each Replace call hands back the previous functions, which the
    // end of the test puts back.
    const quorl::ShareConnectCall connect = quorl::ReplaceShareConnectCall(&HeldListingShareConnect);
    quorl::BitLockerUnlockCalls held;
    held.launch = &NoUnlockPrompt;
    held.prompt_open = &NoOpenUnlockPrompt;
    held.read_drive = &HeldLockedDrive;
    const quorl::BitLockerUnlockCalls unlock = quorl::ReplaceBitLockerUnlockCalls(held);
    // The answers go to this window; the test only asks whether the accesses run.
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    // Pending connections are looked up by path alone, not through an AppState, so they outlast a
    // single test. A share name of its own keeps this test apart from the others.
    const std::wstring share = L"\\\\?\\UNC\\srv\\listing-signin\\dir";
    const std::wstring locked = L"\\\\?\\R:\\reports";
    {
        AppState state;
        state.hwnd = window;
        // Two panes show the same share and just one failure is queued for it, so that single
        // result has to update both of them.
        std::vector<Pane*> panes = AddLayoutTab(state, {share, share, locked});
        for (Pane* pane : panes) {
            pane->requested_generation = 6;
            pane->loading = true;
            // Without this mark a logon failure would word a banner but open no sign-in, as a
            // restored or background listing does.
            pane->sign_in_allowed = true;
        }
        WorkResult share_failure = FailureOf(share, 6);
        share_failure.error = ERROR_LOGON_FAILURE;
        state.listingResults.Append(std::move(share_failure));
        WorkResult locked_failure = FailureOf(locked, 6);
        locked_failure.volume_locked = true;
        state.listingResults.Append(std::move(locked_failure));
        EXPECT_TRUE(quorl::ApplyListingResults(state, 1000));

        EXPECT_TRUE(quorl::IsShareConnectPending(share)) << "the share's connection runs";
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(Narrow(panes[i]->banner_title), "Connecting") << "pane " << i;
            EXPECT_EQ(Narrow(panes[i]->banner_text),
                      "If the server asks you to sign in, enter the user name and password in the window that opens.")
                << "pane " << i;
        }
        EXPECT_EQ(Narrow(panes[2]->banner_title), "Drive is locked");
        // Returns false when a wait for that drive is already running, which shows indirectly that
        // the failure started one. The failed folder was R:\reports and the question is put for
        // the root R:\, so the wait belongs to the drive and not to the folder.
        EXPECT_FALSE(quorl::StartBitLockerUnlock(nullptr, window, WM_APP + 75, L"R:\\"))
            << "the drive's unlock wait runs already";
    }
    // Release comes first, so that the held calls can return. Restoring the functions affects
    // later calls, not those already inside a held one, and the window that receives the answers
    // goes last.
    SetEvent(g_listing_access_release.Get());
    quorl::ReplaceShareConnectCall(connect);
    quorl::ReplaceBitLockerUnlockCalls(unlock);
    DestroyWindow(window);
}

// Runs each error code through a pane and checks whether a connection starts. Two things must hold
// together: the listing was asked for by the user, and the code is one that other credentials
// could cure. ERROR_LOGON_FAILURE appears twice to show the first condition on its own.
TEST(ApplyListingResults, OnlyAListingTheUserAskedForThatASignInCanMendOpensThePrompt) {
    quorl::test::UseTestStrings();
    g_listing_access_release.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    const quorl::ShareConnectCall connect = quorl::ReplaceShareConnectCall(&HeldListingShareConnect);
    const HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    const std::wstring connecting = L"Connecting";
    // Looked up after UseTestStrings, so these expectations come from the same string table as the
    // banners they are compared with.
    const std::wstring offline = quorl::ui::LocalizedString(1264);
    const std::wstring could_not_open = quorl::ui::LocalizedString(1265);
    struct Case {
        const char* name;
        uint32_t error;
        // Copied to the pane's sign_in_allowed before the failure arrives.
        bool asked;
        bool prompt;
        std::wstring title;  // when there is no prompt
        std::wstring text;
    };
    // Where no prompt opens, the code also picks the title: ERROR_BAD_NETPATH and a missing code
    // give the offline title, while ERROR_BAD_NET_NAME and ERROR_FILE_NOT_FOUND give the
    // could-not-open one. The pane's offline mark is set in both groups.
    const Case cases[] = {
        {"access denied", ERROR_ACCESS_DENIED, true, true, {}, {}},
        {"wrong password", ERROR_INVALID_PASSWORD, true, true, {}, {}},
        {"not authenticated", ERROR_NOT_AUTHENTICATED, true, true, {}, {}},
        {"logon failure", ERROR_LOGON_FAILURE, true, true, {}, {}},
        {"account restriction", ERROR_ACCOUNT_RESTRICTION, true, true, {}, {}},
        {"restored or background listing", ERROR_LOGON_FAILURE, false, false, could_not_open,
         quorl::ShareConnectErrorText(ERROR_LOGON_FAILURE)},
        {"server not found", ERROR_BAD_NETPATH, true, false, offline, quorl::ShareConnectErrorText(ERROR_BAD_NETPATH)},
        {"no such share", ERROR_BAD_NET_NAME, true, false, could_not_open, L"The server has no share with this name."},
        {"file not found", ERROR_FILE_NOT_FOUND, true, false, could_not_open, L"Error code 2"},
        {"no code", 0, true, false, offline, quorl::ui::LocalizedString(1267)},
    };
    // Numbers the shares gate1, gate2 and so on in table order. The check after the loop relies on
    // gate1 belonging to a case that opens a prompt, so the first table entry has to stay such a
    // case.
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A share of its own per case: no earlier connection is pending or quiet for it.
        const std::wstring share = L"\\\\?\\UNC\\srv\\gate" + std::to_wstring(++serial) + L"\\dir";
        AppState state;
        state.hwnd = window;
        Pane& pane = *AddLayoutTab(state, {share})[0];
        pane.requested_generation = 4;
        pane.loading = true;
        pane.sign_in_allowed = c.asked;
        WorkResult failure = FailureOf(share, 4);
        failure.error = c.error;
        state.listingResults.Append(std::move(failure));
        EXPECT_TRUE(quorl::ApplyListingResults(state, 1000));
        EXPECT_EQ(quorl::IsShareConnectPending(share), c.prompt);
        // The permission is good for one answer, whether or not a prompt came of it. A later
        // failure of the same pane, for instance from a background reload, then cannot open a
        // window the user did not ask for.
        EXPECT_FALSE(pane.sign_in_allowed) << "the answer used up the user's request";
        if (c.prompt) {
            EXPECT_EQ(Narrow(pane.banner_title), Narrow(connecting));
        } else {
            EXPECT_EQ(Narrow(pane.banner_title), Narrow(c.title));
            EXPECT_EQ(Narrow(pane.banner_text), Narrow(c.text));
            EXPECT_TRUE(pane.offline);
        }
    }

    // A second failure on a share whose prompt is open shows the same waiting state, and no second
    // prompt starts, even for a listing that could not have opened one.
    {
        // Another folder on the share of the first case, whose connection is still held by the
        // event. The waiting state must be found by server and share, not by the full folder path.
        const std::wstring share = L"\\\\?\\UNC\\srv\\gate1\\other";
        AppState state;
        state.hwnd = window;
        Pane& pane = *AddLayoutTab(state, {share})[0];
        pane.requested_generation = 5;
        pane.loading = true;
        WorkResult failure = FailureOf(share, 5);
        // With this code and without sign_in_allowed, the pane would show the offline title on any
        // other share. It shows "Connecting" here because a connection to the share is already
        // pending.
        failure.error = ERROR_BAD_NETPATH;
        state.listingResults.Append(std::move(failure));
        EXPECT_TRUE(quorl::ApplyListingResults(state, 1000));
        EXPECT_EQ(Narrow(pane.banner_title), Narrow(connecting));
        EXPECT_FALSE(quorl::StartNetworkShareConnect(window, window, WM_APP + 88, share));
    }
    SetEvent(g_listing_access_release.Get());
    quorl::ReplaceShareConnectCall(connect);
    DestroyWindow(window);
}

TEST(ApplyListingResults, ASuccessClearsTheBannerAndTheOfflineMark) {
    AppState state;
    Pane& pane = *AddLayoutTab(state, {kShare})[0];
    pane.SetListing(Names({L"one"}));
    pane.offline = true;
    pane.banner_title = L"Offline";
    pane.banner_text = L"Browsing the last snapshot read-only";
    // Any value other than zero would do. It stands for a pane that shows a stored snapshot, and
    // the live listing must reset it together with the banner.
    pane.snapshot_cache_time = 77;
    pane.requested_generation = 4;
    state.listingResults.Append(ResultOf(kShare, 4, Names({L"one", L"two"})));
    EXPECT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_FALSE(pane.offline);
    EXPECT_TRUE(pane.banner_title.empty());
    EXPECT_TRUE(pane.banner_text.empty());
    EXPECT_EQ(pane.snapshot_cache_time, 0u);
    EXPECT_EQ(pane.RowCount(), 2u);
}

TEST(ApplyListingResults, ARecycleBinListingBringsItsTotalsToItsNoticeAndTheSidebar) {
    quorl::test::UseTestStrings();
    const struct {
        const char* name;
        // The order is bytes, items, valid. An empty bin, {0, 0, true}, is a real count and
        // replaces the stored five items, whereas {} has valid unset and must leave the stored
        // figures alone.
        quorl::fs::RecycleBinTotals listed;
        quorl::RecycleOccupancy stored;
        quorl::RecycleOccupancy expected;
        const wchar_t* count_text;
    } cases[] = {
        {"the listing's count is taken", {2048, 3, true}, {}, {2048, 3, true}, L"3 items \u00b7 "},
        {"a newer count replaces the stored one", {0, 0, true}, {4096, 5, true}, {0, 0, true}, L"0 items \u00b7 "},
        {"a listing without totals keeps the stored ones", {}, {100, 1, true}, {100, 1, true}, L"1 items \u00b7 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        quorl::app::SidebarRow bin;
        // The sidebar row is found by this location, the same text the pane has as its path. Its
        // detail must end up equal to the pane's banner text.
        bin.location = L"quorl:recycle";
        state.shared.sidebar.places.push_back(bin);
        state.recycleOccupancy = c.stored;
        Pane& pane = *AddLayoutTab(state, {L"quorl:recycle"})[0];
        pane.loading = true;
        pane.requested_generation = 7;
        WorkResult result = ResultOf(L"quorl:recycle", 7, Names({L"old.txt"}));
        result.recycle_totals = c.listed;
        state.listingResults.Append(std::move(result));

        ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));

        EXPECT_EQ(pane.RowCount(), 1u);
        EXPECT_EQ(state.recycleOccupancy.items, c.expected.items);
        EXPECT_EQ(state.recycleOccupancy.bytes, c.expected.bytes);
        EXPECT_TRUE(state.recycleOccupancy.valid);
        const std::wstring summary = quorl::RecycleSummaryText(c.expected);
        // Checks just the start, up to the separator, because the text after it depends on how the
        // size is formatted. The full text is compared with the pane and the sidebar below.
        EXPECT_TRUE(summary.starts_with(c.count_text)) << Narrow(summary);
        // An ordinary success empties the banner, but this folder's banner is a lasting notice and
        // is worded anew from the fresh totals.
        EXPECT_EQ(pane.banner_title, L"Recycle Bin") << "the notice stays over the rows";
        EXPECT_EQ(pane.banner_text, summary);
        EXPECT_EQ(state.shared.sidebar.places[0].detail, summary);
    }
}

TEST(ApplyListingResults, SelectsTheRememberedItemElseItsNearestSurvivor) {
    // The search runs forward from the lost item first, then backward, and looks only at names
    // that were shown before. With c lost from a b c d e and a b e left, d is gone too, so e is
    // chosen. With a b x left of a b c d, x is new and does not count, so the choice falls back to
    // b.
    const struct {
        const char* name;
        ListingSnapshot before;
        const wchar_t* selected;
        ListingSnapshot after;
        const wchar_t* expected;
    } cases[] = {
        {"the item survives", Names({L"a", L"b", L"c"}), L"b", Names({L"b", L"c", L"new"}), L"b"},
        {"the next survivor", Names({L"a", L"b", L"c", L"d", L"e"}), L"c", Names({L"a", L"b", L"e"}), L"e"},
        {"the last item went: the previous one", Names({L"a", L"b", L"c"}), L"c", Names({L"a", L"b"}), L"b"},
        {"the nearest previous one", Names({L"a", L"b", L"c", L"d"}), L"c", Names({L"a", L"b", L"x"}), L"b"},
        {"none survives: the first row", Names({L"a", L"b", L"c"}), L"b", Names({L"x", L"y"}), L"x"},
    };
    for (const auto& c : cases) {
        AppState state;
        Pane& pane = ReloadingPane(state, kFolder, c.before, c.selected, 8);
        state.listingResults.Append(ResultOf(kFolder, 8, c.after));
        ASSERT_TRUE(quorl::ApplyListingResults(state, 1000)) << c.name;
        EXPECT_EQ(SelectedNames(pane), std::vector<std::wstring>{c.expected}) << c.name;
        // The caret may be negative when no row has it, so this is checked before the cast to an
        // unsigned row number below.
        ASSERT_GE(pane.caret, 0) << c.name;
        EXPECT_EQ(Narrow(pane.EntryAt(static_cast<uint64_t>(pane.caret)).name), Narrow(c.expected)) << c.name;
    }
}

TEST(DrainListingResults, TheItemsOfAnOperationAreAllSelectedOnceListedTheFirstFocused) {
    const std::wstring in_folder = L"C:\\quorl-listing-test\\";
    const struct {
        const char* name;
        std::vector<std::wstring> items;  // in the order the operation reported them
        bool single_created;  // one new item, as New folder makes it
        const wchar_t* clicked;  // a row the user selected while the listing loaded, or null
        std::vector<std::wstring> expect_selected;
        const wchar_t* expect_caret;
        // How many rows the drain reports as selected for an operation. Zero means that no item
        // was listed yet, and the pending record must then survive for a later listing.
        uint64_t expect_counted;
    } cases[] = {
        {"two copies", {L"b.txt", L"c.txt"}, false, nullptr, {L"b.txt", L"c.txt"}, L"b.txt", 2},
        {"the first item is focused where the listing sorts it", {L"d.txt", L"a.txt"}, false, nullptr,
         {L"a.txt", L"d.txt"}, L"d.txt", 2},
        {"a keep-both copy beside the file it kept", {L"a - Copy.txt"}, false, nullptr, {L"a - Copy.txt"},
         L"a - Copy.txt", 1},
        {"a click meanwhile: selected all the same, as a new folder is", {L"b.txt", L"c.txt"}, false, L"d.txt",
         {L"b.txt", L"c.txt"}, L"b.txt", 2},
        {"one new folder", {L"New folder"}, true, nullptr, {L"New folder"}, L"New folder", 1},
        {"not listed yet: the remembered selection stays", {L"x.txt"}, false, nullptr, {L"a.txt"}, L"a.txt", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state;
        Pane& pane = ReloadingPane(state, kFolder, Names({L"a.txt", L"b.txt", L"c.txt", L"d.txt"}), L"a.txt", 8);
        // The record has to exist before it can be resolved, and is found again by the same
        // number, path and view serial. The value 31 has no meaning beyond matching in both calls.
        pane.pending_selections.Add(31, pane.path, pane.view_serial);
        std::vector<std::wstring> reported;
        for (const std::wstring& item : c.items) reported.push_back(in_folder + item);
        if (c.single_created) {
            ASSERT_TRUE(pane.pending_selections.Resolve(31, pane.path, pane.view_serial, reported.front()));
        } else {
            ASSERT_TRUE(pane.pending_selections.ResolveItems(31, pane.path, pane.view_serial, reported));
        }
        // Comes after the selection was remembered, as a click during loading does. Such a click
        // normally wins over the remembered row, but the items of a finished operation take
        // precedence over it.
        if (c.clicked != nullptr) pane.SelectOnly(RowNamed(pane, c.clicked));
        // One listing serves all cases and holds every reported name except x.txt, which is how
        // the last case gets an item that has not been listed yet.
        state.listingResults.Append(ResultOf(
            kFolder, 8, Names({L"a - Copy.txt", L"a.txt", L"b.txt", L"c.txt", L"d.txt", L"New folder"})));
        const quorl::ListingDrain drain = quorl::DrainListingResults(state, 1000);
        EXPECT_TRUE(drain.changed);
        EXPECT_EQ(drain.operation_rows_selected, c.expect_counted);
        EXPECT_EQ(SelectedNames(pane), c.expect_selected);
        ASSERT_GE(pane.caret, 0);
        // The caret goes to the item reported first, not to the topmost selected row: for d.txt
        // and a.txt both are selected and the caret is on d.txt, although a.txt is listed above
        // it.
        EXPECT_EQ(Narrow(pane.EntryAt(static_cast<uint64_t>(pane.caret)).name), Narrow(c.expect_caret));
        EXPECT_EQ(pane.pending_selections.records.empty(), c.expect_counted > 0) << "selected once, then forgotten";
    }
}

TEST(ApplyListingResults, ASelectionMadeDuringTheReloadWins) {
    AppState state;
    Pane& pane = ReloadingPane(state, kFolder, Names({L"a", L"b", L"c"}), L"a", 8);
    pane.SelectOnly(RowNamed(pane, L"c"));
    // The new first row moves c from row 2 to row 3, so the selection has to be carried over by
    // name; keeping row numbers would select b.
    state.listingResults.Append(ResultOf(kFolder, 8, Names({L"new", L"a", L"b", L"c"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_EQ(SelectedNames(pane), std::vector<std::wstring>{L"c"});

    // A selection cleared during the reload stays cleared rather than bringing back the old one.
    Pane& cleared = ReloadingPane(state, kFolder, Names({L"a", L"b"}), L"a", 9);
    cleared.ClearSelection();
    state.listingResults.Append(ResultOf(kFolder, 9, Names({L"a", L"b"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_EQ(cleared.SelectedCount(), 0);
}

TEST(ApplyListingResults, AMergedReloadKeepsTheShownOrderAndTheLocalRenames) {
    AppState state;
    // The pane already shows the new name and the order b, a, which differs from the order of the
    // coming listing, so both the kept order and the kept rename can be told from a plain
    // replacement.
    Pane& pane = ReloadingPane(state, kFolder, Names({L"b", L"a", L"renamed"}), L"renamed", 5);
    pane.merge_next_result = true;
    pane.local_changes.push_back({L"old", L"renamed"});
    // The listing was read before the rename reached the folder.
    state.listingResults.Append(ResultOf(kFolder, 5, Names({L"a", L"b", L"c", L"old"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    std::vector<std::wstring> shown;
    for (int32_t row = 0; row < pane.RowCountClamped(); ++row) shown.push_back(pane.EntryAt(row).name);
    // The rows shown before keep their places; the renamed row keeps the name the pane gave it.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], L"b");
    EXPECT_EQ(shown[1], L"a");
    EXPECT_NE(std::find(shown.begin(), shown.end(), L"renamed"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), L"c"), shown.end());
    EXPECT_EQ(std::find(shown.begin(), shown.end(), L"old"), shown.end());
    EXPECT_TRUE(pane.last_result_merged);
    // The merge request applies to one result, so the next one replaces the rows unless the flag
    // is set again.
    EXPECT_FALSE(pane.merge_next_result);
    EXPECT_EQ(SelectedNames(pane), std::vector<std::wstring>{L"renamed"});
    // The listing still held "old". Dropping the record now would bring the old name back with the
    // next merge.
    EXPECT_EQ(pane.local_changes.size(), 1u) << "the folder has not shown the rename yet";

    // The next plain result replaces the listing and forgets the renames.
    pane.requested_generation = 6;
    state.listingResults.Append(ResultOf(kFolder, 6, Names({L"a", L"renamed"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_FALSE(pane.last_result_merged);
    EXPECT_TRUE(pane.local_changes.empty());
}

TEST(ApplyListingResults, TheSelectionFollowsARenameThePaneMadeItself) {
    AppState state;
    Pane& pane = ReloadingPane(state, kFolder, Names({L"a", L"draft.txt"}), L"draft.txt", 5);
    // The chain runs over two names: the remembered draft.txt leads to Final.txt, which is then
    // matched to the listed final.txt regardless of case. The selected row has the listing's
    // spelling.
    pane.local_changes.push_back({L"draft.txt", L"Final.txt"});
    state.listingResults.Append(ResultOf(kFolder, 5, Names({L"a", L"final.txt"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_EQ(SelectedNames(pane), std::vector<std::wstring>{L"final.txt"});
}

TEST(ApplyListingResults, KeepsTheRepositoryRootOfEveryFolderThatListed) {
    AppState state;
    Pane& pane = *AddLayoutTab(state, {kFolder})[0];
    pane.requested_generation = 2;
    WorkResult result = ResultOf(kFolder, 2, Names({L"a"}));
    result.git_root = L"C:\\repo";
    state.listingResults.Append(std::move(result));
    // Nobody waits for this one; its root is kept all the same.
    WorkResult unwanted = ResultOf(kFolder + L"\\other", 3, Names({L"b"}));
    unwanted.git_root = L"C:\\elsewhere";
    state.listingResults.Append(std::move(unwanted));
    // The return value is not checked, since the roots must be stored whether or not a pane takes
    // the result.
    quorl::ApplyListingResults(state, 1000);
    EXPECT_EQ(Narrow(pane.repository_root), "C:\\repo");
    EXPECT_EQ(Narrow(state.repositoryRoots[kFolder]), "C:\\repo");
    EXPECT_EQ(Narrow(state.repositoryRoots[kFolder + L"\\other"]), "C:\\elsewhere");

    // No pane waits at this point, as the previous result cleared the request. A failure says
    // nothing about the repository, so the map entry stays.
    state.listingResults.Append(FailureOf(kFolder, 4));
    quorl::ApplyListingResults(state, 1000);
    EXPECT_EQ(Narrow(state.repositoryRoots[kFolder]), "C:\\repo") << "a failure keeps the stored root";

    pane.requested_generation = 5;
    // The result leaves git_root empty. After a successful listing that is an answer in itself,
    // the folder is in no repository, so it overwrites the entry instead of being skipped.
    state.listingResults.Append(ResultOf(kFolder, 5, Names({L"a"})));
    quorl::ApplyListingResults(state, 1000);
    EXPECT_TRUE(state.repositoryRoots[kFolder].empty()) << "a listing without a root replaces the old one";
    EXPECT_TRUE(pane.repository_root.empty());
}

TEST(ApplyListingResults, AResultForAFolderMarkedStaleIsInstalledAndAskedForAgain) {
    AppState state;
    Pane& pane = *AddLayoutTab(state, {kFolder})[0];
    pane.requested_generation = 2;
    // An entry has to be in the cache before it can be marked stale, so Put comes first.
    state.listingCache.Put(kFolder, Names({L"old"}));
    state.listingCache.MarkStale(kFolder);
    state.listingResults.Append(ResultOf(kFolder, 2, Names({L"a", L"b"})));
    ASSERT_TRUE(quorl::ApplyListingResults(state, 1000));
    EXPECT_EQ(pane.RowCount(), 2u);
    // The install clears the request, so a value other than zero here is a new one. The rows just
    // read are shown meanwhile, because they are better than none.
    EXPECT_NE(pane.requested_generation, 0u) << "the folder changed while it was read";
    EXPECT_EQ(state.listingCache.Peek(kFolder), nullptr) << "the reload drops the copy that is out of date";
}

// The unwatched network folder's listing comes from the listing seam of the request code, so the
// test decides what the "server" holds.
class UnwatchedShare : public ::testing::Test {
protected:
    void SetUp() override {
        pane_ = AddLayoutTab(state_, {kShare})[0];
        // Reads names_ anew at each call, so a test changes the share simply by adding a name
        // before the next arrival. The captured fixture owns source_, so it outlives the function.
        source_.list_directory = [this](const std::wstring&, std::vector<quorl::fs::DirEntry>& rows,
                                        const std::atomic<bool>*) {
            for (const std::wstring& name : names_) {
                quorl::fs::DirEntry entry;
                entry.name = name;
                entry.attributes = FILE_ATTRIBUTE_NORMAL;
                rows.push_back(entry);
            }
        };
        source_.query_attributes = [](const std::wstring&, WIN32_FILE_ATTRIBUTE_DATA&) { return false; };
        source_.is_locked_volume = [](const std::wstring&) { return false; };
        // Used for the generation number it returns, which the pane then waits for. The rows come
        // from Arrive, which answers that generation.
        pane_->requested_generation = state_.workerPool.Submit(kShare, 0, 0, 0);
    }

    // The listing the pane waits for arrives at the tick, after enumerating for that long.
    void Arrive(uint64_t tick, double enumeration_ms) {
        // A fatal assertion in a helper ends the helper and not the test that called it, so later
        // checks of the same test may report failures that follow from this one.
        ASSERT_NE(pane_->requested_generation, 0u) << "no listing was asked for";
        quorl::app::WorkItem item;
        item.path = kShare;
        item.generation = pane_->requested_generation;
        WorkResult result = quorl::app::ProcessListingRequest(item, [] { return false; }, source_);
        ASSERT_FALSE(result.failed);
        // Replaces the measured time with a chosen one, because the spacing of the polls is worked
        // out from it and must not depend on the speed of the machine.
        result.enum_ms = enumeration_ms;
        state_.listingResults.Append(std::move(result));
        ASSERT_TRUE(quorl::ApplyListingResults(state_, tick));
        ASSERT_EQ(pane_->requested_generation, 0u);
    }

    // Runs the timer step at the tick as a full pass (the passes themselves come once a second; here
    // the folder's own schedule alone decides); true when it asked for the folder again.
    bool PolledAt(uint64_t tick) {
        // An outstanding request also leaves a value other than zero, so the earlier value is kept
        // for comparison. In that case the generation stays the same and the answer is false.
        const uint64_t before = pane_->requested_generation;
        // Makes the last full pass look long past. Otherwise two calls less than a second apart,
        // such as 10999 and 11000, could be decided by the pass interval instead of the folder's
        // schedule.
        state_.shared.lastFullChangePassTick = 0;
        quorl::ProcessDirectoryChanges(state_, tick);
        return pane_->requested_generation != 0 && pane_->requested_generation != before;
    }

    AppState state_;
    Pane* pane_ = nullptr;
    quorl::app::ListingSource source_;
    std::vector<std::wstring> names_{L"a", L"b"};
};

TEST_F(UnwatchedShare, IsListedAgainNoSoonerThanItsScheduleAllows) {
    // Ten times 20 ms is 200 ms, which is below the shortest spacing, so one second applies and
    // the next poll is due at 11000.
    Arrive(10000, 20);
    EXPECT_FALSE(PolledAt(10999)) << "a second must pass after the listing arrived";
    EXPECT_TRUE(PolledAt(11000));
    EXPECT_FALSE(PolledAt(13000)) << "no second poll while the first is on its way";
    // The spacing counts from the arrival at 13500, not from the poll at 11000, so the next poll
    // is due at 13500 + 2000 = 15500.
    Arrive(13500, 20);  // nothing changed: two seconds now
    EXPECT_FALSE(PolledAt(15499));
    EXPECT_TRUE(PolledAt(15500));
    Arrive(16500, 20);  // nothing changed again: four seconds
    EXPECT_FALSE(PolledAt(20499));
    EXPECT_TRUE(PolledAt(20500));
    names_.push_back(L"c");
    Arrive(21000, 20);  // a change: back to one second
    EXPECT_FALSE(PolledAt(21999));
    EXPECT_TRUE(PolledAt(22000));
}

TEST_F(UnwatchedShare, WaitsTenTimesItsEnumerationAndAtMostThirtySeconds) {
    // Ten times 350 ms is 3500 ms, more than the one-second minimum, so the poll is due at 13500.
    Arrive(10000, 350);
    EXPECT_FALSE(PolledAt(13499)) << "a slow folder waits ten times its enumeration";
    EXPECT_TRUE(PolledAt(13500));
    uint64_t tick = 20000;
    // Each poll that finds nothing new doubles the spacing, up to thirty seconds.
    for (const uint64_t spacing : {2000u, 4000u, 8000u, 16000u, 30000u, 30000u}) {
        // The first round answers the poll made at 13500. At 20 ms the enumeration no longer sets
        // the spacing, and the unchanged rows double one second to two. After 16 seconds, doubling
        // would give 32, which is cut to 30, and the repeated 30 shows that it stays there.
        Arrive(tick, 20);
        EXPECT_FALSE(PolledAt(tick + spacing - 1)) << spacing;
        EXPECT_TRUE(PolledAt(tick + spacing)) << spacing;
        // The next listing arrives at the very tick of the poll, so each spacing is measured from
        // there: 20000, 22000, 26000 and so on.
        tick += spacing;
    }
}

TEST_F(UnwatchedShare, AReloadOfTheUsersBringsTheSpacingBackToOneSecond) {
    Arrive(10000, 20);
    ASSERT_TRUE(PolledAt(11000));
    Arrive(11000, 20);
    ASSERT_TRUE(PolledAt(13000));
    Arrive(13000, 20);  // four seconds now
    // One tick before the poll due at 17000, so that no poll is outstanding and the request below
    // is plainly not one.
    ASSERT_FALSE(PolledAt(16999));
    // The user reloads: the request is not the poll's own.
    pane_->requested_generation = state_.workerPool.Submit(kShare, 0, 0, 0);
    // The rows are the same as before, so an answer to a poll would double the spacing to eight
    // seconds. Because the request was not a poll, the schedule starts over and 17000 + 1000 =
    // 18000 is due.
    Arrive(17000, 20);
    EXPECT_FALSE(PolledAt(17999));
    EXPECT_TRUE(PolledAt(18000));
}

TEST_F(UnwatchedShare, AnOfflineShareIsNotPolled) {
    Arrive(10000, 20);
    pane_->offline = true;
    // Ten seconds after the arrival the one-second spacing has long passed, so the offline mark is
    // what holds the poll back.
    EXPECT_FALSE(PolledAt(20000));
}

}  // namespace
