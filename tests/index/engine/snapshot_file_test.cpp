/*
 * Checks the snapshot file from both ends: what the writer puts on disk, and what a mapping and an
 * engine read back from it. The file tests pass node tables to Engine::WriteSnapshot, which writes
 * to the given path plus ".tmp", then read the raw bytes for the header and layout and map the
 * same file for the tables. Posting lists are compared with a slow search over the source tables,
 * so the result does not depend on the writer's own method. The last test installs a mapped file
 * and asks the engine for paths, file references and counters. Tests that write files each use a
 * temporary folder of their own.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/snapshot_format.h"
#include "index/engine/snapshot_tables.h"
#include "index/query/query.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test_snapshot::BuildSample;
using test_snapshot::HeaderOf;
using test_snapshot::SampleIndex;

// The expected keys are ascending and free of duplicates, not in name order: the CJK case lists
// 0x4E09 first although 0x5F20 comes first in the name. A pair key is first * 131 + second modulo
// 65536 over folded units, so "Ab" gives 97 * 131 + 98 = 12805. "ABab" has the pairs ab, ba, ab,
// which leave 12805 and 98 * 131 + 97 = 12935. A name of one unit has no pair.
TEST(SnapshotPostingKeys, FoldUnitsAndPairsOnce) {
    const struct {
        const wchar_t* name;
        std::vector<uint16_t> chars;
        std::vector<uint16_t> pairs;
    } cases[] = {
        {L"Ab", {97, 98}, {12805}},
        {L"ab", {97, 98}, {12805}},
        {L"a", {97}, {}},
        {L"", {}, {}},
        {L"aaaa", {97}, {12804}},
        {L"ABab", {97, 98}, {12805, 12935}},
        // 0x5F20 * 131 + 0x4E09 = 3210089, which is 64361 modulo 65536.
        {L"\x5F20\x4E09", {0x4E09, 0x5F20}, {64361}},
    };
    // One vector serves all calls, so the cases also show that a call replaces earlier content:
    // for "a" the pair call must empty a vector that still holds 97.
    std::vector<uint16_t> keys;
    for (const auto& c : cases) {
        CharKeysOf(c.name, keys);
        EXPECT_EQ(keys, c.chars) << test::Narrow(c.name);
        PairKeysOf(c.name, keys);
        EXPECT_EQ(keys, c.pairs) << test::Narrow(c.name);
    }
}

// Reads a whole file written by the test.
std::string FileBytes(const std::wstring& path) {
    std::string bytes;
    // ASSERT_TRUE needs a function that returns void, so a failed read is only recorded here and
    // the caller goes on with whatever was read.
    EXPECT_TRUE(test::ReadBytes(path, bytes)) << test::Narrow(path);
    return bytes;
}

// The postings as a brute force finds them: for every node, every folded unit or pair of its name,
// the node once, in id order.
std::map<uint32_t, std::vector<uint32_t>> BruteForcePostings(const NodeTables& tables, bool pairs) {
    const auto& fold = CaseFoldTable();
    std::map<uint32_t, std::vector<uint32_t>> buckets;
    for (uint32_t id = 0; id < tables.nodes.size(); ++id) {
        // The flags are not looked at: deleted nodes are expected in the postings like the others,
        // so a posting alone does not say that a node is live.
        const NodeRecord& node = tables.nodes[id];
        // The set keeps a key once per name, so "aaaa" adds its id to bucket 12804 once although
        // the pair occurs three times.
        std::set<uint32_t> keys;
        for (uint32_t i = 0; i < node.name_length; ++i) {
            // Going through uint16_t keeps a unit within 0 to 65535, so a * 131 + b stays below
            // 132 * 65536 and cannot overflow 32 bits.
            const uint32_t a = static_cast<uint16_t>(fold[tables.names[node.name_offset + i]]);
            if (!pairs) {
                keys.insert(a);
            } else if (i + 1 < node.name_length) {
                const uint32_t b = static_cast<uint16_t>(fold[tables.names[node.name_offset + i + 1]]);
                keys.insert((a * 131 + b) % 65536);
            }
        }
        // Ids are visited in ascending order, so appending leaves each bucket sorted. A name
        // without keys, such as the empty one, enters no bucket.
        for (const uint32_t key : keys) buckets[key].push_back(id);
    }
    return buckets;
}

// Checks the starts array and the lists together. A bucket is the range from starts[key] up to but
// not including starts[key + 1], so starts needs kPostingBuckets + 1 entries, and the last one is
// the total number of postings. Buckets the brute force lacks are compared too and must be empty.
// A failed ASSERT returns from this helper only, not from the calling test.
void ExpectPostings(const uint32_t* starts, const uint32_t* postings, const NodeTables& tables, bool pairs) {
    ASSERT_NE(starts, nullptr);
    const auto expected = BruteForcePostings(tables, pairs);
    size_t total = 0;
    for (uint32_t key = 0; key < kPostingBuckets; ++key) {
        const std::vector<uint32_t> bucket(postings + starts[key], postings + starts[key + 1]);
        const auto found = expected.find(key);
        const std::vector<uint32_t> want = found == expected.end() ? std::vector<uint32_t>{} : found->second;
        EXPECT_EQ(bucket, want) << (pairs ? "pair " : "char ") << key;
        total += want.size();
    }
    EXPECT_EQ(starts[kPostingBuckets], total);
}

// Follows one written file through its header, table offsets, mapping, postings, name order and
// volume records. The sample has 16 nodes of 16 bytes each, so the details must start at 128 + 256
// = 384.
TEST(SnapshotFile, RoundTripKeepsTablesAlignmentAndPostings) {
    SampleIndex sample;
    BuildSample(sample);
    test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 1700000000)) << GetLastError();
    EXPECT_FALSE(test::FileExists(path)) << "the writer leaves publishing to its caller";
    const std::string bytes = FileBytes(path + L".tmp");
    const SnapshotHeader header = HeaderOf(bytes);
    const uint64_t n = sample.tables.nodes.size();

    EXPECT_EQ(std::string(header.magic, 4), "QIDX");
    EXPECT_EQ(header.version, 14u);
    EXPECT_EQ(header.node_count, n);
    EXPECT_EQ(header.volume_count, 2u);
    EXPECT_EQ(header.built, 1700000000u);
    EXPECT_EQ(header.nodes_offset, 128u);
    EXPECT_EQ(header.details_offset, 128 + n * 16);
    EXPECT_EQ(header.name_units, sample.tables.names.size());
    // The OR of the three offsets is 0 only if each of them is 0.
    EXPECT_EQ(header.order2_offset | header.order3_offset | header.order4_offset, 0u);
    // The usable mark is a bit inside the stored table offset, so it has to be masked off before
    // the value serves as an offset. Here the character table must carry it and the pair table
    // must not, which is why pair_table is used below without a mask.
    EXPECT_NE(header.char_table & kPostingUsableMark, 0u);
    EXPECT_EQ(header.pair_table & kPostingUsableMark, 0u);
    const uint64_t frn_total = sample.volumes[0].frn_unsorted.size() + sample.volumes[1].frn_unsorted.size();
    EXPECT_EQ(header.frn_count, frn_total);
    // A volume record takes 176 bytes; two make 352, a multiple of 16, so the FRN table follows
    // them without a gap.
    EXPECT_EQ(header.frn_offset, header.volumes_offset + 2 * 176);
    EXPECT_EQ(bytes.size(), header.frn_offset + frn_total * 16) << "the file ends after the FRN table";
    const uint64_t char_offset = header.char_table & ~kPostingUsableMark;
    for (const uint64_t offset : {header.nodes_offset, header.names_offset, header.name_order_offset, char_offset,
                                  header.pair_table, header.volumes_offset, header.frn_offset}) {
        EXPECT_EQ(offset % 16, 0u) << offset;
    }
    // Tables follow one another in file order, each rounded up to 16, with zero gaps.
    EXPECT_EQ(header.names_offset, AlignSnapshotOffset(header.details_offset + n * 12));
    EXPECT_EQ(header.name_order_offset, AlignSnapshotOffset(header.names_offset + header.name_units * 2));
    EXPECT_EQ(char_offset, AlignSnapshotOffset(header.name_order_offset + n * 4));
    for (uint64_t gap = header.details_offset + n * 12; gap < header.names_offset; ++gap) EXPECT_EQ(bytes[gap], 0);

    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(path + L".tmp", mapped)) << GetLastError();
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->node_count, static_cast<int32_t>(n));
    EXPECT_EQ(mapped->mapped_size, bytes.size());
    EXPECT_EQ(std::memcmp(mapped->nodes, sample.tables.nodes.data(), n * 16), 0);
    EXPECT_EQ(std::memcmp(mapped->details, sample.tables.details.data(), n * 12), 0);
    // The names are one run of units addressed by offset and length, so the comparison takes
    // name_units and does not look for a terminator.
    EXPECT_EQ(std::wstring(mapped->names, mapped->name_units),
              std::wstring(sample.tables.names.begin(), sample.tables.names.end()));
    EXPECT_TRUE(mapped->char_table_usable);
    ExpectPostings(mapped->char_starts, mapped->char_postings, sample.tables, false);
    ExpectPostings(mapped->pair_starts, mapped->pair_postings, sample.tables, true);

    // The name order: a permutation sorted by parent, folded name, length, id.
    std::vector<uint32_t> order(mapped->name_order, mapped->name_order + n);
    // A sorted copy that reads 0, 1, 2 and so on proves that each id occurs exactly once. The
    // ASSERT stops the test before an id out of range could be used as an index by the key
    // function below.
    std::vector<uint32_t> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], i);
    // The id as the last element makes all keys distinct, so a strict less-than can be demanded:
    // "Ab" (3) and "aB" (4) share parent and folded name and differ by id alone. The string
    // comparison puts a name before a longer one that begins with it, which covers the length.
    const auto key = [&](uint32_t id) {
        const NodeRecord& node = sample.tables.nodes[id];
        std::wstring name(sample.tables.names.begin() + node.name_offset,
                          sample.tables.names.begin() + node.name_offset + node.name_length);
        return std::make_tuple(node.parent, FoldCase(name), id);
    };
    for (uint32_t i = 1; i < n; ++i) EXPECT_LT(key(order[i - 1]), key(order[i])) << i;

    // Volume records: fields, the key cut to 63 units, FRN entries sorted and placed back to back.
    ASSERT_EQ(mapped->volume_count, 2u);
    const SnapshotVolume& c = mapped->volumes[0];
    const SnapshotVolume& d = mapped->volumes[1];
    EXPECT_EQ(c.drive_letter, L'C');
    EXPECT_EQ(d.kind, 1);
    EXPECT_EQ(c.journal_id, 0x1122334455667788ull);
    EXPECT_EQ(d.next_usn, -1);
    EXPECT_EQ(c.root_id, sample.volumes[0].root_id);
    EXPECT_EQ(d.first_id, sample.volumes[1].first_id);
    EXPECT_EQ(d.node_count, sample.volumes[1].node_count);
    EXPECT_EQ(std::wstring(c.volume_key), sample.volumes[0].volume_key);
    // The sample's key has 70 units. The record keeps 63 of them and needs unit 63 for the
    // terminator, without which reading it as a C string would run on.
    EXPECT_EQ(std::wstring(d.volume_key), std::wstring(63, L'k'));
    EXPECT_EQ(d.volume_key[63], L'\0');
    EXPECT_EQ(c.frn_entries_offset, header.frn_offset);
    // C: has 13 entries, so those of D: begin 13 * 16 = 208 bytes after the start of the table.
    EXPECT_EQ(d.frn_entries_offset, header.frn_offset + uint64_t{c.frn_count} * 16);
    EXPECT_EQ(c.frn_count + d.frn_count, frn_total);
    ASSERT_EQ(mapped->frn_count, frn_total);
    // Ties each reference to its node. On C: it is 0x1000 + id; on D: it counts down, 0x2000 + (16
    // - id), so node 15 has 0x2001 and node 13 has 0x2003. A table sorted by node instead of by
    // reference would therefore fail on D:.
    for (uint64_t i = 0; i < frn_total; ++i) {
        const FrnEntry& entry = mapped->frn_entries[i];
        EXPECT_EQ(entry.reserved, 0u);
        const uint64_t base = i < c.frn_count ? 0x1000 : 0x2000;
        EXPECT_EQ(entry.file_reference - base, i < c.frn_count ? static_cast<uint64_t>(entry.node)
                                                               : static_cast<uint64_t>(sample.tables.Count() - entry.node));
        // The order is required within a volume only, so the first entry of each, 0 for C: and 13
        // for D:, has no predecessor to be compared with.
        if (i != 0 && i != c.frn_count) {
            EXPECT_LT(mapped->frn_entries[i - 1].file_reference, entry.file_reference);
        }
    }
}

// Equal tables and an equal stamp must give equal bytes. Padding or reserved fields written
// without a fixed value could break this.
TEST(SnapshotFile, SameStampRewritesByteForByte) {
    SampleIndex sample;
    BuildSample(sample);
    test::TempDir dir;
    ASSERT_TRUE(Engine::WriteSnapshot(dir.Child(L"a"), sample.tables, sample.volumes, 42));
    ASSERT_TRUE(Engine::WriteSnapshot(dir.Child(L"b"), sample.tables, sample.volumes, 42));
    ASSERT_TRUE(Engine::WriteSnapshot(dir.Child(L"c"), sample.tables, sample.volumes, 43));
    const std::string a = FileBytes(dir.Child(L"a.tmp"));
    const std::string b = FileBytes(dir.Child(L"b.tmp"));
    std::string c = FileBytes(dir.Child(L"c.tmp"));
    EXPECT_EQ(a, b);
    ASSERT_EQ(a.size(), c.size());
    EXPECT_NE(a, c);
    // The stamp is the 64-bit value at byte 16 of the header. Setting it from 43 back to 42 must
    // make the files equal, so nothing else in the file may depend on it.
    test_snapshot::Poke<uint64_t>(c, 16, 42);
    EXPECT_EQ(a, c) << "the stamp is the only difference";

    // Writing over an existing temporary file replaces it whole.
    SampleIndex smaller;
    BuildSample(smaller);
    // Cutting the tail leaves a valid tree because parents are added before their children: ids 0
    // to 2 are C:, Work and docs. The volumes have to go as well, since their FRN entries name ids
    // up to 15.
    smaller.tables.nodes.resize(3);
    smaller.tables.details.resize(3);
    smaller.volumes.clear();
    ASSERT_TRUE(Engine::WriteSnapshot(dir.Child(L"a"), smaller.tables, smaller.volumes, 42));
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(dir.Child(L"a.tmp"), mapped)) << GetLastError();
    EXPECT_EQ(mapped->node_count, 3);
    // Without volumes the mapping holds null pointers, not pointers to empty tables.
    EXPECT_EQ(mapped->volumes, nullptr);
    EXPECT_EQ(mapped->frn_entries, nullptr);
}

// Nodes, details, names and name order take no bytes here, so the character table starts right
// behind the header at 128. It has its full starts array but no postings, so the pair table
// follows after the rounded size of the starts alone. With no volumes or FRN entries the file ends
// at volumes_offset.
TEST(SnapshotFile, EmptyIndexMapsWithEmptyTables) {
    test::TempDir dir;
    const NodeTables tables;
    ASSERT_TRUE(Engine::WriteSnapshot(dir.Child(L"empty"), tables, {}, 5));
    const std::string bytes = FileBytes(dir.Child(L"empty.tmp"));
    const SnapshotHeader header = HeaderOf(bytes);
    EXPECT_EQ(header.node_count, 0u);
    EXPECT_EQ(header.char_table, 128u | kPostingUsableMark);
    EXPECT_EQ(header.pair_table, 128u + AlignSnapshotOffset(kPostingStartsBytes));
    EXPECT_EQ(bytes.size(), header.volumes_offset);
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(dir.Child(L"empty.tmp"), mapped)) << GetLastError();
    EXPECT_EQ(mapped->node_count, 0);
    EXPECT_EQ(mapped->volumes, nullptr);
    EXPECT_EQ(mapped->frn_entries, nullptr);
    ASSERT_NE(mapped->char_starts, nullptr);
    ASSERT_NE(mapped->pair_starts, nullptr);
    // The loop includes kPostingBuckets itself, the entry that ends the last bucket.
    for (uint32_t k = 0; k <= kPostingBuckets; ++k) {
        ASSERT_EQ(mapped->char_starts[k], 0u);
        ASSERT_EQ(mapped->pair_starts[k], 0u);
    }
}

TEST(SnapshotFile, FailedWritesLeaveNoTemporaryFile) {
    test::TempDir dir;
    SampleIndex sample;
    BuildSample(sample);
    // A folder that does not exist: the open fails with its own error.
    const std::wstring missing = dir.Child(L"missing\\quorl-index.bin");
    // Clearing the error first means that the code checked below was set during this call.
    SetLastError(0);
    EXPECT_FALSE(Engine::WriteSnapshot(missing, sample.tables, sample.volumes, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    // A bad hierarchy fails before anything is created; an earlier temporary file is not touched.
    const std::wstring path = dir.Child(L"bad");
    ASSERT_TRUE(test::WriteBytes(path + L".tmp", "old"));
    // Node 1 becomes its own parent, so its chain never reaches a root. The tables stay this way
    // for the write to "fresh" below, which shows that the failure creates no file either.
    sample.tables.nodes[1].parent = 1;
    SetLastError(0);
    EXPECT_FALSE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 1));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    EXPECT_EQ(FileBytes(path + L".tmp"), "old");
    const std::wstring fresh = dir.Child(L"fresh");
    EXPECT_FALSE(Engine::WriteSnapshot(fresh, sample.tables, sample.volumes, 1));
    EXPECT_FALSE(test::FileExists(fresh + L".tmp"));
}

// Fills an engine with leftovers, installs a base over them and expects them gone, then checks
// that volumes, file references, paths and names are answered from the file.
TEST(InstallBase, ReplacesTheIndexWithTheMappedBase) {
    SampleIndex sample;
    BuildSample(sample);
    test::TempDir dir;
    const std::wstring path = dir.Child(L"base");
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 1700000123));
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(path + L".tmp", mapped));

    Engine engine;
    // State that refers to no base: an overlay node, an override, a deleted id, a volume.
    engine.AddNode(engine.overlay, kNoNode, L"Z:", NodeFlags::Directory, 0, 0, 0, true, nullptr);
    engine.overrides[0].has_details = true;
    engine.deleted_ids.insert(0);
    engine.deleted_count = 1;
    engine.structural_changes = 9;
    engine.last_change_tick = 77;
    engine.volumes.emplace_back();
    // The counters are read after the setup above, so the differences checked below come from the
    // install alone.
    const uint64_t generation = engine.index_generation;
    const uint64_t feed = engine.feed_generation.load();
    const uint64_t changes = engine.change_generation;

    test_snapshot::InstallLocked(engine, std::move(mapped));
    EXPECT_EQ(mapped, nullptr);
    EXPECT_EQ(engine.NodeCount(), sample.tables.Count());
    EXPECT_EQ(engine.indexed_count.load(), static_cast<uint64_t>(sample.tables.Count()));
    EXPECT_EQ(engine.overlay.Count(), 0);
    EXPECT_TRUE(engine.overrides.empty());
    EXPECT_TRUE(engine.deleted_ids.empty());
    EXPECT_TRUE(engine.child_index.empty());
    EXPECT_EQ(engine.deleted_count, 0u);
    EXPECT_EQ(engine.structural_changes, 0u);
    EXPECT_EQ(engine.last_change_tick, 0u);
    EXPECT_EQ(engine.base_built, 1700000123u);
    EXPECT_EQ(engine.index_generation, generation + 1);
    EXPECT_EQ(engine.feed_generation.load(), feed + 1);
    // The pinyin builder the install starts counts one more change once it publishes its lists.
    const bool lists_published = engine.StopPinyinBuild();
    // The builder is stopped before the counter is read, so the value is settled: 1 for the
    // install, and 1 more if the lists were published before the stop.
    EXPECT_EQ(engine.change_generation, changes + 1 + (lists_published ? 1 : 0));

    ASSERT_EQ(engine.volumes.size(), 2u);
    const Engine::VolState& c = engine.volumes[0];
    const Engine::VolState& d = engine.volumes[1];
    EXPECT_EQ(c.volume_key, sample.volumes[0].volume_key);
    EXPECT_EQ(d.volume_key, std::wstring(63, L'k'));
    EXPECT_EQ(c.journal_id, sample.volumes[0].journal_id);
    EXPECT_EQ(c.next_usn, 4096);
    EXPECT_EQ(d.kind, 1u);
    EXPECT_EQ(d.root_id, sample.volumes[1].root_id);
    EXPECT_EQ(c.frn_sorted_count, sample.volumes[0].frn_unsorted.size());
    // Ids 0 to 12 belong to C: and 13 to 15 to D:, so node 12 is looked up as 0x100C and node 13
    // as 0x2000 + (16 - 13) = 0x2003.
    for (int32_t id = 0; id < sample.tables.Count(); ++id) {
        const Engine::VolState& volume = id < d.root_id ? c : d;
        const uint64_t reference = id < d.root_id ? 0x1000ull + id : 0x2000ull + (sample.tables.Count() - id);
        EXPECT_EQ(engine.FindNodeByFrn(volume, reference), id);
    }
    // The sample holds 0x9999 only in frn_appended, which does not go into the file, so the
    // installed volume must not find it.
    EXPECT_EQ(engine.FindNodeByFrn(d, 0x9999), kNoNode);

    // The mapped name order finds paths; deleted nodes are not found.
    EXPECT_EQ(engine.FindPath(L"C:\\work\\DOCS\\report.TXT"), 5);
    EXPECT_EQ(engine.FindPath(L"c:\\Work\\docs\\ab"), 3) << "names equal under fold: the lower id first";
    EXPECT_EQ(engine.FindPath(L"D:\\photo.jpg"), d.root_id + 1);
    EXPECT_EQ(engine.FindPath(L"C:\\Work\\gone"), kNoNode);
    // Node 8 shows that a name outside ASCII survives the way through the file. The size 13
    // belongs to no other sample node, so details taken from a wrong id would be noticed.
    EXPECT_EQ(engine.GetNodeName(8), L"\x5F20\x4E09.doc");
    EXPECT_EQ(engine.GetNodeDetails(5).size, 13u);

    // Installing null empties the index: nodes, volumes and stamp are reset, while the index
    // generation still goes up by one.
    test_snapshot::InstallLocked(engine, nullptr);
    EXPECT_EQ(engine.NodeCount(), 0);
    EXPECT_TRUE(engine.volumes.empty());
    EXPECT_EQ(engine.base_built, 0u);
    EXPECT_EQ(engine.index_generation, generation + 2);
    EXPECT_EQ(engine.indexed_count.load(), 0u);
}

}  // namespace
}  // namespace quorl::index
