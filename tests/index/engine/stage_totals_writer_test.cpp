// The snapshots of the stage totals while index diagnostics are on: one line per minute in the
// timing log of the index folder unless forced, with every member in its place, and the log kept
// to about 1 MiB. The program turns the diagnostics on before anything reads the switch.

#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "common/file_time.h"
#include "core/version.h"
#include "index/engine/index_directory.h"
#include "index/engine/stage_totals_writer.h"
#include "index/host/index_diagnostics.h"
#include "index/host/stage_totals.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/timing_log_lines.h"
#include "tests/index/host/compact_json.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

// The switch is read once per process, so this program turns it on before anything asks.
const bool g_timing_diagnostics_on = SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1") != 0;

// Gives the system time as one 64-bit number, so that a test can take it before and after a write
// and expect the line's stamp to lie between the two.
uint64_t FileTimeNow() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now);
}

// Every member of a line in the order it is written, by its path.
std::vector<std::string> ExpectedLinePaths() {
    // The list is compared whole, so a member that is added, dropped or moved in the writer has to
    // change here too. It comes to 166 paths: 6 at the top, 9 stages of 8 members, 19 retained
    // figures, 6 points of 7 figures, 17 for merges and 10 for the name pool.
    std::vector<std::string> paths = {"event", "pid", "role", "version", "build", "timestamp_filetime"};
    // The order matters: wait, journal and merge stand at positions 0, 2 and 5, the same numbers
    // by which the stage events name them.
    const char* const stages[] = {"wait",  "topology", "journal",  "notify",           "delta_flush",
                                  "merge", "rebuild",  "recovery", "name_pool_compact"};
    for (const char* stage : stages) {
        for (const char* member :
             {"calls", "wall_us", "cpu_us", "changes", "errors", "last_error", "reason", "volume_letter"}) {
            paths.push_back(std::string("stages.") + stage + "." + member);
        }
    }
    for (const char* figure :
         {"containers_tick", "feed_records", "feed_page_capacity_bytes", "history_records",
          "history_vector_capacity_bytes", "history_tick", "flush_snapshot_records", "aggregate_mapped_file_bytes",
          "shard_mapped_file_bytes", "overlay_nodes", "overlay_patches", "usn_streams", "usn_queue_packets",
          "usn_queue_payload_bytes", "usn_queue_capacity_bytes", "usn_queue_charged_bytes",
          "usn_sum_stream_peak_capacity_bytes", "usn_sum_stream_peak_charged_bytes", "usn_queue_overflows"}) {
        paths.push_back(std::string("memory.retained.") + figure);
    }
    for (const char* point : {"change_flush_before", "change_flush_snapshot", "change_flush_after", "merge_before",
                              "merge_flattened", "timing_flush"}) {
        for (const char* figure : {"calls", "failures", "tick", "working_set_bytes", "private_commit_bytes",
                                   "max_working_set_bytes", "max_private_commit_bytes"}) {
            paths.push_back(std::string("memory.points.") + point + "." + figure);
        }
    }
    for (const char* figure : {"attempts", "deleted_triggers", "structural_triggers", "delta_triggers",
                               "quiet_triggers", "forced_triggers", "tick", "since_previous_ms", "last_wall_us",
                               "last_committed", "nodes", "deleted", "base_pool_chars", "pool_chars",
                               "pool_waste_chars", "struct_changes", "delta_bytes"}) {
        paths.push_back(std::string("maintenance.merge.") + figure);
    }
    for (const char* figure : {"attempts", "successes", "failures", "tick", "waste_chars", "before_chars",
                               "after_chars", "before_capacity_bytes", "after_capacity_bytes", "reclaimed_chars"}) {
        paths.push_back(std::string("maintenance.name_pool.") + figure);
    }
    return paths;
}

