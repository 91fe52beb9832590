// The reader on real NTFS volumes made by mkntfs (make_ntfs_images.sh, run before this program):
// a fresh volume for the geometry, record 0's runs, the fixups and the metafiles; the same volume
// filled through ntfs-3g for folders, hard links, long and CJK names and an attribute list; and a
// volume of 4096-byte sectors, on which every fixup fails.

#include "common/unique_handle.h"
#include "index/engine/mft_reader.h"
#include "index/engine/mft_record.h"
#include "tests/index/engine/ntfs_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorl::index {
namespace {

using test::ImagePath;
using test::OpenImage;
using test::VolumeDataFromBootSector;

// What one scan delivered. The result starts as Failed, so an image that cannot be opened never
// looks like a complete scan, and the volume data is kept even when the scan fails.
struct ImageScan {
    MftReadResult result = MftReadResult::Failed;
    std::vector<MftFile> files;
    NTFS_VOLUME_DATA_BUFFER data{};
};

// Opens the image, takes the geometry from its boot sector and collects every file the reader
// delivers. The check for the image is an EXPECT because GoogleTest's ASSERT macros work only in
// functions that return void.
ImageScan ScanImage(const wchar_t* name) {
    ImageScan scan;
    const common::UniqueFile image = OpenImage(name);
    EXPECT_TRUE(image.IsValid()) << "run make_ntfs_images.sh into the program's folder";
    if (!image.IsValid() || !VolumeDataFromBootSector(image.Get(), scan.data)) return scan;
    // A borrowed handle for the read callback; image owns it and stays open until the scan has
    // returned.
    const HANDLE handle = image.Get();
    scan.result = EnumerateMftRecordsResult(
        scan.data, [handle](uint64_t offset, void* buffer, uint32_t length) {
            return ReadVolumeAt(handle, offset, buffer, length);
        },
        nullptr, {}, [&](MftFile&& file) {
            scan.files.push_back(std::move(file));
            // Returning true asks for the next file, so the scan runs to the end of the table.
            return true;
        });
    return scan;
}

// An NTFS file reference holds the record number in its low 48 bits and the sequence number in the
// upper 16: 0x0005000000000005 is record 5 with sequence 5.
uint64_t RecordOf(uint64_t reference) { return reference & 0xFFFFFFFFFFFFull; }

// Every file's parent, and every link's, is a delivered folder with the same sequence number.
void ExpectATree(const std::vector<MftFile>& files) {
    // The folders are collected in a pass of their own because a file can be delivered before its
    // parent. Whole references are stored, so a parent with the right record number but a stale
    // sequence number is not found.
    std::set<uint64_t> folders;
    for (const MftFile& file : files) {
        if (file.directory) folders.insert(file.reference);
    }
    for (const MftFile& file : files) {
        EXPECT_TRUE(folders.count(file.parent)) << std::string(file.name.begin(), file.name.end());
        if (file.directory) {
            // NTFS has no hard links to folders, so a folder may have only its one name.
            EXPECT_TRUE(file.links.empty());
        }
        for (const MftFile::Link& link : file.links) EXPECT_TRUE(folders.count(link.parent));
    }
}

// Looks at a file's main name and parent only, not at its links, so a null can also mean that the
// name exists as a link. The pointer leads into the vector and is valid while that is unchanged.
const MftFile* FindFile(const std::vector<MftFile>& files, std::wstring_view name, uint64_t parent) {
    for (const MftFile& file : files) {
        if (file.name == name && file.parent == parent) return &file;
    }
    return nullptr;
}

TEST(MftImage, AFreshVolumeDeliversItsMetafilesThroughRecordZerosRuns) {
    const common::UniqueFile image = OpenImage(L"fresh.ntfs");
    ASSERT_TRUE(image.IsValid()) << "run make_ntfs_images.sh into the program's folder";
    NTFS_VOLUME_DATA_BUFFER data{};
    ASSERT_TRUE(VolumeDataFromBootSector(image.Get(), data));
    EXPECT_EQ(data.BytesPerSector, 512u);
    EXPECT_EQ(data.BytesPerCluster, 4096u);
    EXPECT_EQ(data.BytesPerFileRecordSegment, 1024u);
    std::vector<unsigned char> recordZero(1024);
    // The table's start is given as a cluster number, so it is multiplied by the cluster size of
    // 4096 to get a byte offset; the first 1024 bytes there are record 0.
    ASSERT_TRUE(ReadVolumeAt(image.Get(), static_cast<uint64_t>(data.MftStartLcn.QuadPart) * 4096, recordZero.data(),
                             1024));
    const std::vector<MftExtent> extents = ReadRecordZeroExtents(recordZero.data(), 1024, 512);
    ASSERT_FALSE(extents.empty());
    // Record 0 describes the table it lies in, so its first run must begin at the very cluster it
    // was read from.
    EXPECT_EQ(extents.front().lcn, data.MftStartLcn.QuadPart);
    EXPECT_FALSE(extents.front().sparse);

    const ImageScan scan = ScanImage(L"fresh.ntfs");
    ASSERT_EQ(scan.result, MftReadResult::Complete);
    ExpectATree(scan.files);
    std::map<uint64_t, const MftFile*> byRecord;
    // Keyed by record number without the sequence, since NTFS fixes the metafiles' record numbers.
    // The pointers lead into scan.files, which no longer changes.
    for (const MftFile& file : scan.files) byRecord[RecordOf(file.reference)] = &file;
    const wchar_t* metafiles[] = {L"$MFT",  L"$MFTMirr", L"$LogFile", L"$Volume", L"$AttrDef", L".",
                                  L"$Bitmap", L"$Boot",  L"$BadClus", L"$Secure", L"$UpCase",  L"$Extend"};
    ASSERT_TRUE(byRecord.count(5));
    const MftFile& root = *byRecord[5];
    EXPECT_NE(root.reference >> 48, 0u);
    // The root folder is its own parent. This is why it passes the tree check and the parent check
    // in the loop below like any other entry.
    EXPECT_EQ(root.parent, root.reference);
    EXPECT_TRUE(root.directory);
    EXPECT_NE(root.lastWriteTime, 0u);
    // A name's place in the array is its record number: "." at index 5 is the root and "$Extend"
    // at index 11 the folder examined below.
    for (uint64_t record = 0; record < std::size(metafiles); ++record) {
        SCOPED_TRACE(record);
        ASSERT_TRUE(byRecord.count(record));
        EXPECT_EQ(byRecord[record]->name, metafiles[record]);
        EXPECT_EQ(byRecord[record]->parent, root.reference);
        // Name space 3 marks one name that serves as both the Win32 and the DOS name.
        EXPECT_EQ(byRecord[record]->nameSpace, 3);
    }
    EXPECT_TRUE(byRecord[11]->directory);
    EXPECT_FALSE(byRecord[0]->directory);
    // The runs cover whole clusters, so their sum is an upper limit for the size of $MFT, which
    // itself must be a whole number of 1024-byte records.
    uint64_t tableBytes = 0;
    for (const MftExtent& extent : extents) tableBytes += extent.clusters * 4096;
    EXPECT_GT(byRecord[0]->size, 0u);
    EXPECT_LE(byRecord[0]->size, tableBytes);
    EXPECT_EQ(byRecord[0]->size % 1024, 0u);
    // Records 12 to 15 are reserved and unused; $Extend's own files follow.
    EXPECT_FALSE(byRecord.count(12));
    const MftFile* quota = FindFile(scan.files, L"$Quota", byRecord[11]->reference);
    ASSERT_NE(quota, nullptr);
}

TEST(MftImage, APopulatedVolumeKeepsFoldersLinksAndNames) {
    // Filling this image needs a mount through ntfs-3g, which not every machine allows, so its
    // absence skips the test. The other images need only mkntfs, and there a missing file is a
    // failure.
    if (GetFileAttributesW(ImagePath(L"populated.ntfs").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no populated.ntfs: ntfs-3g could not mount an image on this machine";
    const ImageScan scan = ScanImage(L"populated.ntfs");
    ASSERT_EQ(scan.result, MftReadResult::Complete);
    ExpectATree(scan.files);
    const MftFile* root = nullptr;
    for (const MftFile& file : scan.files) {
        // The root is found by its fixed record number 5, whatever name and sequence number it was
        // delivered with.
        if (RecordOf(file.reference) == 5) root = &file;
    }
    ASSERT_NE(root, nullptr);
    const MftFile* docs = FindFile(scan.files, L"docs", root->reference);
    ASSERT_NE(docs, nullptr);
    EXPECT_TRUE(docs->directory);
    const MftFile* sub = FindFile(scan.files, L"sub", docs->reference);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->directory);
    const MftFile* cjkFolder = FindFile(scan.files, L"\u6587\u4EF6\u5939", root->reference);
    ASSERT_NE(cjkFolder, nullptr);
    EXPECT_TRUE(cjkFolder->directory);
    const MftFile* report = FindFile(scan.files, L"\u62A5\u544A\u5355.txt", root->reference);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->size, 300u);
    // 251 letters and the four characters of ".txt" make 255, the longest name NTFS allows.
    const std::wstring longName = std::wstring(251, L'L') + L".txt";
    const MftFile* longFile = FindFile(scan.files, longName, docs->reference);
    ASSERT_NE(longFile, nullptr);
    EXPECT_EQ(longFile->size, 1u);

    const MftFile* linked = FindFile(scan.files, L"a.txt", docs->reference);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->size, 5u);
    // A file with two names is delivered once: one name is its main name, the other an entry in
    // links with a parent of its own.
    ASSERT_EQ(linked->links.size(), 1u);
    EXPECT_EQ(linked->links[0].parent, sub->reference);
    EXPECT_EQ(linked->links[0].name, L"b.txt");
    // The second name must not appear as a separate file, or the same record would be counted
    // twice.
    EXPECT_EQ(FindFile(scan.files, L"b.txt", sub->reference), nullptr);

