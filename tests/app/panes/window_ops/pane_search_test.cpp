// The start of a pane's search: what a fresh name or content search does to the pane, and the one
// place where a name search is handed to the index host.

#include <gtest/gtest.h>

#include <string>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_search.h"
#include "app/panes/window_ops/virtual_location.h"
#include "app/index_clients/content_search_client.h"
#include "tests/app/pane_test_support.h"

namespace {

using quorl::AppState;
using quorl::StartTabSearch;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::test::ListingOfPaths;

// No test in this fixture connects an index host or a content agent, so the searches here take the
// path where nothing will answer.
class PaneSearchTest : public testing::Test {
protected:
    void SetUp() override { quorl::test::UseTestStrings(); }

    AppState state_;
};

// A refused name search still draws a session and a request id, but it ends at once: loading is
// off, search_unavailable is set and the banner gives the reason.
TEST_F(PaneSearchTest, ANameSearchTheIndexHostDoesNotTakeStopsWaitingAndSaysSo) {
    // From a folder, and over the rows of an earlier search (a restored snapshot): neither kind of
    // row answers the new query, and no answer will come while the host is not connected.
    const struct {
        const char* name;
        std::wstring shown;
        quorl::app::ListingSnapshot rows;
    } cases[] = {
        {"from a folder", L"\\\\?\\C:\\Docs", ListingOfPaths({L"C:\\Docs\\a.txt", L"C:\\Docs\\b.txt"})},
        {"over an earlier search", L"quorl:search:rep", ListingOfPaths({L"C:\\a\\report.txt"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = *AddLayoutTab(state_, {c.shown})[0];
        pane.SetListing(c.rows);
        // StartTabSearch is called directly here, without a navigation before it, so the test
        // moves the path to the search location itself.
        pane.path = L"quorl:search:report";
        // Stopping first means the results_frozen check below follows a real stop and does not
        // merely see a new pane's default.
        pane.StopSearch();
        pane.banner_title = L"Old notice";
        pane.loading = true;

        StartTabSearch(state_, pane, L"report", true);

        // The listing must exist and be empty, unlike after a move to another folder, which leaves
        // it null. The assertion also protects the dereference on the next line.
        ASSERT_NE(pane.listing, nullptr);
        EXPECT_TRUE(pane.listing->empty()) << "no rows answer the query";
        EXPECT_FALSE(pane.loading) << "nothing will answer, so nothing is waited for";
        EXPECT_TRUE(pane.search_unavailable);
        EXPECT_FALSE(pane.results_frozen) << "a fresh search is not a stopped one";
        EXPECT_NE(pane.search_request_id, 0u);
        EXPECT_EQ(pane.requested_generation, pane.search_request_id);
        EXPECT_NE(pane.search_session_id, 0u);
        EXPECT_EQ(pane.banner_title, L"Search cannot run: the file index is not connected");
        EXPECT_EQ(pane.banner_text, L"");
        EXPECT_TRUE(state_.searchKeys.empty()) << "the index host is not connected, so nothing is pending";
    }
}

// A fresh content search copies the stored status's changeCounter, 41 here, into the pane's
// content_index_status.
TEST_F(PaneSearchTest, AFreshContentSearchShowsTheStatusNoticeAndRecordsWhereTheIndexStood) {
    quorl::index::ContentIndexStatus status;
    status.changeCounter = 41;
    state_.contentSearch.StoreStatus(status);
    state_.omnibar.contentStatusText = L"status line";

    struct Case {
        const char* name;
        std::wstring banner;
        std::wstring expected_title;
        std::wstring expected_text;
    };
    // The searching notice, with its text from the omnibar's status line, replaces only an empty
    // banner or the prompt to enter text. Another title such as "Content indexing paused" stays
    // together with its own text.
    const Case cases[] = {
        {"the prompt gives way", L"Enter text to find in files", L"Searching content-indexed folders", L"status line"},
        {"no notice", L"", L"Searching content-indexed folders", L"status line"},
        {"a status notice stays", L"Content indexing paused", L"Content indexing paused", L"old text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_.tabs.tabs.clear();
        Pane& pane = *AddLayoutTab(state_, {L"\\\\?\\C:\\Docs"})[0];
        pane.SetListing(ListingOfPaths({L"C:\\Docs\\a.txt"}));
        pane.path = L"quorl:search:content:budget";
        pane.banner_title = c.banner;
        pane.banner_text = L"old text";
        pane.loading = true;

        StartTabSearch(state_, pane, L"content:budget", true);

        EXPECT_EQ(pane.content_index_status, 41u);
        EXPECT_EQ(pane.banner_title, c.expected_title);
        EXPECT_EQ(pane.banner_text, c.expected_text);
        EXPECT_FALSE(pane.loading) << "no content agent answers yet";
        ASSERT_TRUE(pane.listing);
        EXPECT_TRUE(pane.listing->empty()) << "the folder's rows are gone";
        EXPECT_EQ(pane.search_request_id, 0u) << "no name search for a content query";
    }
}

// With fresh false the call only ends the wait: the banner stays and content_index_status remains
// 0, since that is recorded when a fresh content search starts.
TEST_F(PaneSearchTest, AFurtherPageOfAContentSearchStopsTheLoading) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:search:content:x"})[0];
    pane.loading = true;
    pane.banner_title = L"kept";
    StartTabSearch(state_, pane, L"content:x", false);
    EXPECT_FALSE(pane.loading);
    EXPECT_EQ(pane.banner_title, L"kept");
    EXPECT_EQ(pane.content_index_status, 0u);
}

// The pane has a request id and the request a query, so the refusal comes from the missing
// connection. A refused request must leave no key behind, as no answer would come to remove it.
TEST_F(PaneSearchTest, SubmittingNeedsAConnectedIndexHost) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:search:report"})[0];
    pane.search_request_id = 9;
    quorl::FolderSearchRequest request;
    request.query = L"report";
    EXPECT_FALSE(quorl::SubmitSearchRequest(state_, pane, request));
    EXPECT_TRUE(state_.searchKeys.empty());
}

// Entries are matched by their value, the request id, and not by key: 100 and 101 both hold 9 and
// go, while 102 holds 10 and stays.
TEST_F(PaneSearchTest, ForgettingARequestDropsOnlyThatPanesEntries) {
    Pane& pane = *AddLayoutTab(state_, {L"quorl:search:report"})[0];
    pane.search_request_id = 9;
    state_.searchKeys = {{100, 9}, {101, 9}, {102, 10}};
    quorl::ForgetTabSearchRequest(state_, pane);
    ASSERT_EQ(state_.searchKeys.size(), 1u);
    EXPECT_EQ(state_.searchKeys.begin()->second, 10u);

    // Zero means the pane has no request, so the call must leave the map as it is.
    pane.search_request_id = 0;
    quorl::ForgetTabSearchRequest(state_, pane);
    EXPECT_EQ(state_.searchKeys.size(), 1u) << "a pane without a request forgets nothing";
}

// Only a caret from 0 to the row count minus one names a row. With two rows, 0 and 1 give their
// paths, while -1 (no focus) and 2 (one past the end) leave restore_path unchanged.
TEST(RememberFocusedRowPath, TakesTheFocusedRowWhenItIsARow) {
    struct Case {
        const char* name;
        int32_t caret;
        std::wstring expected;
    };
    const Case cases[] = {
        {"the first row", 0, L"C:\\a\\x.txt"},
        {"the last row", 1, L"C:\\b\\y.txt"},
        {"no focus", -1, L"before"},
        {"past the rows", 2, L"before"},
    };
    for (const Case& c : cases) {
        Pane pane;
        pane.SetListing(ListingOfPaths({L"C:\\a\\x.txt", L"C:\\b\\y.txt"}));
        pane.caret = c.caret;
        // A value that matches no row, so that an untouched field can be told from one that was
        // cleared or overwritten.
        pane.restore_path = L"before";
        quorl::RememberFocusedRowPath(pane);
        EXPECT_EQ(pane.restore_path, c.expected) << c.name;
    }
}

}  // namespace