// "yyyyMMddTHHmmssZ-" and eight upper-case hexadecimal digits.
bool IsBuildStamp(const std::string& text) {
    // The length is tested first, so the fixed positions after it can be read. Digits fill 0 to 7
    // and 9 to 14, hexadecimal digits 17 to 24, and the separators at 8, 15 and 16 are settled
    // here, which is why the loop passes over them.
    if (text.size() != 25 || text[8] != 'T' || text[15] != 'Z' || text[16] != '-') return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the form is checked, not the calendar: 99999999T999999Z-0000000A would pass.
        if (i < 8 || (i > 8 && i < 15)) {
            if (c < '0' || c > '9') return false;
        } else if (i > 16 && !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

class StageTotalsWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The first check shows that the variable was set, the second that the switch was read
        // after that and not before.
        ASSERT_TRUE(g_timing_diagnostics_on);
        ASSERT_TRUE(IndexDiagnosticsEnabled());
    }

    std::vector<std::string> Lines() const { return test::TimingLogLines(folder_.Path()); }
    // The leaves of the log's only line.
    std::vector<test::JsonLeaf> OnlyLine() const {
        const std::vector<std::string> lines = Lines();
        EXPECT_EQ(lines.size(), 1u);
        // A function that returns a value cannot use ASSERT, so it records the failure and hands
        // back no leaves; lookups by the caller then find nothing.
        if (lines.size() != 1) return {};
        const auto leaves = test::CompactJsonReader::Read(lines[0]);
        EXPECT_TRUE(leaves.has_value()) << lines[0];
        return leaves.value_or(std::vector<test::JsonLeaf>{});
    }

    test_merge::IndexFolder folder_;
    test::FakeVolumeAccess clocks_;
    StageTotals totals_;
};

TEST_F(StageTotalsWriterTest, TheFirstSnapshotIsWrittenAtOnceThenOnceAMinuteUnlessForced) {
    const struct {
        const char* name;
        // Time passed since the step before, not since the last line written.
        uint64_t advance_ms;
        bool force;
        bool written;
    } steps[] = {
        {"the first snapshot", 0, false, true},
        {"a millisecond short of the minute", 59999, false, false},
        {"forced within the minute", 0, true, true},
        {"a millisecond short of a minute after the forced one", 59999, false, false},
        {"a full minute after the forced one", 1, false, true},
        {"at once after that", 0, false, false},
        {"forced at the same tick", 0, true, true},
        {"an hour later", 3600000, false, true},
    };
    size_t lines = 0;
    uint64_t last_write = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        clocks_.AdvanceTick(step.advance_ms);
        WriteStageTotals(totals_, step.force, clocks_);
        // A call that writes nothing must leave last_write_tick alone; if it moved the tick,
        // frequent calls would keep putting off the next line.
        if (step.written) {
            lines += 1;
            last_write = clocks_.GetTickCount64();
        }
        EXPECT_EQ(Lines().size(), lines);
        EXPECT_EQ(totals_.last_write_tick, last_write);
        EXPECT_EQ(totals_.memory.Point(MemoryPoint::TimingFlush).calls, lines) << "one sample per line";
    }
}

