/*
 * Points panes at locations, reloads them and starts searches, then checks the pane's fields as
 * soon as the call returns; no test waits for a worker thread or an index host to answer. The
 * thread through the checks is requested_generation: zero means nothing is awaited, another value
 * names the request whose answer the pane will take. Paths are compared in normalised form, so
 * differently spelled folders meet in the same listing. The two-window fixture extends this to
 * panes of another AppState on the same shared record, with both windows registered first so that
 * a reload in one reaches the other.
 */
#include "app/panes/window_ops/pane_navigation.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_listing.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/window/window_registry.h"
#include "core/ui_language.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::test::ListingOfPaths;

class PaneNavigationTest : public testing::Test {
protected:
    // Some expectations compare banner wording, as literals and through LocalizedString, so the
    // strings are set before each test body.
    void SetUp() override { quorl::test::UseTestStrings(); }
    AppState state_;
};

TEST_F(PaneNavigationTest, LoadingMovesThePaneAndRequestsAListing) {
    struct Case {
        const char* name;
        std::wstring location;
        std::wstring path;
        bool folder;  // listed by the worker pool; "quorl:" locations are handed to their own loader
    };
    const Case cases[] = {
        {"plain folder with forward slashes", L"C:/Data/Reports", L"\\\\?\\C:\\Data\\Reports", true},
        {"bare drive", L"D:", L"\\\\?\\D:\\", true},
        {"network folder", L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x", true},
        {"extended form kept", L"\\\\?\\C:\\Data", L"\\\\?\\C:\\Data", true},
        {"This PC", L"", L"", true},
        {"search location", L"quorl:search:report", L"quorl:search:report", false},
        {"Recycle Bin", L"quorl:recycle", L"quorl:recycle", false},
    };
    // Collects ids from the folder cases only, so the loop at the end compares each folder load
    // with the folder load before it.
    std::vector<uint64_t> generations;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\C:\\Old"})[0];
        // Every field that a load must reset gets a value other than its expected one first;
        // otherwise the checks below would also pass if the load left the pane alone.
        pane.SetListing(ListingOfPaths({L"C:\\Old\\a.txt"}));
        pane.caret = 0;
        pane.offline = true;
        pane.title_override = L"Offline";
        pane.banner_title = L"Cache";
        pane.banner_text = L"Refreshing...";

        quorl::LoadTabLocation(state_, pane, c.location, 0);

        EXPECT_EQ(pane.path, c.path);
        EXPECT_EQ(pane.caret, -1);
        if (c.folder) {
            EXPECT_TRUE(pane.loading);
            EXPECT_NE(pane.requested_generation, 0u);
            generations.push_back(pane.requested_generation);
            EXPECT_FALSE(pane.offline);
            EXPECT_EQ(pane.title_override, L"");
            EXPECT_EQ(pane.banner_title, L"");
            EXPECT_EQ(pane.banner_text, L"");
            EXPECT_EQ(pane.listing, nullptr) << "the old folder's rows are not shown for the new one";
            EXPECT_EQ(pane.listing_path, L"");
        }
    }
    for (size_t i = 1; i < generations.size(); ++i) {
        EXPECT_NE(generations[i], generations[i - 1]) << "every load is a request of its own";
    }
}

// The pane holds the extended path and the load names plain "C:\Data". Both normalise to the same
// folder, so the rows stay visible while loading is set and a new request runs, unlike a move to
// another folder, which drops the listing at once.
TEST_F(PaneNavigationTest, ListingOfTheSameFolderStaysWhileItReloads) {
    Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\C:\\Data"})[0];
    const quorl::app::ListingSnapshot listing = ListingOfPaths({L"C:\\Data\\a.txt", L"C:\\Data\\b.txt"});
    pane.SetListing(listing);

    quorl::LoadTabLocation(state_, pane, L"C:\\Data", 2);

    EXPECT_EQ(pane.listing, listing);
    EXPECT_EQ(pane.listing_path, L"\\\\?\\C:\\Data");
    EXPECT_TRUE(pane.loading);
    EXPECT_NE(pane.requested_generation, 0u);
}

TEST_F(PaneNavigationTest, PathThatCannotBeNormalisedLeavesThePaneWhereItIs) {
    Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\C:\\Data"})[0];
    // The explicit length of 6 keeps the embedded NUL and the "b" after it. Without it the string
    // would end at the NUL and be the ordinary path C:\a.
    const std::wstring with_nul(L"C:\\a\0b", 6);

    quorl::LoadTabLocation(state_, pane, with_nul, 0);

    EXPECT_EQ(pane.path, L"\\\\?\\C:\\Data");
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.requested_generation, 0u);
    // Guards the next comparison: if the string were missing, an empty title would equal an empty
    // string and prove nothing.
    ASSERT_FALSE(quorl::ui::LocalizedString(1265).empty());
    EXPECT_EQ(pane.banner_title, quorl::ui::LocalizedString(1265));
    EXPECT_EQ(pane.banner_text, quorl::ui::LocalizedString(1267));
}

