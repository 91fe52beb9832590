// The worker's journal pass over volume C: of a live index, reading the journal through the fake
// device or taking the buffers of the volume's watcher: what it applies and commits, how it ends
// for a lost journal, a damaged buffer, a record that contradicts the tree and a stop, and how a
// backlog is caught up over several passes instead of forcing a rebuild.

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "core/runtime_log.h"
#include "index/engine/delta_log.h"
#include "index/engine/engine.h"
#include "index/engine/journal_watcher.h"
#include "index/engine/usn_record.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/index/engine/journal_replies.h"
#include "tests/index/engine/usn_apply_fixture.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

namespace Refs = test_usn::Refs;
using test_usn::Ref;
using testing::Bytes;
using testing::UsnReadBuffer;
using Reply = test::FakeVolumeAccess::DeviceReply;
using test::ErrorReply;
using test::ReplyOf;

constexpr int64_t kPassFirstUsn = 4096;  // the volume's position in the fixture's base

// The clock lock holds are timed with in these tests; it stands still until a test moves it.
std::atomic<uint64_t> g_hold_clock_us{5000000};
uint64_t HoldClock() { return g_hold_clock_us.load(); }
const wchar_t kPassXPath[] = L"C:\\Users\\Docs\\x.txt";
const wchar_t kPassYPath[] = L"C:\\Users\\Docs\\y.txt";

// One pass's line in the journal stage of the stage record.
struct PassStage {
    uint64_t calls = 0;
    std::string label;
    uint64_t changes = 0;
    uint32_t error = 0;
    uint16_t tag = 0;
};

struct Outcome {
    bool result = false;
    uint32_t last_error = 0;
    bool changed = false;
    bool structural = false;
    PassStage stage;
};

// Its helpers are open to the tables' lambdas.
class UsnJournalReadTest : public ::testing::Test {
public:
    void SetUp() override {
        // Stage times are taken only while the runtime log runs.
        ASSERT_TRUE(diag::StartRuntimeLog(log_dir_.Path(), "journaltest"));
        fx_.access.SetVolume(L'C', {});
        fx_.engine.wake_event.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        fx_.SetFile(kPassXPath, Ref(70), 5);
        fx_.SetFile(kPassYPath, Ref(71), 6);
    }
    void TearDown() override {
        fx_.engine.journal_watchers.clear();
        diag::RuntimeLog::Instance().Stop();
    }

    Engine& engine() { return fx_.engine; }
    Engine::VolState& volume() { return fx_.Volume(); }

    Outcome Pass() {
        const StageSlot before = Stage();
        Outcome outcome;
        SetLastError(0);
        outcome.result = engine().ReadUsnJournal(volume(), &outcome.changed, &outcome.structural);
        outcome.last_error = GetLastError();
        const StageSlot after = Stage();
        outcome.stage.calls = after.calls - before.calls;
        outcome.stage.label = after.reason != nullptr ? after.reason : "";
        outcome.stage.changes = after.changes - before.changes;
        outcome.stage.error = after.errors != before.errors ? static_cast<uint32_t>(after.last_error) : 0;
        outcome.stage.tag = after.tag;
        return outcome;
    }
    StageSlot Stage() const {
        return fx_.engine.stage_metrics.Stage(StageId::Journal);
    }

    // The journal positions the volume's log holds, in order.
    std::vector<std::pair<uint64_t, int64_t>> LoggedPositions() {
        std::vector<std::pair<uint64_t, int64_t>> positions;
        DeltaLog* log = engine().DeltaLogFor(L'C');
        EXPECT_NE(log, nullptr);
        if (log == nullptr || !log->Flush()) return positions;
        EXPECT_TRUE(ForEachDeltaRecord(log->Path(), test_delta::kBuilt, [&](const DeltaRecord& record) {
            if (record.op == DeltaOp::Journal) positions.emplace_back(record.journal_id, record.next_usn);
        }));
        return positions;
    }

    bool Indexed(const wchar_t* path) {
        std::shared_lock lock(engine().index_lock);
        const int32_t id = engine().FindPath(path);
        return id >= 0 && !engine().IsNodeDeleted(id);
    }

