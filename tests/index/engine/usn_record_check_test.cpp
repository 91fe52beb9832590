// The hand-made change-journal records and the checks every record passes before its name is read.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "index/engine/usn_record_check.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::UsnReadBuffer;
using testing::UsnRecordBuilder;

// The two numbers differ in both their high and low parts, so a record with file and parent
// swapped fails the comparisons.
constexpr uint64_t kReference = 0x0003000000000123;
constexpr uint64_t kParent = 0x0005000000000005;

// Copies the 60 fixed bytes into a local struct, which avoids reading the byte vector through a
// cast pointer. Shorter input leaves the remaining fields zero, and FileName itself is never
// filled.
USN_RECORD_V2 HeaderOf(const Bytes& bytes) {
    USN_RECORD_V2 header{};
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), offsetof(USN_RECORD_V2, FileName)));
    return header;
}

// Follows the record's own offset and length without checking them, so it suits only records whose
// name lies inside the bytes and has an even length.
std::wstring NameOf(const Bytes& bytes) {
    const USN_RECORD_V2 header = HeaderOf(bytes);
    std::wstring name(header.FileNameLength / 2, L'\0');
    std::memcpy(name.data(), bytes.data() + header.FileNameOffset, header.FileNameLength);
    return name;
}

TEST(UsnRecordBuilder, WritesTheRecordAsTheJournalReturnsIt) {
    const Bytes bytes = UsnRecordBuilder(kReference, kParent, L"a.txt")
                            .Reason(USN_REASON_FILE_CREATE | USN_REASON_CLOSE)
                            .Directory()
                            .Usn(4096)
                            .TimeStamp(0x01DA000000000000)
                            .Build();
    ASSERT_EQ(bytes.size(), 72u);  // 60 fixed bytes and 10 of the name, padded to 8
    const USN_RECORD_V2 header = HeaderOf(bytes);
    EXPECT_EQ(header.RecordLength, 72u);
    EXPECT_EQ(header.MajorVersion, 2);
    EXPECT_EQ(header.MinorVersion, 0);
    EXPECT_EQ(header.FileReferenceNumber, kReference);
    EXPECT_EQ(header.ParentFileReferenceNumber, kParent);
    EXPECT_EQ(header.Usn, 4096);
    EXPECT_EQ(static_cast<uint64_t>(header.TimeStamp.QuadPart), 0x01DA000000000000u);
    EXPECT_EQ(header.Reason, USN_REASON_FILE_CREATE | USN_REASON_CLOSE);
    EXPECT_EQ(header.FileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(header.FileNameLength, 10);
    EXPECT_EQ(header.FileNameOffset, 60);
    EXPECT_EQ(NameOf(bytes), L"a.txt");
    // The name ends at 60 + 10 = 70, so bytes 70 and 71 are the padding.
    EXPECT_EQ(bytes[70], 0);
    EXPECT_EQ(bytes[71], 0);

    // Four name bytes at offset 64 end at 68, which pads to 72. NameOf finds the name only if the
    // header carries the moved offset.
    const Bytes moved = UsnRecordBuilder(kReference, kParent, L"ab").NameOffset(64).Build();
    EXPECT_EQ(moved.size(), 72u);
    EXPECT_EQ(NameOf(moved), L"ab");

    const Bytes buffer = UsnReadBuffer(0x1122334455667788, {bytes, moved});
    ASSERT_EQ(buffer.size(), 8u + 72u + 72u);
    int64_t next_usn = 0;
    std::memcpy(&next_usn, buffer.data(), sizeof(next_usn));
    EXPECT_EQ(next_usn, 0x1122334455667788);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), buffer.begin() + 8));
    // The second record starts at 8 + 72 = 80, straight after the first.
    EXPECT_TRUE(std::equal(moved.begin(), moved.end(), buffer.begin() + 80));
}

