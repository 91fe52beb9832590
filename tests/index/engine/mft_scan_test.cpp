// The whole scan over volumes held in memory: geometry, the run list of record 0 and its fallback,
// chunked reads, deferred files, progress, stopping and the overflow checks.

#include "index/engine/mft_reader.h"
#include "tests/index/engine/mft_record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::EncodeRuns;
using testing::FileRecordBuilder;
using testing::MemoryVolume;
using testing::PlainFile;
using testing::RecordNumberOf;
using testing::RecordZero;
using testing::TestRun;

using testing::kRoot;
// One MiB, which is 256 clusters of 4096 bytes. The cases here place records no higher than
// cluster 30, and a new layout has to stay below cluster 256 to be held by the volume.
constexpr uint64_t kVolumeBytes = 1 << 20;

// Keeps the order in which the files were delivered, so a comparison with the result checks the
// order as well as the set of records.
std::vector<uint64_t> RecordNumbers(const std::vector<MftFile>& files) {
    std::vector<uint64_t> numbers;
    for (const MftFile& file : files) numbers.push_back(RecordNumberOf(file));
    return numbers;
}

// The expected result is the same in every case, so the read field is what separates a refused
// geometry from an accepted one.
struct GeometryCase {
    const char* name;
    uint32_t recordSize;
    uint32_t clusterSize;
    uint32_t sectorSize;
    int64_t startLcn;
    int64_t validLength;
    bool read;
};

TEST(MftScan, GeometryOutOfRangeFailsBeforeAnyRead) {
    // The refused cases each change one value of a geometry that otherwise works. Record sizes 512
    // and 4096 are still accepted, while 511 and 4097 lie just outside. A start cluster of 2^52
    // times 4096 bytes is 2^64, one more than 64 unsigned bits can hold.
    const std::vector<GeometryCase> cases = {
        {"record size 511", 511, 4096, 512, 4, 8192, false},
        {"record size 4097", 4097, 4096, 512, 4, 8192, false},
        {"cluster size 0", 1024, 0, 512, 4, 8192, false},
        {"sector size 0", 1024, 4096, 0, 4, 8192, false},
        {"negative start cluster", 1024, 4096, 512, -1, 8192, false},
        {"negative valid length", 1024, 4096, 512, 4, -1, false},
        {"start cluster times cluster size overflows", 1024, 4096, 512, int64_t{1} << 52, 8192, false},
        {"record size 512", 512, 4096, 512, 4, 8192, true},
        {"record size 4096", 4096, 4096, 512, 4, 8192, true},
    };
    MemoryVolume volume(kVolumeBytes);
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are replaced after the volume has filled in the buffer, so a zero size reaches
        // the scan without the volume itself being built with it.
        NTFS_VOLUME_DATA_BUFFER data = volume.VolumeData(c.startLcn, c.validLength);
        data.BytesPerFileRecordSegment = c.recordSize;
        data.BytesPerCluster = c.clusterSize;
        data.BytesPerSector = c.sectorSize;
        std::vector<std::pair<uint64_t, uint32_t>> reads;
        const testing::ScanOutcome outcome = testing::Scan(data, volume.Reader(&reads));
        // The empty volume delivers nothing, so even a scan that reads ends Failed.
        EXPECT_EQ(outcome.result, MftReadResult::Failed);
        EXPECT_EQ(!reads.empty(), c.read);
        if (c.read) {
            // The scan starts by asking for record 0 alone: the length of one record, at start
            // cluster 4, which is byte 16384.
            EXPECT_EQ(reads.front(), std::make_pair(uint64_t{4} * 4096, c.recordSize));
        }
    }
}

// The slot counts records and not clusters from the start of the cluster. With 2048-byte clusters
// and 3072-byte records, cluster 4 slot 1 begins at 8192 + 3072 = 11264, which is already inside
// cluster 5.
struct PlacedRecord {
    int64_t cluster;
    uint32_t slot;
    std::wstring name;  // empty: record 0
};

