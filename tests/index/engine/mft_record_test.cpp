// FILE record repair, mapping pairs, the parsing of one record and the choice of names, each on
// hand-made records.

#include "index/engine/mft_record.h"
#include "tests/index/engine/mft_record_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::FileRecordBuilder;

using testing::kRoot;

// Reads through memcpy because the offset need not be aligned; the caller must keep at + 2 inside
// the record.
uint16_t WordAt(const Bytes& record, size_t at) {
    uint16_t value;
    std::memcpy(&value, record.data() + at, 2);
    return value;
}

// One fixup trial. Where repaired is false the case lists no tails, so only the refusal itself is
// checked.
struct FixupCase {
    const char* name;
    uint32_t recordSize;
    uint32_t sectorSize;  // the stride the reader applies
    uint32_t writtenStride;  // the stride the record was protected with
    uint16_t arrayOffset;
    uint16_t count;
    bool repaired;
    std::vector<size_t> tails;  // the words that must be back after a repair
};

// Each case lays out a record without attributes, moves its array, marks and protects the tails,
// then asks for the repair. Among the refusals, 9 entries at a 4096-byte stride would span 32768
// bytes of a 4096-byte record, and 3 entries at offset 1020 would end at 1026 of 1024.
TEST(MftFixups, RepairsTheSectorTailsOrRefusesTheArray) {
    const std::vector<FixupCase> cases = {
        {"1024-byte record, 512-byte sectors, count 3", 1024, 512, 512, 0x30, 3, true, {510, 1022}},
        {"4096-byte record, 512-byte sectors, count 9", 4096, 512, 512, 0x30, 9,
         true, {510, 1022, 1534, 2046, 2558, 3070, 3582, 4094}},
        {"count 1 repairs nothing", 1024, 512, 512, 0x30, 1, true, {}},
        {"4096-byte record and sectors, count 9", 4096, 4096, 512, 0x30, 9, false, {}},
        {"1024-byte record, 1024-byte sectors, count 3", 1024, 1024, 512, 0x30, 3, false, {}},
        {"array offset below the header", 1024, 512, 512, 40, 3, false, {}},
        {"count 0", 1024, 512, 512, 0x30, 0, false, {}},
        {"array past the record's end", 1024, 512, 512, 1020, 3, false, {}},
        {"array ending exactly at the record's end", 1024, 512, 512, 1020, 2, true, {510}},
        {"stride of one byte", 1024, 1, 512, 0x30, 3, false, {}},
    };
    for (const FixupCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileRecordBuilder builder(c.recordSize, c.writtenStride);
        // Layout puts the end marker behind the array, so an offset of 1020 would push it past the
        // record. Such offsets are laid out as 0x30 and the real one is patched into the header
        // below; 40 can go through directly, since the attributes never start before 0x38.
        builder.UpdateSequence(c.arrayOffset < 0x38 ? c.arrayOffset : 0x30, c.count);
        Bytes record = builder.Layout();
        // The array may sit anywhere the header says, even over the attributes.
        std::memcpy(record.data() + 4, &c.arrayOffset, 2);
        std::vector<uint16_t> original;
        for (size_t tail : c.tails) {
            // Each tail gets its own word, 0xB1FE at 510 and 0xB3FE at 1022, so one restored to
            // the wrong tail shows. None can equal the sequence number 0xA55A, as all lie between
            // 0xB000 and 0xBFFE.
            const uint16_t word = static_cast<uint16_t>(0xB000 + tail);
            std::memcpy(record.data() + tail, &word, 2);
            original.push_back(word);
        }
        // Reads the patched header, so it must follow the change of the offset, and it must follow
        // the marking, because it saves those words in the array.
        testing::ProtectRecord(record, c.writtenStride);
        // Without this check a tail that was never replaced would pass as repaired.
        for (size_t tail : c.tails) ASSERT_EQ(WordAt(record, tail), testing::kTestSequenceNumber);
        EXPECT_EQ(ApplyFileRecordFixups(record.data(), c.recordSize, c.sectorSize), c.repaired);
        for (size_t i = 0; i < c.tails.size(); ++i) EXPECT_EQ(WordAt(record, c.tails[i]), original[i]) << c.tails[i];
    }
}

struct RunCase {
    const char* name;
    Bytes pairs;
    bool decoded;
    std::vector<MftExtent> extents;
};

