// The worker's snapshots with index diagnostics on: the end of the first rebuild writes one, a pass
// writes the next once a minute has passed on the seam's clock, with a fresh sample of what the
// index holds, and the worker's end writes a last one whatever the time. The program turns the
// diagnostics on; the waits end when the test lets them, the bounds only end a failing test.

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/index_diagnostics.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/index/engine/timing_log_lines.h"
#include "tests/index/host/compact_json.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

const bool g_worker_diagnostics_on = SetEnvironmentVariableW(L"QUORL_INDEX_DIAGNOSTICS", L"1") != 0;

fs::DirEntry FolderFile(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = 4;
    entry.attributes = FILE_ATTRIBUTE_NORMAL;
    return entry;
}

class WorkerDiagnosticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(g_worker_diagnostics_on);
        ASSERT_TRUE(IndexDiagnosticsEnabled());
        access_.SetListing(folder_.Path(), {FolderFile(L"one.txt"), FolderFile(L"two.txt")});
    }

    // The leaves of every line of the log, in order.
    std::vector<std::vector<test::JsonLeaf>> Snapshots() const {
        std::vector<std::vector<test::JsonLeaf>> snapshots;
        for (const std::string& line : test::TimingLogLines(index_folder_.Path())) {
            const auto leaves = test::CompactJsonReader::Read(line);
            EXPECT_TRUE(leaves.has_value()) << line;
            snapshots.push_back(leaves.value_or(std::vector<test::JsonLeaf>{}));
        }
        return snapshots;
    }
    static std::string Value(const std::vector<test::JsonLeaf>& leaves, const char* path) {
        return test::LeafValue(leaves, path).value_or("(missing)");
    }

    test_merge::IndexFolder index_folder_;
    quorl::test::TempDir folder_;
    test::FakeVolumeAccess access_;
};

TEST_F(WorkerDiagnosticsTest, PassesWriteASnapshotOnceAMinuteAndTheEndWritesTheLast) {
    Engine engine(access_);
    engine.index_root_override = folder_.Path();
    const uint64_t start = access_.GetTickCount64();
    engine.Start(nullptr, 0);
    ASSERT_EQ(access_.AwaitIdle(1), 1u) << "the start-up ended and the worker waits";
    std::vector<std::vector<test::JsonLeaf>> snapshots = Snapshots();
    ASSERT_EQ(snapshots.size(), 1u) << "the first rebuild's end wrote the first snapshot";
    EXPECT_EQ(Value(snapshots[0], "stages.rebuild.calls"), "1");
    EXPECT_EQ(Value(snapshots[0], "stages.rebuild.reason"), "cold_start");
    EXPECT_EQ(Value(snapshots[0], "stages.rebuild.changes"), std::to_string(engine.indexed_count.load()));

    // A pass within the minute writes nothing.
    access_.ExpireWaits(1);
    ASSERT_EQ(access_.AwaitIdle(2), 2u);
    EXPECT_EQ(Snapshots().size(), 1u);

    access_.AdvanceTick(60000);
    access_.ExpireWaits(1);
    ASSERT_EQ(access_.AwaitIdle(3), 3u);
    snapshots = Snapshots();
    ASSERT_EQ(snapshots.size(), 2u) << "the pass a minute later wrote one";
    const std::string now = std::to_string(start + 60000);
    EXPECT_EQ(Value(snapshots[1], "stages.wait.calls"), "2");
    EXPECT_EQ(Value(snapshots[1], "stages.wait.reason"), "maintenance");
    EXPECT_EQ(Value(snapshots[1], "stages.delta_flush.reason"), "scheduled");
    EXPECT_EQ(Value(snapshots[1], "memory.retained.containers_tick"), now) << "the pass sampled first";
    EXPECT_EQ(Value(snapshots[1], "memory.retained.overlay_nodes"), "0");
    EXPECT_EQ(Value(snapshots[1], "memory.retained.history_tick"), now) << "the change feed's flush reported";
    EXPECT_NE(Value(snapshots[1], "memory.retained.aggregate_mapped_file_bytes"), "0") << "the base is mapped";
    EXPECT_EQ(Value(snapshots[1], "memory.points.change_flush_after.calls"), "2")
        << "the first pass's flush and the one a minute later";

    // The end writes one although no time has passed.
    engine.Stop();
    snapshots = Snapshots();
    ASSERT_EQ(snapshots.size(), 3u);
    EXPECT_EQ(Value(snapshots[2], "stages.wait.calls"), "3");
    EXPECT_EQ(Value(snapshots[2], "stages.wait.reason"), "event") << "the stop woke the last wait";
    EXPECT_EQ(Value(snapshots[2], "memory.points.timing_flush.calls"), "3");
}

}  // namespace
}  // namespace quorl::index
