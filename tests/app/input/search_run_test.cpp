// The omnibar's search runs: the search location a typed text becomes, how the active pane moves
// there live and finally, the tab's search state, the folder a search goes back to and the search
// history's feed.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/search/search_form.h"
#include "app/input/search_run.h"
#include "app/panes/window_ops/virtual_location.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/input/search_run_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using quorl::LastFolderLocation;
using quorl::RunOmnibarSearch;
using quorl::app::Pane;
using quorl::test::ListingOfPaths;

// Pairs a location for the active pane with typed text, a scope and a kind of search, calls
// RunOmnibarSearch, and reads the result from the pane and the omnibar state. The second argument
// of that call is true for a live run while typing and false for the final one, and many
// expectations turn on this difference. The tests after the fixture ones check the pieces a run
// relies on: building the location, deriving a pane's search state, finding the last folder and
// feeding the history. The history feed has a fixture of its own, because there a save has to
// reach a real file.
constexpr wchar_t kDocs[] = L"\\\\?\\C:\\Docs";

// The newest location is last, as in the pane. Copying into a vector lets a whole history be
// compared and printed in one expectation.
std::vector<std::wstring> BackPaths(const Pane& pane) { return {pane.back_paths.begin(), pane.back_paths.end()}; }

// Gives the part of a virtual location after its prefix. A location that does not parse fails the
// test but still returns, since an ASSERT cannot be used in a function that returns a value.
std::wstring Argument(const std::wstring& location) {
    std::wstring argument;
    EXPECT_TRUE(quorl::ParseVirtualLocation(location, nullptr, &argument)) << testing::PrintToString(location);
    return argument;
}

class SearchRunTest : public quorl::test::OmnibarSearchFixture {};

TEST_F(SearchRunTest, TypingInAFolderSearchesItAndTypingOnReplacesTheSearchInPlace) {
    Pane& pane = ActivePaneAt(kDocs);
    ScopeOn(kDocs);
    // A nonzero time stands for a live query still waiting. The run has to clear it, or the same
    // text would be searched again when that time comes.
    state_.omnibar.liveQueryDue = 42;
    Type(L"report");

    // The two tick readings bracket the run. Whatever tick the run adds its 800 ms to lies between
    // them, so the due time can be checked as a range without a fixed clock.
    const uint64_t before = GetTickCount64();
    RunOmnibarSearch(state_, true);
    const uint64_t after = GetTickCount64();

    ASSERT_TRUE(pane.path.starts_with(L"quorl:search:")) << testing::PrintToString(pane.path);
    // Parsing the location back shows that the words and the scope stay separate. The scope comes
    // out as C:\Docs, without the long path prefix that kDocs carries.
    const quorl::app::SearchForm form = quorl::app::ParseSearchForm(Argument(pane.path), L"");
    EXPECT_EQ(form.name_text, L"report");
    EXPECT_EQ(form.scope_path, L"C:\\Docs");
    EXPECT_EQ(pane.path, L"quorl:search:path:C:\\Docs report") << "the scope applies to the whole query";
    EXPECT_EQ(BackPaths(pane), std::vector<std::wstring>{kDocs});
    EXPECT_EQ(LastFolderLocation(pane), kDocs);
    EXPECT_EQ(state_.omnibar.liveQueryDue, 0u);
    // The tab's own copy of the search, for the next time the omnibar opens on it.
    EXPECT_EQ(pane.search_state_location, pane.path);
    EXPECT_EQ(pane.search_text, L"report");
    // The pane keeps the scope folder as the omnibar had it, prefix included, while the location
    // holds the short form. Comparing the two as plain strings would find them different.
    EXPECT_EQ(pane.search_scope_folder, kDocs);
    EXPECT_TRUE(pane.search_scope_option);
    EXPECT_FALSE(pane.search_content_option);
    // A live run is recorded only once its result has stood for 800 ms.
    EXPECT_EQ(state_.omnibar.historyLocation, pane.path);
    EXPECT_GE(state_.omnibar.historyDue, before + 800);
    EXPECT_LE(state_.omnibar.historyDue, after + 800);
    EXPECT_TRUE(state_.searchHistory.entries.empty());
    EXPECT_NE(pane.search_request_id, 0u) << "the search location was loaded";

    // A search replaced in place leaves the back history as it was, so the serial is what shows
    // that the view has changed.
    const uint64_t serial = pane.view_serial;
    Type(L"report2");
    RunOmnibarSearch(state_, true);
    EXPECT_EQ(pane.path, L"quorl:search:path:C:\\Docs report2");
    EXPECT_EQ(BackPaths(pane), std::vector<std::wstring>{kDocs}) << "the shorter search is not in the history";
    EXPECT_GT(pane.view_serial, serial);
    EXPECT_EQ(pane.search_text, L"report2");

    // One step back reaches the folder, because neither of the two live searches was left behind
    // as a stop on the way.
    quorl::GoBack(state_);
    EXPECT_EQ(pane.path, kDocs);
}

