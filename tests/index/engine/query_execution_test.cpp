/*
 * Runs queries against small hand-built indexes and checks the hits, the totals and how the
 * matches were obtained. last_match_route tells whether a query collected its matches anew,
 * narrowed the previous ones or reused them, and last_query holds those matches with a stamp that
 * has to equal change_generation to be usable. Tests therefore call MarkIndexChanged to make the
 * cache stale, or rewrite the stamp to keep it alive after a change. CollectMatches is called
 * directly where only ids matter. Expected ids are literals, so they depend on the order in which
 * nodes are added.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/client_visibility.h"
#include "index/host/file_name_query.h"
#include "index/query/query.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::HitPaths;
using test::QueryBase;
using Route = Engine::MatchRoute;
using Paths = std::vector<std::wstring>;

// Ranking is off, so hits keep index order and the tests can compare whole lists of paths. An
// empty scope stands for the whole index, and the default limit of 1000 is far above the ten nodes
// of the QueryTest base, so nothing is cut unless a test asks for it.
FileNameQuery Request(const wchar_t* text, uint32_t limit = 1000, const wchar_t* scope = L"") {
    FileNameQuery request;
    request.text = text;
    request.scope = scope;
    request.limit = limit;
    request.ranked = false;
    return request;
}

// C:\ with the folders 报告 (1), 报告单 (3), work (5) with docs (6), and files in each.
class QueryTest : public testing::Test {
protected:
    // Ids follow the order of the calls: C: is 0, 年度报告.doc 2, 报告单一.xls 4, a.txt 7, b.txt 8, c.txt
    // 9, and the first overlay node gets 10. Tests use these numbers directly, so a node put in
    // the middle shifts them. A whole subtree has to be added before the next sibling, because
    // Install turns the ids into contiguous subtree ranges.
    void SetUp() override {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        const int32_t report = base_.Add(engine_, c, L"报告", true);
        base_.Add(engine_, report, L"年度报告.doc", false, 10, 100);
        const int32_t sheet = base_.Add(engine_, c, L"报告单", true);
        base_.Add(engine_, sheet, L"报告单一.xls", false, 20, 200);
        const int32_t work = base_.Add(engine_, c, L"work", true);
        const int32_t docs = base_.Add(engine_, work, L"docs", true);
        base_.Add(engine_, docs, L"a.txt", false, 30, 300);
        base_.Add(engine_, docs, L"b.txt", false, 40, 400);
        base_.Add(engine_, work, L"c.txt", false, 50, 500);
        base_.Install(engine_, false, false);
    }

    // No cancel counter is passed, so a query run this way cannot be superseded; the cancellation
    // test calls the engine itself. Without a visibility the matches come back unfiltered.
    QueryResult Run(const FileNameQuery& request, const DirVisibility* visibility = nullptr) {
        return engine_.Query(request, nullptr, 0, visibility);
    }

    // Declared before engine_ and so destroyed after it: Install gives the engine raw pointers
    // into the vectors held here.
    QueryBase base_;
    Engine engine_;
};

TEST_F(QueryTest, HitsCarryFullPathsAndDetails) {
    const QueryResult result = Run(Request(L"a.txt"));
    EXPECT_EQ(result.total, 1u);
    EXPECT_EQ(result.generation, engine_.index_generation);
    EXPECT_EQ(result.setId, 0u);
    ASSERT_EQ(result.hits.size(), 1u);
    EXPECT_EQ(result.hits[0].path, L"C:\\work\\docs\\a.txt");
    EXPECT_EQ(result.hits[0].name, L"a.txt");
    EXPECT_FALSE(result.hits[0].is_folder);
    EXPECT_EQ(result.hits[0].size, 30u);
    // The file was added with 300 seconds since 1970, while the hit carries a FILETIME, which
    // counts 100 ns units since 1601. Between the two epochs lie 11644473600 seconds.
    EXPECT_EQ(result.hits[0].modified, (300 + 11644473600ull) * 10000000ull);

    // Quotes ask for the whole name. The folder was added without a time, and FileTimeOfSeconds
    // keeps 0 as 0 instead of turning it into the start of 1970.
    const QueryResult folder = Run(Request(L"\"docs\""));
    ASSERT_EQ(folder.hits.size(), 1u);
    EXPECT_TRUE(folder.hits[0].is_folder);
    EXPECT_EQ(folder.hits[0].modified, 0u) << "an unknown time stays 0";
}

TEST_F(QueryTest, ScopesPagesAndLimits) {
    const struct {
        const char* label;
        FileNameQuery request;
        uint64_t total;
        Paths paths;
    } cases[] = {
        {"scope folder includes itself", Request(L"", 1000, L"c:\\WORK\\docs"), 3,
         {L"C:\\work\\docs", L"C:\\work\\docs\\a.txt", L"C:\\work\\docs\\b.txt"}},
        {"scope of a file", Request(L"", 1000, L"C:\\work\\c.txt"), 1, {L"C:\\work\\c.txt"}},
        {"long-path scope", Request(L"txt", 1000, L"\\\\?\\C:\\work\\"), 3,
         {L"C:\\work\\docs\\a.txt", L"C:\\work\\docs\\b.txt", L"C:\\work\\c.txt"}},
        {"unknown scope", Request(L"", 1000, L"C:\\nowhere"), 0, {}},
        {"unknown volume", Request(L"", 1000, L"E:\\"), 0, {}},
        {"limit 0 gives the total", Request(L"txt", 0), 3, {}},
        {"no match", Request(L"zzz"), 0, {}},
    };
    // The total counts the matches in the scope whatever the limit, so limit 0 expects 3 and no
    // paths. The scopes also show that letter case, the long-path prefix and a closing backslash
    // make no difference.
    for (const auto& c : cases) {
        const QueryResult result = Run(c.request);
        EXPECT_EQ(result.total, c.total) << c.label;
        EXPECT_EQ(HitPaths(result), c.paths) << c.label;
        EXPECT_EQ(result.generation, engine_.index_generation) << c.label;
    }

    // The txt matches in index order are a, b and c. Offset 1 with limit 2 gives b and c; offset 3
    // lies past the last match, so the page is empty while the total stays 3.
    FileNameQuery paged = Request(L"txt", 2);
    paged.offset = 1;
    EXPECT_EQ(HitPaths(Run(paged)), (Paths{L"C:\\work\\docs\\b.txt", L"C:\\work\\c.txt"}));
    paged.offset = 3;
    const QueryResult beyond = Run(paged);
    EXPECT_TRUE(beyond.hits.empty());
    EXPECT_EQ(beyond.total, 3u);
    paged.offset = 0;
    // The direction is applied before the page is cut: the reversed list is c, b, a, and its first
    // two are returned.
    paged.descending = true;
    EXPECT_EQ(HitPaths(Run(paged)), (Paths{L"C:\\work\\c.txt", L"C:\\work\\docs\\b.txt"}))
        << "index order reversed";
}

TEST_F(QueryTest, AScopeScansItsRangeAndTheOverlay) {
    // new.txt becomes 10 below docs, and outside.txt becomes 11 below work. Overlay ids lie past
    // the base, so no subtree range covers them and the scope has to decide on them by their
    // parents.
    const int32_t added = test::AddOverlayNode(engine_, 6, L"new.txt", false);
    test::AddOverlayNode(engine_, 5, L"outside.txt", false);
    const int32_t docs = engine_.FindPath(L"C:\\work\\docs");
    // The end is exclusive: docs covers ids 6 to 8, so c.txt (9) stays out although its name
    // matches.
    ASSERT_EQ(engine_.SubtreeEnd(docs), 9);
    MatchSet out;
    engine_.CollectMatches(ParseQuery(L"txt"), docs, false, false, out, nullptr, 0);
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{7, 8, added}));
    EXPECT_EQ(HitPaths(Run(Request(L"new", 10, L"C:\\work\\docs"))), (Paths{L"C:\\work\\docs\\new.txt"}));
}

TEST_F(QueryTest, AnIdenticalQueryReusesItsMatchesUntilTheIndexChanges) {
    EXPECT_EQ(Run(Request(L"txt")).total, 3u);
    EXPECT_EQ(engine_.last_match_route, Route::Collect);

    // A change the index does not announce shows whether the second query scanned again.
    test::RenameBaseNode(engine_, 2, L"x.txt");
    // RenameBaseNode has moved change_generation on, which makes the cached matches stale. Copying
    // the new value into the stamp hides that, so a reuse still gives 3 matches, while a scan
    // would find x.txt as a fourth.
    const uint64_t announced = engine_.change_generation;
    engine_.last_query.stamp = announced;
    FileNameQuery other = Request(L"txt", 1);
    // Sort key, direction, offset and limit shape the page and not the match set, so they differ
    // here and must not prevent the reuse. The cached files in reverse are c, b, a, and offset 1
    // with limit 1 leaves b.txt.
    other.sortKey = 1;
    other.descending = true;
    other.offset = 1;
    const QueryResult reused = Run(other);
    EXPECT_EQ(engine_.last_match_route, Route::Reuse);
    EXPECT_EQ(reused.total, 3u) << "the cached matches, not a new scan";
    EXPECT_EQ(HitPaths(reused), (Paths{L"C:\\work\\docs\\b.txt"}));

    // Now the stamp is behind the index again, so the same text is scanned anew and x.txt is
    // counted with the three older files.
    engine_.MarkIndexChanged();
    EXPECT_EQ(Run(Request(L"txt")).total, 4u);
    EXPECT_EQ(engine_.last_match_route, Route::Collect);
    test::AddOverlayNode(engine_, 5, L"d.txt", false);
    EXPECT_EQ(Run(Request(L"txt")).total, 5u) << "an added node invalidates the cache";
    EXPECT_EQ(engine_.last_match_route, Route::Collect);
}

TEST_F(QueryTest, OnlyALongerPlainTermNarrows) {
    // Narrowing is right only if every match of the next query is among those of the previous one.
    // 报告 matches nodes 1 to 4 and 报告单 only 3 and 4, so that step may narrow but the way back may
    // not. A quoted 报告 finds node 1 alone, which says nothing about 报告单. Letters without nopinyin:
    // and a changed scope collect anew too, whereas an equal scope does not stop narrowing.
    const struct {
        FileNameQuery previous;
        FileNameQuery next;
        Route route;
        uint64_t total;
    } cases[] = {
        {Request(L"报告"), Request(L"报告单"), Route::Narrow, 2},
        {Request(L"报告单"), Request(L"报告"), Route::Collect, 4},
        {Request(L"报告"), Request(L"\"报告单\""), Route::Collect, 1},
        {Request(L"\"报告\""), Request(L"报告单"), Route::Collect, 2},
        {Request(L"rep"), Request(L"repo"), Route::Collect, 0},
        {Request(L"nopinyin: t"), Request(L"nopinyin: tx"), Route::Narrow, 3},
        {Request(L"t"), Request(L"tx", 1000, L"C:\\work\\docs"), Route::Collect, 2},
        {Request(L"报告", 1000, L"C:\\"), Request(L"报告单", 1000, L"C:\\"), Route::Narrow, 2},
    };
    for (const auto& c : cases) {
        // Makes the matches left by the case before stale, so that c.previous fills the cache
        // itself and the route of c.next depends on this pair alone.
        engine_.MarkIndexChanged();
        Run(c.previous);
        const QueryResult result = Run(c.next);
        EXPECT_EQ(engine_.last_match_route, c.route) << quorl::test::EscapedNarrow(c.next.text);
        EXPECT_EQ(result.total, c.total) << quorl::test::EscapedNarrow(c.next.text);
    }

    // Narrowing tests only the previous matches: a node that gained the text without an
    // announced change is not among them.
    engine_.MarkIndexChanged();
    Run(Request(L"报告"));
    // a.txt now contains 报告单, and with the stamp rewritten the cache of 报告 (nodes 1 to 4) passes
    // as current. Narrowing finds 3 and 4 in it; a full scan would add node 7 and give 3.
    test::RenameBaseNode(engine_, 7, L"x报告单.txt");
    engine_.last_query.stamp = engine_.change_generation;
    const QueryResult narrowed = Run(Request(L"报告单"));
    EXPECT_EQ(engine_.last_match_route, Route::Narrow);
    EXPECT_EQ(narrowed.total, 2u);

    FileNameQuery folders = Request(L"报告单");
    // Only folder 3 is left, since 报告单一.xls and the renamed node 7 are files.
    folders.foldersOnly = true;
    EXPECT_EQ(Run(folders).total, 1u);
    EXPECT_EQ(engine_.last_match_route, Route::Collect) << "another folders-only switch collects anew";
}

TEST_F(QueryTest, UnknownFoldersComeBackOnceEachThenTheVisibleMatches) {
    // Matches in three folders: 年度报告.doc in 报告, 报告单一.xls in 报告单, a.txt and b.txt in docs,
    // and e.md, added later, in 报告 again, so that folder is met twice.
    const int32_t added = test::AddOverlayNode(engine_, 1, L"e.md", false);
    ASSERT_EQ(added, 10);
    // Both terms have to hold, and ! negates its term: names with a dot except c.txt, which are
    // ids 2, 4, 7, 8 and 10.
    const FileNameQuery request = Request(L". !c.txt");
    ClientVisibility visibility;
    // The visibility knows no folder yet, so the query gives neither hits nor a total, only the
    // parent folders of its matches. They come in the order first met: 1 from node 2, 3 from node
    // 4, 6 from node 7. Node 10 leads back to 1 and adds nothing.
    const QueryResult first = Run(request, &visibility);
    EXPECT_TRUE(first.hits.empty());
    EXPECT_EQ(first.total, 0u);
    ASSERT_EQ(first.foldersToCheck.size(), 3u);
    const struct {
        int32_t id;
        const wchar_t* path;
    } expected[] = {{1, L"C:\\报告"}, {3, L"C:\\报告单"}, {6, L"C:\\work\\docs"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(first.foldersToCheck[i].folderId, expected[i].id);
        EXPECT_EQ(first.foldersToCheck[i].path, expected[i].path);
    }

    visibility.SetVisible(1, true);
    visibility.SetVisible(3, false);
    visibility.SetVisible(6, true);
    // With an answer for each folder the same request now gives hits. Hiding folder 3 removes
    // 报告单一.xls, so five matches become four, and e.md comes last because its overlay id 10 follows
    // the base ids.
    const QueryResult second = Run(request, &visibility);
    EXPECT_EQ(engine_.last_match_route, Route::Reuse);
    EXPECT_TRUE(second.foldersToCheck.empty());
    EXPECT_EQ(second.total, 4u);
    EXPECT_EQ(HitPaths(second), (Paths{L"C:\\报告\\年度报告.doc", L"C:\\work\\docs\\a.txt",
                                       L"C:\\work\\docs\\b.txt", L"C:\\报告\\e.md"}));

    const QueryResult unfiltered = Run(request);
    EXPECT_EQ(engine_.last_match_route, Route::Reuse);
    EXPECT_EQ(unfiltered.total, 5u) << "the cache holds the matches before filtering";
}

TEST_F(QueryTest, NarrowingNeverHandsOneClientsFilteredMatchesToAnother) {
    // The txt files lie in docs (6) and work (5); one client may not see docs.
    ClientVisibility withoutDocs;
    // Both folders that hold matches get their answer up front, so the queries return hits at once
    // instead of folders to check.
    withoutDocs.SetVisible(5, true);
    withoutDocs.SetVisible(6, false);
    ClientVisibility everything;
    everything.SetVisible(5, true);
    everything.SetVisible(6, true);
    // The matches kept for narrowing have to be the unfiltered ones. If the first client's
    // filtered set were kept, the second client of the first row would lose a.txt and b.txt. The
    // second row checks the other direction: a set collected for a client that sees everything is
    // still filtered for the one that may not see docs.
    const struct {
        const char* name;
        const ClientVisibility* first;
        const ClientVisibility* second;
        Paths secondHits;
    } rows[] = {
        {"the narrower client first", &withoutDocs, &everything,
         {L"C:\\work\\docs\\a.txt", L"C:\\work\\docs\\b.txt", L"C:\\work\\c.txt"}},
        {"the wider client first", &everything, &withoutDocs, {L"C:\\work\\c.txt"}},
    };
    for (const auto& row : rows) {
        engine_.MarkIndexChanged();
        Run(Request(L"nopinyin: t"), row.first);
        const QueryResult second = Run(Request(L"nopinyin: tx"), row.second);
        EXPECT_EQ(engine_.last_match_route, Route::Narrow) << row.name;
        EXPECT_EQ(second.total, row.secondHits.size()) << row.name;
        EXPECT_EQ(HitPaths(second), row.secondHits) << row.name;
    }
}

TEST_F(QueryTest, ACancelledQueryLeavesTheCacheAlone) {
    Run(Request(L"txt"));
    const uint64_t stamp = engine_.last_query.stamp;
    // A query passes its own id next to this counter. Here the counter already stands at 2 when
    // query 1 starts, so that query is superseded from the outset.
    std::atomic<int32_t> cancel{2};
    EXPECT_EQ(engine_.Query(Request(L"doc"), &cancel, 1, nullptr).total, 0u);

    // Cancelled while it waits for the index: it parsed, then finds itself superseded.
    engine_.MarkIndexChanged();
    cancel = 1;
    // These values differ from the expected ones, so the zeros checked after the join can come
    // only from the result the query returned.
    QueryResult late;
    late.total = 99;
    late.generation = 99;
    engine_.index_lock.lock();
    // The test holds index_lock exclusively, so the query can get no further than waiting for it.
    // The loop after this spins until the query thread owns query_mutex, and only then is the
    // counter moved on and the lock released. Moving the counter earlier could stop the query at
    // the start, as in the call above, and the cancellation during the wait would go untested.
    std::thread query([&] { late = engine_.Query(Request(L"doc"), &cancel, 1, nullptr); });
    while (engine_.query_mutex.try_lock()) engine_.query_mutex.unlock();
    cancel = 2;
    engine_.index_lock.unlock();
    query.join();
    EXPECT_EQ(late.total, 0u);
    EXPECT_EQ(late.generation, 0u);
    EXPECT_TRUE(late.hits.empty());
    // The abandoned query must not replace the last finished one: text, stamp and the three
    // matches are still those of txt. The stamp was read before MarkIndexChanged, so the entry is
    // kept but stale.
    EXPECT_EQ(engine_.last_query.text, L"txt");
    EXPECT_EQ(engine_.last_query.stamp, stamp);
    EXPECT_EQ(engine_.last_query.matches.count, 3u);

    // A collection told to stop keeps nothing past the point of cancellation.
    MatchSet out;
    // Empty text matches any name, so without the cancellation the set would not be empty.
    engine_.CollectMatches(ParseQuery(L""), -1, false, false, out, &cancel, 1);
    EXPECT_EQ(out.count, 0u);
}

// A base of `count` nodes on one volume: C:\ and folders of 1000 files each, every seventh named
// with "match".
void BuildFlatBase(QueryBase& base, Engine& engine, int32_t count) {
    const int32_t root = base.Add(engine, -1, L"C:", true);
    int32_t folder = -1;
    for (int32_t id = 1; id < count; ++id) {
        // Each turn adds exactly one node, so the loop's id is also the node's id. A folder uses
        // up an id of its own: dir1 is 1 and holds 2 to 1000, then dir1001 follows as 1001.
        if (id % 1000 == 1) {
            folder = base.Add(engine, root, L"dir" + std::to_wstring(id), true);
            continue;
        }
        // The size equals the id, which lets a size term choose nodes by number. 1001 divides by 7
        // as well, but it became a folder above and is no match.
        base.Add(engine, folder, (id % 7 == 0 ? L"match" : L"file") + std::to_wstring(id) + L".bin", false, id);
    }
}

TEST(QueryScan, FromAQuarterMillionNodesOneRangeRunsInParallel) {
    const struct {
        int32_t nodes;
        uint32_t workers;
        bool twoVolumes;
        uint32_t expectedWorkers;
    } cases[] = {
        {249999, 2, false, 1}, {250000, 2, false, 2}, {250000, 8, false, 8},
        {250000, 1, false, 1}, {250000, 2, true, 1},
    };
    for (const auto& c : cases) {
        Engine engine;
        QueryBase base;
        BuildFlatBase(base, engine, c.nodes);
        base.Install(engine, false, false, 14);
        Engine::VolState volume;
        // One volume over all ids leaves a single range, the case in which the scan may be split
        // among workers.
        volume.root_id = 0;
        volume.first_id = 0;
        volume.node_count = static_cast<uint64_t>(c.nodes);
        if (c.twoVolumes) {
            // Two ranges instead of one: 250000 nodes become 1000 and 249000, and the scan is
            // expected to stay with one worker. The second root, node 1000, is really
            // file1000.bin; 1000 does not divide by 7, so the query does not match it in any case.
            volume.node_count = 1000;
            engine.volumes.push_back(volume);
            volume.first_id = 1000;
            volume.root_id = 1000;
            volume.node_count = static_cast<uint64_t>(c.nodes - 1000);
        }
        engine.volumes.push_back(volume);

        // A size term keeps the query off the posting tables and asks for the details.
        const ParsedQuery query = ParseQuery(L"match");
        ParsedQuery sized = query;
        sized.groups[0][0].size_op = SizeOp::Greater;
        sized.groups[0][0].size_value = 100;
        MatchSet expected;
        // The reference set comes from asking NodeMatches about each id in turn, without ranges or
        // threads.
        expected.Reset(engine.NodeCount());
        for (int32_t id = 0; id < engine.NodeCount(); ++id) {
            if (engine.NodeMatches(id, sized, -1, false, true)) expected.Add(id);
        }
        // Guards against comparing two nearly empty sets. Up to the last id there are 35714
        // positive multiples of 7; 14 of them are below 100 and 36 belong to folders, which leaves
        // 35664.
        ASSERT_GT(expected.count, 30000u);

        engine.scan_workers = c.workers;
        MatchSet got;
        engine.CollectMatches(sized, -1, false, true, got, nullptr, 0);
        EXPECT_EQ(engine.last_scan_workers, c.expectedWorkers) << c.nodes << " " << c.workers;
        EXPECT_EQ(got.count, expected.count) << c.nodes << " " << c.workers;
        // The workers' parts have to join into the same ids in the same order as the plain loop,
        // with none lost or doubled where two parts meet.
        EXPECT_EQ(got.ToVector(), expected.ToVector()) << c.nodes << " " << c.workers;
        EXPECT_EQ(got.bitmap, true);
    }
}

TEST(QueryScan, VolumeRangesSkipExcludedVolumes) {
    Engine engine;
    QueryBase base;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    base.Add(engine, c, L"one.txt", false);
    const int32_t d = base.Add(engine, -1, L"D:", true);
    base.Add(engine, d, L"two.txt", false);
    base.Install(engine, false, false, 8);
    Engine::VolState first;
    first.root_id = c;
    first.first_id = 0;
    first.node_count = 2;
    Engine::VolState second;
    second.root_id = d;
    second.first_id = -1;  // no id range: the root's subtree range is used
    engine.volumes = {first, second};
    // The overlay node gets id 4, after the four base nodes, and belongs to D: only through its
    // parent.
    const int32_t added = test::AddOverlayNode(engine, d, L"three.txt", false);

    MatchSet out;
    engine.CollectMatches(ParseQuery(L"txt"), -1, false, false, out, nullptr, 0);
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{1, 3, added}));
    // Excluding D: by its root id has to drop two.txt and the overlay node below it. The same set
    // is passed in again without a reset, so it must not keep ids from the first call.
    engine.excluded_root_ids = {d};
    engine.CollectMatches(ParseQuery(L"txt"), -1, false, false, out, nullptr, 0);
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{1}));
    EXPECT_EQ(engine.last_scan_workers, 1u);
}

// The bucket path finds a single plain term through the posting tables alone; what changed
// since the base was written is tested node by node.
TEST(QueryBuckets, SinglePlainTermsUseThePostings) {
    Engine engine;
    QueryBase base;
    const int32_t c = base.Add(engine, -1, L"C:", true);
    base.Add(engine, c, L"Alpha.txt", false);
    base.Add(engine, c, L"beta", true);
    base.Add(engine, c, L"alphabet", false);
    base.Add(engine, c, L"gamma", false);
    // Posting tables are built here too, from case-folded names, which is why alp finds Alpha.txt
    // (1) and A finds all four names below the root.
    base.Install(engine, true, false);

    const struct {
        const wchar_t* text;
        std::vector<int32_t> ids;
    } cases[] = {
        {L"alp", {1, 3}}, {L"A", {1, 2, 3, 4}}, {L"\"beta\"", {2}}, {L"ET", {2, 3}}, {L"zz", {}},
        {L"c", {}}, {L"c:", {}},  // the volume root is listed, but never a hit
    };
    for (const auto& c2 : cases) {
        MatchSet out;
        engine.CollectMatches(ParseQuery(c2.text), -1, false, false, out, nullptr, 0);
        EXPECT_EQ(out.ToVector(), c2.ids) << quorl::test::Narrow(c2.text);
        EXPECT_EQ(engine.last_scan_workers, 0u) << "no range was scanned";
    }

    // A node the pair's postings do not list is not found: the route reads the postings only.
    const uint32_t key = (uint32_t{L'a'} * 131 + L'l') % 65536;
    // The key is 97 * 131 + 108 = 12815. Postings are in ascending id order, so the first slot of
    // this bucket is Alpha.txt (1), and an id far past the base in its place hides that node from
    // this route. The engine points into the same vector and sees the change at once.
    base.pair_postings[base.pair_starts[key]] = 0x7FFFFFFF;
    MatchSet out;
    engine.CollectMatches(ParseQuery(L"al"), -1, false, false, out, nullptr, 0);
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{3}));
    // Overlay nodes and renamed base nodes are tested on their own, each once: the postings list
    // alphabet under its old name.
    const int32_t added = test::AddOverlayNode(engine, c, L"halo", false);
    // Neither new name is in the postings, which Install built earlier. palace has to be found
    // although gamma had no al, and salt has to be reported once although the bucket still lists
    // node 3.
    test::RenameBaseNode(engine, 4, L"palace");
    test::RenameBaseNode(engine, 3, L"salt");
    engine.CollectMatches(ParseQuery(L"al"), -1, false, false, out, nullptr, 0);
    // The overlay node comes first, then the renamed nodes by id, although 4 was renamed before 3.
    // Node 1 is still missing because of the altered posting.
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{added, 3, 4}));
    // A term with a size filter takes the range path and finds the unlisted node again.
    ParsedQuery sized = ParseQuery(L"al");
    sized.groups[0][0].size_op = SizeOp::AtMost;
    engine.CollectMatches(sized, -1, false, true, out, nullptr, 0);
    // The range path reads the names themselves, so Alpha.txt is back, and the base comes in id
    // order ahead of the overlay node.
    EXPECT_EQ(out.ToVector(), (std::vector<int32_t>{1, 3, 4, added}));
    EXPECT_EQ(out.count, 4u);
    EXPECT_EQ(engine.last_scan_workers, 1u);
}

}  // namespace
}  // namespace quorl::index
