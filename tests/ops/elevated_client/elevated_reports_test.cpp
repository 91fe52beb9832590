/*
 * Writes progress, conflict and result reports with elevated::Writer and reads them back with
 * elevated::Reader. The progress test also checks raw byte positions, because a writer and a
 * reader that were wrong in the same way would still agree with each other. Complete() is asked
 * after each read: it turns false for an unacceptable value, for leftover bytes and for input that
 * ends too early.
 */
#include "ops/elevated_client/elevated_reports.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorl::ops {
namespace {

// Neighbouring fields hold different values, so two that change places are noticed. The test calls
// this twice, for the input and again for the expected values.
OpStatus ReportedStatus() {
    OpStatus status;
    status.phase = 3;
    status.percent = 50;
    // All eight bytes differ, so a lost half or a changed byte order shows.
    status.bytesTotal = 0x1122334455667788ull;
    status.bytesDone = 2;
    status.itemsTotal = 3;
    status.itemsDone = 4;
    // This rate and the peak rate below are exact in binary, so they can be compared with plain
    // equality.
    status.byteRate = 1.5;
    status.peakByteRate = 2.25;
    status.secondsRemaining = 5;
    status.cancellable = false;
    status.currentItem = L"a.txt";
    status.title = L"Copying 12 items";
    // Four characters outside ASCII, which a conversion to a narrow code page could lose.
    status.message = L"\u6b63\u5728\u590d\u5236";
    return status;
}

TEST(ElevatedReportsTest, ProgressCrossesFieldForField) {
    elevated::Writer writer;
    AppendElevatedProgress(writer, ReportedStatus());
    ASSERT_TRUE(writer.ok());
    const std::vector<uint8_t>& bytes = writer.bytes();
    // Each of the three strings takes four bytes plus two per character. With 5, 16 and 4
    // characters that makes 12 + 50 = 62 bytes after the fixed part.
    ASSERT_EQ(bytes.size(), elevated::kProgressFixedBytes + 3 * 4 + 2 * (5 + 16 + 4));
    // Fixed offsets of the wire: phase at 0, percent at 4, bytes total at 8, cancellable at 64.
    uint32_t phase = 0;
    float percent = 0;
    uint64_t bytes_total = 0;
    // Starts at a value the wire should not hold, so that the zero expected below must have come
    // from the buffer.
    uint32_t cancellable = 9;
    std::memcpy(&phase, bytes.data(), 4);
    std::memcpy(&percent, bytes.data() + 4, 4);
    std::memcpy(&bytes_total, bytes.data() + 8, 8);
    std::memcpy(&cancellable, bytes.data() + 64, 4);
    EXPECT_EQ(phase, 3u);
    EXPECT_EQ(percent, 50.0f);
    EXPECT_EQ(bytes_total, 0x1122334455667788ull);
    EXPECT_EQ(cancellable, 0u);

    elevated::Reader reader(bytes);
    const OpStatus read = ReadElevatedProgress(reader);
    EXPECT_TRUE(reader.Complete());
    const OpStatus expected = ReportedStatus();
    EXPECT_EQ(read.phase, expected.phase);
    EXPECT_EQ(read.percent, expected.percent);
    EXPECT_EQ(read.bytesTotal, expected.bytesTotal);
    EXPECT_EQ(read.bytesDone, expected.bytesDone);
    EXPECT_EQ(read.itemsTotal, expected.itemsTotal);
    EXPECT_EQ(read.itemsDone, expected.itemsDone);
    EXPECT_EQ(read.byteRate, expected.byteRate);
    EXPECT_EQ(read.peakByteRate, expected.peakByteRate);
    EXPECT_EQ(read.secondsRemaining, expected.secondsRemaining);
    EXPECT_EQ(read.cancellable, expected.cancellable);
    EXPECT_EQ(read.currentItem, expected.currentItem);
    EXPECT_EQ(read.title, expected.title);
    EXPECT_EQ(read.message, expected.message);
}

// Phase 8 is the highest one accepted and 9 the first one refused. The trailing case uses a valid
// phase, so the extra byte alone must make it fail.
TEST(ElevatedReportsTest, ProgressWithAnUnknownPhaseOrExtraBytesIsInvalid) {
    struct Case {
        const char* name;
        uint32_t phase;
        bool trailing;
        bool valid;
    };
    const Case cases[] = {
        {"phase 0", 0, false, true},
        {"phase 8", 8, false, true},
        {"phase 9", 9, false, false},
        {"one trailing byte", 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpStatus status = ReportedStatus();
        status.phase = c.phase;
        elevated::Writer writer;
        AppendElevatedProgress(writer, status);
        if (c.trailing) writer.AppendRaw("\0", 1);
        elevated::Reader reader(writer.bytes());
        // The returned status is ignored; only the state left in the reader counts.
        ReadElevatedProgress(reader);
        EXPECT_EQ(reader.Complete(), c.valid);
    }
    // Zeros for the fixed part and nothing after it. Phase 0 is valid, as the first case shows, so
    // the refusal comes from the strings that are not there.
    std::vector<uint8_t> cut(elevated::kProgressFixedBytes);
    elevated::Reader short_reader(cut);
    ReadElevatedProgress(short_reader);
    EXPECT_FALSE(short_reader.Complete());
}

// The sequence goes in as 99 and comes out as 0, so a caller can't rely on this report to carry
// it.
TEST(ElevatedReportsTest, ConflictQuestionCrossesWithoutItsSequence) {
    ConflictItemInfo info;
    info.promptId = 41;
    info.sequence = 99;
    info.sourcePath = L"C:\\a\\report.txt";
    info.targetPath = L"D:\\b\\report.txt";
    info.sourceSize = 10;
    info.targetSize = 20;
    info.sourceWriteTime = 30;
    info.targetWriteTime = 40;
    // The two flags differ, so that reading them in the wrong order would show.
    info.sourceIsFolder = false;
    info.targetIsFolder = true;
    info.conflictsAhead = 2;
    elevated::Writer writer;
    AppendElevatedConflict(writer, info);
    // Both paths have 15 characters: 56 + 2 * (4 + 30) = 124 bytes.
    EXPECT_EQ(writer.bytes().size(), 56u + 2 * (4 + 2 * 15));
    elevated::Reader reader(writer.bytes());
    const ConflictItemInfo read = ReadElevatedConflict(reader);
    EXPECT_TRUE(reader.Complete());
    EXPECT_EQ(read.promptId, 41u);
    EXPECT_EQ(read.sequence, 0u);
    EXPECT_EQ(read.sourcePath, info.sourcePath);
    EXPECT_EQ(read.targetPath, info.targetPath);
    EXPECT_EQ(read.sourceSize, 10u);
    EXPECT_EQ(read.targetSize, 20u);
    EXPECT_EQ(read.sourceWriteTime, 30u);
    EXPECT_EQ(read.targetWriteTime, 40u);
    EXPECT_FALSE(read.sourceIsFolder);
    EXPECT_TRUE(read.targetIsFolder);
    EXPECT_EQ(read.conflictsAhead, 2u);
}

// 0x800704C7 has its top bit set and is negative as int32_t. The two flags differ, so swapping
// them would fail.
TEST(ElevatedReportsTest, ResultCrossesAndKeepsItsSign) {
    elevated::Writer writer;
    AppendElevatedResult(writer, {static_cast<int32_t>(0x800704C7), true, false, L"Canceled"});
    elevated::Reader reader(writer.bytes());
    const ElevatedResultReport read = ReadElevatedResult(reader);
    EXPECT_TRUE(reader.Complete());
    EXPECT_EQ(read.hr, static_cast<int32_t>(0x800704C7));
    EXPECT_TRUE(read.cancelled);
    EXPECT_FALSE(read.changed);
    EXPECT_EQ(read.message, L"Canceled");
}

}  // namespace
}  // namespace quorl::ops
