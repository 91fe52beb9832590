/*
 * Checks the small pieces around a volume scan: the status text shown while indexing, the turning
 * of one file record into scan records, and the way a failed scan is reported. The first two are
 * plain calls with their results compared. The failure test starts a runtime log in a temporary
 * folder, reports failures through the engine, flushes, and reads the events back from the log's
 * file, so it covers both the thread's last error and what was written.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/volume_scan.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// The last count is the largest 64-bit value, which a signed conversion would print as -1.
TEST(FormatIndexingStatus, NamesTheDriveAndTheCount) {
    const struct {
        wchar_t drive;
        uint64_t count;
        const wchar_t* text;
    } cases[] = {
        {L'C', 150000, L"\u6B63\u5728\u7D22\u5F15 C: 150000 \u9879"},
        {L'D', 0, L"\u6B63\u5728\u7D22\u5F15 D: 0 \u9879"},
        {L'Z', 18446744073709551615ull, L"\u6B63\u5728\u7D22\u5F15 Z: 18446744073709551615 \u9879"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatIndexingStatus(c.drive, c.count), c.text) << c.count;
}

TEST(AppendScanRecords, GivesEachFurtherLinkARecordOfItsOwn) {
    MftFile file;
    // An NTFS file reference holds a sequence number in its top 16 bits and the record number
    // below: here 3 and 40. The expected records keep all 64 bits, links included.
    file.reference = (uint64_t{3} << 48) | 40;
    file.parent = 30;
    file.size = 5;
    file.lastWriteTime = 1234;
    file.name = L"a.txt";
    file.nameSpace = 3;
    file.links = {{31, L"b.txt"}, {32, L"c.txt"}};
    MftFile folder;
    folder.reference = 30;
    folder.parent = 5;
    folder.name = L"docs";
    folder.directory = true;
    folder.nameSpace = 1;

    std::vector<ScanRecord> records;
    bool limit = false;
    // Both calls append to the same vector: the file gives one record for its own name and one for
    // each of its two links, then the folder adds a fourth.
    ASSERT_TRUE(AppendScanRecords(std::move(file), records, limit));
    ASSERT_TRUE(AppendScanRecords(std::move(folder), records, limit));
    EXPECT_FALSE(limit);
    const struct {
        uint64_t reference;
        uint64_t parent;
        const wchar_t* name;
        uint64_t size;
        uint8_t directory;
        uint8_t name_space;
        uint8_t link;
    } expected[] = {
        {(uint64_t{3} << 48) | 40, 30, L"a.txt", 5, 0, 3, 0},
        {(uint64_t{3} << 48) | 40, 31, L"b.txt", 5, 0, 0xFF, 1},
        {(uint64_t{3} << 48) | 40, 32, L"c.txt", 5, 0, 0xFF, 1},
        {30, 5, L"docs", 0, 1, 1, 0},
    };
    ASSERT_EQ(records.size(), std::size(expected));
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(quorl::test::Narrow(expected[i].name));
        EXPECT_EQ(records[i].reference, expected[i].reference);
        EXPECT_EQ(records[i].parent, expected[i].parent);
        EXPECT_EQ(records[i].name, expected[i].name);
        EXPECT_EQ(records[i].size, expected[i].size);
        // The table has no column for the time: the folder's was never set and stays 0, while the
        // links share the file's 1234.
        EXPECT_EQ(records[i].lastWriteTime, expected[i].directory ? 0u : 1234u);
        EXPECT_EQ(records[i].directory, expected[i].directory);
        EXPECT_EQ(records[i].nameSpace, expected[i].name_space);
        EXPECT_EQ(records[i].isLink, expected[i].link);
        // No node exists yet at this stage, so every record starts without an id.
        EXPECT_EQ(records[i].nodeId, -1);
    }
}

class FailVolumeScanTest : public testing::Test {
protected:
    // Runs even when an assertion ends the test early, and before dir_ is destroyed, so the log is
    // stopped before its folder is removed.
    void TearDown() override { diag::RuntimeLog::Instance().Stop(); }

    // Keeps the order of the file, which the test relies on to tell its two failed scans apart.
    // The log has to be flushed first.
    std::vector<quorl::test::EventLine> EventsNamed(const std::string& name) const {
        const std::wstring file =
            dir_.Path() + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("scantest", GetCurrentProcessId());
        std::vector<quorl::test::EventLine> found;
        for (quorl::test::EventLine& line : quorl::test::ReadEventLines(file)) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    quorl::test::TempDir dir_;
};

TEST_F(FailVolumeScanTest, RecordsThePhaseAndSetsTheLastError) {
    ASSERT_TRUE(diag::StartRuntimeLog(dir_.Path(), "scantest"));
    const struct {
        // The error picks the event: ERROR_OPERATION_ABORTED is recorded as cancelled with
        // severity 0, the others as failed with severity 2. An error of 0 is recorded as
        // ERROR_READ_FAULT, so a failure cannot look like success to a caller that asks for the
        // last error.
        const char* event;
        wchar_t drive;
        uint64_t records;
        uint32_t error;
        uint32_t phase;
        uint32_t recorded_error;
        uint64_t severity;
    } cases[] = {
        {"index_volume_scan_failed", L'C', 1200, ERROR_INVALID_DATA, 7, ERROR_INVALID_DATA, 2},
        {"index_volume_scan_cancelled", L'D', 50000, ERROR_OPERATION_ABORTED, 2, ERROR_OPERATION_ABORTED, 0},
        {"index_volume_scan_failed", L'E', 0, 0, 1, ERROR_READ_FAULT, 2},
    };
    const uint64_t operation = diag::NewOperationId();
    {
        // The operation id is not passed to FailVolumeScan; the events must pick it up from this
        // scope.
        const diag::CurrentOperationScope scope(operation);
        for (const auto& c : cases) {
            // Cleared so that a value left by an earlier case cannot satisfy the check.
            SetLastError(0);
            EXPECT_FALSE(Engine::FailVolumeScan(c.drive, c.records, c.error, c.phase));
            EXPECT_EQ(GetLastError(), c.recorded_error) << c.phase;
        }
    }
    ASSERT_TRUE(diag::FlushRuntimeLog(10000));
    std::vector<quorl::test::EventLine> failed = EventsNamed("index_volume_scan_failed");
    std::vector<quorl::test::EventLine> cancelled = EventsNamed("index_volume_scan_cancelled");
    ASSERT_EQ(failed.size(), 2u);
    ASSERT_EQ(cancelled.size(), 1u);
    // The events were read back by name, so this puts them into the order of the cases again:
    // failed, cancelled, failed.
    const quorl::test::EventLine* lines[] = {&failed[0], &cancelled[0], &failed[1]};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const quorl::test::EventLine& line = *lines[i];
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(line.severity, c.severity);
        EXPECT_EQ(line.Keys(), (std::vector<std::string>{"operation", "drive", "phase", "records", "limit", "error"}));
        EXPECT_EQ(line.Field("operation"), operation);
        EXPECT_EQ(line.Field("drive"), static_cast<uint64_t>(c.drive));
        EXPECT_EQ(line.Field("phase"), c.phase);
        EXPECT_EQ(line.Field("records"), c.records);
        // The limit is not among the arguments and is the same for all three: 64 below the largest
        // int32_t.
        EXPECT_EQ(line.Field("limit"), 2147483583u);
        EXPECT_EQ(line.Field("error"), c.recorded_error);
    }
}

}  // namespace
}  // namespace quorl::index
