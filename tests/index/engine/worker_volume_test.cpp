// The engine's worker over an NTFS volume, as the index service runs it: test volume X: served by
// the fake device, its journal fed from queued reads, the clocks and the worker's waits moved by the
// test. A cold start builds and publishes the index and leaves a watcher on the journal; journal
// changes reach queries; a broken journal has the volume rebuilt alone, and a second break within a
// minute waits out the pause; a configuration change takes the volume out of the results at once and
// rebuilds; a restart catches the saved index up from the journal instead of rebuilding it. Waits
// end on the engine's notifications or the worker reaching its next wait; their bounds only end a
// failing test.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/snapshot_format.h"
#include "index/host/stage_timing.h"
#include "tests/index/engine/host_window.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/mft_record_builder.h"
#include "tests/index/engine/rebuild_fixture.h"
#include "tests/index/engine/usn_record_builder.h"

namespace quorl::index {
namespace {

using test_rebuild::FindPaths;
using test_rebuild::RebuildMachine;
using testing::UsnReadBuffer;
using testing::UsnRecordBuilder;

// Table slots of volume X:: docs (1), docs\b.txt (2), a.txt (3), as the fixture lays them out.
constexpr uint64_t SlotRef(uint64_t slot) { return (uint64_t{1} << 48) | slot; }
constexpr uint64_t kDocsRef = SlotRef(1);
constexpr uint64_t kBRef = SlotRef(2);
constexpr uint64_t kARef = SlotRef(3);
constexpr uint64_t kNewRef = SlotRef(9);
constexpr int64_t kStartUsn = 0x4000;  // where the fixture's journal stands

std::vector<std::wstring> Paths(std::initializer_list<const wchar_t*> paths) { return {paths.begin(), paths.end()}; }

// Clears the usable mark of the saved base's single-character table, as a build before the mark
// left it.
bool ClearUsableMark(const std::wstring& path) {
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    SnapshotHeader header{};
    DWORD done = 0;
    if (!ReadFile(file.Get(), &header, sizeof(header), &done, nullptr) || done != sizeof(header)) return false;
    header.char_table &= ~kPostingUsableMark;
    LARGE_INTEGER start{};
    return SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN) &&
           WriteFile(file.Get(), &header, sizeof(header), &done, nullptr) && done == sizeof(header);
}

// The reason codes of the full rebuilds begun so far, in order.
std::vector<uint64_t> RebuildReasonsOf(const RebuildMachine& machine) {
    std::vector<uint64_t> reasons;
    for (const auto& line : machine.Events("index_rebuild_begin")) reasons.push_back(line.Field("reason").value_or(99));
    return reasons;
}

class WorkerVolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(window_.Get(), nullptr);
        machine_.Plug(test_rebuild::VolumeX());
    }
    void TearDown() override { engine().Stop(); }

    Engine& engine() { return machine_.engine; }
    test::FakeVolumeAccess& access() { return machine_.access; }

    // Starts the engine and waits for its first index to be ready, its worker to wait and the
    // volume's watcher to wait for the journal, so that what the test changes next reaches it.
    void StartUntilReady() {
        engine().Start(window_.Get(), test::kIndexMessage);
        ASSERT_TRUE(window_.AwaitNotification(kNotifyReady));
        ASSERT_NO_FATAL_FAILURE(Settle());
        ASSERT_EQ(WaitForSingleObject(access().JournalWaiting(L'X'), test::kJournalStuckMs), WAIT_OBJECT_0);
    }
    // Moves the clock on, lets the worker's wait time out and waits for the pass to end.
    void PassAfter(uint64_t milliseconds) {
        access().AdvanceTick(milliseconds);
        access().ExpireWaits(1);
        ASSERT_NO_FATAL_FAILURE(Settle());
    }
    // Waits until the worker has begun another wait than those counted so far and waits in it: the
    // pass something woke it for has ended.
    void Settle() {
        waits_ = access().AwaitIdle(waits_ + 1);
        ASSERT_NE(waits_, 0u) << "the worker did not come back to its wait";
    }

    // Hands the watcher one read of the journal with these records, the journal then at `next`.
    void QueueRecords(int64_t next, const std::vector<testing::Bytes>& records) {
        access().QueueJournalRead(L'X', test::ReplyOf(UsnReadBuffer(next, records)));
    }
    UsnRecordBuilder Record(uint64_t reference, uint64_t parent, const wchar_t* name, uint32_t reason) const {
        UsnRecordBuilder record(reference, parent, name);
        record.Reason(reason);
        return record;
    }
    void SetFile(const std::wstring& path, uint64_t reference) {
        test::FakeVolumeAccess::Item item;
        item.size = 3;
        item.file_reference = reference;
        access().SetItem(path, item);
    }

    // Waits for change notifications until the query finds exactly `paths`.
    bool ChangedUntil(const std::wstring& text, const std::vector<std::wstring>& paths) {
        while (window_.AwaitNotification(kNotifyChanged)) {
            if (FindPaths(engine(), text) == paths) return true;
        }
        return false;
    }

    const StageSlot& Recovery() const {
        return machine_.engine.stage_metrics.Stage(StageId::Recovery);
    }
    std::vector<uint64_t> RebuildReasons() const { return RebuildReasonsOf(machine_); }

    test::HostWindow window_;
    RebuildMachine machine_;
    size_t waits_ = 0;
};

