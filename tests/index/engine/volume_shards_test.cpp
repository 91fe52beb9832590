// The volume shards: each volume's slice of a merged index published into its own shard, and the
// shards attached only when every volume has a current one.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <mutex>
#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/shard_store.h"
#include "index/engine/snapshot_format.h"
#include "index/query/query.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test_snapshot::SampleIndex;

constexpr uint64_t kBuilt = 1700000500;

std::wstring KeyOf(const SnapshotVolume& volume) {
    std::wstring key;
    for (uint32_t i = 0; i < kVolumeKeyUnits && volume.volume_key[i] != L'\0'; ++i) key += volume.volume_key[i];
    return key;
}

// A machine-scope index folder holding the sample as the aggregate base, installed in the
// sample's engine.
class VolumeShardsTest : public ::testing::Test {
public:
    void SetUp() override {
        SetIndexDirectoryOverride(dir_.Path());
        SetMachineScope(true);
        test_snapshot::BuildSample(sample_);
        // A key the volume record holds whole, as every real volume's does.
        sample_.volumes[1].volume_key = L"\\\\?\\Volume{d0000000-0000-0000-0000-000000000002}\\";
        // Subtree ends, so the slice's rules show: C:'s root covers its volume, "Work" points
        // past C:'s end (not within the slice), D:'s root covers D:.
        c_end_ = sample_.volumes[0].first_id + static_cast<int32_t>(sample_.volumes[0].node_count);
        d_first_ = sample_.volumes[1].first_id;
        d_end_ = d_first_ + static_cast<int32_t>(sample_.volumes[1].node_count);
        sample_.tables.nodes[0].subtree_end = static_cast<uint32_t>(c_end_);
        sample_.tables.nodes[1].subtree_end = static_cast<uint32_t>(d_end_);
        sample_.tables.nodes[static_cast<size_t>(d_first_)].subtree_end = static_cast<uint32_t>(d_end_);
        const ShardPaths aggregate = AggregateShardPaths();
        ASSERT_FALSE(aggregate.directory.empty());
        ASSERT_TRUE(Engine::WriteSnapshot(aggregate.base_a, sample_.tables, sample_.volumes, kBuilt));
        ShardManifest manifest;
        ASSERT_TRUE(PublishShardBase(aggregate, aggregate.base_a + L".tmp", kBuilt, 0, manifest, nullptr));
        auto mapped = std::make_unique<MappedIndex>();
        ASSERT_TRUE(Engine::MapSnapshot(aggregate.base_a, mapped));
        test_snapshot::InstallLocked(sample_.engine, std::move(mapped));
        // The pinyin builder's lists, once published, count as an index change of their own; the
        // generations these tests compare are the shards' alone.
        sample_.engine.StopPinyinBuild();
        ASSERT_EQ(sample_.engine.base_built, kBuilt);
        ASSERT_EQ(sample_.engine.volumes.size(), 2u);
    }
    void TearDown() override {
        {
            std::lock_guard exclusive(sample_.engine.index_lock);
            sample_.engine.volume_shards.clear();
            sample_.engine.InstallBase(nullptr);
        }
        SetMachineScope(false);
        SetIndexDirectoryOverride(L"");
    }
    ShardPaths PathsOf(size_t volume) const {
        return MakeShardPaths(VolumeShardRoot(), sample_.volumes[volume].volume_key);
    }
    void Attach() {
        std::lock_guard exclusive(sample_.engine.index_lock);
        sample_.engine.AttachVolumeShards();
    }

    test::TempDir dir_;
    SampleIndex sample_;
    int32_t c_end_ = 0;
    int32_t d_first_ = 0;
    int32_t d_end_ = 0;
};