// Runs the check over a table of records, most with a single thing wrong, so that the expected
// fault shows which rule refused them. Passing rows sit beside failing ones at the limits: a
// 12-byte name at 60 ends exactly at 72 and passes, while a claimed length of 14 reaches 74 and is
// NameOutside.
TEST(UsnRecordCheck, RefusesEveryRecordWhoseLengthsOrNameDoNotFit) {
    const auto record = [](std::wstring_view name) { return UsnRecordBuilder(kReference, kParent, name); };
    const struct {
        const char* what;
        Bytes bytes;
        size_t available;  // SIZE_MAX: all of the bytes
        // None marks a row that must pass. The value also pins which fault is reported: a length
        // of 60 is expected as UnalignedLength, not BadLength, so it is not too small, only no
        // multiple of 8.
        UsnRecordFault fault;
    } cases[] = {
        {"a file's record", record(L"a.txt").Build(), SIZE_MAX, UsnRecordFault::None},
        {"an empty name", record(L"").Build(), SIZE_MAX, UsnRecordFault::None},
        {"the name at a later even offset", record(L"ab").NameOffset(66).Build(), SIZE_MAX, UsnRecordFault::None},
        {"the name ending exactly at the record's end", record(L"abcdef").NameLengthField(12).Build(), SIZE_MAX,
         UsnRecordFault::None},
        {"a name of the record's padding too", record(L"abcdef").NameLengthField(14).Build(), SIZE_MAX,
         UsnRecordFault::NameOutside},
        {"an empty name at the record's end", record(L"").NameOffset(64).Build(), SIZE_MAX, UsnRecordFault::None},
        {"more bytes remain than the record has", record(L"a").Build(), 4096, UsnRecordFault::None},
        {"59 bytes remain", record(L"a").Build(), 59, UsnRecordFault::TooShort},
        {"nothing remains", record(L"a").Build(), 0, UsnRecordFault::TooShort},
        {"version 3.0", record(L"a").Version(3, 0).Build(), SIZE_MAX, UsnRecordFault::Version},
        {"version 2.1", record(L"a").Version(2, 1).Build(), SIZE_MAX, UsnRecordFault::Version},
        {"version 1.0", record(L"a").Version(1, 0).Build(), SIZE_MAX, UsnRecordFault::Version},
        {"length 0", record(L"a").RecordLengthField(0).Build(), SIZE_MAX, UsnRecordFault::BadLength},
        {"length 56", record(L"a").RecordLengthField(56).Build(), SIZE_MAX, UsnRecordFault::BadLength},
        {"length past the remaining bytes", record(L"a").RecordLengthField(72).Build(), SIZE_MAX,
         UsnRecordFault::BadLength},
        {"a whole record cut off by the buffer's end", record(L"a.txt").Build(), 64, UsnRecordFault::BadLength},
        {"length 68", record(L"abcdefgh").RecordLengthField(68).Build(), SIZE_MAX, UsnRecordFault::UnalignedLength},
        {"length 60 on a record of 64 bytes", record(L"").RecordLengthField(60).Build(), SIZE_MAX,
         UsnRecordFault::UnalignedLength},
        {"name offset 58", record(L"ab").NameOffset(58).Build(), SIZE_MAX, UsnRecordFault::BadNameOffset},
        {"name offset 0", record(L"ab").NameOffset(0).Build(), SIZE_MAX, UsnRecordFault::BadNameOffset},
        {"an odd name offset", record(L"ab").NameOffset(61).Build(), SIZE_MAX, UsnRecordFault::BadNameOffset},
        {"a name offset past the record", record(L"").NameOffset(72).RecordLengthField(64).Build(), SIZE_MAX,
         UsnRecordFault::BadNameOffset},
        {"an odd name length", record(L"abc").NameLengthField(5).Build(), SIZE_MAX, UsnRecordFault::OddNameLength},
        {"a name longer than the record", record(L"a").NameLengthField(0xFFFE).Build(), SIZE_MAX,
         UsnRecordFault::NameOutside},
        {"a name running one unit past the record", record(L"").NameOffset(62).NameLengthField(4).Build(), SIZE_MAX,
         UsnRecordFault::NameOutside},
    };
    for (const auto& test : cases) {
        // Names the row in a failure message, which would otherwise give only the line inside the
        // loop.
        SCOPED_TRACE(test.what);
        // The record lies in a buffer of exactly the bytes that may be read (zeros past the
        // record's own), one byte off any alignment.
        const size_t given = test.available == SIZE_MAX ? test.bytes.size() : test.available;
        // The extra byte in front shifts the record to an odd address. It also keeps the vector
        // non-empty when given is 0, so data() + 1 is still a valid end pointer.
        Bytes buffer(given + 1, 0);
        std::memcpy(buffer.data() + 1, test.bytes.data(), std::min(given, test.bytes.size()));
        EXPECT_EQ(CheckUsnRecordV2(buffer.data() + 1, given), test.fault);
    }
    // The size alone would be enough for a record, so the null pointer must be what causes the
    // refusal.
    EXPECT_EQ(CheckUsnRecordV2(nullptr, 4096), UsnRecordFault::TooShort);
}

