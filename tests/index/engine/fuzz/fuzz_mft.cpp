// The master file table reader's inputs: the FILE records of a table served from a memory volume,
// and record 0's run list (through the scan, and the mapping pairs decoded on their own).

#include <cstring>
#include <string>
#include <vector>

#include "index/engine/mft_reader.h"
#include "index/engine/mft_record.h"
#include "index/engine/mft_record_layout.h"
#include "tests/index/engine/fuzz/fuzz_harness.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/mft_record_builder.h"

namespace quorl::index::fuzz {

namespace {

using testing::Bytes;
using testing::MemoryVolume;

constexpr size_t kMftChunkLimit = 0x800000;
constexpr uint32_t kSeedRecordSlots = 12;
constexpr size_t kSeedVolumeBytes = 1 << 20;

// The scan over a volume, with the rules every outcome keeps: it completes or fails (it is never
// asked to stop), allocates no more than a chunk at once and hands out files that fit their
// fields.
std::string ScanKeepsItsRules(const NTFS_VOLUME_DATA_BUFFER& data, const MemoryVolume& volume, uint64_t mostFiles,
                              bool& completed) {
    std::vector<MftFile> files;
    MftReadResult result;
    size_t largest = 0;
    {
        AllocationWatch watch;
        result = EnumerateMftRecordsResult(data, volume.Reader(), nullptr, {}, [&files](MftFile&& file) {
            files.push_back(std::move(file));
            return true;
        });
        largest = watch.Largest();
    }
    completed = result == MftReadResult::Complete;
    if (result != MftReadResult::Complete && result != MftReadResult::Failed) return "the scan stopped by itself";
    if (largest > kMftChunkLimit) return "an allocation of " + std::to_string(largest) + " bytes";
    if (files.size() > mostFiles) {
        return std::to_string(files.size()) + " files from " + std::to_string(mostFiles) + " records";
    }
    for (const MftFile& file : files) {
        if (file.name.empty() || file.name.size() > 255) {
            return "a name of " + std::to_string(file.name.size()) + " units";
        }
        if (file.links.size() > 64) return std::to_string(file.links.size()) + " links";
        if (file.directory && !file.links.empty()) return "a folder with links";
        for (const MftFile::Link& link : file.links) {
            if (link.name.empty() || link.name.size() > 255) {
                return "a link name of " + std::to_string(link.name.size()) + " units";
            }
        }
    }
    return {};
}

// Volume geometry as a damaged or odd file system might report it.
void MutateGeometry(NTFS_VOLUME_DATA_BUFFER& data, std::mt19937_64& random) {
    const uint32_t sizes[] = {0, 1, 256, 511, 512, 1024, 2048, 4096, 4097, 65536, 0x80000000u};
    switch (Below(random, 5)) {
        case 0: data.BytesPerSector = sizes[Below(random, std::size(sizes))]; break;
        case 1: data.BytesPerFileRecordSegment = sizes[Below(random, std::size(sizes))]; break;
        case 2:
            data.BytesPerCluster =
                Below(random, 2) == 0 ? sizes[Below(random, std::size(sizes))] : static_cast<uint32_t>(random());
            break;
        case 3: data.MftStartLcn.QuadPart = static_cast<LONGLONG>(EdgeValue(random, kSeedVolumeBytes / 4096)); break;
        default: data.MftValidDataLength.QuadPart = static_cast<LONGLONG>(EdgeValue(random, kSeedVolumeBytes)); break;
    }
}

class RecordsTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions&, std::string&) override {
        records_ = testing::MutationSeedRecords();
        volume_ = std::make_unique<MemoryVolume>(kSeedVolumeBytes);
        testing::PutMutationSeed(*volume_, records_);
        seed_ = volume_->bytes();
        return true;
    }

    std::string SeedBytes() const override { return {seed_.begin(), seed_.end()}; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        std::string bytes(seed_.begin(), seed_.end());
        const uint64_t areas[] = {testing::kSeedFirstRunLcn * 4096, testing::kSeedSecondRunLcn * 4096};
        const uint64_t mutations = 1 + Below(random, 16);
        for (uint64_t i = 0; i < mutations; ++i) {
            const size_t area = Below(random, 2);
            const uint64_t record = Below(random, area == 0 ? 8 : 4);
            // Headers and attribute headers hold the counts and offsets: most edits go to the first
            // bytes of a record.
            const uint64_t within = Below(random, 4) == 0 ? Below(random, 1024) : Below(random, 200);
            MutateAt(bytes, areas[area] + record * 1024 + within, random);
        }
        std::memcpy(volume_->bytes().data(), bytes.data(), bytes.size());
        NTFS_VOLUME_DATA_BUFFER data =
            volume_->VolumeData(testing::kSeedFirstRunLcn, static_cast<int64_t>(Below(random, 1 << 16)));
        if (Below(random, 8) == 0) MutateGeometry(data, random);
        if (std::string failure = ScanKeepsItsRules(data, *volume_, kSeedRecordSlots, accepted); !failure.empty()) {
            return failure;
        }
        return ParseEachRecord(bytes, areas);
    }

private:
    // Each record on its own in a buffer of exactly its size: in the scan's chunk a read past one
    // record lands in the next and no sanitizer would see it.
    static std::string ParseEachRecord(const std::string& volume, const uint64_t (&areas)[2]) {
        MftExtensionIndex extensions;
        size_t delivered = 0;
        const MftRecordSink sink = [&delivered](MftFile&& file) {
            ++delivered;
            return !file.name.empty() && file.name.size() <= 255;
        };
        for (uint32_t slot = 0; slot < kSeedRecordSlots; ++slot) {
            const uint64_t at = slot < 8 ? areas[0] + slot * 1024 : areas[1] + (slot - 8) * 1024;
            std::vector<unsigned char> record(volume.begin() + static_cast<ptrdiff_t>(at),
                                              volume.begin() + static_cast<ptrdiff_t>(at + 1024));
            if (!ParseFileRecord(record.data(), 1024, 512, slot, extensions, sink)) {
                return "a file without a usable name";
            }
        }
        for (MftPendingFile& pending : extensions.pending) {
            const std::wstring& name = pending.file.name;
            if (CompletePendingFile(pending, extensions) && (name.empty() || name.size() > 255)) {
                return "a listed file without a usable name";
            }
        }
        if (delivered > kSeedRecordSlots) return std::to_string(delivered) + " files from the records one by one";
        return {};
    }