    // 25 names do not fit one record: the file's base record carries an attribute list, so it comes
    // after the files of higher record numbers, with the names of its extension records.
    auto many = std::find_if(scan.files.begin(), scan.files.end(), [&](const MftFile& file) {
        // Any of the 25 names may have become the main one, so the search accepts each of them.
        return file.name == L"many.txt" || file.name.starts_with(L"many-link");
    });
    ASSERT_NE(many, scan.files.end());
    EXPECT_EQ(many->size, 4u);
    // Main name and links go into one set, so the comparison does not depend on the order in which
    // the names were read.
    std::set<std::pair<uint64_t, std::wstring>> names = {{many->parent, many->name}};
    for (const MftFile::Link& link : many->links) names.insert({link.parent, link.name});
    std::set<std::pair<uint64_t, std::wstring>> expected = {{docs->reference, L"many.txt"}};
    for (int i = 1; i <= 24; ++i)
        expected.insert({sub->reference, L"many-link-with-a-longer-name-" + std::to_wstring(i) + L".txt"});
    EXPECT_EQ(names, expected);
    // A set would hide a name delivered twice; 24 links beside the main name make exactly 25.
    EXPECT_EQ(many->links.size(), 24u);
    const MftFile* after = FindFile(scan.files, L"after.txt", docs->reference);
    ASSERT_NE(after, nullptr);
    EXPECT_GT(RecordOf(after->reference), RecordOf(many->reference));
    // Both pointers lead into the same vector, so this compares the order of delivery: after.txt
    // has the higher record number and still comes first.
    EXPECT_LT(after, &*many);
}

