/*
 * Builds NTFS FILE records, mapping pairs and a small volume in memory as input for the table
 * reader. Builder calls set header fields or append finished attributes; Layout then writes the
 * header, the attributes in call order and the end marker, and Build protects the sector tails
 * last, because that step moves words of the finished layout. A MemoryVolume stores built records
 * by cluster and hands out a reader over its bytes, which Scan passes to the enumeration. The seed
 * functions join these into one table whose slots, runs and references must agree.
 */
#include "tests/index/engine/mft_record_builder.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace quorl::index::testing {

namespace {

// The three stores copy in host byte order and check no bounds, so the host must be little-endian
// like the disk format and the buffer must already be large enough.
void Store16(Bytes& bytes, size_t at, uint16_t value) { std::memcpy(bytes.data() + at, &value, sizeof(value)); }
void Store32(Bytes& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, sizeof(value)); }
void Store64(Bytes& bytes, size_t at, uint64_t value) { std::memcpy(bytes.data() + at, &value, sizeof(value)); }

size_t AlignEight(size_t value) { return (value + 7) & ~size_t{7}; }

// Names are UTF-16 on disk whatever the width of wchar_t where the records are made.
constexpr size_t kUnitBytes = 2;

void StoreName(Bytes& bytes, size_t at, std::wstring_view name) {
    for (size_t i = 0; i < name.size(); ++i) Store16(bytes, at + kUnitBytes * i, static_cast<uint16_t>(name[i]));
}

// A resident attribute: the common header, an optional attribute name, then the value.
Bytes ResidentAttribute(uint32_t type, const Bytes& value, std::wstring_view streamName = {}) {
    const size_t nameOffset = 0x18;
    // With a stream name of 3 units the value starts at AlignEight(24 + 6) = 32, and a 5-byte
    // value makes the attribute 40 bytes long. The buffer starts zeroed, so padding and the header
    // fields not stored below are zero.
    const size_t valueOffset = AlignEight(nameOffset + streamName.size() * kUnitBytes);
    Bytes attribute(AlignEight(valueOffset + value.size()));
    Store32(attribute, 0x00, type);
    Store32(attribute, 0x04, static_cast<uint32_t>(attribute.size()));
    attribute[0x08] = 0;
    attribute[0x09] = static_cast<unsigned char>(streamName.size());
    Store16(attribute, 0x0A, static_cast<uint16_t>(nameOffset));
    Store32(attribute, 0x10, static_cast<uint32_t>(value.size()));
    Store16(attribute, 0x14, static_cast<uint16_t>(valueOffset));
    StoreName(attribute, nameOffset, streamName);
    if (!value.empty()) std::memcpy(attribute.data() + valueOffset, value.data(), value.size());
    return attribute;
}

}  // namespace

// The array holds the sequence number and one saved word per stride: 1024 / 512 + 1 = 3. A stride
// longer than the record leaves only the number. The stride is a divisor and must not be zero.
FileRecordBuilder::FileRecordBuilder(uint32_t recordSize, uint32_t strideSize)
    : recordSize_(recordSize), strideSize_(strideSize),
      arrayCount_(static_cast<uint16_t>(strideSize <= recordSize ? recordSize / strideSize + 1 : 1)) {}

FileRecordBuilder& FileRecordBuilder::Sequence(uint16_t sequence) {
    sequence_ = sequence;
    return *this;
}

FileRecordBuilder& FileRecordBuilder::Flags(uint16_t flags) {
    flags_ = flags;
    return *this;
}

FileRecordBuilder& FileRecordBuilder::Directory() { return Flags(static_cast<uint16_t>(flags_ | 0x0002)); }

FileRecordBuilder& FileRecordBuilder::NotInUse() { return Flags(static_cast<uint16_t>(flags_ & ~0x0001)); }

FileRecordBuilder& FileRecordBuilder::Base(uint64_t baseReference) {
    base_ = baseReference;
    return *this;
}

FileRecordBuilder& FileRecordBuilder::UpdateSequence(uint16_t offset, uint16_t count) {
    arrayOffset_ = offset;
    arrayCount_ = count;
    return *this;
}

FileRecordBuilder& FileRecordBuilder::StandardInformation(uint64_t lastWriteTime, uint32_t attributes) {
    Bytes value(48);
    // Only this first time differs from the value passed in. The subtraction is unsigned and wraps
    // for times below 1000, such as the seed's 7.
    Store64(value, 0x00, lastWriteTime - 1000);
    Store64(value, 0x08, lastWriteTime);
    Store64(value, 0x10, lastWriteTime);
    Store64(value, 0x18, lastWriteTime);
    Store32(value, 0x20, attributes);
    attributes_.push_back(ResidentAttribute(0x10, value));
    return *this;
}