    bool WakeSet() { return WaitForSingleObject(engine().wake_event.Get(), 0) == WAIT_OBJECT_0; }

    Bytes CreateOf(uint64_t reference, const wchar_t* name) const {
        return fx_.Record(reference, Refs::Docs, name, USN_REASON_FILE_CREATE).Build();
    }

    // Gives the volume a watcher over the fake device and waits until it has queued every read
    // queued for it so far and waits for the next, or (`until_failed`) until it has failed.
    JournalWatcher& Watch(bool until_failed = false) {
        auto watcher = std::make_unique<JournalWatcher>(fx_.access, L'C', test_usn::kJournalId, kPassFirstUsn,
                                                        engine().wake_event.Get());
        JournalWatcher& made = *watcher;
        engine().journal_watchers[volume().volume_key] = std::move(watcher);
        if (until_failed) {
            while (made.Error() == 0) {
                if (WaitForSingleObject(engine().wake_event.Get(), test::kJournalStuckMs) != WAIT_OBJECT_0) break;
            }
        } else {
            EXPECT_EQ(WaitForSingleObject(fx_.access.JournalWaiting(L'C'), test::kJournalStuckMs), WAIT_OBJECT_0);
        }
        return made;
    }

    quorl::test::TempDir log_dir_;
    test_usn::UsnFixture fx_;
};