// Deltas add up from run to run: in the negative case 0x20 gives cluster 32 and 0xF0 is -16, so
// the second run is at 16. A sparse run adds an extent and leaves the cluster alone, while a
// zero-length run adds none but still moves it, 5 + 1 = 6. Refused lists include sums below zero,
// 4 - 16, and past the largest signed 64-bit value.
TEST(MftRuns, DecodesMappingPairs) {
    const std::vector<RunCase> cases = {
        {"one run", {0x11, 0x08, 0x04, 0x00}, true, {{4, 8, false}}},
        {"empty list", {0x00}, true, {}},
        {"negative delta", {0x11, 0x04, 0x20, 0x11, 0x02, 0xF0, 0x00}, true, {{32, 4, false}, {16, 2, false}}},
        {"sparse run keeps the cluster", {0x11, 0x02, 0x10, 0x01, 0x03, 0x11, 0x01, 0x01, 0x00}, true,
         {{16, 2, false}, {16, 3, true}, {17, 1, false}}},
        {"zero-length run adds no extent", {0x11, 0x00, 0x05, 0x11, 0x01, 0x01, 0x00}, true, {{6, 1, false}}},
        {"two-byte length, three-byte offset", {0x32, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}, true,
         {{0x10000, 0x100, false}}},
        {"eight-byte offset is not sign-extended", {0x81, 0x01, 0x10, 0, 0, 0, 0, 0, 0, 0, 0x00}, true,
         {{16, 1, false}}},
        {"bytes after the terminator are ignored", {0x11, 0x01, 0x04, 0x00, 0x19, 0xFF}, true, {{4, 1, false}}},
        {"length nibble 0", {0x10, 0x05, 0x00}, false, {}},
        {"length nibble 9", {0x19, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0x00}, false, {}},
        {"offset nibble 9", {0x91, 0x01, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x00}, false, {}},
        {"offset field past the end", {0x31, 0x01, 0x02}, false, {}},
        {"no terminator", {0x11, 0x01, 0x04}, false, {}},
        {"below cluster 0", {0x11, 0x01, 0x04, 0x11, 0x01, 0xF0, 0x00}, false, {}},
        {"eight-byte negative offset", {0x81, 0x01, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x00}, false, {}},
        {"cluster number overflows",
         {0x81, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x11, 0x01, 0x01, 0x00}, false, {}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<MftExtent> extents;
        // The size passed is that of the bytes given, so a list must end inside it: 0x31 asks for
        // three offset bytes where only one is left, and that is refused.
        ASSERT_EQ(DecodeDataRuns(c.pairs.data(), c.pairs.size(), extents), c.decoded);
        if (!c.decoded) continue;
        ASSERT_EQ(extents.size(), c.extents.size());
        for (size_t i = 0; i < extents.size(); ++i) {
            EXPECT_EQ(extents[i].lcn, c.extents[i].lcn) << i;
            EXPECT_EQ(extents[i].clusters, c.extents[i].clusters) << i;
            EXPECT_EQ(extents[i].sparse, c.extents[i].sparse) << i;
        }
    }
}

struct NameSpec {
    uint64_t parent;
    std::wstring name;
    uint8_t nameSpace;
};

// One file's names and what must come out of them. The realSize goes into every name; residentData
// left empty means the record has no $DATA at all, which is not the same as a length of 0.
struct NameCase {
    const char* name;
    bool directory;
    std::vector<NameSpec> names;
    uint64_t realSize;
    std::optional<uint32_t> residentData;
    bool delivered;
    std::wstring chosen;
    uint8_t nameSpace;
    std::vector<std::pair<uint64_t, std::wstring>> links;
    uint64_t size;
};

// Parses a copy, because the parser gets a writable buffer. The stride is fixed at 512, so the
// record must be built with that one. The parser is expected to answer true even when it delivers
// nothing.
std::vector<MftFile> ParseOne(const Bytes& built, uint64_t recordNumber, MftExtensionIndex& extensions) {
    Bytes record = built;
    std::vector<MftFile> files;
    const bool more = ParseFileRecord(record.data(), static_cast<uint32_t>(record.size()), 512, recordNumber,
                                      extensions, [&](MftFile&& file) {
                                          files.push_back(std::move(file));
                                          return true;
                                      });
    EXPECT_TRUE(more);
    return files;
}

// The cases fix the ranking: Win32 beats DOS in either order, and POSIX beats DOS and an unknown
// name space. A DOS name beside a better one is dropped, while the unknown one stays as a link.
// Links are compared by folder and by name without case, so b and B in one folder give one link. A
// folder gets no links. Resident data of 12 bytes overrides the name's 99.
TEST(MftNames, ChoosesThePrimaryNameAndTheLinks) {
    const uint64_t docs = (uint64_t{2} << 48) | 40;
    const std::vector<NameCase> cases = {
        {"Win32 and DOS", false, {{kRoot, L"Long Name.txt", 1}, {kRoot, L"LONGNA~1.TXT", 2}}, 10, {}, true,
         L"Long Name.txt", 1, {}, 10},
        {"DOS before Win32", false, {{kRoot, L"LONGNA~1.TXT", 2}, {kRoot, L"Long Name.txt", 1}}, 10, {}, true,
         L"Long Name.txt", 1, {}, 10},
        {"POSIX and DOS", false, {{kRoot, L"posix name", 0}, {kRoot, L"POSIXN~1", 2}}, 10, {}, true, L"posix name", 0,
         {}, 10},
        {"DOS only", false, {{kRoot, L"DOSNAME.TXT", 2}}, 10, {}, true, L"DOSNAME.TXT", 2, {}, 10},
        {"Win32 and DOS in one name", false, {{kRoot, L"short.txt", 3}}, 10, {}, true, L"short.txt", 3, {}, 10},
        {"unknown name space ranks with DOS", false, {{kRoot, L"odd", 7}, {kRoot, L"posix", 0}}, 10, {}, true,
         L"posix", 0, {{kRoot, L"odd"}}, 10},
        {"Win32 names in two folders", false, {{kRoot, L"a.txt", 1}, {docs, L"b.txt", 1}}, 10, {}, true, L"a.txt", 1,
         {{docs, L"b.txt"}}, 10},
        {"a second POSIX name becomes a link", false, {{kRoot, L"a.txt", 1}, {docs, L"a.txt", 0}}, 10, {}, true,
         L"a.txt", 1, {{docs, L"a.txt"}}, 10},
        {"same folder, name differing in case", false, {{kRoot, L"Case.txt", 1}, {kRoot, L"CASE.TXT", 0}}, 10, {},
         true, L"Case.txt", 1, {}, 10},
        {"a link met twice", false, {{kRoot, L"a", 1}, {docs, L"b", 1}, {docs, L"B", 0}}, 10, {}, true, L"a", 1,
         {{docs, L"b"}}, 10},
        {"folder with two names", true, {{kRoot, L"dir", 1}, {docs, L"dir2", 1}}, 0, {}, true, L"dir", 1, {}, 0},
        {"resident data gives the size", false, {{kRoot, L"data.bin", 1}}, 99, 12, true, L"data.bin", 1, {}, 12},
        {"no data: the name's real size", false, {{kRoot, L"nodata.bin", 1}}, 4321, {}, true, L"nodata.bin", 1, {},
         4321},
        {"no name", false, {}, 0, 3, false, L"", 0, {}, 0},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileRecordBuilder builder;
        builder.Sequence(3).StandardInformation(0x01D2000000000000ull);
        if (c.directory) builder.Directory();
        for (const NameSpec& spec : c.names) builder.FileName(spec.parent, spec.name, spec.nameSpace, c.realSize);
        if (c.residentData) builder.ResidentData(*c.residentData);
        MftExtensionIndex extensions;
        const std::vector<MftFile> files = ParseOne(builder.Build(), 77, extensions);
        ASSERT_EQ(files.size(), c.delivered ? 1u : 0u);
        if (!c.delivered) continue;
        const MftFile& file = files[0];
        // Sequence 3 from the builder sits above the 48-bit record number 77 passed to ParseOne.
        EXPECT_EQ(file.reference, (uint64_t{3} << 48) | 77);
        EXPECT_EQ(file.name, c.chosen);
        EXPECT_EQ(file.nameSpace, c.nameSpace);
        // In each delivered case the expected name lies in the root folder, also where a second
        // name lies elsewhere.
        EXPECT_EQ(file.parent, c.names.empty() ? 0 : kRoot);
        EXPECT_EQ(file.directory, c.directory);
        EXPECT_EQ(file.size, c.size);
        EXPECT_EQ(file.lastWriteTime, 0x01D2000000000000ull);
        ASSERT_EQ(file.links.size(), c.links.size());
        for (size_t i = 0; i < c.links.size(); ++i) {
            EXPECT_EQ(file.links[i].parent, c.links[i].first) << i;
            EXPECT_EQ(file.links[i].name, c.links[i].second) << i;
        }
    }
}

struct RecordCase {
    const char* name;
    Bytes record;
    bool delivered;
    bool directory;
};

// Takes the record by value, so the shared plain record stays intact for the next case. The change
// is made after Build, on protected bytes, and nothing is recomputed.
Bytes WithWord(Bytes record, size_t at, uint16_t value) {
    std::memcpy(record.data() + at, &value, 2);
    return record;
}

Bytes WithDword(Bytes record, size_t at, uint32_t value) {
    std::memcpy(record.data() + at, &value, 4);
    return record;
}

// The altered records start from one good record and change one field each, so a refusal points at
// that field. That record uses 280 bytes: 56 before the attributes, 72 + 112 + 32 for them and 8
// for the end. A first attribute at 1016 therefore lies beyond its bytes in use, though inside the
// record.
TEST(MftRecords, SkipsWhatIsNotAFileInUse) {
    const Bytes plain = testing::PlainFile(L"plain.txt").Build();
    FileRecordBuilder folderBySi;
    // The header flags stay 0x0001, so only the standard information says that this is a folder.
    folderBySi.StandardInformation(1, FILE_ATTRIBUTE_DIRECTORY).FileName(kRoot, L"folder", 1);
    FileRecordBuilder shortSi;
    // Built by hand because StandardInformation always writes 48 bytes. The attributes word would
    // lie at 0x20 of the value, just where 32 bytes end. The whole comes to 56 bytes, a multiple
    // of eight, so the name that follows stays aligned.
    shortSi.RawAttribute([] {
        // A standard information of 32 bytes: a time but no attributes word.
        Bytes attribute(0x18 + 32);
        const uint32_t type = 0x10, length = static_cast<uint32_t>(attribute.size()), valueLength = 32;
        const uint16_t valueOffset = 0x18;
        std::memcpy(attribute.data(), &type, 4);
        std::memcpy(attribute.data() + 4, &length, 4);
        std::memcpy(attribute.data() + 0x10, &valueLength, 4);
        std::memcpy(attribute.data() + 0x14, &valueOffset, 2);
        return attribute;
    }());
    shortSi.FileName(kRoot, L"short si", 1);
    const std::vector<RecordCase> cases = {
        {"a file in use", plain, true, false},
        {"not in use", testing::PlainFile(L"deleted.txt").NotInUse().Build(), false, false},
        {"signature BAAD", WithDword(plain, 0, 0x44414142), false, false},
        {"array offset below 42", WithWord(plain, 4, 40), false, false},
        {"array count 0", WithWord(plain, 6, 0), false, false},
        {"bytes in use above the record", WithDword(plain, 0x18, 1025), false, false},
        {"first attribute below 42", WithWord(plain, 0x14, 40), false, false},
        {"first attribute above the bytes in use", WithWord(plain, 0x14, 1016), false, false},
        {"torn sector tail is not compared", WithWord(plain, 510, 0x1234), true, false},
        {"extension record", testing::PlainFile(L"ext.txt").Base((uint64_t{1} << 48) | 30).Build(), false, false},
        {"folder by its standard information", folderBySi.Build(), true, true},
        {"folder by the header flag", testing::PlainFile(L"dir").Directory().Build(), true, true},
        {"standard information too short for attributes", shortSi.Build(), true, false},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        MftExtensionIndex extensions;
        const std::vector<MftFile> files = ParseOne(c.record, 12, extensions);
        ASSERT_EQ(files.size(), c.delivered ? 1u : 0u);
        if (c.delivered) {
            EXPECT_EQ(files[0].directory, c.directory);
        }
        // This includes the extension record, which names record 30 as its base, delivers nothing
        // and must leave nothing pending either.
        EXPECT_TRUE(extensions.pending.empty());
    }
}

// A false from the callback must come back as the parser's own answer. ParseOne cannot be used for
// this, since its callback answers true and it expects true.
TEST(MftRecords, TheCallbackAnswerIsTheRecordAnswer) {
    Bytes record = testing::PlainFile(L"stop.txt").Build();
    MftExtensionIndex extensions;
    int calls = 0;
    EXPECT_FALSE(ParseFileRecord(record.data(), 1024, 512, 3, extensions, [&](MftFile&&) {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace quorl::index