// A run gives its length in clusters and then its start relative to the start of the run before,
// so {1, 30}, {1, -26} means cluster 30 and then cluster 4. The delivered numbers are listed in
// the order expected.
struct RunLayoutCase {
    const char* name;
    uint32_t clusterSize;
    uint32_t recordSize;
    std::vector<TestRun> runs;
    std::vector<PlacedRecord> records;
    std::vector<uint64_t> delivered;
};

TEST(MftScan, ReadsTheTableThroughTheRunsOfRecordZero) {
    // A record's number is its byte position in the table divided by the record size, rounded
    // down, whether or not the bytes before it were read. With four records to a cluster, a sparse
    // second cluster takes numbers 4 to 7, so slot 1 of cluster 20 is record 9. With 3072-byte
    // records, runs starting at 0, 4096, 8192 and 12288 give 0, 1, 2 and 4. In the last case the
    // 2048-byte run holds no whole record, yet the next run still starts at 8192 and gives number
    // 2.
    const std::vector<RunLayoutCase> cases = {
        {"one run of two clusters", 4096, 1024, {{2, 4}},
         {{4, 0, L""}, {4, 1, L"one"}, {4, 2, L"two"}, {5, 3, L"seven"}}, {0, 1, 2, 7}},
        {"a sparse run is skipped but numbered", 4096, 1024, {{1, 4}, {1, 0, true}, {1, 16}},
         {{4, 0, L""}, {4, 1, L"one"}, {5, 1, L"never read"}, {20, 1, L"nine"}}, {0, 1, 9}},
        {"runs out of disk order", 4096, 1024, {{1, 30}, {1, -26}},
         {{30, 0, L""}, {30, 2, L"two"}, {4, 1, L"five"}, {5, 0, L"past the runs"}}, {0, 2, 5}},
        {"bytes short of a record still advance the numbering", 4096, 3072, {{1, 4}, {1, 1}, {1, 1}, {1, 1}},
         {{4, 0, L""}, {5, 0, L"one"}, {6, 0, L"two"}, {7, 0, L"four"}}, {0, 1, 2, 4}},
        {"a run shorter than a record is not read but counted", 2048, 3072, {{3, 4}, {1, 6}, {2, 1}, {2, 2}},
         {{4, 0, L""}, {4, 1, L"one"}, {11, 0, L"two"}, {13, 0, L"four"}}, {0, 1, 2, 4}},
    };
    for (const RunLayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVolume volume(kVolumeBytes, c.clusterSize, 512, c.recordSize);
        uint64_t clusters = 0;
        // Sparse clusters are counted too, so the length given to record 0 covers the whole
        // numbering and not just what is on disk.
        for (const TestRun& run : c.runs) clusters += run.clusters;
        for (const PlacedRecord& placed : c.records) {
            const Bytes record = placed.name.empty()
                                     ? RecordZero(clusters * c.clusterSize, EncodeRuns(c.runs), c.recordSize).Build()
                                     : PlainFile(placed.name, c.recordSize).Build();
            volume.Put(static_cast<uint64_t>(placed.cluster) * c.clusterSize + uint64_t{placed.slot} * c.recordSize,
                       record);
        }
        std::vector<std::pair<uint64_t, uint32_t>> reads;
        const int64_t firstLcn = c.runs.front().delta;
        // The valid length passed here is a single cluster, so records past it can only be found
        // through the runs of record 0 and not through the fallback extent.
        const testing::ScanOutcome outcome =
            testing::Scan(volume.VolumeData(firstLcn, c.clusterSize), volume.Reader(&reads));
        EXPECT_EQ(outcome.result, MftReadResult::Complete);
        EXPECT_EQ(RecordNumbers(outcome.files), c.delivered);
        // No read asks for part of a record; the bytes left over at the end of a run are kept out
        // of the request.
        for (const auto& read : reads) EXPECT_EQ(read.second % c.recordSize, 0u) << read.first;
    }
}

