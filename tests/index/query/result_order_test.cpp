/*
 * Checks how file hits are ordered, how a page is cut from the hits a finished walk kept, and how
 * two result sets are merged into one. The comparison tests pin down the order that the expected
 * lists of the paging and merging tests then rely on. Relevance overrides the sort key; otherwise
 * key 2 orders by size, key 3 by date and others by name, while the paging and merging tests use
 * key 0 for the order found. Whether a walk can serve another order depends on its total matching
 * the number of hits it kept.
 */
#include "index/query/result_order.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "index/query/file_name_results.h"
#include "index/query/folder_search.h"
#include "index/query/folder_search_request.h"
#include "index/query/query.h"
#include "index/query/result_merge.h"

namespace quorl {
namespace {

// The name is the part after the last backslash. Without a backslash rfind gives npos, which wraps
// to 0 when 1 is added, so the whole text becomes the name.
index::FileNameHit Hit(std::wstring path, uint64_t size = 0, uint64_t modified = 0, bool folder = false) {
    index::FileNameHit hit;
    hit.name = path.substr(path.rfind(L'\\') + 1);
    // Has to follow the line that reads the name, because the move leaves path without a
    // dependable value.
    hit.path = std::move(path);
    hit.size = size;
    hit.modified = modified;
    hit.is_folder = folder;
    return hit;
}

// The offset keeps its default. The limit of 100 exceeds the largest input here, the 80 hits of
// the long merge, so nothing is cut unless a test sets its own page.
FolderSearchRequest Ordered(bool relevance, uint8_t sortKey, bool descending, std::wstring query = {}) {
    FolderSearchRequest request;
    request.query = std::move(query);
    request.relevance = relevance;
    request.sort_key = sortKey;
    request.descending = descending;
    request.limit = 100;
    return request;
}

// Comparing these lists checks the count, the order and the exact spelling of the hits in one
// step.
std::vector<std::wstring> PathsOf(const std::vector<index::FileNameHit>& hits) {
    std::vector<std::wstring> paths;
    for (const index::FileNameHit& hit : hits) paths.push_back(hit.path);
    return paths;
}

TEST(CompareHitNames, ComparesNamesThenPathsIgnoringCase) {
    struct Case {
        const char* name;
        std::wstring a;
        std::wstring b;
        // Compared for equality and not just by sign, so the function has to return exactly -1, 0
        // or 1.
        int expected;
    };
    // The first row gives the smaller name the larger path, to show that paths matter only once
    // the names are equal. The comparison also folds letters such as Ä, which FoldCase leaves
    // alone.
    const Case cases[] = {
        {"names decide", L"Z:\\b\\apple", L"A:\\a\\Banana", -1},
        {"names in another case are equal, the paths decide", L"C:\\y\\Report", L"C:\\x\\report", 1},
        {"equal names order by their paths", L"C:\\a\\x.txt", L"C:\\b\\x.txt", -1},
        {"the same path in another case", L"C:\\A\\X.TXT", L"c:\\a\\x.txt", 0},
        {"letters beyond ASCII fold too", L"C:\\Ärger", L"C:\\ärger", 0},
        {"a shorter name first", L"C:\\ab", L"C:\\abc", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareHitNames(Hit(c.a), Hit(c.b)), c.expected) << c.name;
        // Swapping the arguments must flip the sign; a sort built on a comparison without this
        // property has no defined result.
        EXPECT_EQ(CompareHitNames(Hit(c.b), Hit(c.a)), -c.expected) << c.name;
    }
}

TEST(HitRanksBefore, OrdersByTheRequestWithTheNameAsTieBreak) {
    struct Case {
        const char* name;
        FolderSearchRequest request;
        index::FileNameHit a;
        index::FileNameHit b;
        bool aFirst;
    };
    // Reversing turns the tie-break around as well: two hits of size 5 named a and b come out as
    // b, a. Relevance ignores the descending flag, puts "report" before "myreport" for the query
    // "rep", and falls back to ascending names on equal scores.
    const Case cases[] = {
        {"by size, smaller first", Ordered(false, 2, false), Hit(L"C:\\z", 1), Hit(L"C:\\a", 2), true},
        {"by size reversed, larger first", Ordered(false, 2, true), Hit(L"C:\\z", 1), Hit(L"C:\\a", 2), false},
        {"by size, equal sizes by name", Ordered(false, 2, false), Hit(L"C:\\a", 5), Hit(L"C:\\b", 5), true},
        {"by size reversed, equal sizes by the later name", Ordered(false, 2, true), Hit(L"C:\\a", 5),
         Hit(L"C:\\b", 5), false},
        {"by date, older first", Ordered(false, 3, false), Hit(L"C:\\z", 0, 10), Hit(L"C:\\a", 0, 20), true},
        {"by date reversed", Ordered(false, 3, true), Hit(L"C:\\z", 0, 10), Hit(L"C:\\a", 0, 20), false},
        {"by date, size is not read", Ordered(false, 3, false), Hit(L"C:\\a", 9, 7), Hit(L"C:\\b", 1, 7), true},
        {"by name", Ordered(false, 1, false), Hit(L"C:\\b"), Hit(L"C:\\A"), false},
        {"by name reversed", Ordered(false, 1, true), Hit(L"C:\\b"), Hit(L"C:\\A"), true},
        {"any other key is by name", Ordered(false, 9, false), Hit(L"C:\\a", 9), Hit(L"C:\\b", 1), true},
        {"equal names by path", Ordered(false, 1, false), Hit(L"D:\\x"), Hit(L"C:\\x"), false},
        {"by relevance, the better name first", Ordered(true, 0, false, L"rep"), Hit(L"C:\\myreport"),
         Hit(L"C:\\report"), false},
        {"by relevance, reversing does not apply", Ordered(true, 0, true, L"rep"), Hit(L"C:\\myreport"),
         Hit(L"C:\\report"), false},
        {"by relevance, a folder ranks higher", Ordered(true, 0, false, L"rep"), Hit(L"C:\\report", 0, 0, true),
         Hit(L"C:\\report.txt"), true},
        {"by relevance, equal scores by name", Ordered(true, 0, false, L"rep"), Hit(L"C:\\rep-b"),
         Hit(L"C:\\rep-a"), false},
    };
    for (const Case& c : cases) {
        const index::Query query = index::ParseQuery(c.request.query);
        EXPECT_EQ(HitRanksBefore(c.a, c.b, c.request, query), c.aFirst) << c.name;
        // Only holds for pairs that differ somewhere in the order. Two hits with the same rank
        // would give false both ways, so such a pair cannot go in this table.
        EXPECT_EQ(HitRanksBefore(c.b, c.a, c.request, query), !c.aFirst) << c.name;
    }
}

// The hits of a finished walk that kept every match, in the order found.
FolderSearchState FinishedWalk(std::vector<index::FileNameHit> hits, const FolderSearchRequest& walked) {
    FolderSearchState state;
    // Read before the move on the next line empties the vector. A total equal to the number of
    // hits marks the walk as having dropped nothing.
    state.total = hits.size();
    state.hits = std::move(hits);
    // The order the walk used, which may differ from the one a later page asks for.
    state.request = walked;
    state.finished = true;
    state.complete = true;
    return state;
}

TEST(SnapshotFolderSearchResults, SortsAndPagesTheKeptHitsInTheRequestedOrder) {
    // Walked by relevance; every match was kept, so any order can be served.
    const FolderSearchState state = FinishedWalk(
        {Hit(L"C:\\d\\report.txt", 30), Hit(L"C:\\a\\b.txt", 10), Hit(L"C:\\c\\a.txt", 20), Hit(L"C:\\b\\a.txt", 20),
         Hit(L"C:\\e\\rep", 5)},
        Ordered(true, 0, false, L"rep"));
    struct Case {
        const char* name;
        FolderSearchRequest request;
        uint64_t offset;
        uint64_t limit;
        std::vector<std::wstring> expected;
    };
    // By size reversed the hits run 30, 20, 20, 10, 5, and the two of size 20 are settled by path
    // with the later one first. In the overflow row 4 plus the largest uint64_t wraps to 3, so an
    // end computed by plain addition would lie before the start; the last hit is expected instead.
    const Case cases[] = {
        {"by name, equal names by path", Ordered(false, 1, false), 0, 100,
         {L"C:\\b\\a.txt", L"C:\\c\\a.txt", L"C:\\a\\b.txt", L"C:\\e\\rep", L"C:\\d\\report.txt"}},
        {"by size reversed, equal sizes the later name first", Ordered(false, 2, true), 0, 100,
         {L"C:\\d\\report.txt", L"C:\\c\\a.txt", L"C:\\b\\a.txt", L"C:\\a\\b.txt", L"C:\\e\\rep"}},
        {"a page of it", Ordered(false, 2, true), 1, 2, {L"C:\\c\\a.txt", L"C:\\b\\a.txt"}},
        {"a page running past the end", Ordered(false, 2, true), 3, 100, {L"C:\\a\\b.txt", L"C:\\e\\rep"}},
        {"a limit that overflows with the offset", Ordered(false, 2, true), 4,
         std::numeric_limits<uint64_t>::max(), {L"C:\\e\\rep"}},
        {"a page beyond the end", Ordered(false, 2, true), 5, 100, {}},
        {"no hits asked for", Ordered(false, 2, true), 0, 0, {}},
        {"by relevance", Ordered(true, 0, false, L"rep"), 0, 2, {L"C:\\e\\rep", L"C:\\d\\report.txt"}},
        {"unordered keeps the order found", Ordered(false, 0, true), 1, 3,
         {L"C:\\a\\b.txt", L"C:\\c\\a.txt", L"C:\\b\\a.txt"}},
    };
    for (const Case& c : cases) {
        // A copy, because the table is const and each row sets its own page.
        FolderSearchRequest request = c.request;
        request.offset = c.offset;
        request.limit = c.limit;
        const index::FileNameResults page = SnapshotFolderSearchResults(request, state);
        EXPECT_EQ(PathsOf(page.hits), c.expected) << c.name;
        // The total counts all matches whatever the page holds, even when it is empty.
        EXPECT_EQ(page.total, 5u) << c.name;
        EXPECT_EQ(page.error, 0u) << c.name;
    }
    // Pages in the order found depend on this: sorting for one request must not disturb the hits
    // kept for the next.
    EXPECT_EQ(PathsOf(state.hits)[0], L"C:\\d\\report.txt") << "the state keeps its own order";
}

TEST(SnapshotFolderSearchResults, RefusesAnotherOrderOnlyWhenTheWalkDroppedMatches) {
    // Found as b, then a, so serving them by name needs a real sort.
    FolderSearchState state = FinishedWalk({Hit(L"C:\\b", 1), Hit(L"C:\\a", 2)}, Ordered(true, 0, false, L"x"));
    state.error = ERROR_ACCESS_DENIED;
    FolderSearchRequest byName = Ordered(false, 1, false, L"x");

    index::FileNameResults page = SnapshotFolderSearchResults(byName, state);
    EXPECT_EQ(PathsOf(page.hits), (std::vector<std::wstring>{L"C:\\a", L"C:\\b"})) << "below the cap";
    EXPECT_EQ(page.error, static_cast<uint32_t>(ERROR_ACCESS_DENIED)) << "the walk's error is passed on";

    // Two hits are kept but three matches were counted, so one was dropped. It could belong
    // anywhere in the order by name, so the request is refused without hits, and
    // ERROR_INVALID_PARAMETER takes the place of the walk's own error.
    state.total = 3;
    page = SnapshotFolderSearchResults(byName, state);
    EXPECT_TRUE(page.hits.empty());
    EXPECT_EQ(page.error, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(page.total, 3u);
}

TEST(MergeSearchResults, DropsTheLaterOfTwoPathsThatDifferOnlyInCase) {
    index::FileNameResults first;
    first.hits = {Hit(L"C:\\a\\x.txt"), Hit(L"C:\\a\\y.txt")};
    first.total = 2;
    index::FileNameResults second;
    second.hits = {Hit(L"c:\\A\\X.TXT"), Hit(L"C:\\a\\z.txt")};
    second.total = 2;
    struct Case {
        const char* name;
        FolderSearchRequest request;
        bool drop;
        std::vector<std::wstring> expected;
        uint64_t total;
    };
    // Each duplicate dropped also lowers the total: 2 + 2 - 1 gives 3, and without dropping it
    // stays 4. The spelling that survives is the one from the first set, even when the order is
    // reversed.
    const Case cases[] = {
        {"unordered, duplicates dropped", Ordered(false, 0, false), true,
         {L"C:\\a\\x.txt", L"C:\\a\\y.txt", L"C:\\a\\z.txt"}, 3},
        {"unordered, duplicates kept", Ordered(false, 0, false), false,
         {L"C:\\a\\x.txt", L"C:\\a\\y.txt", L"c:\\A\\X.TXT", L"C:\\a\\z.txt"}, 4},
        {"by name, duplicates dropped", Ordered(false, 1, false), true,
         {L"C:\\a\\x.txt", L"C:\\a\\y.txt", L"C:\\a\\z.txt"}, 3},
        {"by name reversed, duplicates dropped", Ordered(false, 1, true), true,
         {L"C:\\a\\z.txt", L"C:\\a\\y.txt", L"C:\\a\\x.txt"}, 3},
    };
    for (const Case& c : cases) {
        // The same two sets serve each row, so they are passed without std::move.
        const index::FileNameResults merged = MergeSearchResults(c.request, first, second, c.drop);
        EXPECT_EQ(PathsOf(merged.hits), c.expected) << c.name;
        EXPECT_EQ(merged.total, c.total) << c.name;
    }
}

TEST(MergeSearchResults, KeepsTheFirstSetsSpellingOfEveryDuplicateInALongOrderedMerge) {
    // Enough hits that the sort is no longer a simple insertion, and duplicates that rank alike.
    index::FileNameResults first;
    index::FileNameResults second;
    std::vector<std::wstring> expected;
    for (int i = 0; i < 40; ++i) {
        // Padded to two digits so that the order by name is the numeric order; otherwise f10 would
        // come before f2.
        const std::wstring number = (i < 10 ? L"0" : L"") + std::to_wstring(i);
        first.hits.push_back(Hit(L"C:\\a\\f" + number + L".txt", 1));
        // The same path in capitals. It compares equal to its partner, so the sort order alone
        // does not decide which spelling comes first.
        second.hits.push_back(Hit(L"C:\\A\\F" + number + L".TXT", 1));
        expected.push_back(L"C:\\a\\f" + number + L".txt");
    }
    first.total = second.total = 40;
    // Keeps the second set from lining up with the first, so duplicates do not meet by position.
    std::reverse(second.hits.begin(), second.hits.end());
    // Key 1 orders by name. Key 2 orders by size, which is 1 for each hit, so the names decide
    // again and one expected list fits both.
    for (const uint8_t sortKey : {uint8_t{1}, uint8_t{2}}) {
        const index::FileNameResults merged = MergeSearchResults(Ordered(false, sortKey, false), first, second, true);
        // Widened to int because a uint8_t would be printed as a character.
        EXPECT_EQ(PathsOf(merged.hits), expected) << "sort key " << int{sortKey};
        EXPECT_EQ(merged.total, 40u) << "sort key " << int{sortKey};
    }
}

TEST(MergeSearchResults, TakesTheFirstErrorSumsTotalsAndPages) {
    struct Case {
        const char* name;
        uint32_t firstError;
        uint32_t secondError;
        uint64_t offset;
        uint64_t limit;
        uint32_t error;
        std::vector<std::wstring> expected;
    };
    const Case cases[] = {
        {"the first set's error", 5, 53, 0, 10, 5, {L"C:\\1", L"C:\\2", L"C:\\3"}},
        {"the second's when the first has none", 0, 53, 0, 10, 53, {L"C:\\1", L"C:\\2", L"C:\\3"}},
        {"a page", 0, 0, 1, 1, 0, {L"C:\\2"}},
        {"a page past the end", 0, 0, 3, 1, 0, {}},
        {"an offset and limit that overflow", 0, 0, 2, std::numeric_limits<uint64_t>::max(), 0, {L"C:\\3"}},
    };
    for (const Case& c : cases) {
        index::FileNameResults first;
        first.hits = {Hit(L"C:\\1"), Hit(L"C:\\2")};
        // Larger than the number of hits supplied, as if these were pages of longer results. The
        // expected 47 is 40 + 7, which shows that totals are added and not counted from the hits.
        first.total = 40;
        first.error = c.firstError;
        index::FileNameResults second;
        second.hits = {Hit(L"C:\\3")};
        second.total = 7;
        second.error = c.secondError;
        FolderSearchRequest request = Ordered(false, 0, false);
        request.offset = c.offset;
        request.limit = c.limit;
        // The sets can be given away here because each pass builds them anew.
        const index::FileNameResults merged = MergeSearchResults(request, std::move(first), std::move(second), true);
        EXPECT_EQ(merged.error, c.error) << c.name;
        EXPECT_EQ(merged.total, 47u) << c.name;
        EXPECT_EQ(PathsOf(merged.hits), c.expected) << c.name;
    }
}

TEST(MergeSearchResults, ATotalNeverDropsBelowZero) {
    index::FileNameResults first;
    // Three spellings of one path within a single set, so duplicates are dropped there too. The
    // total stays at its default, and taking two off an unsigned zero would wrap to a huge number;
    // it has to stop at 0.
    first.hits = {Hit(L"C:\\x"), Hit(L"C:\\X"), Hit(L"c:\\x")};
    const index::FileNameResults merged = MergeSearchResults(Ordered(false, 0, false), first, {}, true);
    EXPECT_EQ(PathsOf(merged.hits), std::vector<std::wstring>{L"C:\\x"});
    EXPECT_EQ(merged.total, 0u);
}

}  // namespace
}  // namespace quorl