TEST_F(WorkerVolumeTest, AColdStartPublishesTheVolumeAndFollowsItsJournal) {
    std::wstring status_during_scan;
    machine_.OnNextRead(L'X', [&] { status_during_scan = engine().GetStatusText(); });
    ASSERT_NO_FATAL_FAILURE(StartUntilReady());
    EXPECT_EQ(status_during_scan, L"正在建立索引…");
    EXPECT_EQ(engine().GetStatusText(), FormatIndexedStatus(engine().indexed_count.load(), L"实时更新"));
    EXPECT_EQ(RebuildReasons(), (std::vector<uint64_t>{1})) << "a cold start";
    EXPECT_TRUE(engine().shards_attached) << "the aggregate and the volume's shard are published";
    EXPECT_EQ(FindPaths(engine(), L"txt"), Paths({L"X:\\a.txt", L"X:\\docs\\b.txt"}));
    EXPECT_EQ(engine().journal_watchers.size(), 1u);

    // A file made, a file renamed, a file moved and the made file deleted, in one read.
    SetFile(L"X:\\new.txt", kNewRef);
    SetFile(L"X:\\a2.txt", kARef);
    SetFile(L"X:\\b.txt", kBRef);
    QueueRecords(kStartUsn + 0x400, {
                                        Record(kNewRef, testing::kRoot, L"new.txt", USN_REASON_FILE_CREATE).Build(),
                                        Record(kARef, testing::kRoot, L"a.txt", USN_REASON_RENAME_OLD_NAME).Build(),
                                        Record(kARef, testing::kRoot, L"a2.txt", USN_REASON_RENAME_NEW_NAME).Build(),
                                        Record(kBRef, kDocsRef, L"b.txt", USN_REASON_RENAME_OLD_NAME).Build(),
                                        Record(kBRef, testing::kRoot, L"b.txt", USN_REASON_RENAME_NEW_NAME).Build(),
                                    });
    ASSERT_TRUE(ChangedUntil(L"txt", Paths({L"X:\\a2.txt", L"X:\\b.txt", L"X:\\new.txt"})));
    access().RemoveItem(L"X:\\new.txt");
    QueueRecords(kStartUsn + 0x800,
                 {Record(kNewRef, testing::kRoot, L"new.txt", USN_REASON_FILE_DELETE | USN_REASON_CLOSE).Build()});
    ASSERT_TRUE(ChangedUntil(L"txt", Paths({L"X:\\a2.txt", L"X:\\b.txt"})));
    EXPECT_EQ(engine().GetStatusText(), FormatIndexedStatus(engine().indexed_count.load(), L"实时更新"));
}