// Where the $DATA attribute of a laid-out record starts.
size_t FindAttribute(const Bytes& record, uint32_t type) {
    uint16_t at = 0;
    std::memcpy(&at, record.data() + 0x14, 2);
    // Eight bytes must remain so that the type and the length can both be read inside the record.
    for (size_t offset = at; offset + 8 <= record.size();) {
        uint32_t found = 0, length = 0;
        std::memcpy(&found, record.data() + offset, 4);
        std::memcpy(&length, record.data() + offset + 4, 4);
        if (found == type) return offset;
        // The end marker closes the list. A length of zero would leave the offset unchanged, and
        // the loop would not end.
        if (found == 0xFFFFFFFF || length == 0) break;
        offset += length;
    }
    return 0;
}

// Builds a record 0 whose $DATA attribute has one 16-bit field overwritten, counted in bytes from
// the attribute's start. With toLength the attribute's own length is written and value is ignored,
// because that length is known only once the record is laid out.
Bytes PatchedRecordZero(const Bytes& pairs, size_t field, uint16_t value, bool toLength) {
    Bytes record = RecordZero(8192, pairs).Layout();
    const size_t data = FindAttribute(record, 0x80);
    uint32_t length = 0;
    std::memcpy(&length, record.data() + data + 4, 4);
    const uint16_t patched = toLength ? static_cast<uint16_t>(length) : value;
    std::memcpy(record.data() + data + field, &patched, 2);
    // The fixup protection goes on last, over the patched bytes, so the record itself passes as
    // intact and the scan gets as far as the changed field.
    testing::ProtectRecord(record, 512);
    return record;
}

struct FallbackCase {
    const char* name;
    Bytes recordZero;
    std::vector<uint64_t> delivered;
};

// The expected list tells which way the scan went. The good run list covers one cluster, records 0
// to 3, and gives {0, 1}; the fallback extent covers clusters 4 and 5, records 0 to 7, and also
// finds 6 and 7. A run list that goes wrong after a good first run is not used up to that point
// but dropped as a whole.
TEST(MftScan, AnUnusableRunListReadsOneExtentOfTheValidLength) {
    FileRecordBuilder residentOnly;
    residentOnly.FileName(kRoot, L"$MFT", 3).ResidentData(100);
    FileRecordBuilder namedOnly;
    // The runs are good, but the attribute has a name, so they do not describe the table.
    namedOnly.FileName(kRoot, L"$MFT", 3).NonResidentData(4096, EncodeRuns({{1, 4}}), 0, L"$Other");
    // The resident $DATA comes first, which shows that the search goes on to the next one and does
    // not give up there.
    FileRecordBuilder residentThenGood;
    residentThenGood.FileName(kRoot, L"$MFT", 3).ResidentData(10).NonResidentData(4096, EncodeRuns({{1, 4}}));
    Bytes unusable = RecordZero(4096, EncodeRuns({{1, 4}})).Build();
    // Changes the first byte of the record's signature. The record is then neither a source of
    // runs nor a file to deliver, so 0 drops out of the expected list while the other records are
    // still read.
    unusable[0] = 'B';
    const std::vector<uint64_t> fallback = {0, 1, 6, 7};
    // In the first byte of a run, the low nibble is the size of the length and the high nibble the
    // size of the offset. In the case below cluster 0, 0xF0 is -16 as a signed byte, so the second
    // run would start at 4 - 16 = -12. The mapping pairs offset is the field at 0x20; 0x38 is 56
    // and so points into the attribute's own header.
    const std::vector<FallbackCase> cases = {
        {"a good run list of one cluster", RecordZero(4096, EncodeRuns({{1, 4}})).Build(), {0, 1}},
        {"a resident $DATA is passed over", residentThenGood.Build(), {0, 1}},
        {"length nibble 0", RecordZero(4096, {0x10, 0x05, 0x00}).Build(), fallback},
        {"length nibble 9", RecordZero(4096, {0x19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00}).Build(), fallback},
        {"offset nibble 9", RecordZero(4096, {0x91, 0x01, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}).Build(), fallback},
        {"no terminator", RecordZero(4096, {0x11, 0x01, 0x04, 0x11, 0x01, 0x01, 0x01, 0x01}).Build(), fallback},
        {"below cluster 0", RecordZero(4096, {0x11, 0x01, 0x04, 0x11, 0x01, 0xF0, 0x00}).Build(), fallback},
        {"an empty run list", RecordZero(4096, {0x00}).Build(), fallback},
        {"mapping pairs offset below 64", PatchedRecordZero(EncodeRuns({{1, 4}}), 0x20, 0x38, false), fallback},
        {"mapping pairs offset at the attribute's end", PatchedRecordZero(EncodeRuns({{1, 4}}), 0x20, 0, true),
         fallback},
        {"only a resident $DATA", residentOnly.Build(), fallback},
        {"only a named $DATA", namedOnly.Build(), fallback},
        {"record 0 itself unusable", unusable, {1, 6, 7}},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVolume volume(kVolumeBytes);
        // Entries 2 to 5 stay empty and no file is expected from them, so the run list and the
        // fallback differ only in records 6 and 7.
        std::vector<Bytes> records(8);
        records[0] = c.recordZero;
        records[1] = PlainFile(L"one").Build();
        records[6] = PlainFile(L"six").Build();
        records[7] = PlainFile(L"seven").Build();
        volume.PutRecords(4, records);
        // Eight records, and a little less: the length is rounded up to whole clusters.
        const testing::ScanOutcome outcome = testing::Scan(volume.VolumeData(4, 8 * 1024 - 100), volume.Reader());
        EXPECT_EQ(outcome.result, MftReadResult::Complete);
        EXPECT_EQ(RecordNumbers(outcome.files), c.delivered);
    }
}

