// The flatten that a merge writes: the live nodes in pre-order with children in name order, the
// subtree ends, and the volumes renumbered with their file references.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using namespace test_merge;

std::wstring NameIn(const NodeTables& tables, int32_t id) {
    // The id indexes the node table directly, so it must be at least 0 and below Count().
    return std::wstring(PoolName(tables.names.data(), tables.names.size(), tables.nodes[static_cast<size_t>(id)]));
}

// A name's position in the result is its node's id in the flattened table, so comparing the vector
// checks the ids as well as the names.
std::vector<std::wstring> NamesOf(const NodeTables& tables) {
    std::vector<std::wstring> names;
    for (int32_t id = 0; id < tables.Count(); ++id) names.push_back(NameIn(tables, id));
    return names;
}

std::vector<int32_t> ParentsOf(const NodeTables& tables) {
    std::vector<int32_t> parents;
    for (const NodeRecord& node : tables.nodes) parents.push_back(node.parent);
    return parents;
}

// A subtree end is one past the last id in the node's subtree, so a node without children ends at
// its own id plus one.
std::vector<uint32_t> EndsOf(const NodeTables& tables) {
    std::vector<uint32_t> ends;
    for (const NodeRecord& node : tables.nodes) ends.push_back(node.subtree_end);
    return ends;
}

// An engine without a base whose overlay holds the nodes.
int32_t Add(Engine& engine, int32_t parent, const std::wstring& name, bool folder) {
    return engine.AddNode(engine.overlay, parent, name, folder ? NodeFlags::Directory : 0, 0, name.size(), 0, true,
                          nullptr);
}

// FlattenTables runs here under the exclusive index lock, so callers must not hold index_lock
// already. A failed ASSERT_TRUE returns from this helper only: the test is marked failed, but its
// later comparisons still run.
void Flatten(Engine& engine, NodeTables& out, std::vector<Engine::VolState>& volumes) {
    std::lock_guard exclusive(engine.index_lock);
    ASSERT_TRUE(engine.FlattenTables(out, volumes));
}

