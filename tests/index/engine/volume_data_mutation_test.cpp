// Seeded mutations of a volume's NTFS geometry, of its first table records and of the raw reads
// behind them, through the whole scan of the volume: each scan reads the table exactly as the
// reader does on its own, or falls back to the journal's enumeration when the reader fails, or
// fails the volume with its phase; never a crash, a division by zero, or an allocation sized from
// what the volume says.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/mft_reader.h"
#include "index/engine/volume_scan.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/mft_record_builder.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/index/engine/volume_mutation_fixture.h"

namespace quorl::index {
namespace {

using fuzz::Below;
using fuzz::EdgeValue;
using testing::Bytes;
using testing::kRoot;
using testing::MemoryVolume;
using testing::UsnRecordBuilder;
namespace vm = test_volume_mutation;

constexpr uint64_t kGeometryVolumeBytes = 1 << 20;
constexpr uint64_t kGeometryJournalId = 0x1D00000000000B2ull;

constexpr uint64_t GeometryRef(uint64_t record) { return (uint64_t{1} << 48) | record; }

// A field of the geometry answer; the first five are the ones the scan reads.
struct GeometryField {
    const char* name;
    size_t offset;
    size_t width;
};
const GeometryField kGeometryFields[] = {
    {"BytesPerSector", offsetof(NTFS_VOLUME_DATA_BUFFER, BytesPerSector), 4},
    {"BytesPerCluster", offsetof(NTFS_VOLUME_DATA_BUFFER, BytesPerCluster), 4},
    {"BytesPerFileRecordSegment", offsetof(NTFS_VOLUME_DATA_BUFFER, BytesPerFileRecordSegment), 4},
    {"MftStartLcn", offsetof(NTFS_VOLUME_DATA_BUFFER, MftStartLcn), 8},
    {"MftValidDataLength", offsetof(NTFS_VOLUME_DATA_BUFFER, MftValidDataLength), 8},
    {"ClustersPerFileRecordSegment", offsetof(NTFS_VOLUME_DATA_BUFFER, ClustersPerFileRecordSegment), 4},
    {"VolumeSerialNumber", offsetof(NTFS_VOLUME_DATA_BUFFER, VolumeSerialNumber), 8},
    {"NumberSectors", offsetof(NTFS_VOLUME_DATA_BUFFER, NumberSectors), 8},
    {"TotalClusters", offsetof(NTFS_VOLUME_DATA_BUFFER, TotalClusters), 8},
    {"FreeClusters", offsetof(NTFS_VOLUME_DATA_BUFFER, FreeClusters), 8},
    {"TotalReserved", offsetof(NTFS_VOLUME_DATA_BUFFER, TotalReserved), 8},
    {"Mft2StartLcn", offsetof(NTFS_VOLUME_DATA_BUFFER, Mft2StartLcn), 8},
    {"MftZoneStart", offsetof(NTFS_VOLUME_DATA_BUFFER, MftZoneStart), 8},
    {"MftZoneEnd", offsetof(NTFS_VOLUME_DATA_BUFFER, MftZoneEnd), 8},
};
constexpr size_t kReadGeometryFields = 5;

// One edit of the geometry: a size a volume might report, an edge of the field's width, a bit, a
// value a little off.
void MutateGeometry(NTFS_VOLUME_DATA_BUFFER& data, std::mt19937_64& random) {
    const size_t which =
        Below(random, 4) != 0 ? Below(random, kReadGeometryFields) : Below(random, std::size(kGeometryFields));
    const GeometryField& field = kGeometryFields[which];
    unsigned char* at = reinterpret_cast<unsigned char*>(&data) + field.offset;
    uint64_t value = 0;
    std::memcpy(&value, at, field.width);
    const uint64_t sizes[] = {0, 1, 2, 3, 256, 511, 512, 513, 1000, 1024, 2048, 4095, 4096, 4097, 8192, 65536,
                              kGeometryVolumeBytes, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    switch (Below(random, 5)) {
        case 0: value = sizes[Below(random, std::size(sizes))]; break;
        case 1: value = EdgeValue(random, kGeometryVolumeBytes); break;
        case 2: value ^= uint64_t{1} << Below(random, 8 * field.width); break;
        case 3: value += Below(random, 2) == 0 ? 1 + Below(random, 16) : ~Below(random, 16); break;
        default: value = random(); break;
    }
    std::memcpy(at, &value, field.width);
}

// One edit of the first records, mostly of their headers and of record 0's run list.
void MutateFirstRecords(Bytes& volume, std::mt19937_64& random) {
    const uint64_t table = testing::kSeedFirstRunLcn * 4096;
    const uint64_t record = Below(random, 4);
    uint64_t at = table + record * 1024;
    switch (Below(random, 4)) {
        case 0: at = table + 0x100 + Below(random, 0x30); break;  // record 0's $DATA header and mapping pairs
        case 1: at += Below(random, 0x30); break;                 // the FILE header
        case 2: at += Below(random, 200); break;                  // the first attributes
        default: at += Below(random, 1024); break;
    }
    const unsigned char edges[] = {0x00, 0x01, 0x08, 0x7F, 0x80, 0xFE, 0xFF};
    switch (Below(random, 3)) {
        case 0: volume[at] = edges[Below(random, std::size(edges))]; break;
        case 1: volume[at] = static_cast<unsigned char>(volume[at] ^ (1u << Below(random, 8))); break;
        default: volume[at] = static_cast<unsigned char>(random()); break;
    }
}

// The volume's reads, of which the numbered one (from 1) fails when `failing` is not 0; the count
// is shared by the copies the device makes of the reader.
MftVolumeReader CountedReader(const MemoryVolume& volume, uint64_t failing, std::shared_ptr<uint64_t> count) {
    return [reader = volume.Reader(), failing, count](uint64_t offset, void* buffer, uint32_t length) {
        if (++*count == failing) return false;
        return reader(offset, buffer, length);
    };
}

// The names the journal lists when the table cannot be read.
testing::Bytes JournalAnswer() {
    const Bytes folder = UsnRecordBuilder(GeometryRef(2), kRoot, L"listed by the journal").Directory().Build();
    const Bytes file = UsnRecordBuilder(GeometryRef(3), GeometryRef(2), L"journal file").Build();
    return testing::UsnReadBuffer(static_cast<int64_t>(GeometryRef(4)), {folder, file});
}

vm::ExpectedTree JournalTree() {
    vm::ExpectedTree tree;
    tree.required = {GeometryRef(2), GeometryRef(3)};
    tree.names = {{GeometryRef(2), {L"listed by the journal"}}, {GeometryRef(3), {L"journal file"}}};
    tree.any_folder = tree.all_folder = {GeometryRef(2)};
    tree.without_details = true;
    return tree;
}

// The tree the table's files make: a node for each file, and perhaps for its further names.
struct TableExpectation {
    vm::ExpectedTree tree;
    uint64_t records = 0;  // the scan records: one per file and one per further name
};

TableExpectation ModelTable(const std::vector<MftFile>& files) {
    TableExpectation expected;
    for (const MftFile& file : files) expected.tree.all_folder.insert(file.reference);
    std::set<uint64_t> engine_file;
    for (const MftFile& file : files) {
        expected.records += 1 + file.links.size();
        std::set<std::wstring>& names = expected.tree.names[file.reference];
        names.insert(file.name);
        for (const MftFile::Link& link : file.links) names.insert(link.name);
        if (file.directory) {
            expected.tree.any_folder.insert(file.reference);
        } else {
            expected.tree.all_folder.erase(file.reference);
        }
        if (vm::IsEngineFileName(file.name)) engine_file.insert(file.reference);
    }
    for (const MftFile& file : files) {
        if (file.reference == kRoot || engine_file.count(file.reference) != 0) continue;
        expected.tree.required.insert(file.reference);
    }
    return expected;
}

std::string DescribeGeometry(const NTFS_VOLUME_DATA_BUFFER& data, uint32_t data_error, uint64_t failing,
                             bool journal) {
    std::ostringstream out;
    out << "geometry error " << data_error << ", failing read " << failing << ", journal answer " << journal;
    for (const GeometryField& field : kGeometryFields) {
        uint64_t value = 0;
        std::memcpy(&value, reinterpret_cast<const unsigned char*>(&data) + field.offset, field.width);
        out << "\n  " << field.name << " " << value;
    }
    return out.str();
}

VolumeInfo GeometryVolume() {
    VolumeInfo info;
    info.rootPath = L"X:\\";
    info.key = L"\\\\?\\Volume{0000-geometry}\\";
    return info;
}

TEST(VolumeDataMutation, GeometryAndFirstRecordsAreReadFallenBackFromOrRefused) {
    vm::ScanFailureLog log;
    std::mt19937_64 random(0x5EEDDA7Au);
    MemoryVolume seed(kGeometryVolumeBytes);
    testing::PutMutationSeed(seed, testing::MutationSeedRecords());
    const NTFS_VOLUME_DATA_BUFFER seed_data = seed.VolumeData(testing::kSeedFirstRunLcn, 3 * 4096);
    std::map<std::string, int> outcomes;
    MemoryVolume volume(kGeometryVolumeBytes);
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        std::memcpy(volume.bytes().data(), seed.bytes().data(), kGeometryVolumeBytes);
        NTFS_VOLUME_DATA_BUFFER data = seed_data;
        const uint64_t geometry_edits = Below(random, 2) == 0 ? 0 : 1 + Below(random, 3);
        for (uint64_t i = 0; i < geometry_edits; ++i) MutateGeometry(data, random);
        const uint64_t record_edits = Below(random, 3) == 0 ? 0 : 1 + Below(random, 6);
        for (uint64_t i = 0; i < record_edits; ++i) MutateFirstRecords(volume.bytes(), random);
        const uint32_t data_error = Below(random, 16) == 0 ? ERROR_NOT_SUPPORTED : 0;
        const uint64_t failing = Below(random, 8) == 0 ? 1 + Below(random, 3) : 0;
        const bool journal = Below(random, 8) != 0;
        const std::string context = DescribeGeometry(data, data_error, failing, journal);

        // The reader on its own, over the same bytes and reads, says what the scan must do.
        MftReadResult alone = MftReadResult::Failed;
        std::vector<MftFile> files;
        const auto alone_reads = std::make_shared<uint64_t>(0);
        if (data_error == 0) {
            alone = EnumerateMftRecordsResult(data, CountedReader(volume, failing, alone_reads), nullptr, {},
                                              [&files](MftFile&& file) {
                                                  files.push_back(std::move(file));
                                                  return true;
                                              });
        }
        ASSERT_NE(alone, MftReadResult::Stopped) << context;

        test::FakeVolumeAccess access;
        test::FakeVolumeAccess::Volume device;
        device.volume_data = data;
        device.volume_data_error = data_error;
        device.reader = CountedReader(volume, failing, std::make_shared<uint64_t>(0));
        device.journal_id = kGeometryJournalId;
        device.root_reference = kRoot;
        access.SetVolume(L'X', device);
        if (journal) {
            test::FakeVolumeAccess::DeviceReply reply;
            reply.bytes = JournalAnswer();
            access.QueueEnumeration(L'X', reply);
        }
        Engine engine(access);
        engine.running = true;

        SetLastError(0);
        bool indexed = false;
        size_t largest = 0;
        {
            const vm::AllocationWatch watch;
            indexed = engine.IndexVolumeMft(GeometryVolume());
            largest = watch.Largest();
        }
        const DWORD error = GetLastError();
        std::vector<vm::ScanFailure> failures;
        ASSERT_TRUE(log.TakeFailures(failures));
        const test::FakeVolumeAccess::VolumeCalls calls = access.Calls(L'X');

        // The same reads as the reader alone made: none past a failed one, none the volume data
        // did not lead to.
        EXPECT_EQ(calls.reads, *alone_reads) << context;
        EXPECT_EQ(calls.open_devices, 0u);
        ASSERT_LE(largest, kInitialScanRecords * sizeof(ScanRecord)) << context;
        if (alone == MftReadResult::Complete) {
            const TableExpectation expected = ModelTable(files);
            EXPECT_TRUE(calls.enumerations.empty()) << context;
            if (!indexed && expected.tree.required.empty()) {
                // Only files that get no node, and further names that found no folder.
                ++outcomes["table without nodes"];
                EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_DATA)) << context;
                ASSERT_EQ(failures.size(), 1u) << context;
                EXPECT_EQ(failures[0].event, "index_volume_scan_failed");
                EXPECT_EQ(failures[0].phase, 7u) << context;
                EXPECT_EQ(failures[0].error, static_cast<uint64_t>(ERROR_INVALID_DATA));
                EXPECT_EQ(failures[0].records, expected.records) << context;
                continue;
            }
            ASSERT_TRUE(indexed) << context;
            ++outcomes["table read"];
            EXPECT_TRUE(failures.empty()) << context;
            ASSERT_EQ(vm::CheckBuiltVolume(engine, L'X', kRoot, expected.tree), "") << context;
            EXPECT_EQ(engine.build_volumes[0].journal_id, kGeometryJournalId);
            continue;
        }