// Walks a buffer the way a reader does, passing what remains at each step. Both records take 80
// bytes, so the buffer shrinks from 168 to 160. The first sees 152 bytes and passes; the second
// sees 72, enough for its header but less than the 80 it claims, hence BadLength and not TooShort.
TEST(UsnRecordCheck, EachRecordOfAReadBufferIsCheckedAgainstWhatRemains) {
    const Bytes first = UsnRecordBuilder(kReference, kParent, L"first.txt").Build();
    const Bytes second = UsnRecordBuilder(kReference + 1, kParent, L"second.txt").Build();
    Bytes buffer = UsnReadBuffer(8192, {first, second});
    buffer.resize(buffer.size() - 8);  // the last record loses its tail

    size_t offset = 8;
    EXPECT_EQ(CheckUsnRecordV2(buffer.data() + offset, buffer.size() - offset), UsnRecordFault::None);
    // The step comes from the record's own length field, which may be used here because the check
    // has just accepted it.
    offset += HeaderOf(first).RecordLength;
    EXPECT_EQ(CheckUsnRecordV2(buffer.data() + offset, buffer.size() - offset), UsnRecordFault::BadLength);
}

// Whatever the damage, a record that passes has its name inside its own bytes, and those inside
// what may be read.
TEST(UsnRecordCheck, SeededDamageNeverPassesANameOutsideTheRecord) {
    // 16 units make 32 name bytes, so the record ends at 92 and is padded to 96.
    const Bytes intact = UsnRecordBuilder(kReference, kParent, L"some folder name").Directory().Build();
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    std::mt19937 random(20261221);
    size_t passed = 0;
    for (int round = 0; round < 20000; ++round) {
        Bytes bytes = intact;
        const int changes = 1 + static_cast<int>(random() % 4);
        // About a third of the changes hit any byte, a third bytes 0 to 7 (record length and
        // version) and a third bytes 56 to 59 (name length and offset). Two changes may hit the
        // same byte, and a new value may equal the old one, so some rounds leave the record
        // intact.
        for (int change = 0; change < changes; ++change) {
            // Most damage goes to the lengths and offsets, where it matters.
            const size_t at = random() % 3 == 0 ? random() % bytes.size() : (random() % 2 == 0 ? random() % 8 : 56 + random() % 4);
            bytes[at] = static_cast<unsigned char>(random());
        }
        // Half the rounds offer the whole record, the others a random count from 0 up to and
        // including its size.
        const size_t available = random() % 2 == 0 ? bytes.size() : random() % (bytes.size() + 1);
        // Which fault is reported does not matter here; only records that pass have promises to
        // keep.
        if (CheckUsnRecordV2(bytes.data(), available) != UsnRecordFault::None) continue;
        ++passed;
        const USN_RECORD_V2 header = HeaderOf(bytes);
        // Checked from the outside in: the record within the readable bytes, then the name's end
        // within the record, then its start past the fixed header.
        ASSERT_LE(header.RecordLength, available);
        ASSERT_LE(static_cast<size_t>(header.FileNameOffset) + header.FileNameLength, header.RecordLength);
        ASSERT_GE(header.FileNameOffset, kUsnRecordV2FixedBytes);
    }
    // Without this, a check that refused everything would skip each round and the test would pass
    // having compared nothing.
    EXPECT_GT(passed, 0u);
}

}  // namespace
}  // namespace quorl::index