FileRecordBuilder& FileRecordBuilder::FileName(uint64_t parent, std::wstring_view name, uint8_t nameSpace,
                                               uint64_t realSize) {
    Bytes value(0x42 + name.size() * kUnitBytes);
    Store64(value, 0x00, parent);
    Store64(value, 0x28, AlignEight(realSize));
    Store64(value, 0x30, realSize);
    value[0x40] = static_cast<unsigned char>(name.size());
    value[0x41] = nameSpace;
    StoreName(value, 0x42, name);
    attributes_.push_back(ResidentAttribute(0x30, value));
    return *this;
}

FileRecordBuilder& FileRecordBuilder::ResidentData(uint32_t valueLength, std::wstring_view streamName) {
    Bytes value(valueLength, 0x5A);
    attributes_.push_back(ResidentAttribute(0x80, value, streamName));
    return *this;
}

FileRecordBuilder& FileRecordBuilder::NonResidentData(uint64_t dataSize, const Bytes& pairs, uint64_t startVcn,
                                                      std::wstring_view streamName) {
    const size_t nameOffset = 0x40;
    const size_t pairsOffset = AlignEight(nameOffset + streamName.size() * kUnitBytes);
    Bytes attribute(AlignEight(pairsOffset + pairs.size()));
    Store32(attribute, 0x00, 0x80);
    Store32(attribute, 0x04, static_cast<uint32_t>(attribute.size()));
    attribute[0x08] = 1;
    attribute[0x09] = static_cast<unsigned char>(streamName.size());
    Store16(attribute, 0x0A, static_cast<uint16_t>(nameOffset));
    Store64(attribute, 0x10, startVcn);
    Store16(attribute, 0x20, static_cast<uint16_t>(pairsOffset));
    Store64(attribute, 0x28, AlignEight(dataSize));
    Store64(attribute, 0x30, dataSize);
    Store64(attribute, 0x38, dataSize);
    StoreName(attribute, nameOffset, streamName);
    if (!pairs.empty()) std::memcpy(attribute.data() + pairsOffset, pairs.data(), pairs.size());
    attributes_.push_back(std::move(attribute));
    return *this;
}

FileRecordBuilder& FileRecordBuilder::AttributeList() {
    // Its entries are not read, only its presence; a plausible size keeps the layout realistic.
    attributes_.push_back(ResidentAttribute(0x20, Bytes(64, 0x11)));
    return *this;
}

// The bytes are placed without padding, so a length that is not a multiple of eight shifts later
// attributes off their eight-byte boundary.
FileRecordBuilder& FileRecordBuilder::RawAttribute(const Bytes& attribute) {
    attributes_.push_back(attribute);
    return *this;
}

Bytes FileRecordBuilder::Layout() const {
    Bytes record(recordSize_);
    Store32(record, 0x00, 0x454C4946);
    Store16(record, 0x04, arrayOffset_);
    Store16(record, 0x06, arrayCount_);
    Store16(record, 0x10, sequence_);
    Store16(record, 0x12, 1);
    Store16(record, 0x16, flags_);
    Store64(record, 0x20, base_);
    // By default the array ends at 0x30 + 6 = 0x36 and the attributes start at 0x38; with 9
    // entries it ends at 0x42 and they start at 0x48.
    size_t at = std::max<size_t>(0x38, AlignEight(size_t{arrayOffset_} + 2 * size_t{arrayCount_}));
    if (at > 0xFFFF) at = 0x38;
    Store16(record, 0x14, static_cast<uint16_t>(at));
    for (const Bytes& attribute : attributes_) {
        // The 8 bytes are kept for the end marker and the word after it. In a 1024-byte record
        // whose attributes start at 56, they may take 960 bytes in all.
        if (at + attribute.size() + 8 > recordSize_) throw std::length_error("the attributes do not fit the record: " + std::to_string(at) + " + " + std::to_string(attribute.size()));
        std::memcpy(record.data() + at, attribute.data(), attribute.size());
        at += attribute.size();
    }
    Store32(record, at, 0xFFFFFFFF);
    Store32(record, 0x18, static_cast<uint32_t>(at + 8));
    Store32(record, 0x1C, recordSize_);
    return record;
}

Bytes FileRecordBuilder::Build() const {
    Bytes record = Layout();
    ProtectRecord(record, strideSize_);
    return record;
}