// The sector size is what the volume reports. The records themselves are protected every 512 bytes
// in both cases.
struct FixupScanCase {
    const char* name;
    uint32_t sectorSize;
    MftReadResult result;
    size_t delivered;
};

TEST(MftScan, RecordsThatNoFixupRepairsFailTheScan) {
    // 4096-byte records protected every 512 bytes carry nine entries; read with a 4096-byte stride
    // the second entry's word would lie past the record.
    const std::vector<FixupScanCase> cases = {
        {"4096-byte sectors", 4096, MftReadResult::Failed, 0},
        {"512-byte sectors", 512, MftReadResult::Complete, 3},
    };
    for (const FixupScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVolume volume(kVolumeBytes, 4096, c.sectorSize, 4096);
        std::vector<Bytes> records = {RecordZero(3 * 4096, EncodeRuns({{3, 4}}), 4096, 512).Build(),
                                      PlainFile(L"one", 4096, 512).Build(), PlainFile(L"two", 4096, 512).Build()};
        volume.PutRecords(4, records);
        const testing::ScanOutcome outcome = testing::Scan(volume.VolumeData(4, 3 * 4096), volume.Reader());
        // One unusable record among good ones leaves a scan Complete, as the last fallback case
        // shows for record 0. With 4096-byte sectors not one record can be repaired, and that
        // makes the result Failed.
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.files.size(), c.delivered);
    }
}