// searchKeys maps a key to the id of the request that owns it. Leaving the search for a folder
// zeroes the pane's id 7 and erases the two entries holding 7, while 0x33, held by request 9,
// survives.
TEST_F(PaneNavigationTest, LoadingDropsOnlyTheSearchKeysOfThePanesOwnRequest) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:search:report"})[0];
    pane.search_request_id = 7;
    state_.searchKeys = {{0x11, 7}, {0x22, 7}, {0x33, 9}};

    quorl::LoadTabLocation(state_, pane, L"C:\\Data", 0);

    EXPECT_EQ(pane.search_request_id, 0u);
    EXPECT_EQ(state_.searchKeys.size(), 1u);
    EXPECT_EQ(state_.searchKeys.count(0x33), 1u) << "another pane's request keeps its keys";
}

// The last argument of ReloadTabsShowing tells a user's reload (0) from a background one (1). A
// background reload withdraws the permission only when no listing is outstanding for the pane.
TEST_F(PaneNavigationTest, OnlyTheUsersOwnListingsMayAskForASignIn) {
    const std::wstring share = L"\\\\srv\\share\\x";
    Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\C:\\Old"})[0];
    EXPECT_FALSE(pane.sign_in_allowed);
    quorl::LoadTabLocation(state_, pane, share, 0);
    EXPECT_TRUE(pane.sign_in_allowed) << "a navigation";
    ASSERT_NE(pane.requested_generation, 0u);

    // A background reload while the navigation's listing still runs keeps the user's request.
    quorl::ReloadTabsShowing(state_, share, 1);
    EXPECT_TRUE(pane.sign_in_allowed) << "the user's listing still runs";

    // No answer is delivered in this test, so zeroing the generation by hand stands for the
    // navigation's listing having ended.
    pane.requested_generation = 0;
    quorl::ReloadTabsShowing(state_, share, 1);
    EXPECT_FALSE(pane.sign_in_allowed) << "a background refresh";
    quorl::ReloadTabsShowing(state_, share, 0);
    EXPECT_TRUE(pane.sign_in_allowed) << "a reload the user asked for";
}

// A reload sends one request for each pair of folder and sort, not one per pane. "C:/Data" matches
// the three panes on the extended path; the two with the default sort share an id, the one sorted
// by column 3 gets its own, and the pane on C:\Other is untouched.
TEST_F(PaneNavigationTest, ReloadSharesOneRequestAmongPanesWithTheSameSort) {
    // Panes in two layout tabs: three on the folder, one elsewhere.
    std::vector<Pane*> first = AddLayoutTab(state_, {L"\\\\?\\C:\\Data", L"\\\\?\\C:\\Data"});
    // Pointers from the first call are still used after this tab is added, so panes must keep
    // their address while the tab list grows.
    std::vector<Pane*> second = AddLayoutTab(state_, {L"\\\\?\\C:\\Data", L"\\\\?\\C:\\Other"});
    Pane& shown = *first[0];
    Pane& empty = *first[1];
    Pane& by_size = *second[0];
    Pane& elsewhere = *second[1];
    shown.SetListing(ListingOfPaths({L"C:\\Data\\a.txt"}));
    by_size.sort_column = 3;

    quorl::ReloadTabsShowing(state_, L"C:/Data", 1);

    EXPECT_NE(shown.requested_generation, 0u);
    EXPECT_EQ(empty.requested_generation, shown.requested_generation) << "same folder, same sort";
    EXPECT_NE(by_size.requested_generation, 0u);
    EXPECT_NE(by_size.requested_generation, shown.requested_generation) << "another sort is another listing";
    EXPECT_FALSE(shown.loading) << "a pane with rows keeps showing them";
    EXPECT_TRUE(empty.loading);
    EXPECT_EQ(elsewhere.requested_generation, 0u);
    EXPECT_FALSE(elsewhere.loading);
}

// Two registered windows of one process: the fixture's state and a second one on the same shared
// record, each with a message-only window so that the broadcast rule visits both.
class TwoWindowNavigationTest : public PaneNavigationTest {
protected:
    // The base SetUp runs first for the strings. STATIC is a window class the system provides, so
    // none has to be registered here.
    void SetUp() override {
        PaneNavigationTest::SetUp();
        for (AppState* window : {&state_, &other_}) {
            window->hwnd = CreateWindowExW(0, L"STATIC", L"window", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                           nullptr);
            // A fatal failure here leaves SetUp at once and gtest then skips the test body, so the
            // test never runs with a window that was not registered.
            ASSERT_NE(window->hwnd, nullptr);
            quorl::RegisterWindow(window->hwnd, window);
        }
    }
    // Each window leaves the registry before its handle is destroyed, so the registry does not
    // keep a dead handle. The handle is cleared because the AppState objects outlive TearDown.
    void TearDown() override {
        for (AppState* window : {&other_, &state_}) {
            quorl::UnregisterWindow(window->hwnd);
            DestroyWindow(window->hwnd);
            window->hwnd = nullptr;
        }
    }
    // Built from state_.shared, which is ready because the base fixture's members are constructed
    // before this one; it is also destroyed before state_.
    AppState other_{state_.shared};
};

