// The tree built from real NTFS volumes (make_ntfs_images.sh, run before this program): the master
// file table reader's files become scan records as a volume scan makes them, and the tree is then
// searched through the engine's own lookups.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/mft_reader.h"
#include "index/engine/node_paths.h"
#include "index/engine/volume_scan.h"
#include "index/host/file_name_query.h"
#include "tests/support/temp_dir.h"
#include "tests/index/engine/ntfs_image.h"
#include "tests/index/engine/tree_helpers.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// NTFS volume images are read through the master file table reader into scan records, and
// Engine::BuildTree turns those into a tree. Two tests publish the build tables in the same engine
// and check paths, flags, sizes and hard links through its lookups. The third writes the tables to
// a snapshot, maps that into a second engine and queries it. The tests run with the root folder's
// reference known and with it given as zero, and expect the same results.
constexpr uint64_t kRecordMask = 0xFFFFFFFFFFFFull;

struct ImageRecords {
    // Failed until the enumeration has run, so an image that cannot be opened or has no usable
    // boot sector fails the tests' check for Complete.
    MftReadResult result = MftReadResult::Failed;
    std::vector<ScanRecord> records;
    // Stays 0 when no root record was read. The tests that check for this do so before building,
    // since 0 would turn the Known run into a second Zero run.
    uint64_t root_reference = 0;
};

ImageRecords ReadImageRecords(const wchar_t* name) {
    ImageRecords read;
    const common::UniqueFile image = test::OpenImage(name);
    NTFS_VOLUME_DATA_BUFFER data{};
    if (!image.IsValid() || !test::VolumeDataFromBootSector(image.Get(), data)) return read;
    // The read callback only borrows this handle; image keeps it open until the function returns.
    const HANDLE handle = image.Get();
    bool limit = false;
    read.records.reserve(kInitialScanRecords);
    read.result = EnumerateMftRecordsResult(
        data,
        [handle](uint64_t offset, void* buffer, uint32_t length) {
            return ReadVolumeAt(handle, offset, buffer, length);
        },
        nullptr, {}, [&](MftFile&& file) { return AppendScanRecords(std::move(file), read.records, limit); });
    for (const ScanRecord& record : read.records) {
        // The low 48 bits of a reference are the record number and the high 16 its sequence
        // number. 0x0005000000000005 masks to 5, the root folder's record. Link records repeat
        // their file's reference and are passed over.
        if ((record.reference & kRecordMask) == 5 && record.isLink == 0) read.root_reference = record.reference;
    }
    return read;
}

std::wstring NameOf(const Engine& engine, int32_t id) { return std::wstring(engine.GetNodeName(id)); }

// Both ways a volume scan may know its root: from the root folder's handle, or not at all.
class TreeImageTest : public testing::TestWithParam<bool> {
protected:
    // Zero stands for a root the scan could not identify, so BuildTree has to manage with the
    // records alone.
    uint64_t RootReferenceFor(const ImageRecords& read) const { return GetParam() ? read.root_reference : 0; }
};

TEST_P(TreeImageTest, AFreshVolumeHoldsOnlyExcludedMetafiles) {
    ImageRecords read = ReadImageRecords(L"fresh.ntfs");
    ASSERT_EQ(read.result, MftReadResult::Complete) << "run make_ntfs_images.sh into the program's folder";
    ASSERT_NE(read.root_reference, 0u);
    Engine engine;
    engine.running = true;
    engine.ready = true;
    // The move concerns only read.records, so the order in which the arguments are evaluated does
    // not matter to root_reference. The records must not be used after this call.
    ASSERT_TRUE(engine.BuildTree(test::NewVolume(L'C'), RootReferenceFor(read), std::move(read.records)));
    // BuildTree fills the build tables, while FindPath and GetNode answer from the live index, so
    // publishing has to come before the lookups.
    test::PublishBuild(engine);
    for (const wchar_t* path :
         {L"C:\\$MFT", L"C:\\$MFTMirr", L"C:\\$LogFile", L"C:\\$Volume", L"C:\\$AttrDef", L"C:\\$Bitmap", L"C:\\$Boot",
          L"C:\\$BadClus", L"C:\\$Secure", L"C:\\$UpCase", L"C:\\$Extend", L"C:\\$Extend\\$Quota"}) {
        SCOPED_TRACE(quorl::test::Narrow(path));
        const int32_t id = engine.FindPath(path);
        ASSERT_GE(id, 0);
        EXPECT_NE(engine.GetNode(id).flags & NodeFlags::Excluded, 0);
        // Path to id and back to path must agree, which also checks the parent chain, as for
        // $Quota below $Extend.
        EXPECT_EQ(BuildNodePath(id, engine.NodeCount(), engine), path);
    }
    for (int32_t id = 0; id < engine.NodeCount(); ++id) {
        SCOPED_TRACE(quorl::test::Narrow(BuildNodePath(id, engine.NodeCount(), engine)));
        EXPECT_NE(engine.GetNode(id).flags & NodeFlags::Excluded, 0);
        // NTFS names its root folder "." in the file table. It must be merged into the volume node
        // and not appear as a child of it.
        EXPECT_NE(NameOf(engine, id), L".");
    }
}