TEST_F(StageTotalsWriterTest, TheLineHoldsEveryMemberInOrder) {
    StageSlot& journal = totals_.Stage(StageId::Journal);
    // The values are, in order, calls, wall_us, cpu_us, changes, errors, last_error, the volume
    // tag and the reason. The error of -1 is there to show that it is written unsigned, as
    // 4294967295.
    journal = {3, 40, 30, 7, 2, -1, L'C', "apply"};
    // A volume tag of 0 means that the stage ran for no single volume.
    totals_.Stage(StageId::Merge) = {1, 900, 800, 6, 0, 0, 0, "structural_threshold"};
    totals_.memory.feed_records = 5;
    totals_.memory.usn_queue_overflows = 9;
    totals_.maintenance.merge.last_committed = true;
    totals_.maintenance.merge.last_wall_us = 1234;
    totals_.maintenance.name_pool.reclaimed_chars = 77;

    // The stamp inside the line is taken between these two readings, so it can be checked without
    // knowing its exact value.
    const uint64_t before = FileTimeNow();
    WriteStageTotals(totals_, false, clocks_);
    const uint64_t after = FileTimeNow();
    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(test::TimingLogPath(folder_.Path()), bytes));
    // The first LF being the last byte rules out both a second line and an unfinished one.
    EXPECT_EQ(bytes.find('\n'), bytes.size() - 1) << "one line, ended by one LF";
    // Searching the whole line works because none of the texts in it contains a space either.
    EXPECT_EQ(bytes.find(' '), std::string::npos) << "written compactly";

    const std::vector<test::JsonLeaf> leaves = OnlyLine();
    std::vector<std::string> paths;
    for (const test::JsonLeaf& leaf : leaves) paths.push_back(leaf.path);
    // One comparison covers missing members, extra ones and their order.
    EXPECT_EQ(paths, ExpectedLinePaths());

    // A path that is not there yields a text that no expected value equals, so the failure says
    // what is wrong.
    const auto value = [&](const char* path) { return test::LeafValue(leaves, path).value_or("(missing)"); };
    EXPECT_EQ(value("event"), "filename_timing");
    EXPECT_EQ(value("pid"), std::to_string(GetCurrentProcessId()));
    EXPECT_EQ(value("role"), "filename_user");
    EXPECT_EQ(value("version"), kProgramVersionA);
    EXPECT_EQ(value("build"), kBuildIdA);
    // Equality with the constant alone would accept a badly formed constant, so its form is
    // checked as well.
    EXPECT_TRUE(IsBuildStamp(value("build"))) << value("build");
    const uint64_t stamp = std::stoull(value("timestamp_filetime"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);

    const struct {
        const char* path;
        const char* value;
    } members[] = {
        {"stages.journal.calls", "3"},
        {"stages.journal.wall_us", "40"},
        {"stages.journal.cpu_us", "30"},
        {"stages.journal.changes", "7"},
        {"stages.journal.errors", "2"},
        {"stages.journal.last_error", "4294967295"},
        {"stages.journal.reason", "apply"},
        {"stages.journal.volume_letter", "C"},
        {"stages.merge.reason", "structural_threshold"},
        {"stages.merge.wall_us", "900"},
        // A stage never recorded is still written, with zero counters and empty texts.
        {"stages.notify.calls", "0"},
        {"stages.notify.wall_us", "0"},
        {"stages.notify.errors", "0"},
        {"stages.notify.last_error", "0"},
        {"stages.notify.reason", ""},
        {"stages.notify.volume_letter", ""},
        {"memory.retained.feed_records", "5"},
        {"memory.retained.usn_queue_overflows", "9"},
        {"memory.retained.containers_tick", "0"},
        {"memory.points.timing_flush.calls", "1"},
        {"memory.points.timing_flush.failures", "0"},
        {"memory.points.merge_before.calls", "0"},
        {"maintenance.merge.last_committed", "1"},
        {"maintenance.merge.last_wall_us", "1234"},
        {"maintenance.name_pool.reclaimed_chars", "77"},
    };
    for (const auto& member : members) EXPECT_EQ(value(member.path), member.value) << member.path;
    // The memory sample is taken first, so the line reports its own sample: the very first line
    // already shows 1 call and a working set above zero.
    EXPECT_NE(value("memory.points.timing_flush.working_set_bytes"), "0") << "sampled before the line was built";
    for (const test::JsonLeaf& leaf : leaves) {
        // Just these members are quoted texts. All others must be bare numbers, including
        // last_committed, whose true is written as 1.
        const bool text = leaf.path.ends_with(".reason") || leaf.path.ends_with(".volume_letter") ||
                          leaf.path == "event" || leaf.path == "role" || leaf.path == "version" ||
                          leaf.path == "build";
        EXPECT_EQ(leaf.text, text) << leaf.path;
    }
}

TEST_F(StageTotalsWriterTest, OnlyAnUpperCaseDriveLetterIsWrittenAsTheVolume) {
    // '@' and '[' are the characters just before 'A' and just after 'Z', so they catch a range
    // that is off by one. 0x0143 has the low byte 0x43, which is 'C', and would pass if the tag
    // were cut to 8 bits before the test.
    const struct {
        uint16_t tag;
        const char* letter;
    } cases[] = {
        {L'C', "C"}, {L'A', "A"}, {L'Z', "Z"}, {0, ""}, {L'c', ""}, {L'@', ""}, {L'[', ""}, {0x0143, ""},
    };
    for (const auto& c : cases) {
        StageTotals totals;
        totals.Stage(StageId::Recovery) = {1, 0, 0, 1, 0, 0, c.tag, "journal_gap_single_volume"};
        // OnlyLine expects a log with one line, so the line of the previous case has to go. In the
        // first case there is no file yet, and the failed delete does not matter.
        DeleteFileW(test::TimingLogPath(folder_.Path()).c_str());
        WriteStageTotals(totals, true, clocks_);
        const std::vector<test::JsonLeaf> leaves = OnlyLine();
        // A missing member would not equal the empty text, so the cases with no letter still
        // require the member to be written.
        EXPECT_EQ(test::LeafValue(leaves, "stages.recovery.volume_letter"), c.letter) << "tag " << c.tag;
    }
}