TEST_F(WorkerVolumeTest, ABrokenJournalRebuildsTheVolumeAloneAndASecondBreakWaitsOutThePause) {
    ASSERT_NO_FATAL_FAILURE(StartUntilReady());
    const uint64_t generation = engine().feed_generation.load();

    access().QueueJournalRead(L'X', test::ErrorReply(ERROR_JOURNAL_ENTRY_DELETED));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(Recovery().calls, 1u) << "rebuilt at once";
    EXPECT_STREQ(Recovery().reason, "journal_gap_single_volume");
    EXPECT_EQ(Recovery().errors, 0u);
    EXPECT_EQ(Recovery().tag, L'X');
    EXPECT_GT(engine().feed_generation.load(), generation) << "feed readers start over";
    EXPECT_FALSE(engine().rebuild_pending.load());
    EXPECT_EQ(RebuildReasons(), (std::vector<uint64_t>{1})) << "no full rebuild";
    EXPECT_EQ(engine().journal_watchers.size(), 1u) << "a new watcher follows the rebuilt volume";
    EXPECT_EQ(FindPaths(engine(), L"txt"), Paths({L"X:\\a.txt", L"X:\\docs\\b.txt"}));

    // Broken again within the minute: the volume waits, untracked, with its root in the status.
    access().QueueJournalRead(L'X', test::ErrorReply(ERROR_JOURNAL_ENTRY_DELETED));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(Recovery().calls, 1u);
    EXPECT_EQ(engine().GetStatusText(), L"X:\\ 的变更跟踪暂不可用，稍后重试");
    EXPECT_TRUE(engine().journal_watchers.empty());
    EXPECT_TRUE(engine().rebuild_pending.load());
    ASSERT_NO_FATAL_FAILURE(PassAfter(59999));
    EXPECT_EQ(Recovery().calls, 1u) << "a millisecond before the pause ends";

    ASSERT_NO_FATAL_FAILURE(PassAfter(1));
    EXPECT_EQ(Recovery().calls, 2u) << "rebuilt once the pause is over";
    EXPECT_EQ(Recovery().errors, 0u);
    EXPECT_FALSE(engine().rebuild_pending.load());
    EXPECT_EQ(engine().journal_watchers.size(), 1u);
}