TEST(FlattenTables, ChildrenComeInNameOrder) {
    // Each row's names become siblings in one folder. In the row on unsigned numbers, "z" precedes
    // "Z_" because it is the shorter name once case is ignored, and U+00E9 lies above both letters
    // whichever case it is folded to.
    const struct {
        const char* what;
        std::vector<std::wstring> names;  // in id order
        std::vector<std::wstring> expected;
    } cases[] = {
        {"letters compare without case", {L"b", L"A"}, {L"A", L"b"}},
        {"a name before the longer one it starts", {L"abc", L"ab"}, {L"ab", L"abc"}},
        {"equal names keep their id order", {L"Same", L"same", L"SAME"}, {L"Same", L"same", L"SAME"}},
        {"folded units compare as unsigned numbers", {L"\u00E9", L"Z_", L"z"}, {L"z", L"Z_", L"\u00E9"}},
        {"one child", {L"only"}, {L"only"}},
    };
    for (const auto& c : cases) {
        // A new engine for each row keeps the names of earlier rows out of the result.
        Engine engine;
        const int32_t root = Add(engine, kNoNode, L"C:", true);
        const int32_t folder = Add(engine, root, L"f", true);
        for (const std::wstring& name : c.names) Add(engine, folder, name, false);
        NodeTables out;
        std::vector<Engine::VolState> volumes;
        Flatten(engine, out, volumes);
        // The drive and the folder take ids 0 and 1 in pre-order, ahead of the names under test.
        std::vector<std::wstring> expected = {L"C:", L"f"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(NamesOf(out), expected) << c.what;
    }
}

TEST(FlattenTables, BaseAndChangesBecomeOnePreOrderTable) {
    IndexFolder folder;
    Engine engine;
    ASSERT_TRUE(PublishBase(engine));
    ApplyChanges(engine);
    // Duplicates the journal can leave: the same pair twice, and one number on two nodes.
    engine.volumes[0].frn_appended.push_back({0x1002, Base::ATxt});
    // Overlay ids follow the base's, so Base::Count is the first added node. B2.txt holds 0x1003
    // too, and both pairs must survive.
    engine.volumes[0].frn_appended.push_back({0x1003, Base::Count});  // "new"
    // The high bit is set, so this reference sorts last only when compared as unsigned; a signed
    // comparison would put it first.
    engine.volumes[0].frn_unsorted.push_back({0xFFFFFFFFFFFFFFF0ull, Base::Docs});
    engine.volumes[0].frn_unsorted.push_back({0x50, Base::KeepTxt});  // deleted

    NodeTables out;
    std::vector<Engine::VolState> volumes;
    Flatten(engine, out, volumes);

    EXPECT_EQ(NamesOf(out),
              (std::vector<std::wstring>{L"C:", L"docs", L"a.txt", L"B2.txt", L"new", L"n.txt", L"p.jpg", L"pics"}));
    // Parents are given as new ids: n.txt at 5 lies in "new" at 4, and p.jpg at 6 lies in docs at
    // 1.
    EXPECT_EQ(ParentsOf(out), (std::vector<int32_t>{-1, 0, 1, 1, 1, 4, 1, 0}));
    // docs at id 1 ends at 7, so its subtree is ids 1 to 6; "new" at 4 ends at 6 and covers only
    // itself and n.txt.
    EXPECT_EQ(EndsOf(out), (std::vector<uint32_t>{8, 7, 3, 4, 6, 6, 7, 8}));
    // The names lie back to back in pre-order.
    uint32_t offset = 0;
    for (const NodeRecord& node : out.nodes) {
        EXPECT_EQ(node.name_offset, offset);
        EXPECT_EQ(node.reserved, 0);
        offset += node.name_length;
    }
    EXPECT_EQ(out.names.size(), offset);
    // An excluded node is still written, with its flag; exclusion does not remove it as deletion
    // does.
    EXPECT_EQ(out.nodes[0].flags, NodeFlags::Directory | NodeFlags::Excluded);
    EXPECT_EQ(out.nodes[3].flags, 0);
    // Details through the overrides: the moved p.jpg took its new size with it.
    EXPECT_EQ(out.details[6].size, 4444u);
    EXPECT_EQ(out.details[6].modified, 5000u);
    EXPECT_EQ(out.details[2].size, 100u);

    ASSERT_EQ(volumes.size(), 1u);
    const Engine::VolState& volume = volumes[0];
    EXPECT_EQ(volume.root_id, 0);
    EXPECT_EQ(volume.first_id, 0);
    // With first_id 0 this covers ids 0 to 7, the same range as the root's subtree end of 8.
    EXPECT_EQ(volume.node_count, 8u);
    EXPECT_EQ(volume.volume_key, kKeyC);
    EXPECT_EQ(volume.journal_id, 11u);
    // In the output all pairs are in frn_unsorted, which despite its name comes out ordered by
    // file reference and then by node. The other two lists stay empty.
    EXPECT_EQ(volume.frn_sorted, nullptr);
    EXPECT_EQ(volume.frn_sorted_count, 0u);
    EXPECT_TRUE(volume.frn_appended.empty());
    std::vector<std::pair<uint64_t, int32_t>> pairs;
    for (const FrnPair& pair : volume.frn_unsorted) pairs.emplace_back(pair.file_reference, pair.node);
    // Nodes are renumbered to their new ids. The repeated pair for 0x1002 appears once, 0x1003
    // keeps both its nodes, and 0x50 is gone because its node was deleted and has no new id.
    const std::vector<std::pair<uint64_t, int32_t>> expected = {
        {0x1000, 0}, {0x1001, 1}, {0x1002, 2}, {0x1003, 3}, {0x1003, 4},  {0x1006, 7},
        {0x1007, 6}, {0x2000, 4}, {0x2001, 5}, {0xFFFFFFFFFFFFFFF0ull, 1},
    };
    EXPECT_EQ(pairs, expected);
    // The engine's own tables are only read.
    EXPECT_EQ(engine.NodeCount(), Base::Count + 2);
    EXPECT_EQ(engine.volumes[0].frn_appended.size(), 4u);
}

TEST(FlattenTables, VolumeRootsComeFirstThenOtherTopNodes) {
    Engine engine;
    const int32_t share = Add(engine, kNoNode, L"\\\\srv\\share", true);
    const int32_t c = Add(engine, kNoNode, L"C:", true);
    const int32_t d = Add(engine, kNoNode, L"D:", true);
    Add(engine, d, L"f", false);
    Add(engine, share, L"s", false);
    engine.volumes.resize(2);
    // Volume 0 is D:, though C: has the lower id and the earlier name, so the result shows that
    // roots follow the order of the volume list. The share has the lowest id of all but no volume,
    // and therefore comes last.
    engine.volumes[0].root_id = d;
    engine.volumes[0].first_id = d;
    engine.volumes[1].root_id = c;
    engine.volumes[1].first_id = c;

    NodeTables out;
    std::vector<Engine::VolState> volumes;
    Flatten(engine, out, volumes);
    EXPECT_EQ(NamesOf(out), (std::vector<std::wstring>{L"D:", L"f", L"C:", L"\\\\srv\\share", L"s"}));
    ASSERT_EQ(volumes.size(), 2u);
    EXPECT_EQ(volumes[0].root_id, 0);
    // D: and its file take ids 0 and 1, which is why the next volume starts at 2. The share's ids
    // 3 and 4 are counted in neither volume.
    EXPECT_EQ(volumes[0].node_count, 2u);
    EXPECT_EQ(volumes[1].root_id, 2);
    EXPECT_EQ(volumes[1].first_id, 2);
    EXPECT_EQ(volumes[1].node_count, 1u);
}

// A node cut off from every top node would be written as a top node of its own: a file there fails
// the base's hierarchy check, so every later merge would fail too. Such nodes are left out.
TEST(FlattenTables, NodesCutOffFromEveryTopNodeAreLeftOut) {
    Engine engine;
    const int32_t c = Add(engine, kNoNode, L"C:", true);
    const int32_t gone = Add(engine, c, L"gone", true);
    Add(engine, gone, L"kid.txt", false);
    const int32_t sub = Add(engine, gone, L"sub", true);
    Add(engine, sub, L"deep.txt", false);
    Add(engine, c, L"stay.txt", false);
    // Two folders that are each other's parent reach no top node either.
    const int32_t x = Add(engine, kNoNode, L"x", true);
    const int32_t y = Add(engine, x, L"y", true);
    // The loop is closed by hand once both nodes exist. Without a base, x is also its index in the
    // overlay's node table.
    engine.overlay.nodes[static_cast<size_t>(x)].parent = y;
    // Only the folder itself is marked deleted. kid.txt, sub and deep.txt carry no mark and must
    // drop out because their way up to C: passes through it.
    engine.deleted_ids.insert(gone);
    // The count is held apart from the set, so the test has to set both.
    engine.deleted_count = 1;

    NodeTables out;
    std::vector<Engine::VolState> volumes;
    Flatten(engine, out, volumes);
    EXPECT_EQ(NamesOf(out), (std::vector<std::wstring>{L"C:", L"stay.txt"}));
    EXPECT_EQ(ParentsOf(out), (std::vector<int32_t>{-1, 0}));
    IndexFolder folder;
    EXPECT_TRUE(Engine::WriteSnapshot(folder.Child(L"flat.bin"), out, volumes, 1)) << GetLastError();
}

TEST(FlattenTables, ADeepChainIsWalkedWithoutRecursion) {
    // Recursion would need 200000 nested calls here; the usual Windows stack of one megabyte would
    // leave about five bytes for each.
    constexpr int32_t kDepth = 200000;
    Engine engine;
    int32_t parent = Add(engine, kNoNode, L"C:", true);
    for (int32_t i = 0; i < kDepth; ++i) parent = Add(engine, parent, L"d", true);

    NodeTables out;
    std::vector<Engine::VolState> volumes;
    Flatten(engine, out, volumes);
    ASSERT_EQ(out.Count(), kDepth + 1);
    // Each node has a single child, so ids equal depths: the root's parent is -1, and all subtrees
    // end at 200001. ASSERT stops at the first wrong node instead of reporting thousands.
    for (int32_t id = 0; id <= kDepth; ++id) {
        ASSERT_EQ(out.nodes[static_cast<size_t>(id)].parent, id - 1);
        ASSERT_EQ(out.nodes[static_cast<size_t>(id)].subtree_end, static_cast<uint32_t>(kDepth + 1));
    }
}

}  // namespace
}  // namespace quorl::index