        // The reader failed: the enumeration lists the names, or finds none.
        ASSERT_EQ(calls.enumerations.size(), journal ? 2u : 1u) << context;
        if (!journal) {
            ++outcomes["no names at all"];
            EXPECT_FALSE(indexed) << context;
            EXPECT_EQ(error, static_cast<DWORD>(ERROR_NO_MORE_FILES)) << context;
            ASSERT_EQ(failures.size(), 1u) << context;
            EXPECT_EQ(failures[0].event, "index_volume_scan_failed");
            EXPECT_EQ(failures[0].phase, 6u) << context;
            EXPECT_EQ(failures[0].records, 0u) << context;
            EXPECT_EQ(failures[0].error, static_cast<uint64_t>(ERROR_NO_MORE_FILES));
            continue;
        }
        ASSERT_TRUE(indexed) << context;
        ++outcomes["fallen back"];
        EXPECT_TRUE(failures.empty()) << context;
        ASSERT_EQ(vm::CheckBuiltVolume(engine, L'X', kRoot, JournalTree()), "") << context;
        EXPECT_EQ(engine.build_tables.Count(), 3) << "nothing of the table is kept";
    }
    // The mutations lead the scan each way it can go with a journal: the table, the fallback, no name.
    EXPECT_GT(outcomes["table read"], 500);
    EXPECT_GT(outcomes["fallen back"], 500);
    EXPECT_GT(outcomes["no names at all"], 50);
}

}  // namespace
}  // namespace quorl::index
