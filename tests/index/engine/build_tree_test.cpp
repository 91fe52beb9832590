/*
 * Feeds hand-made scan records to Engine::BuildTree and checks the nodes, volume records and
 * reference pairs it leaves in build_tables and build_volumes. Results are mostly read back as a
 * multimap from full path to flags, which shows misplaced, missing and doubled nodes alike.
 * Successive builds on one engine share and extend the same tables, so the table-driven tests make
 * a new Engine for each run. The engine must be marked running before a build, and a build must be
 * published before the engine's path lookups are used on it.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/node_names.h"
#include "index/engine/node_paths.h"
#include "tests/index/engine/tree_helpers.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

using test::File;
using test::Folder;
using test::kRootRef;
using test::Link;
using test::Ref;
using test::TreePaths;

constexpr uint8_t kDir = NodeFlags::Directory;
constexpr uint8_t kExcl = NodeFlags::Excluded;
// The value is a whole number of seconds, 13,300,000,000 of them in steps of 100 nanoseconds, so
// the conversion to Unix seconds has no fraction to drop.
constexpr uint64_t kTime = 133000000000000000ull;

// The root folder's own record, as the master file table holds it.
ScanRecord RootRecord(uint64_t reference = kRootRef) { return Folder(reference, reference, L".", 3); }

// GoogleTest makes a new fixture for each test, so node ids and volume indexes start from zero in
// each of them.
class BuildTreeTest : public testing::Test {
protected:
    void SetUp() override {
        // Without running, BuildTree returns false and records no volume. The engines made inside
        // the tests set only this flag and still build, so ready isn't a condition of BuildTree.
        engine_.running = true;
        engine_.ready = true;
    }

    // Takes the records by value and moves them on, so a test that passes its list with std::move
    // can't use it afterwards.
    bool Build(std::vector<ScanRecord> records, uint64_t root = kRootRef, wchar_t drive = L'C') {
        return engine_.BuildTree(test::NewVolume(drive), root, std::move(records));
    }

    // A multimap keeps two nodes with the same path apart; a plain map would hide the second one.
    std::multimap<std::wstring, uint8_t> Paths() const { return TreePaths(engine_.build_tables); }

    // The flags of the one node at the path; -1 when there is none, -2 when there are several.
    int FlagsAt(const std::wstring& path) const {
        // The two negative answers can't be mistaken for flags, which are stored in a uint8_t and
        // so lie between 0 and 255.
        const auto paths = Paths();
        const size_t count = paths.count(path);
        if (count == 0) return -1;
        if (count > 1) return -2;
        return paths.find(path)->second;
    }

    int32_t IdAt(const std::wstring& path) const {
        // Rebuilds the path of one node after another and returns the lowest matching id. The
        // comparison is exact, letter case included.
        for (int32_t id = 0; id < engine_.build_tables.Count(); ++id) {
            if (BuildTablesNodePath(engine_.build_tables, id) == path) return id;
        }
        return kNoNode;
    }

    Engine engine_;
};

TEST_F(BuildTreeTest, ATreeOfFoldersAndFilesGetsOneNodePerNameAndAVolumeRecord) {
    Engine::VolState volume = test::NewVolume(L'D');
    volume.journal_id = 77;
    volume.next_usn = 4096;
    volume.kind = 1;
    // Children come before their parents here, a.txt before docs and docs before the root, so the
    // build can't rely on a parent having been seen first.
    std::vector<ScanRecord> records = {
        File(Ref(40), Ref(30), L"a.txt", 5, kTime), Folder(Ref(30), kRootRef, L"docs"),  RootRecord(),
        Folder(Ref(31), Ref(30), L"sub"),           File(Ref(41), Ref(31), L"b.bin", 9),
    };
    ASSERT_TRUE(engine_.BuildTree(std::move(volume), kRootRef, std::move(records)));
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"D:\\", kDir | kExcl},  {L"D:\\docs", kDir},          {L"D:\\docs\\a.txt", 0},
        {L"D:\\docs\\sub", kDir}, {L"D:\\docs\\sub\\b.bin", 0},
    };
    EXPECT_EQ(Paths(), expected);
    ASSERT_EQ(engine_.build_volumes.size(), 1u);
    const Engine::VolState& built = engine_.build_volumes[0];
    EXPECT_EQ(built.drive_letter, L'D');
    EXPECT_EQ(built.volume_key, L"D:\\");
    EXPECT_EQ(built.kind, 1u);
    EXPECT_EQ(built.journal_id, 77u);
    EXPECT_EQ(built.next_usn, 4096);
    // The volume node is the first one made, so it has id 0, and it counts as a node: one volume,
    // two folders and two files give 5.
    EXPECT_EQ(built.root_id, 0);
    EXPECT_EQ(built.first_id, 0);
    EXPECT_EQ(built.node_count, 5u);
    EXPECT_EQ(engine_.indexed_count.load(), 5u);
    EXPECT_EQ(engine_.build_tables.nodes[0].parent, kNoNode);
    // A build leaves its reference pairs only in the unsorted list; the sorted and appended forms
    // are still empty at this point.
    EXPECT_TRUE(built.frn_appended.empty());
    EXPECT_EQ(built.frn_sorted, nullptr);
    std::map<uint64_t, std::wstring> frn;
    for (const FrnPair& pair : built.frn_unsorted) {
        // emplace reports false for a key already present, so this also fails if a reference was
        // paired twice. With no hard links among the records, one pair for each reference is
        // right.
        EXPECT_TRUE(frn.emplace(pair.file_reference, BuildTablesNodePath(engine_.build_tables, pair.node)).second);
    }
    const std::map<uint64_t, std::wstring> expected_frn = {{kRootRef, L"D:\\"},
                                                           {Ref(30), L"D:\\docs"},
                                                           {Ref(31), L"D:\\docs\\sub"},
                                                           {Ref(40), L"D:\\docs\\a.txt"},
                                                           {Ref(41), L"D:\\docs\\sub\\b.bin"}};
    EXPECT_EQ(frn, expected_frn);
    const int32_t a = IdAt(L"D:\\docs\\a.txt");
    ASSERT_GE(a, 0);
    EXPECT_EQ(engine_.build_tables.details[static_cast<size_t>(a)].size, 5u);
    EXPECT_EQ(engine_.build_tables.details[static_cast<size_t>(a)].modified, FileTimeToUnixSeconds(kTime));

    // A second volume continues the same tables under a volume node of its own.
    ASSERT_TRUE(Build({Folder(Ref(30), kRootRef, L"e-docs"), RootRecord()}, kRootRef, L'E'));
    ASSERT_EQ(engine_.build_volumes.size(), 2u);
    // The first volume took ids 0 to 4, so the second one's node is 5. node_count is kept for each
    // volume, here 2, while indexed_count runs on over both, 5 + 2 = 7.
    EXPECT_EQ(engine_.build_volumes[1].root_id, 5);
    EXPECT_EQ(engine_.build_volumes[1].node_count, 2u);
    EXPECT_EQ(FlagsAt(L"E:\\e-docs"), kDir);
    EXPECT_EQ(engine_.indexed_count.load(), 7u);
}

TEST_F(BuildTreeTest, DuplicateReferencesKeepTheBestRankedName) {
    // Name spaces: 0 POSIX, 1 Win32, 2 DOS, 3 Win32 and DOS, 0xFF unknown. Win32 beats POSIX, which
    // beats the rest; which of the two comes first must not matter.
    const struct {
        const char* name;
        ScanRecord first;
        ScanRecord second;
        const wchar_t* kept;
        // When false, the swapped run is left out; only the empty-name case sets it.
        bool either_order = true;
    } cases[] = {
        {"DOS then Win32", File(Ref(20), kRootRef, L"REPORT~1.TXT", 0, 0, 2),
         File(Ref(20), kRootRef, L"report.txt", 0, 0, 1), L"report.txt"},
        {"Win32 then DOS", File(Ref(20), kRootRef, L"report.txt", 0, 0, 1),
         File(Ref(20), kRootRef, L"REPORT~1.TXT", 0, 0, 2), L"report.txt"},
        {"POSIX then Win32 and DOS", File(Ref(20), kRootRef, L"Posix", 0, 0, 0),
         File(Ref(20), kRootRef, L"both.txt", 0, 0, 3), L"both.txt"},
        {"Win32 then POSIX", File(Ref(20), kRootRef, L"win.txt", 0, 0, 1), File(Ref(20), kRootRef, L"Posix", 0, 0, 0),
         L"win.txt"},
        {"unknown then POSIX", File(Ref(20), kRootRef, L"journal.txt", 0, 0, 0xFF),
         File(Ref(20), kRootRef, L"posix.txt", 0, 0, 0), L"posix.txt"},
        {"POSIX then DOS", File(Ref(20), kRootRef, L"posix.txt", 0, 0, 0),
         File(Ref(20), kRootRef, L"POSIX~1.TXT", 0, 0, 2), L"posix.txt"},
        {"an empty name yields to any", File(Ref(20), kRootRef, L"", 0, 0, 1),
         File(Ref(20), kRootRef, L"DOS~1", 0, 0, 2), L"DOS~1", false},
    };
    for (const auto& c : cases) {
        for (const bool swapped : {false, true}) {
            if (swapped && !c.either_order) continue;
            SCOPED_TRACE(std::string(c.name) + (swapped ? ", swapped" : ""));
            // A reused engine would still hold the nodes of the previous case, and the count of
            // two below would fail.
            Engine engine;
            engine.running = true;
            std::vector<ScanRecord> records = {RootRecord(), swapped ? c.second : c.first,
                                               swapped ? c.first : c.second};
            ASSERT_TRUE(engine.BuildTree(test::NewVolume(), kRootRef, std::move(records)));
            const auto paths = TreePaths(engine.build_tables);
            // The volume node and one file: the losing name must leave no node behind, not merely
            // come second.
            ASSERT_EQ(paths.size(), 2u);
            EXPECT_EQ(paths.count(std::wstring(L"C:\\") + c.kept), 1u);
        }
    }

    // Records of one rank complete each other: size, time and the directory flag from either.
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "in order");
        Engine engine;
        engine.running = true;
        // Each record lacks what the other one has. The first has the time but size 0; the second
        // has size 42 and the directory flag but time 0. The merged node must show 42, kTime and
        // kDir, whichever came first.
        ScanRecord sized = File(Ref(20), kRootRef, L"same", 0, kTime);
        ScanRecord flagged = File(Ref(20), kRootRef, L"same", 42, 0);
        flagged.directory = 1;
        std::vector<ScanRecord> records = {RootRecord(), swapped ? flagged : sized, swapped ? sized : flagged};
        ASSERT_TRUE(engine.BuildTree(test::NewVolume(), kRootRef, std::move(records)));
        // Node 0 is the volume, so the merged record is node 1.
        ASSERT_EQ(engine.build_tables.Count(), 2);
        EXPECT_EQ(engine.build_tables.nodes[1].flags, kDir);
        EXPECT_EQ(engine.build_tables.details[1].size, 42u);
        EXPECT_EQ(engine.build_tables.details[1].modified, FileTimeToUnixSeconds(kTime));
    }
}

TEST_F(BuildTreeTest, RecordsWithoutAUsableParentHangBelowTheVolume) {
    // A record whose parent can't be used keeps its node and moves up to the volume root. The
    // folder that names itself as parent still holds its own child. The nameless record gets no
    // node, so its child goes to the root as well. Ref(30, 2) and Ref(30, 3) share a record number
    // but not a sequence, so the stale file must not land in the folder that took over the record.
    ASSERT_TRUE(Build({
        RootRecord(),
        File(Ref(20), Ref(999), L"orphan.txt"),  // parent not on the volume
        Folder(Ref(21), Ref(21), L"self"),       // its own parent
        File(Ref(22), Ref(21), L"in-self.txt"),
        File(Ref(23), Ref(24), L"below-nameless.txt"),  // parent without a name
        File(Ref(24), kRootRef, L""),
        File(Ref(25), Ref(30, 2), L"stale-sequence.txt"),  // the parent's record was reused
        Folder(Ref(30, 3), kRootRef, L"reused"),
    }));
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"C:\\", kDir | kExcl},       {L"C:\\orphan.txt", 0},         {L"C:\\self", kDir},
        {L"C:\\self\\in-self.txt", 0}, {L"C:\\below-nameless.txt", 0}, {L"C:\\stale-sequence.txt", 0},
        {L"C:\\reused", kDir},
    };
    EXPECT_EQ(Paths(), expected);
}

TEST_F(BuildTreeTest, AParentLoopEndsInSixtyFourAlternatingNodes) {
    // A and B name each other as parent, so climbing from either never reaches the root. The walk
    // has to be cut off, and the records after the loop must still be placed.
    ASSERT_TRUE(Build({RootRecord(), Folder(Ref(100), Ref(101), L"A"), Folder(Ref(101), Ref(100), L"B"),
                       File(Ref(102), Ref(100), L"in-a.txt"), File(Ref(103), kRootRef, L"after.txt")}));
    // Walk down from the volume node through the loop's nodes.
    const NodeTables& tables = engine_.build_tables;
    std::vector<std::wstring> chain;
    int32_t parent = 0;
    for (;;) {
        int32_t next = kNoNode;
        // Nodes store only their parent, so each step down scans the whole table for a child
        // called A or B. The file in-a.txt has A as parent too and is left out by its name.
        for (int32_t id = 0; id < tables.Count(); ++id) {
            // A node's name is a slice of one shared buffer, so it must be read by offset and
            // length and not as a terminated string.
            const std::wstring_view name(tables.names.data() + tables.nodes[id].name_offset,
                                         tables.nodes[id].name_length);
            if (tables.nodes[id].parent == parent && (name == L"A" || name == L"B")) next = id;
        }
        if (next == kNoNode) break;
        chain.emplace_back(tables.names.data() + tables.nodes[next].name_offset, tables.nodes[next].name_length);
        parent = next;
    }
    ASSERT_EQ(chain.size(), 64u);
    // Together with the length and the last name this fixes the whole chain: 64 alternating names
    // that end in A must begin with B directly below the volume.
    for (size_t i = 1; i < chain.size(); ++i) EXPECT_NE(chain[i], chain[i - 1]) << i;
    EXPECT_EQ(chain.back(), L"A") << "the walk began at A, whose record is placed deepest";
    // A's contents follow A's (deepest) node; the build goes on after the loop.
    std::wstring in_a = L"C:";
    for (const std::wstring& name : chain) in_a += L"\\" + name;
    EXPECT_EQ(FlagsAt(in_a + L"\\in-a.txt"), 0);
    EXPECT_EQ(FlagsAt(L"C:\\after.txt"), 0);
    // One volume node, 64 nodes for the two looping folders and the two files, 67 in all.
    EXPECT_EQ(tables.Count(), 1 + 64 + 2);
}

TEST_F(BuildTreeTest, AChainDeeperThanTheLoopGuardIsPlacedWhole) {
    // The 150 folders go well past the 64 nodes at which a loop is cut, so a build that limited
    // plain depth in the same way would lose part of this path.
    std::vector<ScanRecord> records = {RootRecord()};
    std::wstring path = L"C:";
    uint64_t parent = kRootRef;
    for (uint64_t depth = 0; depth < 150; ++depth) {
        // Deepest first, so that one walk climbs the whole chain.
        const uint64_t reference = Ref(1000 - depth);
        records.push_back(Folder(reference, parent, L"d" + std::to_wstring(depth)));
        path += L"\\d" + std::to_wstring(depth);
        parent = reference;
    }
    records.push_back(File(Ref(2), parent, L"leaf.txt"));
    ASSERT_TRUE(Build(std::move(records)));
    // The volume node, 150 folders and the leaf.
    EXPECT_EQ(engine_.build_tables.Count(), 152);
    EXPECT_EQ(FlagsAt(path + L"\\leaf.txt"), 0);
}

TEST_F(BuildTreeTest, TheEnginesOwnFilesGetNoNode) {
    // The index directory is known by its reference and drive together, not by its name; the
    // engine's other files are known by name alone.
    engine_.index_dir_reference = Ref(60);
    engine_.index_dir_drive = L'C';
    // The two ways of dropping a folder differ. One dropped for its name loses only its own node,
    // so keep.txt and kept-folder move up to docs. The index directory takes its whole subtree
    // with it, down to x.txt. The name prefix is matched without regard to case, as the upper-case
    // shard file shows.
    ASSERT_TRUE(Build({
        RootRecord(),
        Folder(Ref(30), kRootRef, L"docs"),
        Folder(Ref(31), Ref(30), L"quorl-index-old"),
        File(Ref(32), Ref(31), L"keep.txt"),
        Folder(Ref(33), Ref(31), L"kept-folder"),
        File(Ref(34), Ref(33), L"deeper.txt"),
        File(Ref(35), Ref(30), L"quorl-index.bin"),
        File(Ref(36), kRootRef, L"QUORL-INDEX-shard-2.bin"),
        File(Ref(37), Ref(30), L"changes-S-1-5-21.bin"),
        File(Ref(38), Ref(30), L"changes-S-1-5-21.bin.tmp"),
        File(Ref(39), Ref(30), L"changes.bin"),     // too short for a feed file
        File(Ref(40), Ref(30), L"quorl-inde.txt"),  // one unit short of the prefix
        Folder(Ref(60), kRootRef, L"Index"),        // the index directory
        File(Ref(61), Ref(60), L"state.json"),
        Folder(Ref(62), Ref(60), L"sub"),
        File(Ref(63), Ref(62), L"x.txt"),
    }));
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"C:\\", kDir | kExcl},
        {L"C:\\docs", kDir},
        {L"C:\\docs\\keep.txt", 0},
        {L"C:\\docs\\kept-folder", kDir},
        {L"C:\\docs\\kept-folder\\deeper.txt", 0},
        {L"C:\\docs\\changes.bin", 0},
        {L"C:\\docs\\quorl-inde.txt", 0},
    };
    EXPECT_EQ(Paths(), expected);

    // The index directory is the engine's only on its own drive.
    Engine other;
    other.running = true;
    other.index_dir_reference = Ref(60);
    // A file reference is unique only within its volume. With the index on D:, record 60 of C: is
    // an ordinary folder and its contents must be indexed.
    other.index_dir_drive = L'D';
    ASSERT_TRUE(
        other.BuildTree(test::NewVolume(L'C'), kRootRef,
                        {RootRecord(), Folder(Ref(60), kRootRef, L"Index"), File(Ref(61), Ref(60), L"state.json")}));
    EXPECT_EQ(TreePaths(other.build_tables).count(L"C:\\Index\\state.json"), 1u);
}

TEST_F(BuildTreeTest, ExclusionsFollowMetafilesSkippedNamesAndExcludedPaths) {
    // These paths cover a folder and what lies below it, matched by whole names: Skip must not
    // reach Skipper, nor docs\inner reach docs\innermost.
    engine_.excluded_paths = {L"C:\\Skip", L"C:\\docs\\inner"};
    // Exclusion marks a node but doesn't remove it, and children inherit the mark. Metafile names
    // such as $MFT count only directly below the volume, so the one in docs stays unmarked, while
    // WinSxS is skipped inside docs as well.
    ASSERT_TRUE(Build({
        RootRecord(),
        File(Ref(0), kRootRef, L"$MFT", 0, 0, 3),
        Folder(Ref(11), kRootRef, L"$Extend", 3),
        File(Ref(24), Ref(11), L"$Quota", 0, 0, 3),
        Folder(Ref(30), kRootRef, L"docs"),
        File(Ref(31), Ref(30), L"$MFT"),
        Folder(Ref(32), kRootRef, L"System Volume Information"),
        File(Ref(33), Ref(32), L"tracking.log"),
        Folder(Ref(34), kRootRef, L"Skip"),
        File(Ref(35), Ref(34), L"x.txt"),
        Folder(Ref(36), kRootRef, L"Skipper"),
        Folder(Ref(37), Ref(30), L"WinSxS"),
        File(Ref(38), Ref(37), L"inside.dll"),
        File(Ref(40), Ref(999), L"$Boot"),   // an orphan lands at the volume root
        Folder(Ref(41), Ref(30), L"inner"),  // below a folder an earlier walk placed
        File(Ref(42), Ref(41), L"f.txt"),
        Folder(Ref(43), Ref(30), L"innermost"),
    }));
    const struct {
        const wchar_t* path;
        // An int, so that it compares directly with FlagsAt: a path with no node gives -1 and
        // fails even where the expected flags are 0.
        int flags;
    } cases[] = {
        {L"C:\\$MFT", kExcl},
        {L"C:\\$Extend", kDir | kExcl},
        {L"C:\\$Extend\\$Quota", kExcl},
        {L"C:\\docs", kDir},
        {L"C:\\docs\\$MFT", 0},
        {L"C:\\System Volume Information", kDir | kExcl},
        {L"C:\\System Volume Information\\tracking.log", kExcl},
        {L"C:\\Skip", kDir | kExcl},
        {L"C:\\Skip\\x.txt", kExcl},
        {L"C:\\Skipper", kDir},
        {L"C:\\docs\\WinSxS", kDir | kExcl},
        {L"C:\\docs\\WinSxS\\inside.dll", kExcl},
        {L"C:\\$Boot", kExcl},
        {L"C:\\docs\\inner", kDir | kExcl},
        {L"C:\\docs\\inner\\f.txt", kExcl},
        {L"C:\\docs\\innermost", kDir},
    };
    for (const auto& c : cases) EXPECT_EQ(FlagsAt(c.path), c.flags) << quorl::test::Narrow(c.path);
}

TEST_F(BuildTreeTest, PathsUpToTheLongestAreAcceptedAndOneUnitMoreFailsTheVolume) {
    // "C:\" and 130 folders of 250 units reach 32632 units; the file's name makes up the rest.
    const auto records_with = [](size_t file_units, size_t link_units) {
        std::vector<ScanRecord> records = {RootRecord()};
        uint64_t parent = kRootRef;
        for (uint64_t i = 0; i < 130; ++i) {
            ScanRecord& folder = records.emplace_back(Folder(Ref(100 + i), parent, L"f"));
            // Each name is padded to exactly 250 units and ends in a digit, so neighbouring
            // folders have different names while the path length stays easy to work out.
            folder.name.resize(250, L'f');
            folder.name.back() = static_cast<wchar_t>(L'0' + i % 10);
            parent = Ref(100 + i);
        }
        records.push_back(File(Ref(20), parent, std::wstring(file_units, L'x')));
        records.push_back(File(Ref(21), kRootRef, L"short.txt"));
        // The link belongs to short.txt, which has a short path of its own, so leaving the link
        // out doesn't lose the file.
        records.push_back(Link(Ref(21), parent, std::wstring(link_units, L'l')));
        return records;
    };
    // A separator and 133 units on top of 32632 give 32766, the longest path accepted; 134 units
    // give 32767. For a file's own name that fails the whole volume, for a further link it costs
    // only the link.
    const struct {
        const char* name;
        size_t file_units;
        size_t link_units;
        bool built;
        size_t longest;
    } cases[] = {
        {"exactly the longest path, link too", 133, 133, true, 32766},
        {"a link one unit too long is only skipped", 133, 134, true, 32766},
        {"a file one unit too long", 134, 10, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.running = true;
        const bool built = engine.BuildTree(test::NewVolume(), kRootRef, records_with(c.file_units, c.link_units));
        EXPECT_EQ(built, c.built);
        EXPECT_EQ(engine.build_volumes.size(), c.built ? 1u : 0u);
        // A failed build recorded no volume, so there are no paths to measure and the longest
        // value of that case isn't used.
        if (!c.built) continue;
        size_t longest = 0;
        size_t at_longest = 0;
        for (const auto& [path, flags] : TreePaths(engine.build_tables)) {
            // A new longest path resets the count, and the next line then counts that path itself.
            if (path.size() > longest) longest = path.size(), at_longest = 0;
            if (path.size() == longest) ++at_longest;
        }
        EXPECT_EQ(longest, c.longest);
        // Two paths reach the limit when the link is as long as the file name; when the link was
        // skipped, only the file does.
        EXPECT_EQ(at_longest, c.link_units == c.file_units ? 2u : 1u);
    }
}

TEST_F(BuildTreeTest, AVolumeWithNothingButItsRootIsNoTree) {
    const struct {
        const char* name;
        std::vector<ScanRecord> records;
    } cases[] = {
        {"no records", {}},
        {"the root record alone", {RootRecord()}},
        {"only the engine's files", {RootRecord(), File(Ref(20), kRootRef, L"quorl-index.bin")}},
        {"only a nameless record", {RootRecord(), File(Ref(20), kRootRef, L"")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        engine.running = true;
        // A build that places nothing besides the volume node counts as failed, even where records
        // were given but all of them were dropped or nameless.
        EXPECT_FALSE(engine.BuildTree(test::NewVolume(), kRootRef, c.records));
        EXPECT_TRUE(engine.build_volumes.empty());
        EXPECT_EQ(engine.build_tables.Count(), 1) << "only the volume node, which the caller discards";
    }
}

TEST_F(BuildTreeTest, WithoutARootReferenceRecordFiveIsTheRoot) {
    std::vector<ScanRecord> records = {
        RootRecord(),
        File(Ref(0), kRootRef, L"$MFT", 0, 0, 3),
        Folder(Ref(30), kRootRef, L"docs"),
        File(Ref(31), Ref(30), L"a.txt", 5),
        File(Ref(32), kRootRef, L"top.txt"),
        Link(Ref(31), kRootRef, L"a-link.txt"),
    };
    // Passing 0 means the root's reference isn't known. The records still name kRootRef as parent,
    // so the tree comes out right only if the build finds that root itself.
    ASSERT_TRUE(Build(std::move(records), 0));
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"C:\\", kDir | kExcl}, {L"C:\\$MFT", kExcl}, {L"C:\\docs", kDir},
        {L"C:\\docs\\a.txt", 0}, {L"C:\\top.txt", 0},  {L"C:\\a-link.txt", 0},
    };
    EXPECT_EQ(Paths(), expected);
    ASSERT_EQ(engine_.build_volumes.size(), 1u);
    const Engine::VolState& volume = engine_.build_volumes[0];
    // The volume, one folder, three files and the further link, which has a node of its own.
    EXPECT_EQ(volume.node_count, 6u);
    ASSERT_FALSE(volume.frn_unsorted.empty());
    // The root's pair comes first and carries the reference the build found, not the 0 it was
    // given.
    EXPECT_EQ(volume.frn_unsorted[0].file_reference, kRootRef);
    EXPECT_EQ(volume.frn_unsorted[0].node, volume.root_id);

    // Found through the engine's lookups once published, and reported as indexed.
    test::PublishBuild(engine_);
    const int32_t a = engine_.FindPath(L"C:\\docs\\a.txt");
    ASSERT_GE(a, 0);
    // Goes from path to id and back, which checks the name lookup and the parent chain against
    // each other.
    EXPECT_EQ(BuildNodePath(a, engine_.NodeCount(), engine_), L"C:\\docs\\a.txt");
    EXPECT_EQ(engine_.GetPathIndexState(L"C:\\docs"), kPathIndexed);
}

TEST_F(BuildTreeTest, HardLinksAddNamesInOtherFoldersOnly) {
    engine_.excluded_paths = {L"C:\\private"};
    // Of the eleven links five get a node: b.txt, a2.txt, $Boot, hidden.txt and lonely.txt.
    // Sharing a folder with the primary name is allowed as long as the name differs by more than
    // case. A link without a usable parent is dropped, whereas a file in that position would move
    // to the volume root. Exclusion follows the link's own place, so hidden.txt is marked while
    // a.txt is not.
    ASSERT_TRUE(Build({
        RootRecord(), Folder(Ref(30), kRootRef, L"docs"), Folder(Ref(31), kRootRef, L"other"),
        Folder(Ref(32), kRootRef, L"private"), File(Ref(40), Ref(30), L"a.txt", 5, kTime),
        Link(Ref(40), Ref(31), L"b.txt"),             // another folder: a second node
        Link(Ref(40), Ref(30), L"A.TXT"),             // the primary name again in another case
        Link(Ref(40), Ref(30), L"a2.txt"),            // another name in the same folder
        Link(Ref(40), kRootRef, L"$Boot"),            // at the volume root: a metafile's name
        Link(Ref(40), Ref(32), L"hidden.txt"),        // under an excluded path
        Link(Ref(40), Ref(40), L"below-a-file.txt"),  // its parent is no folder
        Link(Ref(40), Ref(99), L"nowhere.txt"),       // its parent is not on the volume
        Link(Ref(40), Ref(31), L""), Link(Ref(40), Ref(31), L"quorl-index-link.bin"),
        Link(Ref(30), Ref(31), L"docs-again"),  // a folder has no further names
        Link(Ref(50), Ref(31), L"lonely.txt"),  // its file has no record of its own
    }));
    const std::multimap<std::wstring, uint8_t> expected = {
        {L"C:\\", kDir | kExcl},        {L"C:\\docs", kDir},     {L"C:\\other", kDir},
        {L"C:\\private", kDir | kExcl}, {L"C:\\docs\\a.txt", 0}, {L"C:\\other\\b.txt", 0},
        {L"C:\\docs\\a2.txt", 0},       {L"C:\\$Boot", kExcl},   {L"C:\\private\\hidden.txt", kExcl},
        {L"C:\\other\\lonely.txt", 0},
    };
    EXPECT_EQ(Paths(), expected);
    const int32_t link = IdAt(L"C:\\other\\b.txt");
    ASSERT_GE(link, 0);
    EXPECT_EQ(engine_.build_tables.details[static_cast<size_t>(link)].size, 5u) << "the file's own size";
    EXPECT_EQ(engine_.build_tables.details[static_cast<size_t>(link)].modified, FileTimeToUnixSeconds(kTime));
    size_t pairs_of_a = 0;
    // The comparison adds 1 for each match. One reference can have several pairs, so code that
    // maps a reference to a node must expect more than one answer.
    for (const FrnPair& pair : engine_.build_volumes.at(0).frn_unsorted) pairs_of_a += pair.file_reference == Ref(40);
    EXPECT_EQ(pairs_of_a, 5u) << "the primary name and four further names";
}

TEST_F(BuildTreeTest, AStoppedEngineBuildsNoVolume) {
    engine_.running = false;
    EXPECT_FALSE(Build({RootRecord(), File(Ref(20), kRootRef, L"a.txt")}));
    EXPECT_TRUE(engine_.build_volumes.empty());
    // The volume node is made before the stop takes effect, so it stays in the tables although no
    // volume is recorded.
    EXPECT_EQ(engine_.build_tables.Count(), 1);
}

// A message-only window of this thread and the progress posts waiting in its queue.
class TreeProgressWindow {
public:
    // STATIC is a window class that Windows registers itself, so none has to be set up here. A
    // message-only window is never shown and gets no broadcasts. Creation can fail, so the test
    // checks Get before using it.
    TreeProgressWindow()
        : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr)) {}
    ~TreeProgressWindow() {
        // Windows lets only the creating thread destroy a window, so the object must end on the
        // thread that made it.
        if (window_ != nullptr) DestroyWindow(window_);
    }
    // A copy would destroy the same window a second time.
    TreeProgressWindow(const TreeProgressWindow&) = delete;
    TreeProgressWindow& operator=(const TreeProgressWindow&) = delete;

    HWND Get() const { return window_; }

    // Both filter bounds are the same message, so other posts aren't counted. PM_REMOVE is what
    // ends the loop: without it the first post would be found again and again.
    size_t TakePosts(UINT message) const {
        size_t posts = 0;
        MSG taken{};
        while (PeekMessageW(&taken, window_, message, message, PM_REMOVE)) ++posts;
        return posts;
    }

private:
    HWND window_;
};

TEST(BuildTreeProgress, EverySixteenThousandThreeHundredEightyFourthNodeMayPost) {
    // WM_APP opens the range left to applications, so the number can't clash with a system message
    // sent to the window.
    constexpr UINT kMessage = WM_APP + 1;
    // The volume node doesn't count towards the 16384: the first case has 16384 nodes with it and
    // still posts nothing. Further links do count, as the last case shows.
    const struct {
        const char* name;
        uint64_t files;
        uint64_t links;
        size_t posts;
    } cases[] = {
        {"fewer nodes", 16383, 0, 0},
        {"the 16384th node placed", 16384, 0, 1},
        {"the 16384th node a further link", 16383, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the engine, so it is destroyed after it and the handle stays valid for
        // as long as the engine holds it.
        TreeProgressWindow window;
        ASSERT_NE(window.Get(), nullptr);
        Engine engine;
        engine.running = true;
        engine.notify_window = window.Get();
        engine.notify_message = kMessage;
        // The folder of the links and the files make up `files` nodes.
        std::vector<ScanRecord> records = {RootRecord(), Folder(Ref(99), kRootRef, L"links")};
        // Starts at 1 because the links folder is the first of the counted nodes: 16384 means that
        // folder and 16383 files.
        for (uint64_t i = 1; i < c.files; ++i)
            records.push_back(File(Ref(100 + i), kRootRef, L"f" + std::to_wstring(i)));
        // Ref(101) is the first file, f1, which lies at the volume root, so its link in the other
        // folder is a new name and gets a node.
        for (uint64_t i = 0; i < c.links; ++i) records.push_back(Link(Ref(101), Ref(99), L"l" + std::to_wstring(i)));
        ASSERT_TRUE(engine.BuildTree(test::NewVolume(), kRootRef, std::move(records)));
        // Posted messages wait in this thread's queue, so they can be counted after the build
        // without a message loop running during it.
        EXPECT_EQ(window.TakePosts(kMessage), c.posts);
        // The added 1 is the volume node, which this total includes although the posting interval
        // doesn't.
        EXPECT_EQ(engine.indexed_count.load(), c.files + c.links + 1);
    }
}

}  // namespace
}  // namespace quorl::index
