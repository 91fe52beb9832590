// The check of a whole journal read's records before any of them is kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "index/engine/usn_buffer_check.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::UsnRecordBuilder;

constexpr uint64_t kCheckedParent = 0x0005000000000005ull;

// Returns the builder rather than its bytes, so a case can spoil one header field before calling
// Build().
UsnRecordBuilder Named(const wchar_t* name) { return UsnRecordBuilder(0x10002, kCheckedParent, name); }

// Adds no padding between records: the next one is found by the length of the one before, so a gap
// would be read as a header.
Bytes Joined(const std::vector<Bytes>& records) {
    Bytes bytes;
    for (const Bytes& record : records) bytes.insert(bytes.end(), record.begin(), record.end());
    return bytes;
}

TEST(UsnBufferCheck, TakesWholeVersion2RecordsUpToTheEndAndNothingElse) {
    const Bytes a = UsnRecordBuilder(0x10001, kCheckedParent, L"a.txt").Build();
    const Bytes b = UsnRecordBuilder(0x10002, kCheckedParent, L"a much longer name.txt").Build();
    Bytes cut = Joined({a, b});
    // Takes the end off b only; its length field still states the full size and so reaches past
    // the buffer.
    cut.resize(cut.size() - 8);
    Bytes trailing = Joined({a});
    // Four bytes cannot hold a record's 60-byte fixed part, so a check that stopped after the last
    // good record would miss them.
    trailing.resize(trailing.size() + 4, 0);
    // Most damaged rows put a good record first, so checking only the first is not enough. Length
    // 68 covers the fixed part and, with a behind it, stays inside the buffer, leaving only the
    // multiple-of-8 rule to refuse it.
    const struct {
        const char* name;
        Bytes records;
        bool whole;
    } cases[] = {
        {"no records", {}, true},
        {"one record", a, true},
        {"two records", Joined({a, b}), true},
        {"fillers of a full read", Joined(testing::UsnFillerRecords(testing::kUsnReadRecordBytes)), true},
        {"the last record cut short", cut, false},
        {"bytes after the last record", trailing, false},
        {"a record of length 0", Joined({a, Named(L"b").RecordLengthField(0).Build()}), false},
        {"a length not a multiple of 8", Joined({Named(L"b").RecordLengthField(68).Build(), a}), false},
        {"a version 3 record", Joined({a, Named(L"b").Version(3, 0).Build()}), false},
        {"a version 2.1 record", Joined({Named(L"b").Version(2, 1).Build()}), false},
        {"a name outside its record", Joined({a, Named(L"b").NameLengthField(0x200).Build()}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UsnRecordsWellFormed(c.records.data(), c.records.size()), c.whole);
    }
    EXPECT_FALSE(UsnRecordsWellFormed(nullptr, 8));
    // With size 0 the pointer does not matter, as an empty vector's data() may be null.
    EXPECT_TRUE(UsnRecordsWellFormed(nullptr, 0));
}

}  // namespace
}  // namespace quorl::index
