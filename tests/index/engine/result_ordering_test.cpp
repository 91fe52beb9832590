/*
 * Checks the order in which queries return their hits, by score and by sort key. The ranking tests
 * build a small tree, pin the exact score of each match and then check the order and paging that
 * follow from it. The key tests run one table of expected orders twice, without and with the
 * precomputed order tables, so both routes must agree; they then change nodes or damage a table to
 * see how the engine copes. The last test checks the name comparison on its own.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/file_name_query.h"
#include "index/query/query.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::QueryBase;
using Names = std::vector<std::wstring>;

// The sort keys as the cases below show them: 0 is id order, 1 name, 2 size and 3 modified time.
// The ranking tests pass key 0 with ranked set, and then the score decides.
FileNameQuery Ordered(const wchar_t* text, uint32_t sortKey, bool descending, bool ranked = false,
                      uint32_t offset = 0, uint32_t limit = 100) {
    FileNameQuery request;
    request.text = text;
    request.sortKey = sortKey;
    request.descending = descending;
    request.ranked = ranked;
    request.offset = offset;
    request.limit = limit;
    return request;
}

Names HitNames(const QueryResult& result) {
    Names names;
    for (const FileNameHit& hit : result.hits) names.push_back(hit.name);
    return names;
}

// The scores of every match of a ranked query, by id.
std::vector<std::pair<int32_t, int32_t>> Scores(Engine& engine, const wchar_t* text) {
    const ParsedQuery query = ParseQuery(text);
    MatchSet matches;
    engine.CollectMatches(query, -1, false, false, matches, nullptr, 0);
    // The limit of 1000 is far above the number of nodes in these tests, so no match is dropped.
    // Sorting by id afterwards makes the expected lists independent of the order RankMatches
    // returns.
    std::vector<Engine::RankedMatch> ranked = engine.RankMatches(matches, query, 1000, nullptr, 0);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    std::vector<std::pair<int32_t, int32_t>> scores;
    for (const auto& entry : ranked) scores.emplace_back(entry.id, entry.score);
    return scores;
}

// The expected scores add up from three parts: 400 when the name is the unit, 300 when it starts
// with it, 200 when the unit follows a separator and 100 elsewhere; 24 less the name's length; and
// 40 for a folder. So the folder "a" gets 400 + 23 + 40 = 463 and "x_a" gets 200 + 21 = 221.
TEST(ResultRanking, OneUnitTermsScoreByWhereTheUnitStands) {
    Engine engine;
    QueryBase base;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    const int32_t folder = base.Add(engine, c, L"a", true);  // 1
    base.Add(engine, folder, L"xa", false);                   // 2
    base.Add(engine, folder, L"x_a", false);                  // 3
    base.Add(engine, folder, L"abc", false);                  // 4
    const int32_t sub = base.Add(engine, c, L"sub", true);    // 5
    base.Add(engine, sub, L"A", false);                       // 6
    const int32_t t = base.Add(engine, c, L"t", true);        // 7
    base.Add(engine, t, L"a", false);                         // 8
    base.Install(engine, false, false);

    EXPECT_EQ(Scores(engine, L"a"), (std::vector<std::pair<int32_t, int32_t>>{
                                        {1, 463}, {2, 122}, {3, 221}, {4, 321}, {6, 423}, {8, 423}}));
    const QueryResult ranked = engine.Query(Ordered(L"a", 0, false, true), nullptr, 0, nullptr);
    ASSERT_EQ(ranked.hits.size(), 6u);
    const Names paths = [&] {
        Names p;
        for (const auto& hit : ranked.hits) p.push_back(hit.path);
        return p;
    }();
    EXPECT_EQ(paths, (Names{L"C:\\a", L"C:\\sub\\A", L"C:\\t\\a", L"C:\\a\\abc", L"C:\\a\\x_a", L"C:\\a\\xa"}))
        << "equal scores in ascending id order";
    // Offset 2 skips the scores 463 and 423 (id 6), so the page holds id 8 with 423 and id 4 with
    // 321. The total still counts the six matches, not the page.
    const QueryResult page = engine.Query(Ordered(L"a", 0, false, true, 2, 2), nullptr, 0, nullptr);
    EXPECT_EQ(page.total, 6u);
    ASSERT_EQ(page.hits.size(), 2u);
    EXPECT_EQ(page.hits[0].path, L"C:\\t\\a");
    EXPECT_EQ(page.hits[1].path, L"C:\\a\\abc");

    // The best `heapSize` only, whatever their number.
    const ParsedQuery query = ParseQuery(L"a");
    MatchSet matches;
    engine.CollectMatches(query, -1, false, false, matches, nullptr, 0);
    // Ids 6 and 8 tie at 423 for the second place, and the lower id must be the one kept.
    std::vector<Engine::RankedMatch> best = engine.RankMatches(matches, query, 2, nullptr, 0);
    std::sort(best.begin(), best.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    ASSERT_EQ(best.size(), 2u);
    EXPECT_EQ(best[0].id, 1);
    EXPECT_EQ(best[1].id, 6);
}

// The same bonuses as for one unit, over higher bases: 600 for the whole name, 500 for its start,
// 400 after a separator and 300 inside a word. "reports" gets 500 + 17 + 40 = 557 and so passes
// "report.pdf" with 500 + 14, though both only start with the term.
TEST(ResultRanking, LongerTermsScoreByMatchKind) {
    Engine engine;
    QueryBase base;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    base.Add(engine, c, L"myreport", false);        // 1
    base.Add(engine, c, L"old-report.pdf", false);  // 2
    base.Add(engine, c, L"Report", false);          // 3
    base.Add(engine, c, L"report.pdf", false);      // 4
    base.Add(engine, c, L"reports", true);          // 5
    base.Install(engine, false, false);
    EXPECT_EQ(Scores(engine, L"report"),
              (std::vector<std::pair<int32_t, int32_t>>{{1, 316}, {2, 410}, {3, 618}, {4, 514}, {5, 557}}));
    EXPECT_EQ(HitNames(engine.Query(Ordered(L"report", 0, false, true), nullptr, 0, nullptr)),
              (Names{L"Report", L"reports", L"report.pdf", L"old-report.pdf", L"myreport"}));

    // Only filters: every name scores 1 and the bonuses, so folders and short names lead.
    ParsedQuery filters;
    // One group with one term that has no text, only a size condition, which the five nodes under
    // C: meet.
    filters.groups.emplace_back();
    filters.groups[0].emplace_back();
    filters.groups[0][0].size_op = SizeOp::AtLeast;
    MatchSet matches;
    engine.CollectMatches(filters, -1, false, true, matches, nullptr, 0);
    std::vector<Engine::RankedMatch> ranked = engine.RankMatches(matches, filters, 10, nullptr, 0);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    ASSERT_EQ(ranked.size(), 5u);
    // In id order, the base of 1 plus 24 less the length: "myreport" has 8 units and gets 16. The
    // last one, "reports", is the folder and adds 40.
    const int32_t expected[] = {1 + 16, 1 + 10, 1 + 18, 1 + 14, 1 + 40 + 17};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(ranked[i].score, expected[i]) << ranked[i].id;
}

// Folders and files with sizes and times for the key orders.
class KeyOrderTest : public testing::Test {
protected:
    // The values hold ties on purpose of the cases: file10 and File1 share size 300, and both
    // folders have size 0. Ids follow the order of the Add calls, with C: as 0.
    void Build(bool tables) {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        base_.Add(engine_, c, L"file10", false, 300, 30);  // 1
        base_.Add(engine_, c, L"file2", false, 100, 50);   // 2
        base_.Add(engine_, c, L"File1", false, 300, 10);   // 3
        base_.Add(engine_, c, L"file3", true, 0, 40);      // 4
        base_.Add(engine_, c, L"b-dir", true, 0, 20);      // 5
        base_.Add(engine_, c, L"big", false, 900, 20);     // 6
        base_.Install(engine_, false, tables);
    }

    // The empty text matches the six nodes under C:, while C: itself is in none of the expected
    // lists.
    Names Sorted(uint32_t key, bool descending) {
        return HitNames(engine_.Query(Ordered(L"", key, descending), nullptr, 0, nullptr));
    }

    // Install points the engine at the tables held here, so a test can change them after Build and
    // the next query sees the change.
    QueryBase base_;
    Engine engine_;
};

// Keys 2 and 3 keep folders ahead of files in both directions; descending reverses each part by
// itself. Under key 1 folders and files mix. For size, the tied File1 and file10 stand in name
// order, and descending turns them round as well.
const struct KeyCase {
    uint32_t key;
    bool descending;
    Names names;
} kKeyCases[] = {
    {0, false, {L"file10", L"file2", L"File1", L"file3", L"b-dir", L"big"}},
    {0, true, {L"big", L"b-dir", L"file3", L"File1", L"file2", L"file10"}},
    {1, false, {L"b-dir", L"big", L"File1", L"file2", L"file3", L"file10"}},
    {1, true, {L"file10", L"file3", L"file2", L"File1", L"big", L"b-dir"}},
    {2, false, {L"b-dir", L"file3", L"file2", L"File1", L"file10", L"big"}},
    {2, true, {L"file3", L"b-dir", L"big", L"file10", L"File1", L"file2"}},
    {3, false, {L"b-dir", L"file3", L"File1", L"big", L"file10", L"file2"}},
    {3, true, {L"file3", L"b-dir", L"file2", L"file10", L"big", L"File1"}},
};

TEST_F(KeyOrderTest, KeysOrderNumbersAsNumbersAndFoldersFirstBySizeAndDate) {
    Build(false);
    for (const KeyCase& c : kKeyCases) EXPECT_EQ(Sorted(c.key, c.descending), c.names) << c.key << c.descending;

    // A page of a key order: offset 100, limit 50 of 120 matches gives the last 20.
    Engine many;
    QueryBase manyBase;
    const int32_t root = manyBase.Add(many, -1, L"C:", true);
    for (int i = 0; i < 120; ++i) manyBase.Add(many, root, L"n" + std::to_wstring(i), false);
    manyBase.Install(many, false, false);
    const QueryResult page = many.Query(Ordered(L"", 1, false, false, 100, 50), nullptr, 0, nullptr);
    EXPECT_EQ(page.total, 120u);
    Names expected;
    // The names were added in number order, so position i holds the name with number i. Comparing
    // digits as text would put n10 right after n1 and give another page.
    for (int i = 100; i < 120; ++i) expected.push_back(L"n" + std::to_wstring(i));
    EXPECT_EQ(HitNames(page), expected);
    // As text, n99 would come first here.
    const QueryResult first = many.Query(Ordered(L"", 1, true, false, 0, 3), nullptr, 0, nullptr);
    EXPECT_EQ(HitNames(first), (Names{L"n119", L"n118", L"n117"}));
}

TEST_F(KeyOrderTest, OrderTablesGiveTheSameOrderWithChangedNodesMergedIn) {
    Build(true);
    // The same expected orders as without tables, ties included.
    for (const KeyCase& c : kKeyCases) EXPECT_EQ(Sorted(c.key, c.descending), c.names) << c.key << c.descending;

    // An overlay file and a renamed base file cannot be placed by the tables: they are sorted
    // apart and merged in.
    test::AddOverlayNode(engine_, 0, L"file7", false, 200);
    // The new name moves node 6 from second to first by name, while its size of 900 still puts it
    // last among the files.
    test::RenameBaseNode(engine_, 6, L"a-big");
    const struct {
        uint32_t key;
        bool descending;
        Names names;
    } cases[] = {
        {1, false, {L"a-big", L"b-dir", L"File1", L"file2", L"file3", L"file7", L"file10"}},
        {1, true, {L"file10", L"file7", L"file3", L"file2", L"File1", L"b-dir", L"a-big"}},
        {2, false, {L"b-dir", L"file3", L"file2", L"file7", L"File1", L"file10", L"a-big"}},
        {2, true, {L"file3", L"b-dir", L"a-big", L"file10", L"File1", L"file7", L"file2"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Sorted(c.key, c.descending), c.names) << c.key << c.descending;
}

TEST_F(KeyOrderTest, TheTableDecidesAndOneThatMissesNodesIsNotTrusted) {
    Build(true);
    // A name table in reverse: the walk follows the table, which shows the route was taken.
    std::vector<uint32_t>& names = base_.order_tables[0];
    // The engine reads this same vector, so the reversal takes effect without another Install.
    std::reverse(names.begin(), names.end());
    EXPECT_EQ(Sorted(1, false), (Names{L"file10", L"file3", L"file2", L"File1", L"big", L"b-dir"}));
    // The size table lists its folders first; descending walks each part backwards.
    std::vector<int32_t> ids = {1, 2, 3, 4, 5, 6};
    // Called directly, the function reorders the ids in place. Ascending by size is 5, 4 for the
    // folders and 2, 3, 1, 6 for the files; each part backwards gives 4, 5 and then 6, 1, 3, 2.
    // Walking the whole table backwards would put the files first.
    engine_.OrderMatchIds(ids, 2, true);
    EXPECT_EQ(ids, (std::vector<int32_t>{4, 5, 6, 1, 3, 2}));

    // A table that lists a node twice and another not at all is not used.
    std::reverse(names.begin(), names.end());
    // The table keeps its length, but the id that stood at position 1 is now missing. The query
    // must still return the full, correct name order.
    names[1] = names[2];
    EXPECT_EQ(Sorted(1, false), (Names{L"b-dir", L"big", L"File1", L"file2", L"file3", L"file10"}));
}

TEST(LogicalNames, CompareAsTheShellDoes) {
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    } cases[] = {
        {L"file2", L"file10", -1}, {L"File1", L"file1", 0}, {L"a", L"B", -1}, {L"x20", L"x3", 1},
    };
    // The pairs cover digits compared as numbers (2 before 10, 20 after 3) and case being ignored:
    // by code unit, "B" would come before "a".
    for (const auto& c : cases) {
        const int result = CompareNamesLogical(c.a, wcslen(c.a), c.b, wcslen(c.b));
        // Only the sign of the result matters, so it is reduced to -1, 0 or 1 first.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << quorl::test::Narrow(c.a) << " " << quorl::test::Narrow(c.b);
    }
    // Names past the stack buffers compare the same way.
    const std::wstring longA = std::wstring(300, L'x') + L"9";
    // The names differ only after 300 equal units, where 9 must come before 10. A comparison that
    // stopped early would find them equal, and one by text would put 10 first.
    const std::wstring longB = std::wstring(300, L'x') + L"10";
    EXPECT_LT(CompareNamesLogical(longA.data(), longA.size(), longB.data(), longB.size()), 0);
}

}  // namespace
}  // namespace quorl::index