// Requests are matched across windows by folder and sort. The pane in other_ that waits for the
// same listing is moved to the new request's id, while the one waiting for sort column 3 keeps its
// own.
TEST_F(TwoWindowNavigationTest, AReloadInOneWindowAnswersThePanesOfAnotherThatWaitedForTheFolder) {
    const std::wstring folder = L"\\\\?\\C:\\Data";
    Pane& waiting = *AddLayoutTab(other_, {L"C:\\Elsewhere"})[0];
    quorl::LoadTabLocation(other_, waiting, L"C:\\Data", 0);
    // A pane of the same window that waits for the folder sorted by size.
    Pane& by_size = *AddLayoutTab(other_, {folder})[0];
    by_size.sort_column = 3;
    by_size.loading = true;
    // Submitted straight to the worker pool so that the pane waits on a real request, with the
    // same sort column 3 that the pane holds.
    by_size.requested_generation = other_.workerPool.Submit(folder, 3, 0, 0);
    const uint64_t first_request = waiting.requested_generation;
    const uint64_t size_request = by_size.requested_generation;
    ASSERT_NE(first_request, 0u);
    ASSERT_NE(size_request, first_request);

    Pane& shown = *AddLayoutTab(state_, {folder})[0];
    shown.SetListing(ListingOfPaths({L"C:\\Data\\a.txt"}));
    quorl::ReloadTabsShowing(state_, folder, 0);

    ASSERT_NE(shown.requested_generation, 0u);
    EXPECT_NE(shown.requested_generation, first_request) << "the reload reads the folder again";
    EXPECT_EQ(waiting.requested_generation, shown.requested_generation)
        << "the request it waited for is superseded; it waits for the new one";
    EXPECT_EQ(by_size.requested_generation, size_request) << "another sort is another request, still running";

    // The new request's answer reaches both windows' panes.
    quorl::app::WorkResult result;
    // The answer is built by hand with the reload's path and generation, so the outcome does not
    // depend on what the disk holds or when a worker finishes.
    result.path = folder;
    result.generation = shown.requested_generation;
    result.entries = ListingOfPaths({L"C:\\Data\\a.txt", L"C:\\Data\\b.txt"});
    // Applied through state_ alone, yet the pane in other_ receives the two rows as well, because
    // it now carries the same generation.
    EXPECT_TRUE(quorl::ApplyListingResult(state_, result, 1000));
    EXPECT_EQ(waiting.RowCount(), 2u);
    EXPECT_FALSE(waiting.loading);
    EXPECT_EQ(shown.RowCount(), 2u);
}

// Session and request ids come from one counter. With the counter at 5, a name search gives a new
// pane session 6 and request 7; a content search takes only session 6 and leaves the request id at
// zero.
TEST_F(PaneNavigationTest, SearchStartDrawsRequestIdsFromTheSharedCounter) {
    struct Case {
        const char* name;
        std::wstring text;
        bool fresh;
        bool shows_rows;
        bool loading_before;
        bool requests;
        bool loading_after;
    };
    // The last case shows that an excluded content term, "!content:draft", also makes the query a
    // content search, even beside a plain name term.
    const Case cases[] = {
        // The index host is not connected here: nothing is waited for.
        {"name search in an empty pane", L"report", true, false, false, true, false},
        {"name search keeps rows on screen", L"report", true, true, false, true, false},
        {"content search starts no name search", L"content:budget", true, false, false, false, false},
        {"further page of a content search stops loading", L"report !content:draft", false, false, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"quorl:search:" + c.text})[0];
        if (c.shows_rows) pane.SetListing(ListingOfPaths({L"C:\\r\\a.txt"}));
        pane.loading = c.loading_before;
        pane.banner_title = L"Search incomplete";
        // Read anew for each case, since clearing the tabs does not reset the counter and earlier
        // cases have already advanced it.
        const uint32_t counter = state_.searchRequestCounter;

        quorl::StartTabSearch(state_, pane, c.text, c.fresh);

        EXPECT_EQ(pane.search_session_id, counter + 1u) << "the first search gives the pane its session";
        if (c.requests) {
            EXPECT_EQ(pane.search_request_id, counter + 2u);
            EXPECT_EQ(pane.requested_generation, pane.search_request_id);
            EXPECT_EQ(pane.banner_title, L"Search cannot run: the file index is not connected");
        } else {
            EXPECT_EQ(pane.search_request_id, 0u);
            EXPECT_EQ(pane.requested_generation, 0u);
        }
        EXPECT_EQ(pane.loading, c.loading_after);
    }
}

// A repeated search keeps the session and changes only the request id, so an answer to the earlier
// request can be told from the current one.
TEST_F(PaneNavigationTest, SearchSessionStaysWithThePane) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:search:report"})[0];
    quorl::StartTabSearch(state_, pane, L"report", true);
    const uint64_t session = pane.search_session_id;
    const uint64_t first_request = pane.search_request_id;

    quorl::StartTabSearch(state_, pane, L"report", true);

    EXPECT_EQ(pane.search_session_id, session);
    EXPECT_NE(pane.search_request_id, first_request);
    EXPECT_NE(pane.search_request_id, session);
}

}  // namespace