TEST_F(VolumeShardsTest, EachVolumeGetsItsSliceAsAStandAloneBase) {
    // A pair of another volume's node in C:'s list stays out of C:'s shard.
    std::vector<Engine::VolState> merged_volumes = sample_.volumes;
    merged_volumes[0].frn_unsorted.push_back({0x7777, d_first_});
    Engine::PublishVolumeShards(sample_.tables, merged_volumes, kBuilt);
    for (size_t v = 0; v < 2; ++v) {
        SCOPED_TRACE(v);
        const Engine::VolState& volume = sample_.volumes[v];
        const int32_t first = volume.first_id;
        const int32_t count = static_cast<int32_t>(volume.node_count);
        const ShardPaths paths = PathsOf(v);
        ShardManifest manifest;
        std::wstring base;
        ASSERT_TRUE(LoadActiveShard(paths, manifest, base, nullptr));
        EXPECT_EQ(base, paths.base_a);
        EXPECT_EQ(manifest.generation, 1u);
        EXPECT_EQ(manifest.active_built, kBuilt);
        EXPECT_EQ(manifest.source_id, volume.volume_key);
        EXPECT_FALSE(test::FileExists(paths.base_a + L".tmp"));

        std::unique_ptr<MappedIndex> mapped;
        ASSERT_TRUE(Engine::MapSnapshot(base, mapped));
        ASSERT_EQ(mapped->node_count, count);
        ASSERT_EQ(mapped->volume_count, 1u);
        const SnapshotVolume& record = mapped->volumes[0];
        EXPECT_EQ(record.root_id, 0);
        EXPECT_EQ(record.first_id, 0);
        EXPECT_EQ(record.node_count, static_cast<uint64_t>(count));
        EXPECT_EQ(record.journal_id, volume.journal_id);
        EXPECT_EQ(record.next_usn, volume.next_usn);
        EXPECT_EQ(KeyOf(record), volume.volume_key);
        // Only the volume's own references, made relative, the appended pair left out.
        ASSERT_EQ(record.frn_count, static_cast<uint32_t>(count));
        for (uint64_t i = 0; i < mapped->frn_count; ++i) {
            const FrnEntry& entry = mapped->frn_entries[i];
            ASSERT_GE(entry.node, 0);
            ASSERT_LT(entry.node, count);
            const uint64_t expected = v == 0 ? 0x1000ull + static_cast<uint64_t>(entry.node + first)
                                             : 0x2000ull + static_cast<uint64_t>(d_end_ - (entry.node + first));
            EXPECT_EQ(entry.file_reference, expected);
        }
        for (int32_t i = 0; i < count; ++i) {
            const NodeRecord& source = sample_.tables.nodes[static_cast<size_t>(first + i)];
            const NodeRecord& node = mapped->nodes[i];
            EXPECT_EQ(node.parent, i == 0 ? kNoNode : source.parent - first) << i;
            EXPECT_EQ(node.flags, source.flags) << i;
            EXPECT_EQ(std::wstring(mapped->names + node.name_offset, node.name_length),
                      std::wstring(sample_.tables.names.data() + source.name_offset, source.name_length))
                << i;
            EXPECT_EQ(mapped->details[i].size, sample_.tables.details[static_cast<size_t>(first + i)].size) << i;
            EXPECT_EQ(mapped->details[i].modified, sample_.tables.details[static_cast<size_t>(first + i)].modified);
        }
        EXPECT_EQ(mapped->nodes[0].subtree_end, static_cast<uint32_t>(count));
    }
    // "Work" reached past its volume: no subtree end in the shard.
    std::unique_ptr<MappedIndex> c_shard;
    ASSERT_TRUE(Engine::MapSnapshot(PathsOf(0).base_a, c_shard));
    EXPECT_EQ(c_shard->nodes[1].subtree_end, 0u);

    // The next merge's shards go into the other slot.
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt + 1);
    ShardManifest manifest;
    std::wstring base;
    ASSERT_TRUE(LoadActiveShard(PathsOf(1), manifest, base, nullptr));
    EXPECT_EQ(base, PathsOf(1).base_b);
    EXPECT_EQ(manifest.generation, 2u);
    EXPECT_EQ(manifest.active_built, kBuilt + 1);
}