// What the journal answers, and what the pass makes of it.
TEST_F(UsnJournalReadTest, AppliesAndCommitsWhatTheJournalAnswers) {
    const struct {
        const char* name;
        std::function<std::vector<Reply>(UsnJournalReadTest&)> replies;
        const char* label;
        uint64_t changes;
        bool changed;
        bool structural;
        int64_t next_usn;
        bool logged;
        size_t reads;  // a read that takes records is followed by another
    } cases[] = {
        {"only the same USN",
         [](UsnJournalReadTest&) { return std::vector<Reply>{ReplyOf(UsnReadBuffer(kPassFirstUsn, {}))}; },
         "no_changes", 0, false, false, kPassFirstUsn, false, 1},
        {"only another USN", [](UsnJournalReadTest&) { return std::vector<Reply>{ReplyOf(UsnReadBuffer(8192, {}))}; },
         "apply", 0, false, false, 8192, true, 1},
        {"a create",
         [](UsnJournalReadTest& t) {
             return std::vector<Reply>{ReplyOf(UsnReadBuffer(8192, {t.CreateOf(Ref(70), L"x.txt")}))};
         },
         "apply", 1, true, true, 8192, true, 2},
        {"a size change",
         [](UsnJournalReadTest& t) {
             t.fx_.SetFile(L"C:\\Users\\Docs\\a.txt", Refs::ATxt, 150);
             return std::vector<Reply>{ReplyOf(UsnReadBuffer(
                 8192, {t.fx_.Record(Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_DATA_EXTEND).Build()}))};
         },
         "apply", 1, true, false, 8192, true, 2},
        {"a security change only",
         [](UsnJournalReadTest& t) {
             return std::vector<Reply>{ReplyOf(UsnReadBuffer(
                 8192, {t.fx_.Record(Refs::ATxt, Refs::Docs, L"a.txt", USN_REASON_SECURITY_CHANGE).Build()}))};
         },
         "apply", 0, false, false, 8192, true, 2},
        {"two reads",
         [](UsnJournalReadTest& t) {
             return std::vector<Reply>{ReplyOf(UsnReadBuffer(8192, {t.CreateOf(Ref(70), L"x.txt")})),
                                       ReplyOf(UsnReadBuffer(9000, {t.CreateOf(Ref(71), L"y.txt")}))};
         },
         "apply", 2, true, true, 9000, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volume().next_usn = kPassFirstUsn;
        const size_t reads_before = fx_.access.Calls(L'C').journal_reads.size();
        const size_t positions_before = LoggedPositions().size();
        const uint64_t structural_before = engine().structural_changes;
        const uint64_t commits_before = engine().commit_count.load();
        for (const Reply& reply : c.replies(*this)) fx_.access.QueueJournalRead(L'C', reply);
        fx_.access.AdvanceTick(1000);

        const Outcome outcome = Pass();
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.stage.calls, 1u);
        EXPECT_EQ(outcome.stage.label, c.label);
        EXPECT_EQ(outcome.stage.changes, c.changes);
        EXPECT_EQ(outcome.stage.error, 0u);
        EXPECT_EQ(outcome.stage.tag, L'C');
        EXPECT_EQ(outcome.changed, c.changed);
        EXPECT_EQ(outcome.structural, c.structural);
        EXPECT_EQ(volume().next_usn, c.next_usn);
        EXPECT_TRUE(volume().caught_up);
        EXPECT_EQ(volume().journal_id, test_usn::kJournalId);
        EXPECT_FALSE(WakeSet());
        const std::vector<std::pair<uint64_t, int64_t>> positions = LoggedPositions();
        ASSERT_EQ(positions.size(), positions_before + (c.logged ? 1 : 0));
        if (c.logged) {
            EXPECT_EQ(positions.back(), std::make_pair(test_usn::kJournalId, c.next_usn));
        }
        EXPECT_EQ(engine().structural_changes, structural_before + (c.structural ? 1 : 0));
        if (c.structural) {
            EXPECT_EQ(engine().last_change_tick, fx_.access.GetTickCount64());
        }
        EXPECT_EQ(engine().commit_count.load(), commits_before + (c.changed ? 1 : 0));
        {
            std::shared_lock lock(engine().index_lock);
            EXPECT_EQ(engine().indexed_count.load(),
                      static_cast<uint64_t>(engine().NodeCount()) - engine().deleted_count);
        }

        // Each read asks for every reason from the position reached, without waiting.
        const test::FakeVolumeAccess::VolumeCalls calls = fx_.access.Calls(L'C');
        ASSERT_EQ(calls.journal_reads.size(), reads_before + c.reads);
        const READ_USN_JOURNAL_DATA_V0& first = calls.journal_reads[reads_before];
        EXPECT_EQ(first.StartUsn, kPassFirstUsn);
        EXPECT_EQ(first.ReasonMask, 0xFFFFFFFFu);
        EXPECT_EQ(first.ReturnOnlyOnClose, 0u);
        EXPECT_EQ(first.Timeout, 0u);
        EXPECT_EQ(first.BytesToWaitFor, 0u);
        EXPECT_EQ(first.UsnJournalID, test_usn::kJournalId);
        EXPECT_EQ(calls.opens.back(), VolumeOpenMode::Read);
        EXPECT_EQ(calls.open_devices, 0u);
    }
    EXPECT_TRUE(Indexed(kPassXPath));
    EXPECT_TRUE(Indexed(kPassYPath));
}

