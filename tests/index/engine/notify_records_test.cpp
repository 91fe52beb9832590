// Reading the records of a directory-change buffer: where each record's name lies, where the
// records end, and which damage stops the reading.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "index/engine/notify_records.h"
#include "tests/index/engine/notify_buffer_builder.h"

namespace quorl::index {
namespace {

using testing::NotifyBufferBuilder;
using testing::NotifyBytes;

// A record as the test compares it: the name is copied out as text, because a NotifyRecord only
// tells where in the buffer the name lies. The defaulted comparison lets whole vectors be checked
// in one EXPECT_EQ.
struct ReadRecord {
    uint32_t action = 0;
    std::wstring name;
    bool operator==(const ReadRecord&) const = default;
};

// Hands back the records read before the reader stopped, and in last the step that stopped it, so
// a case can check both what was kept and why reading ended.
std::vector<ReadRecord> ReadAll(const NotifyBytes& bytes, NotifyStep& last) {
    std::vector<ReadRecord> records;
    NotifyReader reader(bytes.data(), bytes.size());
    NotifyRecord record;
    while ((last = reader.Next(record)) == NotifyStep::Record) {
        // The length is counted in bytes and a wide character takes two on Windows, so 10 bytes
        // make the five letters of a.txt.
        std::wstring name(record.name_bytes / 2, L'\0');
        // The offset counts from the start of the buffer, not of the record. A name of no units
        // copies nothing.
        if (!name.empty()) std::memcpy(name.data(), bytes.data() + record.name_offset, record.name_bytes);
        records.push_back({record.action, name});
        // Ends the loop if the reader stops advancing. A record needs at least 16 bytes, so a
        // sound reading never gets here, and last would stay Record, which no case expects.
        if (records.size() > bytes.size()) break;
    }
    return records;
}

TEST(NotifyReader, ReadsRecordsUntilTheEndOrTheFirstDamage) {
    // Also the source of the two cuts below, to 15 bytes and to 35.
    const NotifyBytes two = NotifyBufferBuilder().Add(1, L"a.txt").Add(4, L"dir\\b").Build();
    // A bad name length loses its own record, while a bad next offset is found only on the step
    // after, so the record carrying it is still returned. A tail too short for a header counts as
    // End, not as damage.
    const struct {
        const char* name;
        NotifyBytes bytes;
        std::vector<ReadRecord> records;
        NotifyStep last;
    } cases[] = {
        {"one record", NotifyBufferBuilder().Add(3, L"x").Build(), {{3, L"x"}}, NotifyStep::End},
        {"two records", two, {{1, L"a.txt"}, {4, L"dir\\b"}}, NotifyStep::End},
        {"an empty buffer", {}, {}, NotifyStep::End},
        {"fewer than 16 bytes", NotifyBytes(two.begin(), two.begin() + 15), {}, NotifyStep::End},
        {"a name of no units", NotifyBufferBuilder().Add(2, L"").Build(), {{2, L""}}, NotifyStep::End},
        {"a name that fills the buffer", NotifyBufferBuilder().Add(1, L"abcd").NameLengthField(8).Build(),
         {{1, L"abcd"}}, NotifyStep::End},
        {"an odd name length", NotifyBufferBuilder().Add(1, L"abc").NameLengthField(5).Build(), {},
         NotifyStep::Malformed},
        {"a name past the buffer", NotifyBufferBuilder().Add(1, L"abcd").NameLengthField(10).Build(), {},
         NotifyStep::Malformed},
        {"a huge name length", NotifyBufferBuilder().Add(1, L"abcd").NameLengthField(0xFFFFFFFE).Build(), {},
         NotifyStep::Malformed},
        {"a next offset of 12", NotifyBufferBuilder().Add(1, L"a.txt").NextOffsetField(12).Add(1, L"b").Build(),
         {{1, L"a.txt"}}, NotifyStep::Malformed},
        {"a next offset past the data",
         NotifyBufferBuilder().Add(1, L"a.txt").NextOffsetField(1000).Add(1, L"b").Build(), {{1, L"a.txt"}},
         NotifyStep::Malformed},
        {"a next offset of exactly 16",
         NotifyBufferBuilder().Add(1, L"ab").NextOffsetField(16).Add(2, L"cd").Build(), {{1, L"ab"}, {2, L"cd"}},
         NotifyStep::End},
        {"a next offset that leaves a partial header", NotifyBytes(two.begin(), two.begin() + 20 + 15),
         {{1, L"a.txt"}}, NotifyStep::End},
        {"a next offset at the very end",
         NotifyBufferBuilder().Add(1, L"a.txt").NextOffsetField(24).Build(), {{1, L"a.txt"}}, NotifyStep::End},
    };
    for (const auto& c : cases) {
        NotifyStep last = NotifyStep::Record;
        EXPECT_EQ(ReadAll(c.bytes, last), c.records) << c.name;
        EXPECT_EQ(last, c.last) << c.name;
    }
}

TEST(NotifyReader, AnswersTheSameOnceItStopped) {
    // A name length of 3 is odd, so the first call already refuses the record. The second call
    // must repeat that answer and not go on or report End.
    const NotifyBytes bytes = NotifyBufferBuilder().Add(1, L"a").NameLengthField(3).Build();
    NotifyReader reader(bytes.data(), bytes.size());
    NotifyRecord record;
    EXPECT_EQ(reader.Next(record), NotifyStep::Malformed);
    EXPECT_EQ(reader.Next(record), NotifyStep::Malformed);
    // No buffer at all, though 64 bytes are claimed: the reader must answer End without trusting
    // the size.
    NotifyReader none(nullptr, 64);
    EXPECT_EQ(none.Next(record), NotifyStep::End);
}

}  // namespace
}  // namespace quorl::index