TEST_F(VolumeShardsTest, VolumesThatDoNotFitTheTablesAreSkipped) {
    std::vector<Engine::VolState> volumes(4);
    volumes[0].volume_key = L"";  // no key
    volumes[0].first_id = 0;
    volumes[0].node_count = 2;
    volumes[1].volume_key = L"E:\\";  // no nodes
    volumes[1].first_id = 0;
    volumes[2].volume_key = L"F:\\";  // a negative first id
    volumes[2].node_count = 2;
    volumes[3].volume_key = L"G:\\";  // past the tables' end
    volumes[3].first_id = d_first_;
    volumes[3].node_count = static_cast<uint64_t>(d_end_ - d_first_ + 1);
    Engine::PublishVolumeShards(sample_.tables, volumes, kBuilt);
    for (const wchar_t* key : {L"E:\\", L"F:\\", L"G:\\"}) {
        const ShardPaths paths = MakeShardPaths(VolumeShardRoot(), key);
        EXPECT_FALSE(test::FileExists(paths.manifest));
        EXPECT_FALSE(test::FileExists(paths.base_a));
    }
    // Nothing at all outside machine scope.
    SetMachineScope(false);
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    SetMachineScope(true);
    EXPECT_FALSE(test::FileExists(PathsOf(0).manifest));
}

TEST_F(VolumeShardsTest, ShardsAttachOnlyWhenEveryVolumeHasACurrentOne) {
    Engine& engine = sample_.engine;
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    const uint64_t generation = engine.change_generation;
    const uint64_t totals = engine.totals_change_count.load();
    Attach();
    ASSERT_TRUE(engine.shards_attached);
    ASSERT_EQ(engine.volume_shards.size(), 2u);
    EXPECT_EQ(engine.volume_shards[0].first, 0);
    EXPECT_EQ(engine.volume_shards[0].end, c_end_);
    EXPECT_EQ(engine.volume_shards[1].first, d_first_);
    EXPECT_EQ(engine.volume_shards[1].end, d_end_);
    EXPECT_EQ(engine.volume_shards[0].volume_key, engine.volumes[0].volume_key);
    EXPECT_EQ(engine.volume_shards[1].mapped->node_count, d_end_ - d_first_);
    EXPECT_EQ(engine.change_generation, generation + 1);
    EXPECT_EQ(engine.totals_change_count.load(), totals + 1);

    struct Case {
        const char* what;
        void (*spoil)(VolumeShardsTest&);
    };
    const std::vector<Case> cases = {
        {"second shard missing",
         [](VolumeShardsTest& t) {
             const ShardPaths paths = t.PathsOf(1);
             DeleteFileW(paths.manifest.c_str());
             DeleteFileW(paths.base_a.c_str());
             DeleteFileW(paths.base_b.c_str());
         }},
        {"second shard from an older merge",
         [](VolumeShardsTest& t) {
             std::vector<Engine::VolState> second;
             second.push_back(t.sample_.volumes[1]);
             Engine::PublishVolumeShards(t.sample_.tables, second, kBuilt - 1);
         }},
        {"first shard of another volume",
         [](VolumeShardsTest& t) {
             // D:'s slice published under C:'s key: the sizes differ.
             std::vector<Engine::VolState> swapped;
             swapped.push_back(t.sample_.volumes[1]);
             swapped[0].volume_key = t.sample_.volumes[0].volume_key;
             Engine::PublishVolumeShards(t.sample_.tables, swapped, kBuilt);
         }},
        {"user scope", [](VolumeShardsTest&) { SetMachineScope(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
        Attach();
        ASSERT_TRUE(engine.shards_attached);
        c.spoil(*this);
        const uint64_t before = engine.change_generation;
        Attach();
        EXPECT_FALSE(engine.shards_attached);
        EXPECT_TRUE(engine.volume_shards.empty());
        EXPECT_EQ(engine.change_generation, before);
        SetMachineScope(true);
    }
}

TEST_F(VolumeShardsTest, AVolumeWithoutAFirstIdUsesItsRootsSubtree) {
    Engine& engine = sample_.engine;
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    {
        std::lock_guard exclusive(engine.index_lock);
        for (Engine::VolState& volume : engine.volumes) volume.first_id = kNoNode;
    }
    Attach();
    // The base's subtree ends give each root's range (C:'s root: up to its end).
    ASSERT_TRUE(engine.shards_attached);
    EXPECT_EQ(engine.volume_shards[0].end, c_end_);
    EXPECT_EQ(engine.volume_shards[1].end, d_end_);
    // Without usable subtree ends nothing attaches.
    {
        std::lock_guard exclusive(engine.index_lock);
        engine.preorder_valid = false;
    }
    Attach();
    EXPECT_FALSE(engine.shards_attached);
}

// A merge maps its new base before it publishes it: the mapped file, opened with delete sharing,
// moves into the slot and the mapping goes on reading it there.
TEST_F(VolumeShardsTest, AMappedBaseMovesIntoItsSlot) {
    const ShardPaths aggregate = AggregateShardPaths();
    ASSERT_TRUE(Engine::WriteSnapshot(aggregate.base_b, sample_.tables, sample_.volumes, kBuilt + 5));
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(aggregate.base_b + L".tmp", mapped));
    ShardManifest manifest;
    ASSERT_TRUE(PublishShardBase(aggregate, aggregate.base_b + L".tmp", kBuilt + 5, 0, manifest, nullptr));
    EXPECT_EQ(manifest.active_slot, 1);
    EXPECT_FALSE(test::FileExists(aggregate.base_b + L".tmp"));
    std::wstring base;
    ASSERT_TRUE(LoadActiveShard(aggregate, manifest, base, nullptr));
    EXPECT_EQ(base, aggregate.base_b);
    ASSERT_EQ(mapped->node_count, sample_.tables.Count());
    const NodeRecord& last = mapped->nodes[mapped->node_count - 1];
    EXPECT_EQ(std::wstring(mapped->names + last.name_offset, last.name_length), L"Photo.JPG");
}

// Every base change drops the attached shards and attaches those of the new base's stamp.
TEST_F(VolumeShardsTest, InstallingABaseReattachesItsShards) {
    Engine& engine = sample_.engine;
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    const ShardPaths aggregate = AggregateShardPaths();
    std::wstring base;
    ShardManifest manifest;
    ASSERT_TRUE(LoadActiveShard(aggregate, manifest, base, nullptr));
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(base, mapped));
    test_snapshot::InstallLocked(engine, std::move(mapped));
    EXPECT_TRUE(engine.shards_attached);
    EXPECT_EQ(engine.volume_shards.size(), 2u);

    // A newer base whose shards were not published: nothing attached.
    ASSERT_TRUE(Engine::WriteSnapshot(aggregate.base_b, sample_.tables, sample_.volumes, kBuilt + 9));
    ASSERT_TRUE(PublishShardBase(aggregate, aggregate.base_b + L".tmp", kBuilt + 9, 0, manifest, nullptr));
    ASSERT_TRUE(Engine::MapSnapshot(aggregate.base_b, mapped));
    test_snapshot::InstallLocked(engine, std::move(mapped));
    EXPECT_FALSE(engine.shards_attached);
    EXPECT_TRUE(engine.volume_shards.empty());
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt + 9);
    Attach();
    EXPECT_TRUE(engine.shards_attached);
    test_snapshot::InstallLocked(engine, nullptr);
    EXPECT_FALSE(engine.shards_attached);
    EXPECT_TRUE(engine.volume_shards.empty());
}