TEST_F(WorkerVolumeTest, AVolumeThatCannotBeRebuiltIsTriedAgainAMinuteLater) {
    ASSERT_NO_FATAL_FAILURE(StartUntilReady());
    const uint64_t count = engine().indexed_count.load();
    test::FakeVolumeAccess::Volume unopenable;
    unopenable.open_error = ERROR_ACCESS_DENIED;
    access().SetVolume(L'X', unopenable);
    access().QueueJournalRead(L'X', test::ErrorReply(ERROR_JOURNAL_ENTRY_DELETED));
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(Recovery().calls, 1u);
    EXPECT_EQ(Recovery().last_error, static_cast<int32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(engine().indexed_count.load(), count) << "the count the index had";
    EXPECT_EQ(engine().GetStatusText(), L"X:\\ 的变更跟踪暂不可用，稍后重试");
    EXPECT_EQ(FindPaths(engine(), L"txt"), Paths({L"X:\\a.txt", L"X:\\docs\\b.txt"})) << "the live index stays";
    EXPECT_TRUE(engine().rebuild_pending.load());

    ASSERT_NO_FATAL_FAILURE(PassAfter(59999));
    EXPECT_EQ(Recovery().calls, 1u);
    machine_.Plug(test_rebuild::VolumeX());
    ASSERT_NO_FATAL_FAILURE(PassAfter(1));
    EXPECT_EQ(Recovery().calls, 2u);
    EXPECT_EQ(Recovery().errors, 1u) << "the second attempt succeeded";
    EXPECT_FALSE(engine().rebuild_pending.load());
}

TEST_F(WorkerVolumeTest, AConfigurationThatExcludesTheVolumeHidesItAtOnceThenRebuilds) {
    ASSERT_NO_FATAL_FAILURE(StartUntilReady());
    IndexConfig config;
    config.excluded_volume_ids.insert(NormalizeComparePath(RebuildMachine::KeyOf(L'X')));
    config.system_exclusion_groups_present = true;
    access().SetConfiguration(config, true);

    engine().OnConfigChanged();
    EXPECT_TRUE(FindPaths(engine(), L"txt").empty()) << "gone from the results before any rebuild";
    ASSERT_TRUE(window_.AwaitNotification(kNotifyReady)) << "the rebuild that follows";
    EXPECT_EQ(RebuildReasons(), (std::vector<uint64_t>{1, 0}));
    EXPECT_TRUE(FindPaths(engine(), L"txt").empty());
    EXPECT_TRUE(engine().volumes.empty());
}

// In user scope a volume cannot be rebuilt alone: a broken journal has the whole index rebuilt.
class UserScopeVolumeTest : public WorkerVolumeTest {
protected:
    UserScopeVolumeTest() { SetMachineScope(false); }
};

TEST_F(UserScopeVolumeTest, ABrokenJournalHasTheWholeIndexRebuilt) {
    ASSERT_NO_FATAL_FAILURE(StartUntilReady());
    access().QueueJournalRead(L'X', test::ErrorReply(ERROR_JOURNAL_ENTRY_DELETED));
    ASSERT_TRUE(window_.AwaitNotification(kNotifyReady)) << "the rebuild that follows";
    ASSERT_NO_FATAL_FAILURE(Settle());
    EXPECT_EQ(RebuildReasons(), (std::vector<uint64_t>{1, 0}));
    EXPECT_EQ(Recovery().calls, 0u) << "no single rebuild was tried";
    EXPECT_FALSE(engine().rebuild_pending.load());
    EXPECT_TRUE(engine().journal_retry.empty());
    EXPECT_EQ(engine().journal_watchers.size(), 1u);
    EXPECT_EQ(engine().GetStatusText(), FormatIndexedStatus(engine().indexed_count.load(), L"实时更新"));
    EXPECT_EQ(FindPaths(engine(), L"txt"), Paths({L"X:\\a.txt", L"X:\\docs\\b.txt"}));
}

TEST(WorkerRestart, ASavedIndexIsCaughtUpFromTheJournalUnlessItMustBeRebuilt) {
    const struct {
        const char* what;
        bool machine_scope;
        bool groups_present;  // the configuration file names its exclusion groups
        bool save_fails;      // writing the configuration back fails
        bool older_build;     // the saved base lacks the usable mark of this build's tables
        bool saved;           // each start writes the configuration back once
        bool warm;
    } cases[] = {
        {"user scope", false, false, false, false, false, true},
        {"machine scope, configuration as saved", true, true, false, false, false, true},
        {"machine scope, configuration rewritten", true, false, false, false, true, false},
        // Nothing changed on disk, so the saved index still fits what the next start reads.
        {"machine scope, configuration could not be rewritten", true, false, true, false, true, true},
        {"user scope, saved by an older build", false, false, false, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::HostWindow window;
        RebuildMachine machine(c.machine_scope);
        machine.Plug(test_rebuild::VolumeX());
        IndexConfig config;
        config.index_path = L"D:\\Index";
        config.system_exclusion_groups_present = c.groups_present;
        machine.access.SetConfiguration(config, true);
        machine.access.SetSaveFails(c.save_fails);
        Engine& engine = machine.engine;
        engine.Start(window.Get(), test::kIndexMessage);
        ASSERT_TRUE(window.AwaitNotification(kNotifyReady));
        const size_t first_waits = machine.access.AwaitIdle(1);
        ASSERT_NE(first_waits, 0u);
        const Engine::VolState* volume = test_rebuild::FindVolume(engine, L'X');
        ASSERT_NE(volume, nullptr);
        const int64_t saved_usn = volume->next_usn;
        const size_t reads = machine.access.Calls(L'X').journal_reads.size();
        engine.Stop();
        if (c.older_build) {
            ASSERT_TRUE(ClearUsableMark(SnapshotPath()));
        }

        engine.Start(window.Get(), test::kIndexMessage);
        ASSERT_TRUE(window.AwaitNotification(kNotifyReady));
        ASSERT_NE(machine.access.AwaitIdle(first_waits + 1), 0u);
        const std::vector<uint64_t> reasons = RebuildReasonsOf(machine);
        const std::vector<uint64_t> expected = c.warm ? std::vector<uint64_t>{1} : std::vector<uint64_t>{1, 3};
        EXPECT_EQ(reasons, expected);
        const std::vector<READ_USN_JOURNAL_DATA_V0> journal_reads = machine.access.Calls(L'X').journal_reads;
        if (c.warm) {
            ASSERT_GT(journal_reads.size(), reads);
            EXPECT_EQ(journal_reads[reads].StartUsn, saved_usn) << "read on from where the index stood";
            EXPECT_EQ(engine.GetStatusText(), FormatIndexedStatus(engine.indexed_count.load(), L"实时更新"));
        }
        EXPECT_EQ(FindPaths(engine, L"txt"), Paths({L"X:\\a.txt", L"X:\\docs\\b.txt"}));
        engine.Stop();

        const std::vector<IndexConfig> saves = machine.access.SavedConfigurations();
        ASSERT_EQ(saves.size(), c.saved ? 2u : 0u) << "once at each start";
        for (const IndexConfig& save : saves) {
            EXPECT_EQ(save.index_path, L"D:\\Index") << "what was loaded";
            EXPECT_FALSE(save.load_failed);
        }
        const std::vector<quorl::test::EventLine> failures = machine.Events("index_config_save_failed");
        ASSERT_EQ(failures.size(), c.save_fails ? 1u : 0u);
        if (c.save_fails) {
            EXPECT_EQ(failures[0].Field("error"), std::optional<uint64_t>(ERROR_ACCESS_DENIED));
        }
    }
}

}  // namespace
}  // namespace quorl::index
