/*
 * Checks how the index keeps its tree of files and folders: a base of plain arrays, overlay tables
 * whose ids continue after the base, and overrides that change a node without writing to the base.
 * Unchanged base nodes are found through a sorted name order, while added, renamed and moved ones
 * are found through a hashed child index, so the tests look up old and new names after a change.
 * The engine borrows the fixture's arrays instead of copying them. Later tests cover path
 * creation, path states and the compaction of the overlay's name pool.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// FILETIME counts 100 ns ticks from the start of 1601; this is the tick count at the Unix epoch,
// and kSecond is the number of ticks in one second.
constexpr uint64_t kEpoch = 116444736000000000ull;
constexpr uint64_t kSecond = 10000000ull;

// The result is cut to whole seconds and held to the uint32_t range. One tick short of a second
// gives 0, a time before the epoch gives 0 instead of wrapping, and 0x100000000 seconds gives the
// same 0xFFFFFFFF as the largest possible input.
TEST(FileTimeToUnixSeconds, ClampsBothEnds) {
    const struct {
        uint64_t filetime;
        uint32_t seconds;
    } cases[] = {
        {kEpoch, 0},
        {kEpoch + kSecond, 1},
        {kEpoch + kSecond - 1, 0},
        {kEpoch - 1, 0},
        {0, 0},
        {kEpoch + 1234567890ull * kSecond + 9999999, 1234567890u},
        {kEpoch + 0xFFFFFFFFull * kSecond, 0xFFFFFFFFu},
        {kEpoch + 0x100000000ull * kSecond, 0xFFFFFFFFu},
        {~0ull, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileTimeToUnixSeconds(c.filetime), c.seconds) << c.filetime;
        // The overload for FILETIME has to agree with the 64-bit one; the low half goes into the
        // first member and the high half into the second.
        const FILETIME time{static_cast<DWORD>(c.filetime), static_cast<DWORD>(c.filetime >> 32)};
        EXPECT_EQ(FileTimeToUnixSeconds(time), c.seconds) << c.filetime;
    }
}

// An empty name returns the FNV-1a starting value untouched. Case is folded before mixing, so
// "ab", "AB" and "aB" share one hash, which lookups that ignore case depend on.
TEST(NameHash32, IsFnv1aOverFoldedUnits) {
    const struct {
        const wchar_t* name;
        uint32_t hash;
    } cases[] = {
        {L"", 0x811C9DC5u},
        {L"ab", 0x4D2505CAu},
        {L"AB", 0x4D2505CAu},
        {L"aB", 0x4D2505CAu},
    };
    for (const auto& c : cases) EXPECT_EQ(NameHash32(c.name), c.hash) << quorl::test::Narrow(c.name);
    // A unit above 0xFF is hashed as one 16-bit value: the same as the two bytes would not give it.
    EXPECT_NE(NameHash32(L"\x4E00"), NameHash32(L"\x004E"));
    // The key holds the parent in its upper 32 bits and the name hash in the lower 32. A parent of
    // -1, the top level, appears there as 0xFFFFFFFF.
    EXPECT_EQ(ChildKey(7, L"ab"), (uint64_t{7} << 32) | 0x4D2505CAu);
    EXPECT_EQ(ChildKey(-1, L"ab") >> 32, 0xFFFFFFFFu);
}

// A mapped base made of arrays in memory, laid out as a snapshot would hold it.
struct MemoryBase {
    std::wstring names;
    std::vector<NodeRecord> nodes;
    std::vector<NodeDetails> details;
    std::vector<uint32_t> name_order;

    // The offset is read before the name is appended, so it marks where the name begins, counted
    // in wchar_t units. With "C:" and "a.txt" already in the pool, "B.txt" gets offset 7 and
    // length 5. Nodes and details grow together because one id indexes both.
    void Add(int32_t parent, std::wstring_view name, uint8_t flags, NodeDetails detail = {}) {
        NodeRecord record;
        record.parent = parent;
        record.name_offset = static_cast<uint32_t>(names.size());
        record.name_length = static_cast<uint16_t>(name.size());
        record.flags = flags;
        names.append(name);
        nodes.push_back(record);
        details.push_back(detail);
    }

    // Passes raw pointers and keeps ownership here. A later Add may reallocate the vectors, so
    // InstallInto has to be called again after it. An empty name order is passed as null.
    void InstallInto(Engine& engine) {
        engine.base.nodes = nodes.data();
        engine.base.details = details.data();
        engine.base.names = names.data();
        engine.base.name_units = names.size();
        engine.base.node_count = static_cast<int32_t>(nodes.size());
        engine.base.name_order = name_order.empty() ? nullptr : name_order.data();
    }
};

// C: (0) with a.txt (1), B.txt (2) and docs (3), which holds a.txt (4); the name order lists
// them by parent, then folded name.
class BaseFixture : public testing::Test {
protected:
    void SetUp() override {
        base_.Add(-1, L"C:", NodeFlags::Directory);
        // The second detail value is the size.
        base_.Add(0, L"a.txt", 0, {100, 1});
        base_.Add(0, L"B.txt", 0, {200, 2});
        base_.Add(0, L"docs", NodeFlags::Directory);
        base_.Add(3, L"a.txt", 0, {400, 4});
        base_.name_order = {0, 1, 2, 3, 4};
        base_.InstallInto(engine_);
    }

    // Renames a base node the way a journal record does: a name in the overlay's pool through
    // the node's override, and the new name in the child index.
    void RenameBaseNode(int32_t id, std::wstring_view name) {
        // The subscript creates the override on first use. Only name fields are set, so the node
        // keeps its base parent, and that parent keys the new child index entry. An unchanged base
        // node has no old entry to remove, since its old name is found through the name order.
        NodeOverride& change = engine_.overrides[id];
        change.name_offset = static_cast<uint32_t>(engine_.overlay.names.size());
        change.name_length = static_cast<uint16_t>(name.size());
        change.has_name = true;
        engine_.overlay.names.insert(engine_.overlay.names.end(), name.begin(), name.end());
        engine_.AddChildIndex(engine_.GetNode(id).parent, name, id);
    }

    // Declared before engine_ and so destroyed after it, because the engine holds pointers into
    // these vectors.
    MemoryBase base_;
    Engine engine_;
};

TEST_F(BaseFixture, FindsUnchangedBaseNodesThroughTheNameOrder) {
    // The misses sit close to the hits: "a.tx" is a prefix of a real name, "b.txt" exists only
    // under another parent, node 1 is a file without children, and "D:" is no known top node.
    const struct {
        int32_t parent;
        const wchar_t* name;
        int32_t id;
    } cases[] = {
        {-1, L"c:", 0}, {0, L"A.TXT", 1}, {0, L"b.txt", 2}, {0, L"DOCS", 3}, {3, L"a.txt", 4},
        {0, L"c.txt", -1}, {0, L"a.tx", -1}, {3, L"b.txt", -1}, {1, L"a.txt", -1}, {-1, L"D:", -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine_.FindChild(c.parent, c.name), c.id) << c.parent << " " << quorl::test::Narrow(c.name);
    }
    EXPECT_EQ(engine_.FindPath(L"c:\\DOCS\\a.txt"), 4);
    EXPECT_EQ(engine_.FindPath(L"\\\\?\\C:\\b.txt"), 2);
    EXPECT_EQ(engine_.FindPath(L"C:\\docs\\none"), -1);
    // A path has to begin at a top node, so a bare "docs" is not searched for below C:.
    EXPECT_EQ(engine_.FindPath(L"docs"), -1);
}

TEST_F(BaseFixture, ARenamedBaseNodeIsFoundUnderItsNewNameOnly) {
    RenameBaseNode(1, L"renamed.txt");
    EXPECT_EQ(engine_.GetNodeName(1), L"renamed.txt");
    EXPECT_EQ(std::wstring_view(base_.names).substr(base_.nodes[1].name_offset, 5), L"a.txt")
        << "the base pool keeps the old name";
    EXPECT_EQ(engine_.FindChild(0, L"RENAMED.TXT"), 1);
    EXPECT_EQ(engine_.FindChild(0, L"a.txt"), -1) << "the base hit is rejected: its current name differs";
    EXPECT_EQ(engine_.FindChild(3, L"a.txt"), 4) << "a node of the same old name elsewhere stays";
    EXPECT_EQ(BuildNodePath(1, engine_.NodeCount(), engine_), L"C:\\renamed.txt");

    // Moved into docs as well: found under its new parent only.
    NodeOverride& change = engine_.overrides[1];
    // The index key is made of parent and name, so the entry must be removed under the old parent
    // 0 and added again under 3. Changing the override alone would leave the node listed in the
    // wrong folder.
    engine_.RemoveChildIndex(0, L"renamed.txt", 1);
    change.parent = 3;
    change.flags = 0;
    change.has_parent = true;
    engine_.AddChildIndex(3, L"renamed.txt", 1);
    EXPECT_EQ(engine_.FindChild(3, L"renamed.txt"), 1);
    EXPECT_EQ(engine_.FindChild(0, L"renamed.txt"), -1);
    EXPECT_EQ(BuildNodePath(1, engine_.NodeCount(), engine_), L"C:\\docs\\renamed.txt");
}

// A deletion can be recorded in two places, as an id in deleted_ids or as a flag in the override.
// Either one must hide the node, although its name and its place in the name order are intact.
TEST_F(BaseFixture, DeletedNodesAreSkippedByLookups) {
    engine_.deleted_ids.insert(2);
    EXPECT_TRUE(engine_.IsNodeDeleted(2));
    EXPECT_EQ(engine_.FindChild(0, L"b.txt"), -1);
    NodeOverride& change = engine_.overrides[4];
    change.parent = 3;
    change.flags = NodeFlags::Deleted;
    change.has_parent = true;
    EXPECT_TRUE(engine_.IsNodeDeleted(4)) << "the Deleted flag of the override counts";
    EXPECT_EQ(engine_.FindChild(3, L"a.txt"), -1);
    EXPECT_FALSE(engine_.IsNodeDeleted(1));
}

TEST_F(BaseFixture, OverlayNodesFollowTheBaseAndOverridesApply) {
    Engine::VolState volume;
    const uint64_t filetime = kEpoch + 5000 * kSecond;
    // The base holds ids 0 to 4, so the first overlay node gets 5. The file reference 77 is
    // appended to the volume together with that id, and the FILETIME is stored as Unix seconds.
    const int32_t added = engine_.AddNode(engine_.overlay, 3, L"new.txt", 0, 77, 9, filetime, true, &volume);
    EXPECT_EQ(added, 5);
    EXPECT_EQ(engine_.NodeCount(), 6);
    EXPECT_EQ(engine_.FindChild(3, L"NEW.TXT"), 5);
    EXPECT_EQ(engine_.GetNodeName(5), L"new.txt");
    EXPECT_EQ(engine_.GetNodeDetails(5).modified, 5000u);
    EXPECT_EQ(engine_.GetNodeDetails(5).size, 9u);
    ASSERT_EQ(volume.frn_appended.size(), 1u);
    EXPECT_EQ(volume.frn_appended[0].file_reference, 77u);
    EXPECT_EQ(volume.frn_appended[0].node, 5);

    EXPECT_EQ(engine_.GetNodeDetails(2).size, 2u);
    NodeOverride& change = engine_.overrides[2];
    change.details = {300, 33};
    change.has_details = true;
    EXPECT_EQ(engine_.GetNodeDetails(2).size, 33u);
    EXPECT_EQ(engine_.GetNode(2).parent, 0) << "details alone leave the parent";

    // Valid ids are 0 to 5 here. Anything outside, including 6, the first unused id, must yield an
    // empty record with parent -1 and not a read past the arrays.
    for (const int32_t id : {-1, 6, 1000}) {
        const NodeRecord record = engine_.GetNode(id);
        EXPECT_EQ(record.parent, -1) << id;
        EXPECT_EQ(record.name_length, 0) << id;
        EXPECT_EQ(record.flags, 0) << id;
        EXPECT_TRUE(engine_.GetNodeName(id).empty()) << id;
        EXPECT_EQ(engine_.GetNodeDetails(id).size, 0u) << id;
    }
}

TEST_F(BaseFixture, ANameOutsideItsPoolReadsAsEmpty) {
    // The pool has 21 units, so the offset becomes 19 and a length of 5 would run to 24. The
    // engine sees the edit at once because its base points at this same array.
    base_.nodes[2].name_offset = static_cast<uint32_t>(base_.names.size()) - 2;
    EXPECT_TRUE(engine_.GetNodeName(2).empty());
    // The range check must not add in 32 bits: 0xFFFFFFFF + 5 would wrap to 4 and seem to fit.
    base_.nodes[2].name_offset = 0xFFFFFFFFu;
    EXPECT_TRUE(engine_.GetNodeName(2).empty());
    base_.nodes[2].name_offset = 0;
    base_.nodes[2].name_length = 0;
    EXPECT_TRUE(engine_.GetNodeName(2).empty());
    // Offset 0 and length 4 would fit the base pool, so the empty result shows that has_name
    // switches the pool the offset is read against.
    NodeOverride& change = engine_.overrides[1];
    change.name_offset = 0;
    change.name_length = 4;
    change.has_name = true;
    EXPECT_TRUE(engine_.GetNodeName(1).empty()) << "the overlay pool is empty";
}

TEST_F(BaseFixture, RebuildChildIndexHoldsTheChangedNodesOnly) {
    RenameBaseNode(1, L"one.txt");
    engine_.AddNode(engine_.overlay, 0, L"five", NodeFlags::Directory, 0, 0, 0, true, nullptr);  // 5
    engine_.AddNode(engine_.overlay, 5, L"gone", 0, 0, 0, 0, true, nullptr);                     // 6
    engine_.deleted_ids.insert(6);
    // Without a new name or parent the node's key is unchanged, so this override needs no index
    // entry.
    NodeOverride& details_only = engine_.overrides[2];
    details_only.has_details = true;

    engine_.child_index.clear();
    // A stale entry under a made-up key. The rebuild has to drop it, or the size below would be 3.
    engine_.child_index.emplace(1234, 4);
    engine_.RebuildChildIndex();
    EXPECT_EQ(engine_.child_index.size(), 2u) << "the renamed base node and the live overlay node";
    EXPECT_EQ(engine_.FindChild(0, L"one.txt"), 1);
    EXPECT_EQ(engine_.FindChild(0, L"five"), 5);
    EXPECT_EQ(engine_.FindChild(5, L"gone"), -1);
    EXPECT_EQ(engine_.FindChild(0, L"b.txt"), 2) << "an unchanged base node still comes from the name order";
}

TEST(NodeStore, WithoutABaseTheOverlayStartsAtZero) {
    Engine engine;
    EXPECT_EQ(engine.NodeCount(), 0);
    EXPECT_EQ(engine.AddNode(engine.overlay, -1, L"C:", NodeFlags::Directory, 0, 0, 0, true, nullptr), 0);
    EXPECT_EQ(engine.NodeCount(), 1);
    EXPECT_EQ(engine.GetNode(0).flags, NodeFlags::Directory);
    EXPECT_EQ(engine.GetNodeName(0), L"C:");
    EXPECT_EQ(engine.FindChild(-1, L"c:"), 0);
}

// The length field has 16 bits, where 70000 would wrap to 4464, so the name is cut instead. The
// pool and the child index must use the same cut name, or the node could not be found by the name
// it reports.
TEST(NodeStore, ALongNameIsStoredCutTo65535Units) {
    Engine engine;
    const std::wstring name(70000, L'n');
    const int32_t id = engine.AddNode(engine.overlay, -1, name, 0, 0, 0, 0, true, nullptr);
    EXPECT_EQ(engine.GetNode(id).name_length, 65535);
    EXPECT_EQ(engine.overlay.names.size(), 65535u);
    EXPECT_EQ(engine.FindChild(-1, std::wstring(65535, L'n')), id) << "indexed under the stored name";
}

TEST(NodeStore, FileReferencesResolveNewestAppendedThenSortedThenUnsorted) {
    Engine engine;
    const FrnEntry sorted[] = {{10, 1, 0}, {20, 2, 0}, {30, 3, 0}};
    Engine::VolState volume;
    // The sorted part is borrowed as a pointer and a count, and its entries are in ascending order
    // of reference.
    volume.frn_sorted = sorted;
    volume.frn_sorted_count = 3;
    volume.frn_appended = {{20, 7}, {40, 8}, {20, 9}};
    volume.frn_unsorted = {{50, 11}, {30, 12}, {50, 13}};
    // Reference 20 is in the sorted part and twice in the appended one, and the last appended
    // entry, 9, wins. For 30 the sorted entry 3 beats the unsorted 12, and for 50 the first
    // unsorted entry, 11, is taken.
    const struct {
        uint64_t reference;
        int32_t node;
    } cases[] = {{20, 9}, {40, 8}, {10, 1}, {30, 3}, {50, 11}, {60, -1}, {0, -1}};
    for (const auto& c : cases) EXPECT_EQ(engine.FindNodeByFrn(volume, c.reference), c.node) << c.reference;
}

TEST(EnsurePath, CreatesOnlyTheMissingNodes) {
    Engine engine;
    engine.AddNode(engine.overlay, -1, L"C:", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    // Ids are handed out from the top down: C: is 0, x is 1 and y.txt is 2. The two flags say
    // whether the leaf is a folder and whether the live tables, with their child index, are being
    // changed.
    const int32_t leaf = engine.EnsurePath(engine.overlay, L"C:\\x\\y.txt", false, true);
    ASSERT_EQ(leaf, 2);
    EXPECT_EQ(engine.GetNode(1).flags, NodeFlags::Directory);
    EXPECT_EQ(engine.GetNode(2).flags, 0) << "a file leaf";
    EXPECT_EQ(BuildNodePath(leaf, engine.NodeCount(), engine), L"C:\\x\\y.txt");
    EXPECT_EQ(engine.EnsurePath(engine.overlay, L"c:\\X\\Y.TXT", false, true), leaf);
    EXPECT_EQ(engine.NodeCount(), 3) << "an existing path creates nothing";
    EXPECT_EQ(engine.EnsurePath(engine.overlay, L"C:\\x\\z", true, true), 3);
    EXPECT_EQ(engine.GetNode(3).flags, NodeFlags::Directory) << "a folder leaf";

    const int32_t share = engine.EnsurePath(engine.overlay, L"\\\\srv\\share\\a", false, true);
    EXPECT_EQ(engine.GetNode(engine.GetNode(share).parent).flags, NodeFlags::Directory | NodeFlags::Excluded)
        << "a new top node is excluded";
    EXPECT_EQ(engine.EnsurePath(engine.overlay, L"abc", false, true), -1);
}

// The build tables count from 0 on their own: D: is 0, a is 1, b is 2 and c is 3. With the last
// argument false they stay out of the child index, where such local ids would point at unrelated
// live nodes.
TEST(EnsurePath, BuildTablesUseLocalIdsAndNoChildIndex) {
    Engine engine;
    engine.AddNode(engine.overlay, -1, L"C:", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    const size_t indexed = engine.child_index.size();
    NodeTables& tables = engine.build_tables;
    EXPECT_EQ(engine.EnsurePath(tables, L"D:\\a\\b", false, false), 2);
    EXPECT_EQ(engine.EnsurePath(tables, L"d:\\A\\c", false, false), 3);
    EXPECT_EQ(tables.Count(), 4);
    EXPECT_EQ(FindChildInTables(tables, 1, L"B"), 2);
    EXPECT_EQ(engine.child_index.size(), indexed);
    EXPECT_EQ(engine.NodeCount(), 1);
    tables.nodes[2].flags |= NodeFlags::Deleted;
    EXPECT_EQ(FindChildInTables(tables, 1, L"b"), -1) << "a deleted entry is not found";
}

// The refusal has to come before any node is created, or the third row would leave a new folder
// behind. It also requests a rebuild and raises the feed generation, since the stored file and the
// requested path contradict each other.
TEST(EnsurePath, NeverHangsNodesBelowAFile) {
    // C:\x is a folder, C:\x\f.txt a file; each row asks for a path that needs f.txt as a folder.
    const struct {
        const char* name;
        const wchar_t* path;
        bool leaf_is_folder;
    } cases[] = {
        {"a file below the file", L"C:\\x\\f.txt\\g.txt", false},
        {"a folder below the file", L"C:\\x\\f.txt\\sub", true},
        {"a deeper path through the file", L"c:\\X\\F.TXT\\a\\b", false},
        {"the file asked for as a folder", L"C:\\x\\f.txt", true},
    };
    for (const bool live : {true, false}) {
        for (const auto& c : cases) {
            Engine engine;
            NodeTables& tables = live ? engine.overlay : engine.build_tables;
            ASSERT_EQ(engine.EnsurePath(tables, L"C:\\x\\f.txt", false, live), 2);
            // Read after the valid call, so the step of one below belongs to the refused call
            // alone.
            const uint64_t generation = engine.feed_generation.load();
            EXPECT_EQ(engine.EnsurePath(tables, c.path, c.leaf_is_folder, live), -1) << c.name << " live " << live;
            EXPECT_EQ(tables.Count(), 3) << c.name << ": nothing is added";
            EXPECT_TRUE(engine.rebuild_pending.load()) << c.name;
            EXPECT_EQ(engine.feed_generation.load(), generation + 1) << c.name;
        }
    }
    Engine engine;
    ASSERT_EQ(engine.EnsurePath(engine.overlay, L"C:\\x\\f.txt", false, true), 2);
    EXPECT_EQ(engine.EnsurePath(engine.overlay, L"C:\\x\\f.txt", false, true), 2) << "the file as a file";
    EXPECT_EQ(engine.EnsurePath(engine.overlay, L"C:\\x", true, true), 1);
    EXPECT_FALSE(engine.rebuild_pending.load());
}

TEST_F(BaseFixture, AddPathUpdatesDetailsWhereTheNodeLives) {
    const uint64_t change_before = engine_.change_generation;
    engine_.AddPath(L"C:\\docs\\a.txt", L"ignored", false, 50, kEpoch + 60 * kSecond);
    // Counted before the subscript below, which would create a missing entry and hide the failure.
    ASSERT_EQ(engine_.overrides.count(4), 1u);
    const NodeOverride& change = engine_.overrides[4];
    EXPECT_TRUE(change.has_parent);
    EXPECT_EQ(change.parent, 3);
    EXPECT_TRUE(change.has_details);
    EXPECT_EQ(engine_.GetNodeDetails(4).size, 50u);
    EXPECT_EQ(engine_.GetNodeDetails(4).modified, 60u);
    EXPECT_EQ(engine_.NodeCount(), 5) << "the base node was found";

    // docs is already in the base, so only new (5) and b.txt (6) are added.
    engine_.AddPath(L"C:\\docs\\new\\b.txt", L"", false, 7, 0);
    EXPECT_EQ(engine_.NodeCount(), 7);
    EXPECT_EQ(engine_.GetNodeDetails(6).size, 7u);
    EXPECT_EQ(engine_.indexed_count.load(), 7u);
    EXPECT_EQ(engine_.change_generation, change_before + 2);

    // From here AddPath writes to the build tables, where E: is 0 and x is 1, and leaves the live
    // nodes alone.
    engine_.rebuilding = true;
    engine_.AddPath(L"E:\\x", L"", false, 3, 0);
    EXPECT_EQ(engine_.build_tables.Count(), 2);
    EXPECT_EQ(engine_.build_tables.details[1].size, 3u);
    EXPECT_EQ(engine_.indexed_count.load(), 2u) << "while rebuilding the build tables are counted";
    EXPECT_EQ(engine_.NodeCount(), 7);
}

TEST_F(BaseFixture, PathStatesFollowReadinessVolumesAndExclusions) {
    base_.Add(0, L"skip", NodeFlags::Directory | NodeFlags::Excluded);  // 5
    // The order sorts by parent first, so skip (5), a child of 0, comes before node 4, a child of
    // 3.
    base_.name_order = {0, 1, 2, 3, 5, 4};
    base_.InstallInto(engine_);
    engine_.excluded_paths = {L"C:\\docs\\a.txt"};
    // Readiness is checked before the path itself: even an existing folder reports not ready.
    EXPECT_EQ(engine_.GetPathIndexState(L"C:\\docs"), kPathIndexNotReady);
    engine_.ready = true;
    const struct {
        const wchar_t* path;
        uint8_t state;
    } cases[] = {
        {L"C:\\docs", kPathIndexed},       {L"c:/DOCS/", kPathIndexed},
        {L"\\\\?\\C:\\docs", kPathIndexed}, {L"C:\\docs\\a.txt", kPathNotIndexed},
        {L"C:\\skip", kPathNotIndexed},     {L"C:\\none", kPathNotIndexed},
        {L"\\\\srv\\share", kPathNotIndexed}, {L"relative", kPathNotIndexed},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine_.GetPathIndexState(c.path), c.state) << quorl::test::Narrow(c.path);
    }
    Engine::VolState volume;
    volume.drive_letter = L'c';
    volume.root_id = 0;
    engine_.volumes.push_back(volume);
    EXPECT_EQ(engine_.GetPathIndexState(L"C:\\docs"), kPathIndexed);
    // The list holds root node ids, and 0 is the C: node that the volume names as its root. The
    // path that was indexed a moment ago now reports its volume's state.
    engine_.excluded_root_ids.push_back(0);
    EXPECT_EQ(engine_.GetPathIndexState(L"C:\\docs"), kPathVolumeNotIndexed);
}

TEST(CompactNamePool, KeepsOnlyTheNamesInUse) {
    Engine engine;
    engine.AddNode(engine.overlay, -1, L"C:", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    engine.AddNode(engine.overlay, 0, L"old-name", 0, 0, 0, 0, true, nullptr);
    // Node 1 renamed: its old name stays behind in the pool.
    const std::wstring renamed = L"new";
    // The pool is "C:old-name" so far, 10 units, so "new" starts at 10 and the override's "D:" at
    // 13.
    engine.overlay.nodes[1].name_offset = static_cast<uint32_t>(engine.overlay.names.size());
    engine.overlay.nodes[1].name_length = 3;
    engine.overlay.names.insert(engine.overlay.names.end(), renamed.begin(), renamed.end());
    NodeOverride& change = engine.overrides[0];
    change.name_offset = static_cast<uint32_t>(engine.overlay.names.size());
    change.name_length = 2;
    change.has_name = true;
    engine.overlay.names.push_back(L'D');
    engine.overlay.names.push_back(L':');

    ASSERT_EQ(CompactNamePool(engine.overlay.names, engine.overlay.nodes, engine.overrides), 0u);
    // Node names come first in id order, then override names, and 15 units shrink to 7. Node 0
    // keeps its own "C:" although its override hides it.
    EXPECT_EQ(std::wstring(engine.overlay.names.begin(), engine.overlay.names.end()), L"C:newD:");
    EXPECT_EQ(engine.GetNodeName(0), L"D:");
    EXPECT_EQ(engine.GetNodeName(1), L"new");

    const std::vector<wchar_t> before = engine.overlay.names;
    // Offset 6 plus length 3 gives 9, beyond the 7 units. Ranges have to be checked before
    // anything is rewritten, or a failure would leave offsets that match neither pool.
    engine.overlay.nodes[1].name_offset = 6;  // runs past the end
    EXPECT_EQ(CompactNamePool(engine.overlay.names, engine.overlay.nodes, engine.overrides),
              static_cast<uint32_t>(ERROR_INVALID_DATA));
    EXPECT_EQ(engine.overlay.names, before) << "a failed compaction changes nothing";
    EXPECT_EQ(engine.overlay.nodes[1].name_offset, 6u);
}

TEST(CompactOverlayNames, WaitsForEnoughWasteAndAMinute) {
    Engine engine;
    engine.AddNode(engine.overlay, -1, L"C:", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    // The filler belongs to no node, but the decision rests on the name_waste counter, which is
    // therefore set by hand to go with it.
    engine.overlay.names.resize(engine.overlay.names.size() + kNameWasteCompactionUnits, L'w');
    engine.name_waste = kNameWasteCompactionUnits - 1;
    EXPECT_FALSE(engine.CompactOverlayNames(GetTickCount64()));
    EXPECT_EQ(engine.next_name_compaction, 0u) << "no attempt below the waste threshold";

    engine.name_waste = kNameWasteCompactionUnits;
    EXPECT_TRUE(engine.CompactOverlayNames(GetTickCount64()));
    EXPECT_EQ(engine.name_waste, 0u);
    EXPECT_EQ(engine.overlay.names.size(), 2u);
    EXPECT_EQ(engine.GetNodeName(0), L"C:");

    engine.overlay.names.resize(kNameWasteCompactionUnits * 2, L'w');
    // Everything except the two units of "C:" is waste, so only the time limit can refuse. Passing
    // next_name_compaction as the current time then shows that the limit itself already counts as
    // due.
    engine.name_waste = kNameWasteCompactionUnits * 2 - 2;
    EXPECT_FALSE(engine.CompactOverlayNames(GetTickCount64())) << "at most once a minute";
    EXPECT_TRUE(engine.CompactOverlayNames(engine.next_name_compaction));

    engine.overlay.names.resize(kNameWasteCompactionUnits * 8, L'w');
    // The waste meets the unit threshold and the time passed is due, which leaves the share of the
    // pool as the only reason to refuse.
    engine.name_waste = kNameWasteCompactionUnits;  // an eighth of the pool
    EXPECT_FALSE(engine.CompactOverlayNames(engine.next_name_compaction)) << "less than a quarter is waste";
}

}  // namespace
}  // namespace quorl::index
