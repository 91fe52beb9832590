/*
 * Checks which nodes of a small index a query selects, both through parsed text and through terms
 * filled in by hand. The fixture builds thirteen nodes on two volumes, installs them in an engine
 * and asks NodeMatches() about one id after the other, so the expected lists are names in id
 * order. Later cases change the engine's state, with exclusions, deletions, a moved node and a
 * parent loop, and ask again. The ids used there rest on the order in which SetUp() adds the
 * nodes.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/query/query.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::QueryBase;

// C:\ (0), work (1), docs (2), a.txt (3), b.TXT (4), .profile (5), noext (6), dot. (7), mydocs2
// (8), readme.md (9), C:\docs.txt (10), D:\ (11), other.txt (12).
class NodeMatchingTest : public testing::Test {
protected:
    // Nodes are added in preorder, a folder before what lies in it, so a subtree is an unbroken
    // range of ids: work covers 1 to 9. The folders get no size or time, and b.TXT gets time 0,
    // which the date cases treat as unknown.
    void SetUp() override {
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        const int32_t work = base_.Add(engine_, c, L"work", true);
        const int32_t docs = base_.Add(engine_, work, L"docs", true);
        base_.Add(engine_, docs, L"a.txt", false, 100, 1000);
        base_.Add(engine_, docs, L"b.TXT", false, 5000, 0);
        base_.Add(engine_, work, L".profile", false, 10, 2000);
        base_.Add(engine_, work, L"noext", false, 20, 3000);
        base_.Add(engine_, work, L"dot.", false, 30, 4000);
        const int32_t mydocs = base_.Add(engine_, work, L"mydocs2", true);
        base_.Add(engine_, mydocs, L"readme.md", false, 40, 5000);
        base_.Add(engine_, c, L"docs.txt", false, 50, 6000);
        const int32_t d = base_.Add(engine_, -1, L"D:", true);
        base_.Add(engine_, d, L"other.txt", false, 60, 7000);
        base_.Install(engine_, false, false);
    }

    // The names of the nodes that match, in id order.
    std::vector<std::wstring> Matching(const Query& query, int32_t scope = -1, bool foldersOnly = false) {
        std::vector<std::wstring> names;
        // NodeMatches() is told whether size or date terms are present, so this has to be taken
        // from the same query that is passed to it.
        const bool needSizeDate = query.HasSizeOrDateTerms();
        for (int32_t id = 0; id < engine_.NodeCount(); ++id) {
            if (engine_.NodeMatches(id, query, scope, foldersOnly, needSizeDate)) {
                names.emplace_back(engine_.GetNodeName(id));
            }
        }
        return names;
    }

    // Fills one term directly, without the parser, which gives exact control of its bounds. Groups
    // are alternatives and the terms within a group must all match, so one group of one term tests
    // that term alone.
    static Query WithTerm(const std::function<void(QueryTerm&)>& set) {
        Query query;
        query.groups.emplace_back();
        query.groups[0].emplace_back();
        set(query.groups[0][0]);
        return query;
    }

    // Declared before the engine and so destroyed after it. The engine goes on reading these
    // tables once they are installed: a flag changed here later shows up in its matches.
    QueryBase base_;
    Engine engine_;
};

using Names = std::vector<std::wstring>;

TEST_F(NodeMatchingTest, TextTermsOfEachKind) {
    // Plain text is looked for inside the name, ignoring case, and quotes ask for the whole name.
    // Without a wildcard, work\docs finds nothing although that folder exists. With path: the
    // folders above count too, so readme.md is a hit through mydocs2. The size:>50 case leaves out
    // docs.txt, which has exactly 50 bytes.
    const struct {
        const wchar_t* text;
        Names names;
    } cases[] = {
        {L"", {L"work", L"docs", L"a.txt", L"b.TXT", L".profile", L"noext", L"dot.", L"mydocs2", L"readme.md",
               L"docs.txt", L"other.txt"}},
        {L"DOCS", {L"docs", L"mydocs2", L"docs.txt"}},
        {L"\"docs\"", {L"docs"}},
        {L"*.txt", {L"a.txt", L"b.TXT", L"docs.txt", L"other.txt"}},
        {L"d?t.", {L"dot."}},
        {L"*\\docs\\*.txt", {L"a.txt", L"b.TXT"}},
        {L"c:\\docs*", {L"docs.txt"}},
        {L"path:docs", {L"docs", L"a.txt", L"b.TXT", L"mydocs2", L"readme.md", L"docs.txt"}},
        {L"work\\docs", {}},
        {L"docs !txt", {L"docs", L"mydocs2"}},
        {L"readme | other", {L"readme.md", L"other.txt"}},
        {L"C:", {}},
        {L"ext:TXT", {L"a.txt", L"b.TXT", L"docs.txt", L"other.txt"}},
        {L"!ext:txt;md file", {L".profile", L"noext", L"dot."}},
        {L"size:>50", {L"a.txt", L"b.TXT", L"other.txt"}},
        {L"folder", {L"work", L"docs", L"mydocs2"}},
        {L"!folder", {L"a.txt", L"b.TXT", L".profile", L"noext", L"dot.", L"readme.md", L"docs.txt", L"other.txt"}},
        {L"file:DOCS", {L"docs.txt"}},
        {L"type:folder docs", {L"docs", L"mydocs2"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Matching(ParseQuery(c.text)), c.names) << quorl::test::Narrow(c.text);
    }
}

TEST_F(NodeMatchingTest, ExtensionSizeDateAndKindTerms) {
    const uint64_t t3000 = test::FileTimeOfSeconds(3000);
    // Ranges include their lower bound and not their upper one. For sizes 20 to 50, noext with 20
    // bytes is in and docs.txt with 50 is out; noext, at 3000 seconds, is in when the date starts
    // there and out when it ends there.
    const struct {
        const char* label;
        std::function<void(QueryTerm&)> set;
        Names names;
    } cases[] = {
        {"no extension or a final dot", [](QueryTerm& t) { t.extensions.assign(1, std::wstring()); },
         {L"work", L"docs", L"noext", L"dot.", L"mydocs2"}},
        {"a leading dot counts", [](QueryTerm& t) { t.extensions = {L"profile", L"md"}; }, {L".profile", L"readme.md"}},
        {"negated extensions",
         [](QueryTerm& t) {
             // The empty entry covers names without an extension or with a final dot, so the
             // negation drops the folders, noext and dot. along with the .txt files.
             t.extensions = {L"txt", std::wstring()};
             t.exclude_extensions = true;
         },
         {L".profile", L"readme.md"}},
        {"size greater", [](QueryTerm& t) { t.size_op = SizeOp::Greater; t.size_value = 50; },
         {L"a.txt", L"b.TXT", L"other.txt"}},
        {"size range", [](QueryTerm& t) { t.size_op = SizeOp::Range; t.size_value = 20; t.size_max = 50; },
         {L"noext", L"dot.", L"readme.md"}},
        {"negated size",
         [](QueryTerm& t) {
             t.size_op = SizeOp::AtLeast;
             t.size_value = 1;
             // Every file here has at least 10 bytes, so only the folders are left: they fail a
             // size term and pass its negation.
             t.exclude_size = true;
         },
         {L"work", L"docs", L"mydocs2"}},
        {"date from", [&](QueryTerm& t) { t.has_date = true; t.date_from = t3000; },
         {L"noext", L"dot.", L"readme.md", L"docs.txt", L"other.txt"}},
        {"date range", [&](QueryTerm& t) { t.has_date = true; t.date_from = 1; t.date_to = t3000; },
         {L"a.txt", L".profile"}},
        {"negated date passes unknown times",
         [&](QueryTerm& t) {
             t.has_date = true;
             // A start of 1 takes in any known time, so the negation keeps the nodes whose time is
             // 0.
             t.date_from = 1;
             t.exclude_date = true;
         },
         {L"work", L"docs", L"b.TXT", L"mydocs2"}},
        {"folders only", [](QueryTerm& t) { t.folders_only = true; }, {L"work", L"docs", L"mydocs2"}},
        {"files only with text", [](QueryTerm& t) { t.files_only = true; t.SetName(L"DOCS", false); }, {L"docs.txt"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Matching(WithTerm(c.set)), c.names) << c.label;
}

TEST_F(NodeMatchingTest, NodeLevelChecksComeBeforeTheGroups) {
    const Query all = ParseQuery(L"");
    // Scope: the scope's subtree, the scope itself included; a file scope gives that file.
    EXPECT_EQ(Matching(all, 2), (Names{L"docs", L"a.txt", L"b.TXT"}));
    EXPECT_EQ(Matching(all, 3), (Names{L"a.txt"}));
    EXPECT_EQ(Matching(all, 11), (Names{L"other.txt"})) << "the volume root is never a hit";
    EXPECT_EQ(Matching(ParseQuery(L"o"), -1, true), (Names{L"work", L"docs", L"mydocs2"}));

    // An excluded root hides its whole subtree, so ids 1 to 9 drop out.
    engine_.excluded_root_ids = {1};
    EXPECT_EQ(Matching(all), (Names{L"docs.txt", L"other.txt"}));
    engine_.excluded_root_ids.clear();
    // Three separate marks hide a node: the engine's deleted set takes other.txt, the Excluded
    // flag docs.txt and the Deleted flag readme.md. All three have a dot in the name and would
    // otherwise match *.* too.
    engine_.deleted_ids.insert(12);
    base_.tables.nodes[10].flags |= NodeFlags::Excluded;
    base_.tables.nodes[9].flags |= NodeFlags::Deleted;
    EXPECT_EQ(Matching(ParseQuery(L"*.*")), (Names{L"a.txt", L"b.TXT", L".profile", L"dot."}));
}

TEST_F(NodeMatchingTest, SubtreeAnswersFollowMovesAndEndCycles) {
    // The end is one past the last id of the subtree: 10 for work, whose last node is readme.md
    // with id 9. As a scope, -1 means no limit, so every node is inside it.
    EXPECT_EQ(engine_.SubtreeEnd(1), 10);
    EXPECT_EQ(engine_.SubtreeEnd(3), 4);
    EXPECT_EQ(engine_.SubtreeEnd(-1), -1);
    EXPECT_TRUE(engine_.IsInSubtree(9, 1));
    EXPECT_FALSE(engine_.IsInSubtree(10, 1));
    EXPECT_TRUE(engine_.IsInSubtree(10, -1));

    // readme.md moves from mydocs2 to D:\ through its override.
    NodeOverride& moved = engine_.overrides[9];
    moved.has_parent = true;
    moved.parent = 11;
    // Once a parent has changed, the id ranges no longer describe the tree. With the flag cleared,
    // SubtreeEnd() answers -1 and IsInSubtree() has to follow the parents.
    engine_.preorder_valid = false;
    EXPECT_EQ(engine_.SubtreeEnd(1), -1);
    EXPECT_FALSE(engine_.IsInSubtree(9, 1));
    EXPECT_FALSE(engine_.IsInSubtree(9, 8));
    EXPECT_TRUE(engine_.IsInSubtree(9, 11));
    EXPECT_TRUE(engine_.IsInSubtree(3, 1)) << "the parent walk answers what the range no longer may";
    EXPECT_EQ(Matching(ParseQuery(L""), 11), (Names{L"readme.md", L"other.txt"}));

    // Two overlay folders that name each other as parents: the walks end.
    const int32_t x = test::AddOverlayNode(engine_, 13, L"loopx", true);
    const int32_t y = test::AddOverlayNode(engine_, x, L"loopy", true);
    ASSERT_EQ(x, 13);
    // The base holds ids 0 to 12, so overlay node 0 is id 13. From here on 13 and 14 lead to each
    // other.
    engine_.overlay.nodes[0].parent = y;
    EXPECT_FALSE(engine_.IsInSubtree(x, 1));
    EXPECT_FALSE(engine_.NodeMatches(x, ParseQuery(L"path:zzz"), -1, false, false));
    // A path: term still finds the parent's name on the way up, although no full path can be built
    // for the pattern below.
    EXPECT_TRUE(engine_.NodeMatches(x, ParseQuery(L"path:loopy"), -1, false, false));
    EXPECT_FALSE(engine_.NodeMatches(x, ParseQuery(L"*\\loopx"), -1, false, false)) << "a loop has no path";
}

}  // namespace
}  // namespace quorl::index
