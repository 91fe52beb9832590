// What the worker does between the changes themselves: its wait, the reload of the volume list,
// the delta-log flush and the merge decision. Each step runs on the test's thread against the
// fake's clocks and waits; the stage record shows what the worker noted, since the fixture runs
// the runtime log.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/merge_policy.h"
#include "index/host/stage_timing.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/merge_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using namespace test_merge;
using Drive = test::FakeVolumeAccess::Drive;

// Runs single steps of the worker's loop, namely WaitForWork, ReloadVolumeList, FlushDeltaLogs and
// MaintainMerge, on engines that are not started. A test writes the ticks, counters, logs or
// volume list a step decides by, calls the step, then reads what it returned and changed. The
// first three also leave calls, changes, reason and errors in a stage slot, which their tests
// check. The merge tests compare base_built before and after instead, to prove that a merge ran
// and was not merely announced.
constexpr wchar_t kSystemKey[] = L"\\\\?\\VOLUME{C1000000-0000-0000-0000-000000000000}\\";
constexpr wchar_t kDataKey[] = L"\\\\?\\VOLUME{D1000000-0000-0000-0000-000000000000}\\";

// Returns the live slot, not a copy: a reference taken after one step also shows what later steps
// record.
const StageSlot& Stage(const Engine& engine, StageId stage) {
    return engine.stage_metrics.Stage(stage);
}

// A null trigger means no merge, and a std::string cannot be made from null. With a substitute
// text both outcomes compare and print as strings.
std::string NameOr(const char* name) { return name != nullptr ? name : "(none)"; }

class WorkerUpkeepTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(events_.Started()) << "stage times are taken while the log runs"; }
    void TearDown() override { SetMachineScope(false); }

    EventCapture events_;
    IndexFolder folder_;
    test::FakeVolumeAccess access_;
};