// Takes the array's place and count from the record's own header, not from a builder, so header
// changes made after Layout take effect here.
void ProtectRecord(Bytes& record, uint32_t strideSize) {
    uint16_t arrayOffset = 0;
    uint16_t count = 0;
    std::memcpy(&arrayOffset, record.data() + 4, 2);
    std::memcpy(&count, record.data() + 6, 2);
    // An array that is empty or runs past the record leaves the record as it is. At offset 1020 of
    // 1024 bytes, 2 entries fit exactly and 3 do not.
    if (count == 0 || size_t{arrayOffset} + 2 * size_t{count} > record.size()) return;
    Store16(record, arrayOffset, kTestSequenceNumber);
    for (uint32_t i = 1; i < count; ++i) {
        const size_t tail = size_t{strideSize} * i - 2;
        if (tail + 2 > record.size()) break;
        // Slot 0 holds the sequence number, so tail i goes to slot i: 510 to slot 1, 1022 to slot
        // 2. The word must be saved before the next line overwrites it.
        std::memcpy(record.data() + arrayOffset + 2 * i, record.data() + tail, 2);
        Store16(record, tail, kTestSequenceNumber);
    }
}

Bytes EncodeRuns(const std::vector<TestRun>& runs) {
    Bytes pairs;
    // Signed fields need room for the sign: 127 takes one byte, but 128 takes two, since a lone
    // 0x80 would read back as -128. An unsigned 200 takes one. Stopping at 8 keeps the shifts
    // below 64 bits.
    const auto fieldSize = [](uint64_t value, bool isSigned) {
        unsigned size = 1;
        while (size < 8) {
            if (isSigned) {
                const int64_t low = -(int64_t{1} << (8 * size - 1));
                const int64_t high = (int64_t{1} << (8 * size - 1)) - 1;
                const int64_t v = static_cast<int64_t>(value);
                if (v >= low && v <= high) break;
            } else if (value < (uint64_t{1} << (8 * size))) {
                break;
            }
            ++size;
        }
        return size;
    };
    for (const TestRun& run : runs) {
        const unsigned lengthSize = fieldSize(run.clusters, false);
        // A sparse run has no offset field, so its delta is ignored and the next delta counts from
        // the last run that had one.
        const unsigned offsetSize = run.sparse ? 0 : fieldSize(static_cast<uint64_t>(run.delta), true);
        // The high nibble is the offset's size, the low one the length's. The run {300, -2}
        // becomes 0x12, 0x2C, 0x01, 0xFE, low bytes first.
        pairs.push_back(static_cast<unsigned char>(offsetSize << 4 | lengthSize));
        for (unsigned i = 0; i < lengthSize; ++i) pairs.push_back(static_cast<unsigned char>(run.clusters >> (8 * i)));
        for (unsigned i = 0; i < offsetSize; ++i)
            pairs.push_back(static_cast<unsigned char>(static_cast<uint64_t>(run.delta) >> (8 * i)));
    }
    pairs.push_back(0);
    return pairs;
}

FileRecordBuilder RecordZero(uint64_t dataSize, const Bytes& pairs, uint32_t recordSize, uint32_t strideSize) {
    FileRecordBuilder builder(recordSize, strideSize);
    builder.StandardInformation(0x01D0000000000000ull, 0x06)
        .FileName(kRoot, L"$MFT", 3, dataSize)
        .NonResidentData(dataSize, pairs);
    return builder;
}

FileRecordBuilder PlainFile(std::wstring_view name, uint32_t recordSize, uint32_t strideSize) {
    FileRecordBuilder builder(recordSize, strideSize);
    builder.StandardInformation(0x01D1000000000000ull, 0x20).FileName(kRoot, name, 1).ResidentData(3);
    return builder;
}

MemoryVolume::MemoryVolume(uint64_t bytes, uint32_t clusterSize, uint32_t sectorSize, uint32_t recordSize)
    : bytes_(bytes), clusterSize_(clusterSize), sectorSize_(sectorSize), recordSize_(recordSize) {}

void MemoryVolume::Put(uint64_t offset, const Bytes& data) {
    if (offset > bytes_.size() || data.size() > bytes_.size() - offset) throw std::out_of_range("beyond the volume");
    std::memcpy(bytes_.data() + offset, data.data(), data.size());
}

void MemoryVolume::PutRecords(int64_t lcn, const std::vector<Bytes>& records) {
    for (size_t i = 0; i < records.size(); ++i) {
        // Slots are recordSize_ apart whatever a record's length: slot 3 of a run at cluster 4
        // begins at 16384 + 3072 = 19456. An empty entry leaves its slot as it was.
        if (!records[i].empty()) Put(static_cast<uint64_t>(lcn) * clusterSize_ + i * recordSize_, records[i]);
    }
}