TEST_P(TreeImageTest, APopulatedVolumeIsFoundByItsPaths) {
    // Checked before reading, so that a machine without the image reports a skip and not a failed
    // read.
    if (GetFileAttributesW(test::ImagePath(L"populated.ntfs").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no populated.ntfs: ntfs-3g could not mount an image on this machine";
    ImageRecords read = ReadImageRecords(L"populated.ntfs");
    ASSERT_EQ(read.result, MftReadResult::Complete);
    ASSERT_NE(read.root_reference, 0u);
    Engine engine;
    engine.running = true;
    engine.ready = true;
    ASSERT_TRUE(engine.BuildTree(test::NewVolume(L'C'), RootReferenceFor(read), std::move(read.records)));
    test::PublishBuild(engine);

    // 251 letters and the four of ".txt" make 255, the longest name NTFS allows.
    const std::wstring long_name = std::wstring(251, L'L') + L".txt";
    const struct {
        std::wstring path;
        bool directory;
        uint64_t size;
    } expected[] = {
        {L"C:\\docs", true, 0},
        {L"C:\\docs\\sub", true, 0},
        {L"C:\\\u6587\u4EF6\u5939", true, 0},
        {L"C:\\docs\\a.txt", false, 5},
        {L"C:\\docs\\sub\\b.txt", false, 5},
        {L"C:\\\u62A5\u544A\u5355.txt", false, 300},
        {L"C:\\docs\\" + long_name, false, 1},
        {L"C:\\docs\\many.txt", false, 4},
        {L"C:\\docs\\sub\\many-link-with-a-longer-name-1.txt", false, 4},
        {L"C:\\docs\\sub\\many-link-with-a-longer-name-24.txt", false, 4},
        {L"C:\\docs\\after.txt", false, 5},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(quorl::test::EscapedNarrow(e.path));
        const int32_t id = engine.FindPath(e.path);
        ASSERT_GE(id, 0);
        const NodeRecord node = engine.GetNode(id);
        EXPECT_EQ((node.flags & NodeFlags::Directory) != 0, e.directory);
        EXPECT_EQ(node.flags & NodeFlags::Excluded, 0);
        EXPECT_EQ(engine.GetNodeDetails(id).size, e.size);
        EXPECT_EQ(BuildNodePath(id, engine.NodeCount(), engine), e.path);
        EXPECT_EQ(engine.GetPathIndexState(e.path), kPathIndexed);
    }
    // The hard link is one file under two names: both nodes answer for its reference.
    const Engine::VolState& volume = engine.volumes.at(0);
    const int32_t a = engine.FindPath(L"C:\\docs\\a.txt");
    const int32_t b = engine.FindPath(L"C:\\docs\\sub\\b.txt");
    uint64_t a_reference = 0;
    std::vector<int32_t> nodes_of_a;
    // The first pass finds the reference that belongs to a's node; the second collects the nodes
    // that carry it. The comparison after them also fixes their order, a before b.
    for (const FrnPair& pair : volume.frn_unsorted) {
        if (pair.node == a) a_reference = pair.file_reference;
    }
    for (const FrnPair& pair : volume.frn_unsorted) {
        if (pair.file_reference == a_reference) nodes_of_a.push_back(pair.node);
    }
    EXPECT_EQ(nodes_of_a, (std::vector<int32_t>{a, b}));

    size_t many_links = 0;
    for (int32_t id = 0; id < engine.NodeCount(); ++id) {
        const std::wstring path = BuildNodePath(id, engine.NodeCount(), engine);
        SCOPED_TRACE(quorl::test::EscapedNarrow(path));
        ASSERT_FALSE(path.empty());
        EXPECT_NE(NameOf(engine, id), L".");
        // Adds 1 for each match. The file's remaining name, many.txt, lies in docs and is not
        // counted.
        many_links += path.starts_with(L"C:\\docs\\sub\\many-link-");
        // Only the metafiles, with what lies below them, and the volume node are excluded.
        const bool metafile = path.starts_with(L"C:\\$") || id == volume.root_id;
        EXPECT_EQ((engine.GetNode(id).flags & NodeFlags::Excluded) != 0, metafile);
    }
    EXPECT_EQ(many_links, 24u);
    // Exclusion does not hide a node from FindPath; it is the query in the next test that leaves
    // metafiles out.
    EXPECT_EQ(engine.FindPath(L"C:\\$MFT") >= 0, true);
}

// The whole road of a volume: its table read, its tree built, written as a snapshot, mapped by a
// fresh engine as its base and searched there.
TEST_P(TreeImageTest, APopulatedVolumeIsWrittenMappedAndSearched) {
    if (GetFileAttributesW(test::ImagePath(L"populated.ntfs").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no populated.ntfs: ntfs-3g could not mount an image on this machine";
    ImageRecords read = ReadImageRecords(L"populated.ntfs");
    ASSERT_EQ(read.result, MftReadResult::Complete);
    Engine builder;
    builder.running = true;
    ASSERT_TRUE(builder.BuildTree(test::NewVolume(L'C'), RootReferenceFor(read), std::move(read.records)));
    // Declared before engine and mapped, so it is destroyed after them: the mapping is released by
    // the time the folder's destructor runs. Windows does not delete a file that is still mapped.
    quorl::test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    ASSERT_TRUE(Engine::WriteSnapshot(path, builder.build_tables, builder.build_volumes, 1700000000)) << GetLastError();
    // WriteSnapshot leaves its output under the name with .tmp added, and the caller moves it into
    // place before mapping.
    ASSERT_TRUE(MoveFileExW((path + L".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));

    Engine engine;
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(path, mapped)) << GetLastError();
    {
        // The exclusive lock covers only the installation of the base and is released before the
        // queries start.
        std::lock_guard exclusive(engine.index_lock);
        engine.InstallBase(std::move(mapped));
    }
    // The builder was never published, so its build tables still hold their nodes and can be
    // counted against the mapped base.
    ASSERT_EQ(engine.NodeCount(), builder.build_tables.Count());

    // A limit of 0 is used where only total matters, since total counts the matches beyond the
    // limit too.
    const auto search = [&](const std::wstring& text, const std::wstring& scope, uint32_t limit) {
        FileNameQuery query;
        query.text = text;
        query.scope = scope;
        query.limit = limit;
        query.sortKey = 1;
        query.ranked = false;
        return engine.Query(query, nullptr, 0, nullptr);
    };
    const auto paths_of = [](const QueryResult& result) {
        std::vector<std::wstring> paths;
        for (const FileNameHit& hit : result.hits) paths.push_back(hit.path);
        return paths;
    };
    const QueryResult report = search(L"\u62A5\u544A", L"", 10);
    EXPECT_EQ(paths_of(report), std::vector<std::wstring>{L"C:\\\u62A5\u544A\u5355.txt"});
    // Stops the test before hits[0] is read from an empty result.
    ASSERT_EQ(report.hits.size(), 1u);
    EXPECT_EQ(report.hits[0].size, 300u);
    EXPECT_FALSE(report.hits[0].is_folder);

    const QueryResult linked = search(L"b.txt", L"", 10);
    // A query matches names and not files: a.txt, the other name of the same file, is not
    // returned.
    EXPECT_EQ(paths_of(linked), std::vector<std::wstring>{L"C:\\docs\\sub\\b.txt"});
    EXPECT_EQ(search(L"many-link", L"", 0).total, 24u) << "every further name of the file with 25 names";
    EXPECT_EQ(search(L"txt", L"C:\\docs\\sub", 0).total, 25u) << "the hard link and the 24 names in the folder";
    EXPECT_EQ(search(L"$MFT", L"", 0).total, 0u) << "metafiles are excluded";
    // Part of the folder's name: the whole word 文件 is the files-only keyword.
    const QueryResult folders = search(L"\u4EF6\u5939", L"", 10);
    EXPECT_EQ(paths_of(folders), std::vector<std::wstring>{L"C:\\\u6587\u4EF6\u5939"});
    ASSERT_EQ(folders.hits.size(), 1u);
    EXPECT_TRUE(folders.hits[0].is_folder);
}

// Each test runs twice, with Known or Zero at the end of its name.
INSTANTIATE_TEST_SUITE_P(RootReference, TreeImageTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Known" : "Zero"; });

}  // namespace
}  // namespace quorl::index