// Files with an attribute list are held back until the table has been read, because their
// extension records can come later in it: hence 0, 3 and 7 first, then 1 and 4. Records 2 and 6
// complete record 1. Records 5 and 8 point at record 4 but do not count, and record 9 is never
// delivered.
TEST(MftScan, AttributeListFilesComeLastWithTheirExtensionRecords) {
    // A file reference holds the sequence number in the top 16 bits and the record number in the
    // low 48. An extension record belongs to a base record only when both agree.
    const uint64_t baseA = (uint64_t{4} << 48) | 1;
    const uint64_t baseB = (uint64_t{6} << 48) | 4;
    const uint64_t otherFolder = (uint64_t{1} << 48) | 40;
    MemoryVolume volume(kVolumeBytes);
    std::vector<Bytes> records(11);
    records[0] = RecordZero(3 * 4096, EncodeRuns({{3, 4}})).Build();
    FileRecordBuilder a;
    // The base record has no name and no $DATA. It supplies the reference and the write time, and
    // the rest has to come from records 2 and 6.
    a.Sequence(4).StandardInformation(0x01D3000000000000ull).AttributeList();
    records[1] = a.Build();
    FileRecordBuilder aFirst;
    // The first name is in name space 2, the short DOS form, and is passed over for the one in
    // name space 1. The size of 7 given with the names yields to the 5000 of the $DATA attribute.
    aFirst.Base(baseA).FileName(kRoot, L"A~1.TXT", 2, 7).FileName(kRoot, L"a-first.txt", 1, 7)
        .NonResidentData(5000, EncodeRuns({{2, 100}}));
    records[2] = aFirst.Build();
    records[3] = PlainFile(L"plain.txt").Build();
    FileRecordBuilder b;
    // The 321 is the size stored with the file name. It stays in the result because neither record
    // 5 nor record 8 is allowed to supply a $DATA size.
    b.Sequence(6).AttributeList().FileName(kRoot, L"b.txt", 0, 321);
    records[4] = b.Build();
    FileRecordBuilder stranger;
    // The sequence number is 5 where record 4 has 6, so this record refers to another use of the
    // same record number and is ignored.
    stranger.Base((uint64_t{5} << 48) | 4).FileName(otherFolder, L"stranger", 1).ResidentData(9);
    records[5] = stranger.Build();
    FileRecordBuilder aLater;
    // This $DATA starts at VCN 2, so its 777 is not taken. It is still the first unnamed one in
    // the record, which keeps the 88 of the second from counting as well.
    aLater.Base(baseA).NonResidentData(777, EncodeRuns({{1, 200}}), 2).FileName(otherFolder, L"a-link.txt", 1, 7)
        .ResidentData(88);
    records[6] = aLater.Build();
    records[7] = PlainFile(L"last.txt").Build();
    FileRecordBuilder deletedExtension;
    // The reference to record 4 is right, but this record is not in use, so its link and its size
    // must not reach b.txt.
    deletedExtension.Base(baseB).NotInUse().FileName(otherFolder, L"deleted link", 1).ResidentData(1);
    records[8] = deletedExtension.Build();
    // An attribute list, and no name in the base record or anywhere else: nothing to deliver.
    FileRecordBuilder nameless;
    nameless.Sequence(3).AttributeList().ResidentData(5);
    records[9] = nameless.Build();
    // The reference matches record 9, but only data comes with it, so the file still has no name.
    records[10] = FileRecordBuilder().Base((uint64_t{3} << 48) | 9).ResidentData(6).Build();
    volume.PutRecords(4, records);

    const testing::ScanOutcome outcome = testing::Scan(volume.VolumeData(4, 3 * 4096), volume.Reader());
    ASSERT_EQ(outcome.result, MftReadResult::Complete);
    // This stops the test on a mismatch, because the checks below index files 3 and 4.
    ASSERT_EQ(RecordNumbers(outcome.files), (std::vector<uint64_t>{0, 3, 7, 1, 4}));
    const MftFile& fileA = outcome.files[3];
    EXPECT_EQ(fileA.reference, baseA);
    EXPECT_EQ(fileA.name, L"a-first.txt");
    EXPECT_EQ(fileA.nameSpace, 1);
    // The first unnamed $DATA of each extension record counts; one that starts past VCN 0 does not.
    EXPECT_EQ(fileA.size, 5000u);
    EXPECT_EQ(fileA.lastWriteTime, 0x01D3000000000000ull);
    ASSERT_EQ(fileA.links.size(), 1u);
    EXPECT_EQ(fileA.links[0].parent, otherFolder);
    EXPECT_EQ(fileA.links[0].name, L"a-link.txt");
    const MftFile& fileB = outcome.files[4];
    EXPECT_EQ(fileB.reference, baseB);
    EXPECT_EQ(fileB.name, L"b.txt");
    EXPECT_EQ(fileB.size, 321u);
    EXPECT_TRUE(fileB.links.empty());
}