// A journal whose records after the position are gone, or that was replaced, cannot be followed:
// the volume gives up its journal and position and waits for its rebuild. Other failures leave
// both where they were.
TEST_F(UsnJournalReadTest, ALostJournalEndsTheVolumesTracking) {
    const struct {
        const char* name;
        uint32_t error;
        bool watched;
        bool lost;
    } cases[] = {
        {"entry deleted", ERROR_JOURNAL_ENTRY_DELETED, false, true},
        {"journal not active", ERROR_JOURNAL_NOT_ACTIVE, false, true},
        {"journal replaced", ERROR_INVALID_PARAMETER, false, true},
        {"entry deleted, seen by the watcher", ERROR_JOURNAL_ENTRY_DELETED, true, true},
        {"device error", ERROR_IO_DEVICE, false, false},
        {"device error, seen by the watcher", ERROR_IO_DEVICE, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        volume().journal_id = test_usn::kJournalId;
        volume().next_usn = kPassFirstUsn;
        engine().SetStatusText(L"已索引");
        fx_.access.QueueJournalRead(L'C', ErrorReply(c.error));
        if (c.watched) {
            JournalWatcher& watcher = Watch(true);
            ASSERT_EQ(watcher.Error(), c.error);
        }

        const Outcome outcome = Pass();
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.last_error, c.error);
        EXPECT_EQ(outcome.stage.calls, 1u);
        EXPECT_EQ(outcome.stage.label, "read_failed");
        EXPECT_EQ(outcome.stage.changes, 0u);
        EXPECT_EQ(outcome.stage.error, c.error);
        EXPECT_FALSE(outcome.changed);
        EXPECT_FALSE(volume().caught_up);
        EXPECT_EQ(volume().journal_id, c.lost ? 0 : test_usn::kJournalId);
        EXPECT_EQ(volume().next_usn, c.lost ? 0 : kPassFirstUsn);
        EXPECT_EQ(engine().GetStatusText(), c.lost ? L"C: 的变更跟踪失效，正在重建索引…" : L"已索引");
        engine().journal_watchers.clear();

        if (c.lost) {
            // From now on the journal is not asked again until the volume is rebuilt.
            const size_t opens = fx_.access.Calls(L'C').opens.size();
            const Outcome next = Pass();
            EXPECT_FALSE(next.result);
            EXPECT_EQ(next.last_error, static_cast<int32_t>(ERROR_JOURNAL_NOT_ACTIVE));
            EXPECT_EQ(next.stage.label, "journal_unavailable");
            EXPECT_EQ(next.stage.error, static_cast<uint32_t>(ERROR_JOURNAL_NOT_ACTIVE));
            EXPECT_EQ(fx_.access.Calls(L'C').opens.size(), opens);
        }
    }
}