TEST(MftImage, AVolumeOfFourKibibyteSectorsFailsEveryFixup) {
    const ImageScan scan = ScanImage(L"sector4096.ntfs");
    // The geometry is read correctly, so the failure below comes from the records and not from the
    // boot sector.
    EXPECT_EQ(scan.data.BytesPerSector, 4096u);
    EXPECT_EQ(scan.data.BytesPerFileRecordSegment, 4096u);
    EXPECT_EQ(scan.result, MftReadResult::Failed);
    // A failed scan must not have delivered files on the way, since a caller could take them for a
    // usable part of the volume.
    EXPECT_TRUE(scan.files.empty());
}

struct ReadCase {
    const char* name;
    uint64_t offset;
    uint32_t length;
    bool read;
};

TEST(MftImage, ReadVolumeAtReadsExactlyOrFails) {
    const common::UniqueFile image = OpenImage(L"fresh.ntfs");
    ASSERT_TRUE(image.IsValid());
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(image.Get(), &size));
    // The rows are placed relative to the image's real size: at end - 100 only 100 of the 512
    // bytes exist, and such a short read has to count as a failure.
    const uint64_t end = static_cast<uint64_t>(size.QuadPart);
    const std::vector<ReadCase> cases = {
        {"the boot sector", 0, 512, true},
        {"the last bytes", end - 4096, 4096, true},
        {"a read running past the end", end - 100, 512, false},
        {"past the end", end, 512, false},
        {"an offset above the largest signed one", 0x8000000000000000ull, 512, false},
    };
    // As large as the longest read in the table, the 4096 bytes at the end of the image.
    std::vector<unsigned char> buffer(4096);
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadVolumeAt(image.Get(), c.offset, buffer.data(), c.length), c.read);
    }
    // The boot sector's OEM name starts at byte 3, so the text shows that the offset is really
    // applied and that the bytes land at the start of the buffer.
    ASSERT_TRUE(ReadVolumeAt(image.Get(), 3, buffer.data(), 4));
    EXPECT_EQ(std::memcmp(buffer.data(), "NTFS", 4), 0);
}

}  // namespace
}  // namespace quorl::index