// The size goes from 1 in the file name to 40 from record 2 and then to 123456 from record 3.
// Extension records are applied in table order, so the last $DATA that counts decides.
TEST(MftScan, ALaterExtensionRecordOverwritesTheSize) {
    const uint64_t base = (uint64_t{2} << 48) | 1;
    MemoryVolume volume(kVolumeBytes);
    std::vector<Bytes> records(4);
    records[0] = RecordZero(4096, EncodeRuns({{1, 4}})).Build();
    FileRecordBuilder file;
    file.Sequence(2).AttributeList().FileName(kRoot, L"grown.bin", 1, 1);
    records[1] = file.Build();
    records[2] = FileRecordBuilder().Base(base).ResidentData(40).Build();
    records[3] = FileRecordBuilder().Base(base).NonResidentData(123456, EncodeRuns({{1, 50}})).Build();
    volume.PutRecords(4, records);
    const testing::ScanOutcome outcome = testing::Scan(volume.VolumeData(4, 4096), volume.Reader());
    ASSERT_EQ(outcome.result, MftReadResult::Complete);
    ASSERT_EQ(outcome.files.size(), 2u);
    EXPECT_EQ(outcome.files[1].name, L"grown.bin");
    EXPECT_EQ(outcome.files[1].size, 123456u);
}

// A table of `files` records (record 0 included) made on the fly as the scan reads it.
class GeneratedTable {
public:
    // The table is one run starting at cluster 1. The cluster count is rounded up to cover a
    // partly filled last cluster: 49999 records are 12499.75 clusters and take 12500.
    explicit GeneratedTable(uint64_t files) : files_(files) {
        const uint64_t clusters = (files * 1024 + 4095) / 4096;
        recordZero_ = RecordZero(clusters * 4096, EncodeRuns({{clusters, 1}})).Build();
        plain_ = PlainFile(L"generated.txt").Build();
    }

    MftVolumeReader Reader() const {
        // The reader keeps a pointer to this table, so the table has to outlive it.
        return [this](uint64_t offset, void* buffer, uint32_t length) {
            auto* out = static_cast<unsigned char*>(buffer);
            std::memset(out, 0, length);
            // A whole record is copied at each step, so the length has to be a multiple of 1024 or
            // the last copy would run past the buffer.
            for (uint64_t at = 0; at < length; at += 1024) {
                // The 4096 is the byte offset of cluster 1, where the table starts: a read at 6144
                // gives record 2. Numbers from files_ on keep the zeros set above, which form no
                // record.
                const uint64_t number = (offset + at - 4096) / 1024;
                if (number < files_) std::memcpy(out + at, (number == 0 ? recordZero_ : plain_).data(), 1024);
            }
            return true;
        };
    }

    NTFS_VOLUME_DATA_BUFFER VolumeData() const {
        NTFS_VOLUME_DATA_BUFFER data{};
        data.BytesPerSector = 512;
        data.BytesPerCluster = 4096;
        data.BytesPerFileRecordSegment = 1024;
        // Has to agree with the start of the run in record 0 and with the 4096 subtracted in
        // Reader().
        data.MftStartLcn.QuadPart = 1;
        data.MftValidDataLength.QuadPart = static_cast<LONGLONG>(files_ * 1024);
        return data;
    }

private:
    uint64_t files_;
    Bytes recordZero_;
    Bytes plain_;
};

struct ProgressCase {
    uint64_t files;
    std::vector<uint64_t> reports;
};

TEST(MftScan, ProgressAtEveryFiftyThousandFilesBeforeTheFileIsHandedOn) {
    // Record 0 counts as a file, so a table of 50000 records reaches the first report with its
    // last one. A remainder is not reported: 100001 files end with the report of 100000.
    const std::vector<ProgressCase> cases = {
        {49999, {}},
        {50000, {50000}},
        {100001, {50000, 100000}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.files);
        const GeneratedTable table(c.files);
        std::vector<uint64_t> reports;
        uint64_t received = 0;
        // A null running flag is allowed and leaves the file callback as the one way to stop.
        const MftReadResult result = EnumerateMftRecordsResult(
            table.VolumeData(), table.Reader(), nullptr,
            [&](uint64_t count) {
                reports.push_back(count);
                // At the report of 50000 the file callback has seen 49999 files.
                EXPECT_EQ(received, count - 1);
            },
            [&](MftFile&&) {
                ++received;
                return true;
            });
        EXPECT_EQ(result, MftReadResult::Complete);
        EXPECT_EQ(received, c.files);
        EXPECT_EQ(reports, c.reports);
    }
}