// Windows waits on at most 64 handles at once. The wake event takes one place, which leaves 63 of
// the 70 watches; the last seven are started but not waited on.
TEST_F(WorkerUpkeepTest, TheWaitHoldsTheWakeEventAndTheFirst63Watches) {
    quorl::test::TempDir watched;
    std::vector<std::wstring> roots;
    for (int i = 0; i < 70; ++i) {
        roots.push_back(watched.Child(L"w" + std::to_wstring(i)));
        ASSERT_TRUE(CreateDirectoryW(roots.back().c_str(), nullptr));
    }
    Engine engine(access_);
    // Auto-reset and initially unset, so one SetEvent ends one wait.
    engine.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    engine.StartDirectoryWatches(roots);
    ASSERT_EQ(engine.dir_watches.size(), 70u);

    // The order matters as well as the choice: the wait returns the position of the handle that
    // ended it, and WAIT_OBJECT_0 is read as the wake event.
    std::vector<HANDLE> expected{engine.wake_event.Get()};
    for (size_t i = 0; i < 63; ++i) expected.push_back(engine.dir_watches[i]->event.Get());
    EXPECT_EQ(engine.WorkerWaitHandles(), expected);

    // Grants one timeout in advance, so the first WaitForWork returns without 15 seconds really
    // passing.
    access_.ExpireWaits(1);
    EXPECT_EQ(engine.WaitForWork(), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(engine.wake_event.Get());
    EXPECT_EQ(engine.WaitForWork(), static_cast<DWORD>(WAIT_OBJECT_0));
    const std::vector<test::FakeVolumeAccess::WaitCall> waits = access_.Waits();
    ASSERT_EQ(waits.size(), 2u);
    for (const auto& wait : waits) {
        EXPECT_EQ(wait.handles, expected);
        EXPECT_EQ(wait.timeout_ms, 15000u);
    }
    const StageSlot& stage = Stage(engine, StageId::Wait);
    EXPECT_EQ(stage.calls, 2u);
    EXPECT_EQ(stage.changes, 1u) << "the wake-up counts, the timeout does not";
    EXPECT_STREQ(stage.reason, "event") << "the last wait ended by an event";
    EXPECT_EQ(stage.errors, 0u);
    engine.StopDirectoryWatches();
}

TEST_F(WorkerUpkeepTest, TheVolumeListIsReloadedEvery30SecondsUnlessAFolderIsIndexed) {
    access_.SetDrives({
        {L"C:\\", DRIVE_FIXED, kSystemKey, L"System", L"NTFS", true},
        {L"D:\\", DRIVE_FIXED, kDataKey, L"Data", L"NTFS", true},
    });
    // Excluding D: makes the source visible in the result: C: alone means the file was read, C:
    // and D: mean the defaults were used.
    IndexConfig without_d;
    without_d.excluded_volume_ids.insert(NormalizeComparePath(kDataKey));
    // The limit is inclusive: 29999 ms is too early, 30000 ms reloads. An indexed folder outweighs
    // the timer, even when there has been no reload yet. In the last case the reload counts as
    // done although the load failed.
    const struct {
        const char* what;
        bool folder;
        bool machine_scope;
        bool loads;
        uint64_t since_last;  // ms since the last reload; 0: none yet
        bool reloaded;
        std::vector<std::wstring> wanted;  // the roots afterwards; "old" for the list kept
    } cases[] = {
        {"a folder is indexed", true, false, true, 30000, false, {L"old"}},
        {"a folder is indexed, never reloaded", true, false, true, 0, false, {L"old"}},
        {"a millisecond early", false, false, true, 29999, false, {L"old"}},
        {"30 s passed", false, false, true, 30000, true, {L"C:\\", L"D:\\"}},
        {"the first time", false, false, true, 0, true, {L"C:\\", L"D:\\"}},
        {"machine scope reads the file", false, true, true, 30000, true, {L"C:\\"}},
        {"a file that cannot be loaded keeps the list", false, true, false, 30000, true, {L"old"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetMachineScope(c.machine_scope);
        access_.SetConfiguration(without_d, c.loads);
        Engine engine(access_);
        if (c.folder) engine.index_root_override = folder_.Path();
        Engine::WorkerState state;
        VolumeInfo old;
        old.rootPath = L"old";
        // A root that no drive has, so a list that was kept cannot be mistaken for a fresh one.
        state.wanted = {old};
        const uint64_t now = access_.GetTickCount64();
        // Zero has to stay zero: it marks that no reload has happened, and it makes one due at
        // once.
        state.last_periodic = c.since_last == 0 ? 0 : now - c.since_last;
        // The fake is shared by all cases and keeps counting, so only the difference belongs to
        // this one.
        const uint64_t listings = access_.VolumeListings();

        EXPECT_EQ(engine.ReloadVolumeList(state, now), c.reloaded);
        std::vector<std::wstring> roots;
        for (const VolumeInfo& volume : state.wanted) roots.push_back(volume.rootPath);
        EXPECT_EQ(roots, c.wanted);
        // Drives are not listed when the reload is skipped, nor when the configuration fails to
        // load.
        const bool listed = c.wanted.front() != L"old";
        EXPECT_EQ(access_.VolumeListings() - listings, listed ? 1u : 0u);
        const StageSlot& stage = Stage(engine, StageId::Topology);
        EXPECT_EQ(stage.calls, c.reloaded ? 1u : 0u);
        if (c.reloaded) {
            // The timer restarts after a failed load too, so the next attempt is another 30
            // seconds away.
            EXPECT_EQ(state.last_periodic, now);
            EXPECT_STREQ(stage.reason, "periodic");
            EXPECT_EQ(stage.changes, c.wanted.size()) << "the volumes wanted, the kept list too";
        }
    }
}

// Has the signature of WriteFile, so it can take its place in a DeltaLog and fail as on a full
// disk. The flush reports ERROR_WRITE_FAULT in its stage, not the ERROR_DISK_FULL set here.
BOOL WINAPI FailingWrite(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST_F(WorkerUpkeepTest, AFailedDeltaFlushShowsInTheStatusAndIsTriedAgain) {
    Engine engine(access_);
    auto log = std::make_unique<DeltaLog>();
    ASSERT_TRUE(log->Open(folder_.Child(L"quorl-index.dlt"), kBaseBuilt));
    // Leaves a record pending; without one the flush would have nothing to write and could not
    // fail.
    log->AppendJournal(7, 4096);
    log->SetChunkWriter(&FailingWrite);
    // The engine owns the log after the move. This reference stays good while delta_logs[0] keeps
    // it.
    DeltaLog& written = *log;
    engine.delta_logs[0] = std::move(log);
    engine.SetStatusText(L"已索引 8 项 · 实时更新");

    // Moves the clock so that the flush tick checked below is a new value.
    access_.AdvanceTick(5);
    engine.FlushDeltaLogs();
    EXPECT_EQ(engine.GetStatusText(), L"索引更新暂时无法保存，正在等待重试；请检查磁盘空间和权限");
    // The tick is updated on failure as well as on success.
    EXPECT_EQ(engine.last_delta_flush_tick, access_.GetTickCount64());
    EXPECT_FALSE(written.PendingBytes().empty()) << "kept for the next flush";
    const StageSlot& stage = Stage(engine, StageId::DeltaFlush);
    EXPECT_STREQ(stage.reason, "write_failed");
    EXPECT_EQ(stage.last_error, static_cast<int32_t>(ERROR_WRITE_FAULT));
    EXPECT_EQ(stage.errors, 1u);

    // Null takes the failing writer out again, so the bytes kept from the first attempt now reach
    // the file.
    written.SetChunkWriter(nullptr);
    access_.AdvanceTick(15000);
    engine.FlushDeltaLogs();
    EXPECT_TRUE(written.PendingBytes().empty());
    // The end lies beyond the header, so the record itself was written.
    EXPECT_GT(written.EndPosition(), kDeltaLogHeaderBytes);
    EXPECT_EQ(engine.last_delta_flush_tick, access_.GetTickCount64());
    EXPECT_STREQ(stage.reason, "scheduled");
    EXPECT_EQ(stage.calls, 2u);
    // Errors add up over the calls while the reason shows the last one: two calls, one error,
    // "scheduled".
    EXPECT_EQ(stage.errors, 1u);
}

// An index of 1000 nodes: the base of the merge fixture and 992 files added in docs.
void BuildThousandNodes(Engine& engine) {
    // A fatal assertion leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(PublishBase(engine));
    std::lock_guard exclusive(engine.index_lock);
    // Bounded by the node count, not by i, so the total is exactly 1000 and the deletion cases can
    // work with round shares.
    for (int i = 0; engine.NodeCount() < 1000; ++i) {
        AddLiveNode(engine, Base::Docs, L"f" + std::to_wstring(i) + L".txt", false);
    }
}

// Added nodes are numbered from Base::Count on, so the base's own nodes stay. The merge cases call
// this with index_lock held.
void DeleteAdded(Engine& engine, int count) {
    for (int i = 0; i < count; ++i) DeleteNode(engine, Base::Count + i);
}

// A delta log of at least 64 MiB: records of the longest names, written.
std::unique_ptr<DeltaLog> LargeLog(const std::wstring& path) {
    auto log = std::make_unique<DeltaLog>();
    if (!log->Open(path, kBaseBuilt)) return nullptr;
    // The longest names reach the size with the fewest records. They all stay in memory until the
    // flush below.
    const std::wstring name(kDeltaMaxNameUnits, L'n');
    for (int32_t node = 0; log->PendingBytes().size() < kMergeDeltaThresholdBytes; ++node) {
        log->AppendAdd(node, 0, 0, 0, 0, name, 0);
    }
    if (!log->Flush()) return nullptr;
    return log;
}

TEST_F(WorkerUpkeepTest, AMergeIsAskedForByTheFirstTriggerAndOnlyTheQuietOneWaits) {
    // The counts sit on either side of a limit. Of 1000 nodes, 100 deleted is exactly a tenth and
    // not enough, while 101 is; 99999 structural changes do nothing, 100000 ask for a merge. Five
    // deletions in an empty index must not count as a ratio.
    const struct {
        const char* what;
        bool nodes;  // the 1000-node index; else an empty one
        std::function<void(Engine&, uint64_t now)> arrange;
        const char* trigger;
    } cases[] = {
        {"a tenth deleted", true, [](Engine& e, uint64_t) { DeleteAdded(e, 100); }, nullptr},
        {"more than a tenth deleted", true, [](Engine& e, uint64_t) { DeleteAdded(e, 101); }, "deleted_ratio"},
        {"deletions counted without nodes", false, [](Engine& e, uint64_t) { e.deleted_count = 5; }, nullptr},
        {"one structural change short", true, [](Engine& e, uint64_t) { e.structural_changes = 99999; }, nullptr},
        {"100000 structural changes", true, [](Engine& e, uint64_t) { e.structural_changes = 100000; },
         "structural_threshold"},
        {"ten quiet minutes", true,
         [](Engine& e, uint64_t now) {
             // Both ticks go back ten minutes, which replaces the recent merge set before arrange
             // runs. With that one left in place, the quiet trigger would have to wait.
             e.last_change_tick = now - 600000;
             e.last_merge_tick = now - 600000;
         },
         "quiet_changes"},
        {"a retry wait lasts", true,
         [](Engine& e, uint64_t now) {
             // The same 101 deletions that ask for a merge above; a retry time one millisecond
             // ahead holds them back.
             DeleteAdded(e, 101);
             e.merge_retry_at = now + 1;
         },
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine(access_);
        if (c.nodes) {
            ASSERT_NO_FATAL_FAILURE(BuildThousandNodes(engine));
        }
        const uint64_t now = access_.GetTickCount64();
        {
            // The block releases the lock before MaintainMerge runs on this same thread.
            std::lock_guard exclusive(engine.index_lock);
            // A merge a second ago: only a forced one runs again this soon.
            engine.last_merge_tick = now - 1000;
            c.arrange(engine, now);
        }
        const uint64_t built = engine.base_built;
        // The clock moves on so that a base built now differs in base_built from the one already
        // published.
        access_.SetUnixTime(access_.UnixTimeNow() + 1);
        EXPECT_EQ(NameOr(engine.MaintainMerge(now)), NameOr(c.trigger));
        EXPECT_EQ(engine.base_built != built, c.trigger != nullptr) << "the merge ran";
    }
}

TEST_F(WorkerUpkeepTest, SixtyFourMebibytesOfDeltaLogsForceAMerge) {
    Engine engine(access_);
    ASSERT_NO_FATAL_FAILURE(BuildThousandNodes(engine));
    std::unique_ptr<DeltaLog> log = LargeLog(folder_.Child(L"large.dlt"));
    ASSERT_NE(log, nullptr);
    // EndPosition counts what was written, so this confirms that the flushed log is large enough
    // before the merge is judged by it.
    ASSERT_GE(log->EndPosition(), kMergeDeltaThresholdBytes);
    const uint64_t now = access_.GetTickCount64();
    {
        std::lock_guard exclusive(engine.index_lock);
        engine.delta_logs[0] = std::move(log);
        // The recent merge would hold back a quiet one, and nothing was deleted, so the size of
        // the log has to be the trigger.
        engine.last_merge_tick = now - 1000;
    }
    const uint64_t built = engine.base_built;
    access_.SetUnixTime(access_.UnixTimeNow() + 1);
    EXPECT_EQ(NameOr(engine.MaintainMerge(now)), "delta_threshold");
    EXPECT_NE(engine.base_built, built);
}

}  // namespace
}  // namespace quorl::index