TEST_F(UsnJournalReadTest, AVolumeThatDoesNotOpenFailsThePass) {
    test::FakeVolumeAccess::Volume refusing;
    refusing.open_error = ERROR_ACCESS_DENIED;
    fx_.access.SetVolume(L'C', refusing);
    const Outcome outcome = Pass();
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.last_error, static_cast<int32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(outcome.stage.label, "open_failed");
    EXPECT_EQ(outcome.stage.error, static_cast<uint32_t>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(volume().next_usn, kPassFirstUsn);
    EXPECT_EQ(volume().journal_id, test_usn::kJournalId);
}

// A read that is not its next USN followed by records that all pass the record check is applied in
// no part: the pass fails, the position stays and the journal keeps its id.
TEST_F(UsnJournalReadTest, ADamagedReadIsAppliedInNoPart) {
    const Bytes create = CreateOf(Ref(70), L"x.txt");
    const Bytes whole = UsnReadBuffer(8192, {create});
    Bytes cut = whole;
    cut.resize(cut.size() - 8);
    Reply overlong = ReplyOf(whole);
    overlong.returned = kJournalReadBytes + 1;
    const struct {
        const char* name;
        std::vector<Reply> replies;
    } cases[] = {
        {"a version 3 record",
         {ReplyOf(UsnReadBuffer(8192, {create, fx_.Record(Ref(71), Refs::Docs, L"y.txt", USN_REASON_FILE_CREATE)
                                                   .Version(3, 0)
                                                   .Build()}))}},
        {"a record of length 0",
         {ReplyOf(UsnReadBuffer(8192, {create, fx_.Record(Ref(71), Refs::Docs, L"y.txt", USN_REASON_FILE_CREATE)
                                                   .RecordLengthField(0)
                                                   .Build()}))}},
        {"a name outside its record",
         {ReplyOf(UsnReadBuffer(8192, {create, fx_.Record(Ref(71), Refs::Docs, L"y.txt", USN_REASON_FILE_CREATE)
                                                   .NameLengthField(0x400)
                                                   .Build()}))}},
        {"a record cut short", {ReplyOf(cut)}},
        {"fewer bytes than the next USN", {ReplyOf(Bytes(4, 0))}},
        {"no bytes", {ReplyOf({})}},
        {"more bytes than a read holds", {overlong}},
        {"the second read damaged", {ReplyOf(whole), ReplyOf(cut)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Reply& reply : c.replies) fx_.access.QueueJournalRead(L'C', reply);
        const Outcome outcome = Pass();
        EXPECT_FALSE(outcome.result);
        EXPECT_EQ(outcome.last_error, static_cast<int32_t>(ERROR_INVALID_DATA));
        EXPECT_EQ(outcome.stage.label, "read_failed");
        EXPECT_EQ(outcome.stage.changes, 0u);
        EXPECT_EQ(outcome.stage.error, static_cast<uint32_t>(ERROR_INVALID_DATA));
        EXPECT_FALSE(outcome.changed);
        EXPECT_EQ(volume().next_usn, kPassFirstUsn);
        EXPECT_EQ(volume().journal_id, test_usn::kJournalId);
        EXPECT_FALSE(Indexed(kPassXPath));
        EXPECT_TRUE(LoggedPositions().empty());
    }
}

// A folder moved into its own subfolder would close a cycle: the volume stops following its
// journal, the change feeds learn of a gap, the worker is asked for a rebuild, and the batch is
// not committed (what came before it stays applied).
TEST_F(UsnJournalReadTest, AFolderMovedIntoItsOwnChildEndsThePass) {
    const Bytes cycle =
        fx_.Record(Refs::Projects, Refs::App, L"Projects", USN_REASON_RENAME_NEW_NAME).Directory().Build();
    const Bytes after = CreateOf(Ref(71), L"y.txt");
    fx_.access.QueueJournalRead(L'C', ReplyOf(UsnReadBuffer(8192, {CreateOf(Ref(70), L"x.txt"), cycle, after})));
    const uint64_t generation = engine().feed_generation.load();

    const Outcome outcome = Pass();
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.last_error, static_cast<int32_t>(ERROR_INVALID_DATA));
    EXPECT_EQ(outcome.stage.label, "invalid_parent");
    EXPECT_EQ(outcome.stage.changes, 1u);
    EXPECT_EQ(outcome.stage.error, static_cast<uint32_t>(ERROR_INVALID_DATA));
    EXPECT_EQ(volume().journal_id, 0u);
    EXPECT_EQ(volume().next_usn, kPassFirstUsn);
    EXPECT_FALSE(volume().caught_up);
    EXPECT_TRUE(engine().rebuild_pending.load());
    EXPECT_GT(engine().feed_generation.load(), generation);
    EXPECT_TRUE(Indexed(kPassXPath));
    EXPECT_FALSE(Indexed(kPassYPath));
    EXPECT_TRUE(LoggedPositions().empty());
}

// The engine stopping while a batch is applied is no failure of the journal: no stage line, no
// commit, and the records already applied are applied again by the next start's pass.
TEST_F(UsnJournalReadTest, AStopInTheMiddleOfABatchCommitsNothingAndReportsNothing) {
    fx_.access.SetProbeHook([this](const std::wstring& path) {
        if (path == kPassXPath) engine().running = false;
    });
    fx_.access.QueueJournalRead(
        L'C', ReplyOf(UsnReadBuffer(8192, {CreateOf(Ref(70), L"x.txt"), CreateOf(Ref(71), L"y.txt")})));

    const Outcome outcome = Pass();
    fx_.access.SetProbeHook(nullptr);
    EXPECT_FALSE(outcome.result);
    EXPECT_EQ(outcome.last_error, static_cast<int32_t>(ERROR_OPERATION_ABORTED));
    EXPECT_EQ(outcome.stage.calls, 0u);
    EXPECT_FALSE(outcome.changed);
    EXPECT_EQ(volume().next_usn, kPassFirstUsn);
    EXPECT_EQ(volume().journal_id, test_usn::kJournalId);
    EXPECT_FALSE(volume().caught_up);
    EXPECT_TRUE(Indexed(kPassXPath));
    EXPECT_FALSE(Indexed(kPassYPath));
    EXPECT_TRUE(LoggedPositions().empty());

    // A stop before anything was read is reported as an aborted read.
    const Outcome stopped = Pass();
    EXPECT_FALSE(stopped.result);
    EXPECT_EQ(stopped.stage.label, "read_failed");
    EXPECT_EQ(stopped.stage.error, static_cast<uint32_t>(ERROR_OPERATION_ABORTED));
}

// A backlog the pass cannot read within its budget (2 s, 16 MiB of records) is applied and
// committed up to the last whole read taken; the pass sets the wake event and the next pass goes
// on from there. The volume keeps its journal and no rebuild is asked for.
TEST_F(UsnJournalReadTest, ABacklogIsCaughtUpOverSeveralPasses) {
    const Bytes filler = UsnReadBuffer(0, testing::UsnFillerRecords(testing::kUsnReadRecordBytes));
    // A full read whose next USN is `usn`.
    const auto full = [&filler](int64_t usn) {
        Bytes bytes = filler;
        std::memcpy(bytes.data(), &usn, sizeof(usn));
        return ReplyOf(std::move(bytes));
    };
    const struct {
        const char* name;
        uint64_t read_ms;       // how long each read of the device takes
        int64_t reads;          // full reads queued, with next USNs 10001, 10002, ...
        int64_t first_pass;     // the next USN the first pass commits
        bool read_again;        // the first pass read one buffer it could not take
    } cases[] = {
        {"slow reads", 1000, 3, 10002, false},
        {"more than 16 MiB", 0, 65, 10064, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess::Volume slow;
        slow.journal_read_ms = c.read_ms;
        fx_.access.SetVolume(L'C', slow);
        volume().next_usn = kPassFirstUsn;
        for (int64_t i = 1; i <= c.reads; ++i) fx_.access.QueueJournalRead(L'C', full(10000 + i));
        const size_t positions_before = LoggedPositions().size();

        const Outcome first = Pass();
        EXPECT_TRUE(first.result);
        EXPECT_EQ(first.stage.label, "apply");
        EXPECT_EQ(volume().next_usn, c.first_pass);
        EXPECT_FALSE(volume().caught_up);
        EXPECT_TRUE(WakeSet());

        // The journal answers the read the pass could not take again, from the committed position.
        const size_t reads_before = fx_.access.Calls(L'C').journal_reads.size();
        if (c.read_again) fx_.access.QueueJournalRead(L'C', full(10000 + c.reads));
        const Outcome second = Pass();
        EXPECT_TRUE(second.result);
        EXPECT_EQ(second.stage.label, "apply");
        EXPECT_EQ(fx_.access.Calls(L'C').journal_reads.at(reads_before).StartUsn, c.first_pass);
        EXPECT_EQ(volume().next_usn, 10000 + c.reads);
        EXPECT_TRUE(volume().caught_up);
        EXPECT_FALSE(WakeSet());

        EXPECT_EQ(LoggedPositions().size(), positions_before + 2);
        EXPECT_EQ(volume().journal_id, test_usn::kJournalId);
        EXPECT_FALSE(engine().rebuild_pending.load());
    }
}

// Each pass keeps the longest time it held index_lock exclusive, whichever way it ended, and the
// longest of all passes stays until a longer one comes. The first probe of a pass, made while the
// pass applies its batch, moves the clock on.
TEST_F(UsnJournalReadTest, EachPassKeepsItsLongestExclusiveHold) {
    engine().lock_hold_clock = &HoldClock;
    uint64_t step_us = 0;
    bool stop = false;
    bool moved = false;
    fx_.access.SetProbeHook([&](const std::wstring&) {
        if (moved) return;
        moved = true;
        g_hold_clock_us += step_us;
        if (stop) engine().running = false;
    });
    Bytes cut = UsnReadBuffer(8192, {CreateOf(Ref(72), L"z.txt")});
    cut.resize(cut.size() - 8);
    const struct {
        const char* name;
        std::vector<Reply> replies;
        uint64_t step_us;
        bool stop;
        const char* label;  // the stage line's; empty for a stop, which has none
        uint64_t last_us;
        uint64_t longest_us;
    } cases[] = {
        {"a create", {ReplyOf(UsnReadBuffer(8192, {CreateOf(Ref(70), L"x.txt")}))}, 700, false, "apply", 700, 700},
        {"a shorter apply", {ReplyOf(UsnReadBuffer(8200, {CreateOf(Ref(71), L"y.txt")}))}, 300, false, "apply", 300,
         700},
        {"nothing new", {}, 0, false, "no_changes", 0, 700},
        {"a damaged read", {ReplyOf(cut)}, 0, false, "read_failed", 0, 700},
        {"a stop while applying",
         {ReplyOf(UsnReadBuffer(8300, {CreateOf(Ref(72), L"z.txt"), CreateOf(Ref(73), L"w.txt")}))},
         1500,
         true,
         "",
         1500,
         1500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        step_us = c.step_us;
        stop = c.stop;
        moved = false;
        for (const Reply& reply : c.replies) fx_.access.QueueJournalRead(L'C', reply);
        // Time that passes between passes is no hold.
        g_hold_clock_us += 250000;

        const Outcome outcome = Pass();
        EXPECT_EQ(outcome.stage.calls, c.label[0] != '\0' ? 1u : 0u);
        if (c.label[0] != '\0') {
            EXPECT_EQ(outcome.stage.label, c.label);
        }
        EXPECT_EQ(moved, c.step_us != 0);
        EXPECT_EQ(engine().journal_lock_holds.last_pass_us.load(), c.last_us);
        EXPECT_EQ(engine().journal_lock_holds.longest_us.load(), c.longest_us);
    }
    fx_.access.SetProbeHook(nullptr);
    engine().running = true;
}

// With a watcher the pass takes its queued reads, oldest first, until about 1 MiB of records are
// collected, and sets the wake event while reads remain; it never reads the journal itself.
TEST_F(UsnJournalReadTest, AWatcherDrainStopsPastOneMegabyteAndWakesTheWorkerAgain) {
    const Bytes filler = UsnReadBuffer(0, testing::UsnFillerRecords(testing::kUsnReadRecordBytes));
    for (int64_t i = 1; i <= 6; ++i) {
        Bytes bytes = filler;
        const int64_t usn = 20000 + i;
        std::memcpy(bytes.data(), &usn, sizeof(usn));
        fx_.access.QueueJournalRead(L'C', ReplyOf(std::move(bytes)));
    }
    fx_.access.QueueJournalRead(L'C', ReplyOf(UsnReadBuffer(20007, {CreateOf(Ref(70), L"x.txt")})));
    JournalWatcher& watcher = Watch();
    ASSERT_EQ(watcher.Error(), 0u);
    ResetEvent(engine().wake_event.Get());
    const size_t reads = fx_.access.Calls(L'C').journal_reads.size();

    // Four full reads hold less than 1 MiB of records, so a fifth is taken.
    const struct {
        int64_t next_usn;
        bool caught_up;
        bool wake;
        const char* label;
        bool structural;
    } passes[] = {
        {20005, false, true, "apply", false},
        {20007, true, false, "apply", true},
        {20007, true, false, "no_changes", false},
    };
    for (const auto& p : passes) {
        SCOPED_TRACE(p.next_usn);
        const Outcome outcome = Pass();
        EXPECT_TRUE(outcome.result);
        EXPECT_EQ(outcome.stage.label, p.label);
        EXPECT_EQ(outcome.structural, p.structural);
        EXPECT_EQ(volume().next_usn, p.next_usn);
        EXPECT_EQ(volume().caught_up, p.caught_up);
        EXPECT_EQ(WakeSet(), p.wake);
    }
    EXPECT_TRUE(Indexed(kPassXPath));
    EXPECT_EQ(fx_.access.Calls(L'C').journal_reads.size(), reads);
    EXPECT_EQ(fx_.access.Calls(L'C').opens, std::vector<VolumeOpenMode>{VolumeOpenMode::Watch});
    std::lock_guard lock(watcher.queue_mutex);
    EXPECT_EQ(watcher.queue.count, 0u);
    EXPECT_EQ(watcher.queue.bytes, 0u);
    EXPECT_EQ(watcher.queue.used, 0u);
}

}  // namespace
}  // namespace quorl::index