// While shards are attached, base nodes without an override are read from the shards' mappings.
TEST_F(VolumeShardsTest, AttachedShardsServeTheNodeReads) {
    Engine& engine = sample_.engine;
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    Attach();
    ASSERT_TRUE(engine.shards_attached);
    for (int32_t id = 0; id < engine.NodeCount(); ++id) {
        SCOPED_TRACE(id);
        const NodeRecord shard = engine.ReadNode(id);
        const NodeRecord own = engine.GetNode(id);
        EXPECT_EQ(shard.parent, own.parent);
        EXPECT_EQ(shard.flags, own.flags);
        // "Work"'s end lay outside its volume: its shard does not know it.
        EXPECT_EQ(shard.subtree_end, id == 1 ? 0u : own.subtree_end);
        EXPECT_EQ(engine.ReadNodeName(id), engine.GetNodeName(id));
        EXPECT_EQ(engine.ReadNodeDetails(id).size, engine.GetNodeDetails(id).size);
    }

    // Shards that differ from the base show where the reads come from.
    const int32_t report = 5;  // "report.txt" on C:
    const int32_t photo = d_first_ + 1;
    NodeTables changed = sample_.tables;
    changed.details[report].size = 999;
    changed.names[changed.nodes[static_cast<size_t>(photo)].name_offset] = L'P';
    Engine::PublishVolumeShards(changed, sample_.volumes, kBuilt);
    Attach();
    ASSERT_TRUE(engine.shards_attached);
    EXPECT_EQ(engine.ReadNodeDetails(report).size, 999u);
    EXPECT_EQ(engine.GetNodeDetails(report).size, 13u);
    EXPECT_EQ(engine.ReadNodeName(photo), L"Photo.jpg");
    EXPECT_EQ(engine.GetNodeName(photo), L"photo.jpg");
    EXPECT_EQ(engine.ReadNode(photo).parent, d_first_);

    // An override is the engine's own.
    {
        std::lock_guard exclusive(engine.index_lock);
        NodeOverride& change = engine.overrides[report];
        change.has_details = true;
        change.details.size = 42;
    }
    EXPECT_EQ(engine.ReadNodeDetails(report).size, 42u);
    // Without attachment the base is read.
    {
        std::lock_guard exclusive(engine.index_lock);
        engine.overrides.clear();
        engine.shards_attached = false;
    }
    EXPECT_EQ(engine.ReadNodeDetails(report).size, 13u);
    EXPECT_EQ(engine.ReadNodeName(photo), L"photo.jpg");
}