TEST(StageTotalsRole, IsTheServiceInMachineScopeAndTheUserElsewhere) {
    // This test builds a folder for each scope and so does without the fixture, whose SetUp would
    // have checked the switch.
    ASSERT_TRUE(IndexDiagnosticsEnabled());
    const struct {
        bool machine_scope;
        const char* role;
    } cases[] = {{false, "filename_user"}, {true, "filename_service"}};
    test::FakeVolumeAccess clocks;
    for (const auto& c : cases) {
        test_merge::IndexFolder folder(c.machine_scope);
        // New totals for each case make the unforced call a first snapshot. With shared totals the
        // second case would fall within the minute, since the clock is not moved, and write
        // nothing.
        StageTotals totals;
        WriteStageTotals(totals, false, clocks);
        const std::vector<std::string> lines = test::TimingLogLines(folder.Path());
        ASSERT_EQ(lines.size(), 1u) << c.role;
        const auto leaves = test::CompactJsonReader::Read(lines[0]);
        ASSERT_TRUE(leaves.has_value()) << lines[0];
        EXPECT_EQ(test::LeafValue(*leaves, "role"), c.role);
    }
}

TEST_F(StageTotalsWriterTest, ALogThatWouldPassAMebibyteIsRotatedFirst) {
    const std::wstring log = test::TimingLogPath(folder_.Path());
    const std::wstring rotated = test::RotatedTimingLogPath(folder_.Path());
    // An older rotation is already in place, so the rename has to replace a file and not just find
    // a free name.
    ASSERT_TRUE(quorl::test::WriteBytes(rotated, "an older rotation\n"));
    // With the LF the log is exactly kTimingLogMaxBytes long: not over the limit yet, but any
    // further line would take it over.
    const std::string old_content = std::string(kTimingLogMaxBytes - 1, 'x') + "\n";
    ASSERT_TRUE(quorl::test::WriteBytes(log, old_content));

    WriteStageTotals(totals_, false, clocks_);
    std::string kept;
    ASSERT_TRUE(quorl::test::ReadBytes(rotated, kept));
    // Compared inside EXPECT_TRUE, so that a failure prints the size and not a mebibyte of text.
    // Equality also shows that the new line was not appended before the rotation.
    EXPECT_TRUE(kept == old_content) << "the old log replaced the older rotation; " << kept.size() << " bytes";
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << "the new log holds only the new line";
    EXPECT_TRUE(test::CompactJsonReader::Read(lines[0]).has_value()) << lines[0];
}

TEST_F(StageTotalsWriterTest, AFolderThatCannotBeUsedLosesTheLineButNotTheTotals) {
    const std::wstring missing = folder_.Child(L"missing");
    // The writer finds its log through the index directory, so pointing that at a folder that does
    // not exist makes the write fail.
    SetIndexDirectoryOverride(missing);
    WriteStageTotals(totals_, false, clocks_);
    // Put back right after the call, so nothing that runs later works against the missing folder.
    SetIndexDirectoryOverride(folder_.Path());
    EXPECT_FALSE(quorl::test::FileExists(test::TimingLogPath(missing)));
    // The tick moves on even though the line was lost, so a folder that stays unusable is tried
    // once a minute and not on every call.
    EXPECT_EQ(totals_.last_write_tick, clocks_.GetTickCount64()) << "the snapshot counts as written";
    EXPECT_EQ(totals_.memory.Point(MemoryPoint::TimingFlush).calls, 1u);
    // The lost line must not turn up in the usual folder either.
    EXPECT_TRUE(Lines().empty());
}

}  // namespace
}  // namespace quorl::index