NTFS_VOLUME_DATA_BUFFER MemoryVolume::VolumeData(int64_t mftLcn, int64_t validLength) const {
    NTFS_VOLUME_DATA_BUFFER data{};
    data.NumberSectors.QuadPart = static_cast<LONGLONG>(bytes_.size() / sectorSize_);
    data.TotalClusters.QuadPart = static_cast<LONGLONG>(bytes_.size() / clusterSize_);
    data.BytesPerSector = sectorSize_;
    data.BytesPerCluster = clusterSize_;
    data.BytesPerFileRecordSegment = recordSize_;
    data.ClustersPerFileRecordSegment = recordSize_ / clusterSize_;
    data.MftValidDataLength.QuadPart = validLength;
    data.MftStartLcn.QuadPart = mftLcn;
    data.Mft2StartLcn.QuadPart = 2;
    return data;
}

MftVolumeReader MemoryVolume::Reader(std::vector<std::pair<uint64_t, uint32_t>>* reads) const {
    // The lambda keeps pointers to this volume and to reads, so both must outlive it, and later
    // writes to the volume are seen. Requests are noted before the range check, so refused ones
    // are listed too.
    return [this, reads](uint64_t offset, void* buffer, uint32_t length) {
        if (reads != nullptr) reads->emplace_back(offset, length);
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    };
}

ScanOutcome Scan(const NTFS_VOLUME_DATA_BUFFER& volumeData, const MftVolumeReader& reader,
                 const std::atomic<bool>* running, const MftProgressCallback& progress) {
    ScanOutcome outcome;
    outcome.result = EnumerateMftRecordsResult(volumeData, reader, running, progress, [&](MftFile&& file) {
        outcome.files.push_back(std::move(file));
        return true;
    });
    return outcome;
}

// The low 48 bits are the record number and the upper 16 the sequence number, so kRoot gives 5.
uint64_t RecordNumberOf(const MftFile& file) { return file.reference & 0xFFFFFFFFFFFFull; }

std::vector<Bytes> MutationSeedRecords() {
    std::vector<Bytes> records(12);
    // Two clusters at 4, then one at 4 + 6 = 10. With four records to a cluster that makes slots 0
    // to 7 and 8 to 11, the 3 * 4096 bytes of record 0. Slots 6, 7, 10 and 11 stay empty.
    const Bytes runs = EncodeRuns({{2, kSeedFirstRunLcn}, {1, kSeedSecondRunLcn - kSeedFirstRunLcn}});
    records[0] = RecordZero(3 * 4096, runs).Build();
    FileRecordBuilder names;
    names.StandardInformation(7).FileName(kRoot, L"Long Name.txt", 1, 5).FileName(kRoot, L"LONGNA~1.TXT", 2, 5)
        .FileName((uint64_t{1} << 48) | 40, L"posix", 0, 5).NonResidentData(5000, EncodeRuns({{2, 50}}));
    records[1] = names.Build();
    FileRecordBuilder folder;
    folder.Directory().StandardInformation(8, FILE_ATTRIBUTE_DIRECTORY).FileName(kRoot, L"folder", 3);
    records[2] = folder.Build();
    FileRecordBuilder listed;
    // Sequence 2 in slot 3 must match the base reference (2 << 48) | 3 of records 4 and 9, which
    // carry the $DATA this record lacks.
    listed.Sequence(2).StandardInformation(9).AttributeList().FileName(kRoot, L"listed", 1, 3);
    records[3] = listed.Build();
    FileRecordBuilder extension;
    extension.Base((uint64_t{2} << 48) | 3).FileName(kRoot, L"listed link", 0, 3).ResidentData(44);
    records[4] = extension.Build();
    records[5] = PlainFile(L"plain.txt").Build();
    records[8] = PlainFile(L"in the second run").Build();
    FileRecordBuilder moreExtension;
    moreExtension.Base((uint64_t{2} << 48) | 3).NonResidentData(90000, EncodeRuns({{3, 70}}));
    records[9] = moreExtension.Build();
    return records;
}

void PutMutationSeed(MemoryVolume& volume, const std::vector<Bytes>& records) {
    // Needs at least 8 records. The second part is passed as a vector of its own so that record 8
    // becomes slot 0 of the second run.
    volume.PutRecords(kSeedFirstRunLcn, {records.begin(), records.begin() + 8});
    volume.PutRecords(kSeedSecondRunLcn, {records.begin() + 8, records.end()});
}

// The clusters come to 4, none, 2, 1000002 and 1000007. The delta 1000000 needs a three-byte
// offset, and 70000 a three-byte length.
Bytes MutationSeedRuns() { return EncodeRuns({{8, 4}, {2, 0, true}, {300, -2}, {1, 1000000}, {70000, 5}}); }

}  // namespace quorl::index::testing