// The ids a query collects, in id order.
std::vector<int32_t> Collected(Engine& engine, const wchar_t* text) {
    const ParsedQuery query = ParseQuery(text);
    MatchSet matches;
    engine.CollectMatches(query, -1, false, false, matches, nullptr, 0);
    std::vector<int32_t> ids = matches.ToVector();
    std::sort(ids.begin(), ids.end());
    return ids;
}

// With shards attached a one-term query walks each shard's posting slice; the slice's ids count
// from its volume's first id.
TEST_F(VolumeShardsTest, AOneTermQueryWalksTheShardsPostings) {
    Engine& engine = sample_.engine;
    // Names only the shards hold: "aaaa" (C:) becomes "aqaq", "photo.jpg" (D:) "paqto.jpg".
    const int32_t aaaa = 6;
    const int32_t photo = d_first_ + 1;
    NodeTables changed = sample_.tables;
    wchar_t* c_name = changed.names.data() + changed.nodes[aaaa].name_offset;
    c_name[1] = L'q';
    c_name[3] = L'q';
    wchar_t* d_name = changed.names.data() + changed.nodes[static_cast<size_t>(photo)].name_offset;
    d_name[1] = L'a';
    d_name[2] = L'q';
    Engine::PublishVolumeShards(changed, sample_.volumes, kBuilt);
    Attach();
    ASSERT_TRUE(engine.shards_attached);
    ASSERT_NE(engine.volume_shards[0].mapped->pair_starts, nullptr);
    ASSERT_TRUE(engine.volume_shards[1].mapped->char_table_usable);

    const struct {
        const wchar_t* text;
        std::vector<int32_t> attached;
        std::vector<int32_t> detached;
    } cases[] = {
        {L"aq", {aaaa, photo}, {}},      // a pair only the shards' postings list
        {L"q", {aaaa, photo}, {}},       // a single unit, through the shards' unit table
        {L"aa", {}, {aaaa}},             // the base's pair, which the shards no longer hold
        {L"jpg", {photo, photo + 1}, {photo, photo + 1}},
        {L"txt", {5}, {5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(quorl::test::Narrow(c.text));
        EXPECT_EQ(Collected(engine, c.text), c.attached);
    }
    {
        std::lock_guard exclusive(engine.index_lock);
        engine.shards_attached = false;
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(quorl::test::Narrow(c.text));
        EXPECT_EQ(Collected(engine, c.text), c.detached);
    }
}

// A key order over attached shards walks each shard's table and merges the volumes; a shard
// without the table, a table that misses ids or a changed node sends it back to the base's route.
TEST_F(VolumeShardsTest, KeyOrdersWalkTheShardsOrderTables) {
    Engine& engine = sample_.engine;
    Engine::PublishVolumeShards(sample_.tables, sample_.volumes, kBuilt);
    Attach();
    ASSERT_TRUE(engine.shards_attached);
    ASSERT_EQ(engine.base.order_tables[0], nullptr);
    // Each shard's tables list its nodes in the key's ascending order.
    using Tables = std::vector<uint32_t>[2][3];
    Tables tables;
    for (size_t s = 0; s < 2; ++s) {
        Engine::ShardEntry& shard = engine.volume_shards[s];
        for (uint32_t key = 1; key <= 3; ++key) {
            std::vector<uint32_t>& table = tables[s][key - 1];
            table.resize(static_cast<size_t>(shard.end - shard.first));
            std::iota(table.begin(), table.end(), 0u);
            std::sort(table.begin(), table.end(), [&](uint32_t a, uint32_t b) {
                return engine.KeyOrderBefore(shard.first + static_cast<int32_t>(a),
                                             shard.first + static_cast<int32_t>(b), key, false);
            });
            shard.mapped->order_tables[key - 1] = table.data();
        }
    }
    const auto sorted = [&](std::vector<int32_t> ids, uint32_t key, bool descending) {
        std::sort(ids.begin(), ids.end(),
                  [&](int32_t a, int32_t b) { return engine.KeyOrderBefore(a, b, key, descending); });
        return ids;
    };
    std::vector<int32_t> all(static_cast<size_t>(engine.NodeCount()));
    std::iota(all.begin(), all.end(), 0);
    std::vector<int32_t> some;
    for (int32_t id = 1; id < engine.NodeCount(); id += 3) some.push_back(id);
    for (const std::vector<int32_t>* ids : {&all, &some}) {
        for (uint32_t key = 1; key <= 3; ++key) {
            for (const bool descending : {false, true}) {
                SCOPED_TRACE(testing::Message() << ids->size() << " ids, key " << key << " " << descending);
                std::vector<int32_t> ordered = *ids;
                engine.OrderMatchIds(ordered, key, descending);
                EXPECT_EQ(ordered, sorted(*ids, key, descending));
                std::vector<int32_t> paged = *ids;
                engine.SortMatchIds(paged, 0, 2, key, descending);
                EXPECT_EQ(paged, sorted(*ids, key, descending));
            }
        }
    }

    // C:'s name table in reverse: the walk follows it, which shows the shard route was taken.
    const std::vector<int32_t> c_files = {3, 4, 5, 6, 7, 8};
    std::vector<uint32_t>& c_names = tables[0][0];
    std::reverse(c_names.begin(), c_names.end());
    std::vector<int32_t> reversed = sorted(c_files, 1, true);
    std::vector<int32_t> ordered = c_files;
    engine.OrderMatchIds(ordered, 1, false);
    EXPECT_EQ(ordered, reversed);

    struct Case {
        const char* what;
        void (*spoil)(Engine&, Tables&);
        void (*mend)(Engine&, Tables&);
    };
    const Case cases[] = {
        {"a changed node",
         [](Engine& e, Tables&) {
             std::lock_guard exclusive(e.index_lock);
             e.overrides[4].has_details = true;
         },
         [](Engine& e, Tables&) {
             std::lock_guard exclusive(e.index_lock);
             e.overrides.clear();
         }},
        {"D: lacks the name table", [](Engine& e, Tables&) { e.volume_shards[1].mapped->order_tables[0] = nullptr; },
         [](Engine& e, Tables& t) { e.volume_shards[1].mapped->order_tables[0] = t[1][0].data(); }},
        // One node listed twice, another not at all.
        {"C:'s table misses a node", [](Engine&, Tables& t) { t[0][0][1] = t[0][0][2]; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil(engine, tables);
        std::vector<int32_t> fallback = c_files;
        engine.OrderMatchIds(fallback, 1, false);
        EXPECT_EQ(fallback, sorted(c_files, 1, false));
        if (c.mend != nullptr) c.mend(engine, tables);
    }
}

}  // namespace
}  // namespace quorl::index