struct StopCase {
    const char* name;
    bool runningAtStart;
    int stopAfter;  // the callback answers false on this file (1-based); 0 never
    int clearRunningAfter;  // the callback clears the flag after this file; 0 never
    MftReadResult result;
    size_t delivered;
};

// Clearing the flag on the last of the four files still gives Stopped, although nothing is left to
// deliver, so the flag is looked at again after the last file. A caller cannot take Stopped as
// proof that files are missing.
TEST(MftScan, StopsOnTheRunningFlagOrTheCallback) {
    const std::vector<StopCase> cases = {
        {"running false before the call", false, 0, 0, MftReadResult::Stopped, 0},
        {"callback false on the first file", true, 1, 0, MftReadResult::Stopped, 1},
        {"running cleared after the second file", true, 0, 2, MftReadResult::Stopped, 2},
        {"running cleared by the last file", true, 0, 4, MftReadResult::Stopped, 4},
        {"never stopped", true, 0, 0, MftReadResult::Complete, 4},
    };
    MemoryVolume volume(kVolumeBytes);
    std::vector<Bytes> records = {RecordZero(4096, EncodeRuns({{1, 4}})).Build(), PlainFile(L"one").Build(),
                                  PlainFile(L"two").Build(), PlainFile(L"three").Build()};
    volume.PutRecords(4, records);
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> running{c.runningAtStart};
        size_t delivered = 0;
        const MftReadResult result =
            EnumerateMftRecordsResult(volume.VolumeData(4, 4096), volume.Reader(), &running, {}, [&](MftFile&&) {
                // Counting comes first, so the file numbers in the cases are 1-based and a 0 never
                // equals the count.
                ++delivered;
                if (static_cast<int>(delivered) == c.clearRunningAfter) running = false;
                return static_cast<int>(delivered) != c.stopAfter;
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(delivered, c.delivered);
    }
}

struct OverflowCase {
    const char* name;
    std::vector<TestRun> runs;
};

TEST(MftScan, PositionsAndOffsetsThatOverflowFail) {
    // With 4096-byte clusters, the second extent of the first case starts at cluster 4 + 2^61 - 4
    // = 2^61, which is 2^73 bytes; the next two lengths are 2^65 and 2^74 bytes. In the last case
    // each sparse extent is 2^63 bytes and fits in 64 unsigned bits, but the two together do not.
    // Sparse extents need the check as well, because their length still moves the position.
    const std::vector<OverflowCase> cases = {
        {"an extent's first cluster times the cluster size", {{1, 4}, {1, (int64_t{1} << 61) - 4}}},
        {"an extent's length in bytes", {{1, 4}, {uint64_t{1} << 53, 1}}},
        {"a sparse extent's length in bytes", {{1, 4}, {uint64_t{1} << 62, 0, true}, {1, 1}}},
        {"the position after two sparse extents", {{1, 4}, {uint64_t{1} << 51, 0, true}, {uint64_t{1} << 51, 0, true},
                                                    {1, 1}}},
    };
    for (const OverflowCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryVolume volume(kVolumeBytes);
        std::vector<Bytes> records = {RecordZero(4096, EncodeRuns(c.runs)).Build(), PlainFile(L"one").Build()};
        volume.PutRecords(4, records);
        // What a wrapped offset would find: a table that must not be read.
        volume.PutRecords(0, {PlainFile(L"wrapped").Build(), PlainFile(L"wrapped").Build()});
        std::vector<std::pair<uint64_t, uint32_t>> reads;
        const testing::ScanOutcome outcome = testing::Scan(volume.VolumeData(4, 4096), volume.Reader(&reads));
        EXPECT_EQ(outcome.result, MftReadResult::Failed);
        // The first extent was read and stays delivered.
        EXPECT_EQ(RecordNumbers(outcome.files), (std::vector<uint64_t>{0, 1}));
        // The one offset allowed is 16384, that of the first extent. A read at the wrapped
        // position 0 would show up here even if no file came of it.
        for (const auto& read : reads) EXPECT_EQ(read.first, 4u * 4096) << read.first;
    }
}

}  // namespace
}  // namespace quorl::index