    std::vector<Bytes> records_;
    std::unique_ptr<MemoryVolume> volume_;
    Bytes seed_;
};

// The run list of record 0's unnamed $DATA: the byte range of the attribute in the seed record.
bool FindRecordZeroData(const Bytes& record, size_t& begin, size_t& end) {
    uint32_t at = MftLoad16(record.data() + 0x14);
    while (at + 8 <= record.size()) {
        const uint32_t type = MftLoad32(record.data() + at);
        const uint32_t length = MftLoad32(record.data() + at + 4);
        if (type == kMftEndOfAttributes || length < 16 || length > record.size() - at) return false;
        if (type == kMftData) {
            begin = at;
            end = at + length;
            return true;
        }
        at += length;
    }
    return false;
}

class RunsTarget final : public FuzzTarget {
public:
    bool Prepare(const FuzzOptions&, std::string& error) override {
        records_ = testing::MutationSeedRecords();
        if (!FindRecordZeroData(records_[0], data_begin_, data_end_)) {
            error = "record 0 of the seed has no $DATA";
            return false;
        }
        volume_ = std::make_unique<MemoryVolume>(kSeedVolumeBytes);
        testing::PutMutationSeed(*volume_, records_);
        seed_ = volume_->bytes();
        pairs_ = testing::MutationSeedRuns();
        return true;
    }

    std::string SeedBytes() const override { return {pairs_.begin(), pairs_.end()}; }

    std::string Round(std::mt19937_64& random, bool& accepted) override {
        // Mapping pairs on their own: whatever they decode to stays within what they can say.
        std::string pairs(pairs_.begin(), pairs_.end());
        if (Below(random, 5) == 0) Reshape(pairs, random);
        for (uint64_t i = 1 + Below(random, 4); i > 0 && !pairs.empty(); --i) {
            MutateAt(pairs, Below(random, pairs.size()), random);
        }
        std::vector<MftExtent> extents;
        size_t largest = 0;
        bool decoded = false;
        {
            AllocationWatch watch;
            decoded = DecodeDataRuns(reinterpret_cast<const unsigned char*>(pairs.data()), pairs.size(), extents);
            largest = watch.Largest();
        }
        // Every extent costs at least two bytes of mapping pairs.
        if (extents.size() > pairs.size() / 2) {
            return std::to_string(extents.size()) + " extents from " + std::to_string(pairs.size()) + " bytes";
        }
        if (largest > (pairs.size() / 2 + 1) * sizeof(MftExtent) * 2) {
            return "an allocation of " + std::to_string(largest) + " bytes for the extents";
        }
        for (const MftExtent& extent : extents) {
            if (extent.lcn < 0) return "an extent before the volume";
            if (extent.clusters == 0) return "an empty extent";
        }

        // Record 0's attribute in place, read by the whole scan: the table's runs come from it.
        std::string volume(seed_.begin(), seed_.end());
        const size_t record_zero = testing::kSeedFirstRunLcn * 4096;
        for (uint64_t i = 1 + Below(random, 6); i > 0; --i) {
            MutateAt(volume, record_zero + data_begin_ + Below(random, data_end_ - data_begin_), random);
        }
        std::memcpy(volume_->bytes().data(), volume.data(), volume.size());
        const NTFS_VOLUME_DATA_BUFFER data = volume_->VolumeData(testing::kSeedFirstRunLcn, 3 * 4096);
        bool completed = false;
        // Extents may overlap, so a record can be read once for each extent that covers it.
        const uint64_t most_extents = (data_end_ - data_begin_) / 2;
        std::string failure = ScanKeepsItsRules(data, *volume_, most_extents * (kSeedVolumeBytes / 1024), completed);
        accepted = decoded || completed;
        return failure;
    }

private:
    std::vector<Bytes> records_;
    size_t data_begin_ = 0;
    size_t data_end_ = 0;
    std::unique_ptr<MemoryVolume> volume_;
    Bytes seed_;
    Bytes pairs_;
};

const FuzzRegistration kRecords("records", "FILE records of a table on a memory volume, through the scan",
                                [] { return std::unique_ptr<FuzzTarget>(std::make_unique<RecordsTarget>()); });
const FuzzRegistration kRuns("runs", "record 0's run list through the scan, and mapping pairs decoded alone",
                             [] { return std::unique_ptr<FuzzTarget>(std::make_unique<RunsTarget>()); });

}  // namespace

}  // namespace quorl::index::fuzz
