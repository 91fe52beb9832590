/*
 * Checks that a snapshot file either maps or is refused with ERROR_INVALID_DATA, and that a
 * refusal costs the caller nothing. The fixture writes one sample and keeps its bytes; the cases
 * overwrite chosen offsets in a copy and hand it to Engine::MapSnapshot. Other tests install a
 * mapped file into an Engine and read it back, or run ValidateHierarchy over small parent tables,
 * over an engine and through the writer. The patches use literal offsets and the sample's node
 * order, so a change to the file layout or to the sample must be carried into them.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/hierarchy_check.h"
#include "index/engine/snapshot_format.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test_snapshot::BuildSample;
using test_snapshot::HeaderOf;
using test_snapshot::Peek;
using test_snapshot::Poke;
using test_snapshot::SampleIndex;

// A written sample and its bytes, which each case patches into a file of its own.
class SnapshotValidation : public ::testing::Test {
protected:
    void SetUp() override {
        BuildSample(sample_);
        const std::wstring path = dir_.Child(L"good");
        ASSERT_TRUE(Engine::WriteSnapshot(path, sample_.tables, sample_.volumes, 99));
        // WriteSnapshot leaves its output under the given path with .tmp added, so that name is
        // read back here and kept as the good file.
        ASSERT_TRUE(test::ReadBytes(path + L".tmp", good_));
        header_ = HeaderOf(good_);
        good_path_ = path + L".tmp";
    }

    // Maps the bytes into an owner that already holds the good file; returns the error (0 on
    // success) and checks that a failure left the owner's mapping alone.
    DWORD MapBytes(const std::string& bytes) {
        // The counter gives each call a file name of its own, so no case writes over a file that
        // an earlier one used.
        const std::wstring path = dir_.Child(L"case" + std::to_wstring(++cases_));
        EXPECT_TRUE(test::WriteBytes(path, bytes));
        std::unique_ptr<MappedIndex> owner;
        EXPECT_TRUE(Engine::MapSnapshot(good_path_, owner));
        const MappedIndex* before = owner.get();
        // Clears whatever the setup calls left behind, so the code read below comes from the
        // MapSnapshot call under test.
        SetLastError(0);
        if (Engine::MapSnapshot(path, owner)) {
            EXPECT_NE(owner.get(), before);
            return 0;
        }
        // Read before the expectations, since anything they call could replace the thread's last
        // error.
        const DWORD error = GetLastError();
        EXPECT_EQ(owner.get(), before);
        // Reading the count through the old owner shows that its view is still mapped, which
        // comparing the pointers alone would not.
        EXPECT_EQ(owner->node_count, sample_.tables.Count()) << "the old mapping stays usable";
        return error;
    }

    // The header field carries a mark together with the offset, so it has to be masked before it
    // can serve as a position in the file. The pair table's field is used as it stands, because a
    // mark there makes the file invalid.
    uint64_t CharOffset() const { return header_.char_table & ~kPostingUsableMark; }

    SampleIndex sample_;
    test::TempDir dir_;
    std::string good_;
    std::wstring good_path_;
    // Taken from the unpatched bytes, so the offsets in it stay right while a case changes the
    // header of its copy.
    SnapshotHeader header_{};
    int cases_ = 0;
};

TEST_F(SnapshotValidation, HeaderAndTableChecks) {
    const uint64_t n = header_.node_count;
    const uint64_t size = good_.size();
    // The small literals are byte positions in the header: 4 is the version, 8 the node count, 12
    // the volume count, 24 and 32 the node and detail offsets, 48 the name units, 64 and 72 the
    // FRN offset and count, 80 the name order, 88, 96 and 104 the optional orders, 112 and 120 the
    // posting tables. An offset of size - 16 leaves room for one 16-byte node record, and size - 4
    // for one 4-byte id, so a longer table there runs past the end.
    const struct {
        const char* what;
        std::function<void(std::string&)> patch;
        // 0 means that the patched file must still map, which keeps the checks from growing too
        // strict.
        DWORD error;
    } cases[] = {
        {"the file as written", [](std::string&) {}, 0},
        {"127 bytes", [](std::string& b) { b.resize(127); }, ERROR_INVALID_DATA},
        {"no bytes", [](std::string& b) { b.clear(); }, ERROR_INVALID_DATA},
        {"magic", [](std::string& b) { b[0] = 'X'; }, ERROR_INVALID_DATA},
        {"version 6", [](std::string& b) { Poke<uint32_t>(b, 4, 6); }, ERROR_INVALID_DATA},
        {"version 15", [](std::string& b) { Poke<uint32_t>(b, 4, 15); }, ERROR_INVALID_DATA},
        {"version 7", [](std::string& b) { Poke<uint32_t>(b, 4, 7); }, 0},
        {"node count 0x80000000", [](std::string& b) { Poke<uint32_t>(b, 8, 0x80000000u); }, ERROR_INVALID_DATA},
        {"node table past the end", [size](std::string& b) { Poke<uint64_t>(b, 24, size - 16); }, ERROR_INVALID_DATA},
        {"details past the end", [size](std::string& b) { Poke<uint64_t>(b, 32, size); }, ERROR_INVALID_DATA},
        {"name units above 2^32", [](std::string& b) { Poke<uint64_t>(b, 48, 0x100000000ull); }, ERROR_INVALID_DATA},
        // name_units * 2 wraps to a small number when multiplied; the check must divide.
        {"name units that wrap", [](std::string& b) { Poke<uint64_t>(b, 48, 0x8000000000000001ull); },
         ERROR_INVALID_DATA},
        {"name order past the end", [size](std::string& b) { Poke<uint64_t>(b, 80, size - 4); }, ERROR_INVALID_DATA},
        {"optional order present and valid",
         [this](std::string& b) { Poke<uint64_t>(b, 88, header_.name_order_offset); }, 0},
        {"optional order past the end", [size](std::string& b) { Poke<uint64_t>(b, 96, size); }, ERROR_INVALID_DATA},
        {"optional order with an id equal to N",
         [this, n](std::string& b) {
             // The order is laid over the node records, so node 0's parent is its first id. That
             // parent stays -1, as a top node's must.
             Poke<uint64_t>(b, 104, header_.nodes_offset);  // parents and offsets read as ids
             Poke<uint32_t>(b, header_.nodes_offset, static_cast<uint32_t>(n));
             Poke<int32_t>(b, header_.nodes_offset, -1);
             Poke<uint32_t>(b, header_.nodes_offset + 4, static_cast<uint32_t>(n));
         },
         ERROR_INVALID_DATA},
        {"name order id equal to N",
         [this, n](std::string& b) { Poke<uint32_t>(b, header_.name_order_offset + 4, static_cast<uint32_t>(n)); },
         ERROR_INVALID_DATA},
        {"character table without its mark",
         [this](std::string& b) { Poke<uint64_t>(b, 112, CharOffset()); }, 0},
        {"no character table", [](std::string& b) { Poke<uint64_t>(b, 112, 0); }, 0},
        {"no pair table", [](std::string& b) { Poke<uint64_t>(b, 120, 0); }, 0},
        {"pair table with bit 63",
         [this](std::string& b) { Poke<uint64_t>(b, 120, header_.pair_table | kPostingUsableMark); },
         ERROR_INVALID_DATA},
        {"start[0] = 1", [this](std::string& b) { Poke<uint32_t>(b, CharOffset(), 1); }, ERROR_INVALID_DATA},
        {"a start that decreases",
         [this](std::string& b) {
             // Starts are 4 bytes each, and bucket b ends where start b + 1 begins. Lowering start
             // 12806 to one less than start 12805 gives that bucket a negative length. The sample
             // must have start 12805 above 0, because 0 - 1 would wrap to 0xFFFFFFFF and be an
             // increase.
             const uint64_t at = header_.pair_table + 4 * 12806;  // the start after bucket 12805
             Poke<uint32_t>(b, at, Peek<uint32_t>(b, at - 4) - 1);
         },
         ERROR_INVALID_DATA},
        {"a start beyond the total",
         [this](std::string& b) { Poke<uint32_t>(b, CharOffset() + 4, 0xFFFFFFF0u); }, ERROR_INVALID_DATA},
        {"postings past the end",
         [this](std::string& b) { Poke<uint32_t>(b, CharOffset() + 4 * kPostingBuckets, 0xFFFFFFFFu); },
         ERROR_INVALID_DATA},
        {"a posting equal to N",
         [this, n](std::string& b) {
             // The postings follow directly after the starts, so this is the first posting. Ids
             // run from 0 to N - 1, which makes N the smallest value that is out of range.
             Poke<uint32_t>(b, header_.pair_table + kPostingStartsBytes, static_cast<uint32_t>(n));
         },
         ERROR_INVALID_DATA},
        {"a name one unit past the pool",
         [this, n](std::string& b) {
             // The 16-bit name length sits 8 bytes into a node record. Only the name that ends the
             // pool can show this fault: one unit more on an earlier name would still lie inside
             // the pool.
             const uint64_t at = header_.nodes_offset + 16 * (n - 1);  // the pool's last name
             Poke<uint16_t>(b, at + 8, static_cast<uint16_t>(Peek<uint16_t>(b, at + 8) + 1));
         },
         ERROR_INVALID_DATA},
        {"volume table past the end", [](std::string& b) { Poke<uint32_t>(b, 12, 1000); }, ERROR_INVALID_DATA},
        // frn_count * 16 wraps to 16 in 64 bits.
        {"FRN count that wraps", [](std::string& b) { Poke<uint64_t>(b, 72, 0x1000000000000001ull); },
         ERROR_INVALID_DATA},
        {"FRN offset beyond the file", [size](std::string& b) { Poke<uint64_t>(b, 64, size + 1); },
         ERROR_INVALID_DATA},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so patches do not add up.
        std::string bytes = good_;
        c.patch(bytes);
        EXPECT_EQ(MapBytes(bytes), c.error) << c.what;
    }
}

TEST_F(SnapshotValidation, VolumeRecordsStayInsideTheNodeTable) {
    const uint64_t n = header_.node_count;
    // Records are 176 bytes long. The patches below use the node count at 8, the root id at 32 and
    // the first id at 36.
    const uint64_t d = header_.volumes_offset + 176;  // the second record
    const struct {
        const char* what;
        std::function<void(std::string&)> patch;
        DWORD error;
    } cases[] = {
        {"root id N", [&](std::string& b) { Poke<int32_t>(b, d + 32, static_cast<int32_t>(n)); }, ERROR_INVALID_DATA},
        {"root id -2", [&](std::string& b) { Poke<int32_t>(b, d + 32, -2); }, ERROR_INVALID_DATA},
        {"first id N", [&](std::string& b) { Poke<int32_t>(b, d + 36, static_cast<int32_t>(n)); }, ERROR_INVALID_DATA},
        {"node count one past the table",
         [&](std::string& b) {
             // The count that makes first id + count equal N + 1. With N = 10 and a first id of 6
             // it is 5, covering ids 6 to 10, and id 10 does not exist; the next case uses 4 and
             // must map. A count of 2^64 - 1 would wrap the same sum to 5 and look small.
             Poke<uint64_t>(b, d + 8, n - static_cast<uint64_t>(Peek<int32_t>(b, d + 36)) + 1);
         },
         ERROR_INVALID_DATA},
        {"node count ending at the table's end",
         [&](std::string& b) { Poke<uint64_t>(b, d + 8, n - static_cast<uint64_t>(Peek<int32_t>(b, d + 36))); }, 0},
        {"node count 2^64 - 1", [&](std::string& b) { Poke<uint64_t>(b, d + 8, ~0ull); }, ERROR_INVALID_DATA},
        {"no range with nodes",
         [&](std::string& b) {
             // -1 in both ids stands for a volume without a range. The record keeps its written
             // node count here, and that contradiction is what gets it refused.
             Poke<int32_t>(b, d + 32, -1);
             Poke<int32_t>(b, d + 36, -1);
         },
         ERROR_INVALID_DATA},
        {"no range and no nodes",
         [&](std::string& b) {
             Poke<int32_t>(b, d + 32, -1);
             Poke<int32_t>(b, d + 36, -1);
             // With the count at 0 all three fields agree that the volume is empty, so the same -1
             // ids are accepted.
             Poke<uint64_t>(b, d + 8, 0);
         },
         0},
    };
    for (const auto& c : cases) {
        std::string bytes = good_;
        c.patch(bytes);
        EXPECT_EQ(MapBytes(bytes), c.error) << c.what;
    }
}

// What the install reads of a volume record that the reader does not check: the key without its
// NUL and an FRN range whose end would wrap.
TEST_F(SnapshotValidation, InstallReadsKeysAndFrnRangesWithinBounds) {
    const uint64_t c = header_.volumes_offset;
    const uint64_t d = c + 176;
    std::string bytes = good_;
    // Fills the whole key, 64 units of 2 bytes from offset 48, which ends at 176, the end of the
    // record. A read that looked for a terminator would run on into the second record.
    for (uint32_t i = 0; i < kVolumeKeyUnits; ++i) Poke<wchar_t>(bytes, c + 48 + 2 * i, L'a' + (i % 26));
    // The value is 2^64 - 16, so a count of 1 already brings the end of the range to 0 in 64 bits,
    // and a plain comparison with the file size would let it pass.
    Poke<uint64_t>(bytes, d + 40, ~0ull - 15);  // offset + count * 16 wraps past 2^64
    const std::wstring path = dir_.Child(L"volumes");
    ASSERT_TRUE(test::WriteBytes(path, bytes));
    std::unique_ptr<MappedIndex> mapped;
    // The file has to map: these two fields are dealt with at install, not by the reader.
    ASSERT_TRUE(Engine::MapSnapshot(path, mapped)) << GetLastError();
    Engine engine;
    test_snapshot::InstallLocked(engine, std::move(mapped));
    ASSERT_EQ(engine.volumes.size(), 2u);
    EXPECT_EQ(engine.volumes[0].volume_key.size(), kVolumeKeyUnits) << "64 units, no terminator, nothing beyond";
    EXPECT_EQ(engine.volumes[0].volume_key[63], L'a' + 63 % 26);
    // Only the second record was patched, so the first volume keeps its FRN table while the second
    // gets a null pointer and a count of 0.
    EXPECT_NE(engine.volumes[0].frn_sorted, nullptr);
    EXPECT_EQ(engine.volumes[1].frn_sorted, nullptr);
    EXPECT_EQ(engine.volumes[1].frn_sorted_count, 0u);
    // Without a table the lookup has to answer kNoNode instead of reading through the null
    // pointer.
    EXPECT_EQ(engine.FindNodeByFrn(engine.volumes[1], 0x2001), kNoNode);
}

// Nodes: directory flag, deleted flag. Each case gives parents and flags; the first fault wins.
struct HierarchyCase {
    const char* what;
    // The position in the vector is the node's id; a parent of -1 marks a top node.
    std::vector<std::pair<int32_t, uint8_t>> nodes;
    // 0 is a valid tree. The tests expect 1 for a negative node count, 2 for a parent outside the
    // table, 3 for a node that is its own parent, 4 for a top node that is a file, 5 for a parent
    // that is a file, 6 for a live node under a deleted one and 7 for a cycle.
    uint8_t reason;
    // The id of the faulting node and its stored parent, both -1 when the tree is valid.
    int32_t node;
    int32_t parent;
};

constexpr uint8_t kDir = NodeFlags::Directory;
constexpr uint8_t kGone = NodeFlags::Deleted;

// In the three-node cycle 1 points to 3, 3 to 2 and 2 back to 1; the fault names node 1, the
// lowest id on the cycle, and not node 4, which merely hangs off it. Deleted nodes are exempt, so
// parents of 77 and -5 pass there.
const HierarchyCase kHierarchyCases[] = {
    {"a valid tree", {{-1, kDir}, {0, kDir}, {1, 0}, {0, 0}}, 0, -1, -1},
    {"a top node that is a file", {{-1, kDir}, {-1, 0}}, 4, 1, -1},
    {"a node that is its own parent", {{-1, kDir}, {1, kDir}}, 3, 1, 1},
    {"a two-node cycle", {{-1, kDir}, {2, kDir}, {1, kDir}}, 7, 1, 2},
    {"a three-node cycle hanging off a chain", {{-1, kDir}, {3, kDir}, {1, kDir}, {2, kDir}, {3, 0}}, 7, 1, 3},
    {"a live node under a deleted one", {{-1, kDir}, {0, kDir | kGone}, {1, 0}}, 6, 2, 1},
    {"a deleted node with any parent", {{-1, kDir}, {77, kGone}, {-5, kGone}, {0, 0}}, 0, -1, -1},
    {"a parent beyond the table", {{-1, kDir}, {2, 0}}, 2, 1, 2},
    {"a parent below -1", {{-1, kDir}, {-2, 0}}, 2, 1, -2},
    {"a parent that is a file", {{-1, kDir}, {0, 0}, {1, 0}}, 5, 2, 1},
    {"an empty table", {}, 0, -1, -1},
};

NodeTables TablesOf(const HierarchyCase& c) {
    NodeTables tables;
    // One unit is pool enough, since every record gets a name length of 1 and leaves its name
    // offset at the default.
    tables.names.push_back(L'n');
    for (const auto& [parent, flags] : c.nodes) {
        NodeRecord record;
        record.parent = parent;
        record.name_length = 1;
        record.flags = flags;
        tables.nodes.push_back(record);
        // Details run parallel to the nodes, so each node needs its entry even when nothing in it
        // is set.
        tables.details.push_back({});
    }
    return tables;
}

TEST(ValidateHierarchy, ReasonsAndTheFaultingNode) {
    for (const HierarchyCase& c : kHierarchyCases) {
        const NodeTables tables = TablesOf(c);
        HierarchyFault fault;
        EXPECT_EQ(ValidateHierarchy(tables, &fault), c.reason == 0) << c.what;
        EXPECT_EQ(fault.reason, c.reason) << c.what;
        EXPECT_EQ(fault.node, c.node) << c.what;
        EXPECT_EQ(fault.parent, c.parent) << c.what;
        // The fault pointer is optional; without it the verdict has to be the same.
        EXPECT_EQ(ValidateHierarchy(tables, nullptr), c.reason == 0) << c.what;
    }
    HierarchyFault fault;
    // A negative count is reported as reason 1 with no nodes to look at, while the empty table
    // above, with a count of 0, is valid.
    EXPECT_FALSE(ValidateHierarchy(-1, nullptr, &fault));
    EXPECT_EQ(fault.reason, 1);
}

// The engine's view: a base node whose override deletes it, or an id in deleted_ids, counts as
// deleted, so a live child under it is reason 6.
TEST(ValidateHierarchy, EngineViewCountsDeletedIds) {
    Engine engine;
    const int32_t root = engine.AddNode(engine.overlay, kNoNode, L"C:", kDir, 0, 0, 0, true, nullptr);
    const int32_t folder = engine.AddNode(engine.overlay, root, L"f", kDir, 0, 0, 0, true, nullptr);
    engine.AddNode(engine.overlay, folder, L"a", 0, 0, 0, 0, true, nullptr);
    HierarchyFault fault;
    // The tree is valid first, so the failure below can come only from the id inserted after it.
    EXPECT_TRUE(ValidateHierarchy(engine, &fault));
    // The folder's own flags stay as they were; the set alone makes it deleted.
    engine.deleted_ids.insert(folder);
    EXPECT_FALSE(ValidateHierarchy(engine, &fault));
    EXPECT_EQ(fault.reason, 6);
    EXPECT_EQ(fault.node, 2);
    EXPECT_EQ(fault.parent, folder);
}

// The writer refuses each fault before creating anything; the reader refuses the same tables when
// they are patched into a written file.
TEST_F(SnapshotValidation, HierarchyFaultsFailBothWays) {
    for (const HierarchyCase& c : kHierarchyCases) {
        // Valid tables would be written, so only the faulty ones belong here.
        if (c.reason == 0) continue;
        const NodeTables tables = TablesOf(c);
        // One path serves all the cases because none of them may create a file there.
        const std::wstring path = dir_.Child(L"hierarchy");
        SetLastError(0);
        EXPECT_FALSE(Engine::WriteSnapshot(path, tables, {}, 1)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
        EXPECT_FALSE(test::FileExists(path + L".tmp")) << c.what;
    }
    // The sample's nodes patched in place: reasons 4, 3, 7 and 6.
    const uint64_t nodes = header_.nodes_offset;
    // A node record has its parent at byte 0 and its flags at byte 10. Clearing the flags of node
    // 0 turns the root into a file, and clearing those of node 10 brings a deleted node back to
    // life under its deleted folder. The cycle needs node 2 to be a child of node 1 in the sample,
    // so that pointing 1 at 2 closes the loop.
    const struct {
        const char* what;
        std::function<void(std::string&)> patch;
    } patches[] = {
        {"a root that is not a directory", [&](std::string& b) { b[nodes + 16 * 0 + 10] = 0; }},
        {"a self parent", [&](std::string& b) { Poke<int32_t>(b, nodes + 16 * 2, 2); }},
        {"a cycle", [&](std::string& b) { Poke<int32_t>(b, nodes + 16 * 1, 2); }},
        {"a live node under a deleted folder", [&](std::string& b) { b[nodes + 16 * 10 + 10] = 0; }},
    };
    for (const auto& p : patches) {
        std::string bytes = good_;
        p.patch(bytes);
        EXPECT_EQ(MapBytes(bytes), static_cast<DWORD>(ERROR_INVALID_DATA)) << p.what;
    }
}

// Seeded mutations of a written file: each maps or fails with ERROR_INVALID_DATA, and a file that
// maps can be read through every view without leaving the mapping.
TEST_F(SnapshotValidation, SeededMutationsMapOrFailCleanly) {
    // The fixed seed makes each run repeat the same files, so the round number in a failure is
    // enough to find it again. Adding or removing a call to random() changes all the rounds after
    // it.
    std::mt19937 random(0x51D0C0DE);
    const std::wstring path = dir_.Child(L"mutated");
    int mapped_count = 0;
    for (int round = 0; round < 300; ++round) {
        std::string bytes = good_;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // Most edits hit the header and the tables that it points to, where checks live.
            const uint32_t area = random() % 4;
            uint64_t at = 0;
            if (area == 0) {
                at = random() % kSnapshotHeaderSize;
            } else if (area == 1) {
                at = header_.nodes_offset + random() % (header_.names_offset - header_.nodes_offset);
            } else if (area == 2) {
                at = header_.volumes_offset + random() % (bytes.size() - header_.volumes_offset);
            } else {
                at = random() % bytes.size();
            }
            const uint32_t kind = random() % 3;
            if (kind == 0) bytes[at] = static_cast<char>(random());
            // Flips a single bit, the smallest damage possible: 0x07 with bit 3 flipped becomes
            // 0x0F.
            if (kind == 1) bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
            if (kind == 2) bytes[at] = static_cast<char>(0xFF);
        }
        // About one round in sixteen also cuts the file, to a length from 0 to one byte less than
        // it had.
        if (random() % 16 == 0) bytes.resize(random() % bytes.size());
        ASSERT_TRUE(test::WriteBytes(path, bytes));
        // The owner and the engine live inside the loop, so the mapping is gone before the next
        // round writes to the same path; Windows will not truncate a file that is still mapped.
        std::unique_ptr<MappedIndex> owner;
        SetLastError(0);
        if (!Engine::MapSnapshot(path, owner)) {
            ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA)) << round;
            continue;
        }
        ++mapped_count;
        Engine engine;
        test_snapshot::InstallLocked(engine, std::move(owner));
        const MappedIndex& base = engine.base;
        uint64_t sum = 0;
        for (int32_t id = 0; id < engine.NodeCount(); ++id) {
            for (const wchar_t unit : engine.GetNodeName(id)) sum += unit;
            sum += engine.GetNodeDetails(id).size;
            sum += base.name_order[id];
            // The limit is the longest path Windows accepts. Building a path follows the parents
            // upwards, so this also depends on the reader having refused cycles.
            ASSERT_FALSE(BuildNodePath(id, engine.NodeCount(), engine).size() > 32767);
        }
        for (const uint32_t* starts : {base.char_starts, base.pair_starts}) {
            // A mutation can clear a table's offset, and such a file may still map without that
            // table.
            if (starts == nullptr) continue;
            // There is one more start than there are buckets, and the last one is the number of
            // postings.
            const uint32_t* postings = starts + kPostingBuckets + 1;
            for (uint32_t i = 0; i < starts[kPostingBuckets]; ++i) ASSERT_LT(postings[i], base.node_count);
        }
        for (const Engine::VolState& volume : engine.volumes) {
            // A volume whose FRN range was dropped has a count of 0, so its null pointer is not
            // read.
            for (uint32_t i = 0; i < volume.frn_sorted_count; ++i) sum += volume.frn_sorted[i].file_reference;
        }
        EXPECT_NE(sum, 1u);  // keeps the reads
    }
    // Without this the test would also pass if every round were refused and none of the reads
    // above ever ran.
    EXPECT_GT(mapped_count, 0) << "some mutations hit bytes no check reads";
}

}  // namespace
}  // namespace quorl::index