TEST_F(SearchRunTest, BlanksAroundAWordAreNotSearchedFor) {
    const std::wstring texts[] = {L" \t report \r\n", L"\r\nreport", L"report\t", L"\n\n report"};
    // ActivePaneAt clears the tabs first, so every text starts from a fresh pane in the folder and
    // no pass can succeed on the location of the one before.
    for (const std::wstring& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        Pane& pane = ActivePaneAt(kDocs);
        // An empty folder also turns the scope option off, so the expected location has no path:
        // part.
        ScopeOn(L"");
        Type(text);
        RunOmnibarSearch(state_, false);
        EXPECT_EQ(pane.path, L"quorl:search:report");
        EXPECT_EQ(pane.search_text, L"report");
    }
}

TEST_F(SearchRunTest, BlankTextSearchesOnlyLiveInASearchTab) {
    struct Case {
        const char* name;
        std::wstring location;
        bool live;
        std::wstring scope;
        std::wstring expected;  // the pane's location afterwards
    };
    // Enter with blank text leaves the pane where it is. Typing does the same in a folder, but in
    // a search tab it goes on to a search without name words, and only the scope survives: "report
    // path:C:\Docs" becomes "path:C:\Docs".
    const Case cases[] = {
        {"Enter in a folder", kDocs, false, L"", kDocs},
        {"typing in a folder", kDocs, true, L"", kDocs},
        {"Enter in a search tab", L"quorl:search:report", false, L"", L"quorl:search:report"},
        {"typing in a search tab", L"quorl:search:report", true, L"", L"quorl:search:"},
        {"typing in a scoped search tab", L"quorl:search:report path:C:\\Docs", true, kDocs,
         L"quorl:search:path:C:\\Docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(c.location);
        ScopeOn(c.scope);
        // The fixture's state outlives one pass of the loop, so the due time is reset to keep the
        // check below about this case alone.
        state_.omnibar.historyDue = 0;
        Type(L"  \r\n\t");
        RunOmnibarSearch(state_, c.live);
        EXPECT_EQ(pane.path, c.expected);
        // Holds for the cases that move as well: an emptied search replaces the one before it and
        // adds no step back.
        EXPECT_TRUE(pane.back_paths.empty());
        EXPECT_EQ(state_.omnibar.historyDue, 0u) << "an empty search is not put in the history";
        // Only a case that moved has run a search, so only there are the stored text and the
        // request looked at.
        if (c.expected != c.location) {
            EXPECT_EQ(pane.search_text, L"");
            EXPECT_NE(pane.search_request_id, 0u) << "the empty name search was started";
        }
    }
}

TEST_F(SearchRunTest, AContentSearchWithoutTextAsksForTextOverAnEmptyList) {
    // The pane is set up in the middle of a content search that already has two rows. The number
    // 77 is used for the request, the generation and the key alike, so each trace of the request
    // can be seen to go.
    Pane& pane = ActivePaneAt(L"quorl:search:content:budget");
    pane.SetListing(ListingOfPaths({L"C:\\a\\x.txt", L"C:\\b\\y.txt"}));
    pane.content_search_running = true;
    pane.search_request_id = 77;
    pane.requested_generation = 77;
    pane.loading = true;
    state_.searchKeys[77] = 77;
    state_.omnibar.contentSearch = true;
    Type(L" ");

    RunOmnibarSearch(state_, true);

    // The location still names the old text although the omnibar is blank. The prompt and the
    // emptied list are laid over it, and the pane does not navigate.
    EXPECT_EQ(pane.path, L"quorl:search:content:budget") << "no search ran";
    EXPECT_EQ(pane.banner_title, L"Enter text to find in files");
    EXPECT_EQ(pane.banner_text, L"");
    ASSERT_TRUE(pane.listing);
    EXPECT_TRUE(pane.listing->empty());
    EXPECT_FALSE(pane.loading);
    EXPECT_FALSE(pane.content_search_running);
    EXPECT_EQ(pane.search_request_id, 0u);
    EXPECT_TRUE(state_.searchKeys.empty()) << "the abandoned request's answer has nowhere to go";
    EXPECT_TRUE(pane.search_content_option);
    // The flag records that the location shown no longer has a search behind it. The next run with
    // text clears it, as checked further down.
    EXPECT_TRUE(pane.search_restart_pending);
    EXPECT_EQ(pane.search_text, L"");

    // Typing the same text again searches, although the location is the one shown already.
    Type(L"budget");
    RunOmnibarSearch(state_, true);
    EXPECT_EQ(pane.path, L"quorl:search:content:budget");
    EXPECT_FALSE(pane.search_restart_pending);
    EXPECT_EQ(pane.search_text, L"budget");
    EXPECT_NE(pane.banner_title, L"Enter text to find in files");
}

TEST_F(SearchRunTest, AContentSearchWithoutTextInAFolderChangesNothing) {
    // The same blank content search as in the test before, but from a folder: no prompt appears,
    // and the folder's single row stays.
    Pane& pane = ActivePaneAt(kDocs);
    pane.SetListing(ListingOfPaths({L"C:\\Docs\\x.txt"}));
    state_.omnibar.contentSearch = true;
    Type(L"");
    RunOmnibarSearch(state_, false);
    EXPECT_EQ(pane.path, kDocs);
    EXPECT_EQ(pane.banner_title, L"");
    ASSERT_TRUE(pane.listing);
    EXPECT_EQ(pane.listing->size(), 1u);
}

TEST_F(SearchRunTest, SwitchingTheKindEmptiesTheRowsAndTheSameKindKeepsThem) {
    struct Case {
        const char* name;
        bool content;
        std::wstring text;
        std::wstring location;
        bool rows_kept;
    };
    const Case cases[] = {
        {"names to contents", true, L"report", L"quorl:search:content:report", false},
        {"names to names", false, L"report2", L"quorl:search:report2", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(L"quorl:search:report");
        // The snapshot is kept so that the pane's listing can be compared with it after the run. A
        // row count alone would not tell old rows from new ones.
        const quorl::app::ListingSnapshot rows = ListingOfPaths({L"C:\\a\\report.txt", L"C:\\b\\report.doc"});
        pane.SetListing(rows);
        // Derives the state of a name search from the location first. The run needs a known
        // earlier kind to differ from, and the assertion below makes sure that it is there.
        pane.SyncSearchState();
        ASSERT_FALSE(pane.search_content_option);
        state_.omnibar.contentSearch = c.content;
        Type(c.text);

        RunOmnibarSearch(state_, true);

        EXPECT_EQ(pane.path, c.location);
        EXPECT_EQ(pane.search_content_option, c.content);
        ASSERT_TRUE(pane.listing);
        if (c.rows_kept) {
            EXPECT_EQ(pane.listing, rows) << "the old results stay until the new ones come";
        } else {
            EXPECT_TRUE(pane.listing->empty());
        }
    }
}

TEST_F(SearchRunTest, AContentSearchKeepsTheNameWordsOfAContentSearchAndTheScope) {
    struct Case {
        const char* name;
        std::wstring location;
        std::wstring scope;
        std::wstring expected;
    };
    // The expected queries put the scope first, then the content term, then the name words. In the
    // third case "report content:old" with the text "budget" becomes "content:budget report": the
    // old content term is replaced and the name word stays. In the last one D:\x gives way to the
    // omnibar's folder.
    const Case cases[] = {
        {"from a folder", kDocs, kDocs, L"quorl:search:path:C:\\Docs content:budget"},
        {"name words of a name search go", L"quorl:search:report", L"", L"quorl:search:content:budget"},
        {"name words of a content search stay", L"quorl:search:report content:old", L"",
         L"quorl:search:content:budget report"},
        {"the scope follows the omnibar", L"quorl:search:content:old path:D:\\x", kDocs,
         L"quorl:search:path:C:\\Docs content:budget"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pane& pane = ActivePaneAt(c.location);
        ScopeOn(c.scope);
        state_.omnibar.contentSearch = true;
        Type(L"budget");
        RunOmnibarSearch(state_, false);
        EXPECT_EQ(pane.path, c.expected);
        // The stored text is just what was typed, without the name words carried over into the
        // location.
        EXPECT_EQ(pane.search_text, L"budget");
        EXPECT_TRUE(pane.search_content_option);
    }
}

TEST_F(SearchRunTest, TheFinalRunIsRecordedAtOnce) {
    Pane& pane = ActivePaneAt(kDocs);
    ScopeOn(L"");
    // Stands for a live run still waiting to be recorded. The final run clears it, so the same
    // search is not recorded a second time later.
    state_.omnibar.historyDue = 12345;
    Type(L"Report");
    RunOmnibarSearch(state_, false);
    EXPECT_EQ(pane.path, L"quorl:search:Report");
    EXPECT_EQ(state_.omnibar.historyDue, 0u);
    ASSERT_EQ(state_.searchHistory.entries.size(), 1u);
    // The entry's query is in lower case, while its path keeps the case that was typed.
    EXPECT_EQ(state_.searchHistory.entries.front().query, L"report");
    EXPECT_EQ(state_.searchHistory.entries.front().path, L"quorl:search:Report");
}

TEST_F(SearchRunTest, EnterOnTheSameSearchRunsRestoredResultsAgain) {
    Pane& pane = ActivePaneAt(L"quorl:search:report");
    pane.SetListing(ListingOfPaths({L"C:\\a\\report.txt", L"C:\\b\\report.doc"}));
    // Row 1 is report.doc, the second path. It is the one expected in restore_path after the new
    // run.
    pane.SelectOnly(1);
    pane.StopSearch();
    ASSERT_TRUE(pane.results_frozen);
    // The notice is read from the pane, so the later comparison does not depend on its wording.
    const std::wstring stopped_notice = pane.banner_title;
    ASSERT_FALSE(stopped_notice.empty());
    ScopeOn(L"");
    Type(L"report");

    // The text gives the location already shown. A live run then leaves the frozen results alone,
    // and only the final run below starts a request for them.
    RunOmnibarSearch(state_, true);
    EXPECT_TRUE(pane.results_frozen) << "a pause in typing does not re-run a restored search";
    EXPECT_EQ(pane.search_request_id, 0u);

    RunOmnibarSearch(state_, false);
    EXPECT_EQ(pane.path, L"quorl:search:report");
    EXPECT_FALSE(pane.results_frozen);
    EXPECT_NE(pane.search_request_id, 0u);
    EXPECT_NE(pane.banner_title, stopped_notice) << "the stopped notice goes with the new run";
    EXPECT_TRUE(pane.search_unavailable) << "no index host takes the run here, and the pane says so";
    EXPECT_EQ(pane.restore_path, L"C:\\b\\report.doc") << "the focused row is found again after the run";
    ASSERT_EQ(state_.searchHistory.entries.size(), 1u);
    EXPECT_EQ(state_.searchHistory.entries.front().path, L"quorl:search:report");
}

TEST_F(SearchRunTest, NothingRunsDuringAComposition) {
    Pane& pane = ActivePaneAt(kDocs);
    state_.omnibar.composing = true;
    state_.omnibar.liveQueryDue = 99;
    Type(L"report");
    // Even a final run is refused while an input method is composing, and the waiting live query
    // is dropped along with it.
    RunOmnibarSearch(state_, false);
    EXPECT_EQ(pane.path, kDocs);
    EXPECT_EQ(state_.omnibar.liveQueryDue, 0u);
}

TEST(MakeSearchLocation, PutsTheQueryAfterThePrefixUnescaped) {
    // Colons, quotes and bars have a meaning in a query, so they have to arrive unchanged. An
    // empty query gives the bare prefix.
    EXPECT_EQ(quorl::MakeSearchLocation(L"a:b \"c\" | d"), L"quorl:search:a:b \"c\" | d");
    EXPECT_EQ(quorl::MakeSearchLocation(L""), L"quorl:search:");
}

TEST(SyncSearchState, DerivesTheOmnibarStateFromASearchLocation) {
    struct Case {
        const char* name;
        std::wstring location;
        std::vector<std::wstring> back;
        std::wstring text;
        std::wstring folder;
        bool scoped;
        bool content;
    };
    // Without a scope in the query the folder comes from the back history, while the scope option
    // stays off. In the third case the newest entry is itself a search and is passed over for
    // C:\Docs. In the fourth the newest entry that is no search is quorl:recent, which is no
    // folder, so the result is empty and C:\Docs further back is not used.
    const Case cases[] = {
        {"a scoped name search", L"quorl:search:report path:C:\\Docs", {}, L"report", L"C:\\Docs", true, false},
        {"a content search", L"quorl:search:content:Budget path:D:\\Work", {}, L"Budget", L"D:\\Work", true, true},
        {"no scope: the folder searched from", L"quorl:search:report", {L"\\\\?\\C:\\Docs", L"quorl:search:rep"}, L"report",
         L"\\\\?\\C:\\Docs", false, false},
        {"no scope and a virtual location before", L"quorl:search:report", {L"\\\\?\\C:\\Docs", L"quorl:recent"},
         L"report", L"", false, false},
        {"the search without a query", L"quorl:search", {}, L"", L"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pane has no state location yet, so the state does not match the path and has to be
        // derived.
        Pane pane;
        pane.path = c.location;
        pane.back_paths.assign(c.back.begin(), c.back.end());
        pane.SyncSearchState();
        EXPECT_EQ(pane.search_state_location, c.location);
        EXPECT_EQ(pane.search_text, c.text);
        EXPECT_EQ(pane.search_scope_folder, c.folder);
        EXPECT_EQ(pane.search_scope_option, c.scoped);
        EXPECT_EQ(pane.search_content_option, c.content);
    }
}

TEST(SyncSearchState, KeepsAStateThatBelongsToTheLocation) {
    Pane pane;
    pane.path = L"quorl:search:report";
    // A state location equal to the path marks the state as current. The text with its trailing
    // blank and the content option both differ from what the path would give, so deriving again
    // would show at once.
    pane.search_state_location = pane.path;
    pane.search_text = L"Report ";
    pane.search_content_option = true;
    pane.SyncSearchState();
    EXPECT_EQ(pane.search_text, L"Report ") << "the text the omnibar stored is not re-derived";
    EXPECT_TRUE(pane.search_content_option);

    Pane folder;
    folder.path = L"C:\\Docs";
    folder.search_text = L"kept";
    folder.SyncSearchState();
    EXPECT_EQ(folder.search_state_location, L"") << "a folder has no search to derive";
    EXPECT_EQ(folder.search_text, L"kept");
}

TEST(LastFolderLocation, IsTheReturnLocationElseTheNewestLocationThatIsNoSearch) {
    struct Case {
        const char* name;
        std::vector<std::wstring> back;
        const wchar_t* origin;  // null: none
        std::wstring expected;
    };
    // With C:\A, C:\B and two searches behind it, the pane returns to C:\B. A return location,
    // where there is one, wins over all of these.
    const Case cases[] = {
        {"the return location", {L"C:\\A", L"C:\\B"}, L"C:\\Origin", L"C:\\Origin"},
        {"the newest folder", {L"C:\\A", L"C:\\B", L"quorl:search:x", L"quorl:search:y"}, nullptr, L"C:\\B"},
        {"another quorl location counts", {L"C:\\A", L"quorl:recent", L"quorl:search:y"}, nullptr, L"quorl:recent"},
        {"only searches", {L"quorl:search:x"}, nullptr, L""},
        {"no history", {}, nullptr, L""},
    };
    for (const Case& c : cases) {
        Pane pane;
        pane.path = L"quorl:search:now";
        pane.back_paths.assign(c.back.begin(), c.back.end());
        if (c.origin != nullptr) {
            // The location counts together with its flag, so both are set, and a case without an
            // origin leaves both alone.
            pane.search_origin = c.origin;
            pane.has_search_origin = true;
        }
        EXPECT_EQ(LastFolderLocation(pane), c.expected) << c.name;
    }
}

// The history writer is pointed at a file of the test, so that a posted save shows as a written
// file once the writer has been stopped (which writes what is pending).
class SearchHistoryFeedTest : public testing::Test {
protected:
    void SetUp() override {
        // Saving depends on this flag. The last test turns it off to show that nothing is written
        // then.
        state_.searchHistory.persistent = true;
        target_ = folder_.Child(L"search_history.json");
        // The writer is stopped before it starts again with the new target, so that saves of these
        // tests go to the temporary folder.
        state_.searchHistoryWriter.Stop();
        state_.searchHistoryWriter.Start(target_);
    }

    // Whether a save was posted since the writer was (re)started.
    bool SavePosted() {
        // Stopping comes before the look at the disk: it writes a pending save, so no waiting is
        // needed and the answer does not depend on timing.
        state_.searchHistoryWriter.Stop();
        const bool written = quorl::test::FileExists(target_);
        if (written) {
            // The file is removed so that the next call reports only saves posted after this one.
            EXPECT_TRUE(DeleteFileW(target_.c_str()));
        }
        state_.searchHistoryWriter.Start(target_);
        return written;
    }

    quorl::AppState state_;
    quorl::test::TempDir folder_;
    std::wstring target_;
};

TEST_F(SearchHistoryFeedTest, RecordsSearchLocationsWithTheirTitleAndSavesChanges) {
    // The query recorded is the words in lower case. The path: part stays out of it, though it is
    // part of the location.
    quorl::RecordSearchHistory(state_, L"quorl:search:Report path:C:\\x");
    ASSERT_EQ(state_.searchHistory.entries.size(), 1u);
    EXPECT_EQ(state_.searchHistory.entries[0].query, L"report");
    EXPECT_TRUE(SavePosted());

    quorl::RecordSearchHistory(state_, L"quorl:search:Report path:C:\\x");
    EXPECT_EQ(state_.searchHistory.entries.size(), 1u);
    EXPECT_FALSE(SavePosted()) << "the same search twice in a row changes nothing to save";

    quorl::RecordSearchHistory(state_, L"quorl:search:ext:pdf");
    ASSERT_EQ(state_.searchHistory.entries.size(), 2u);
    EXPECT_EQ(state_.searchHistory.entries[0].query, L"ext:pdf") << "a search without words is named by its query";
    EXPECT_TRUE(SavePosted());

    // A folder, another virtual location and a search with an empty or blank query are all left
    // out. The count is checked after each, and one look at the writer afterwards covers all four.
    for (const wchar_t* location : {L"C:\\Docs", L"quorl:recent", L"quorl:search:", L"quorl:search:  "}) {
        quorl::RecordSearchHistory(state_, location);
        EXPECT_EQ(state_.searchHistory.entries.size(), 2u) << testing::PrintToString(std::wstring(location));
    }
    EXPECT_FALSE(SavePosted());
}

TEST_F(SearchHistoryFeedTest, AHistoryThatIsNotKeptIsNotSaved) {
    state_.searchHistory.persistent = false;
    quorl::RecordSearchHistory(state_, L"quorl:search:report");
    // The entry is still held in memory for this run of the program. Only the save is left out.
    EXPECT_EQ(state_.searchHistory.entries.size(), 1u);
    EXPECT_FALSE(SavePosted());
}

}  // namespace
