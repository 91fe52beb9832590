/*
 * Checks a job that reads the attributes of two files on a worker thread while its caller polls
 * for the answer, then the byte comparison of two files and the choice of the two items to
 * compare. Most job tests replace the reader and the clock with FakeFiles, so the test decides
 * when a read may finish and how much time has passed. A poll gives state 0 while there is no
 * answer, 1 once both files are read and 2 for a failure with its error code. The count of running
 * workers is shared by the jobs of the whole process, so tests must let their workers end.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/file_tools/file_tools.h"
#include "app/file_tools/tray_compare_job.h"
#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using quorl::app::TrayCompareMetadata;
using quorl::app::TrayCompareSnapshot;

// Files the reader knows, a gate that holds every read until opened, and a clock set by the test.
struct FakeFiles {
    std::mutex mutex;
    // Serves two kinds of waiter, reads held at the gate and a test in WaitForReads, which is why
    // it is signalled with notify_all: a single wake-up could reach the wrong one.
    std::condition_variable changed;
    std::map<std::wstring, uint64_t> sizes;
    bool open = true;
    // Counts reads that have begun. It goes up before the gate, so a held read is already
    // included.
    int reads = 0;
    // Milliseconds. Atomic because Clock reads it on whichever thread asks, without taking the
    // mutex.
    std::atomic<uint64_t> now{1000};

    // The returned function keeps a pointer to this object, so the FakeFiles must outlive the jobs
    // using it. The tests declare it before the job, which destroys it after.
    TrayCompareMetadata::Reader Reader() {
        return [this](const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) -> DWORD {
            std::unique_lock lock(mutex);
            ++reads;
            changed.notify_all();
            // Waiting gives up the mutex, so several workers can be held here together and Release
            // can still get in. The size is looked up only after the gate opens.
            changed.wait(lock, [&] { return open; });
            const auto found = sizes.find(path);
            if (found == sizes.end()) return ERROR_FILE_NOT_FOUND;
            data = {};
            data.nFileSizeLow = static_cast<DWORD>(found->second);
            return 0;
        };
    }
    TrayCompareMetadata::Clock Clock() {
        return [this] { return now.load(); };
    }
    void Hold() {
        std::lock_guard lock(mutex);
        open = false;
    }
    void Release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        // Signalled after the lock is dropped, so that woken reads do not block on it again.
        changed.notify_all();
    }
    bool WaitForReads(int count) {
        std::unique_lock lock(mutex);
        // The count is cumulative over the object's life, so callers pass a total; if it is
        // already reached, this returns at once.
        return changed.wait_for(lock, 10s, [&] { return reads >= count; });
    }
    int Reads() {
        std::lock_guard lock(mutex);
        return reads;
    }
};

// Asks until the job has answered (state 1 or 2, or only `wanted` when given) or ten seconds passed.
TrayCompareSnapshot AnswerOf(TrayCompareMetadata& metadata, const std::wstring& a, const std::wstring& b,
                             uint64_t ids = 1, int32_t wanted = 0) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    TrayCompareSnapshot snapshot;
    do {
        // Request both starts the job and fetches its answer, so polling needs no other call. On a
        // timeout the last snapshot is returned and the caller's own check fails.
        snapshot = metadata.Request(ids, ids + 1, a, b, nullptr);
        // Without `wanted`, an old answer that stays shown during a new read would end the loop at
        // once. Passing 1 waits past a stored failure for the success that replaces it.
        if (wanted != 0 ? snapshot.state == wanted : snapshot.state == 1 || snapshot.state == 2) break;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < deadline);
    return snapshot;
}

TEST(TrayCompareMetadataTest, AnswersOnceAndReadsAgainOnlyWhenTheRefreshIsDue) {
    FakeFiles files;
    files.sizes = {{L"a", 10}, {L"b", 20}};
    TrayCompareMetadata metadata(files.Reader(), files.Clock());
    const TrayCompareSnapshot first = AnswerOf(metadata, L"a", L"b");
    ASSERT_EQ(first.state, 1);
    EXPECT_EQ(first.data[0].nFileSizeLow, 10u);
    EXPECT_EQ(first.data[1].nFileSizeLow, 20u);
    EXPECT_EQ(files.Reads(), 2);

    // The answer came with the clock at 1000, so 2999 is one millisecond short of the two-second
    // refresh and the stored answer must serve without a read.
    files.now += 1999;
    EXPECT_EQ(metadata.Request(1, 2, L"a", L"b", nullptr).state, 1);
    EXPECT_EQ(files.Reads(), 2);

    // Due: the stored answer stays shown while the new job reads.
    files.sizes[L"a"] = 11;
    // The clock is now 3000, exactly 2000 after the answer, and that already counts as due.
    files.now += 1;
    EXPECT_EQ(metadata.Request(1, 2, L"a", L"b", nullptr).data[0].nFileSizeLow, 10u);
    // Two reads of the first job plus two of the refresh.
    ASSERT_TRUE(files.WaitForReads(4));
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // The fourth read having begun does not mean its result is stored, so the new size has to be
    // polled for.
    while (metadata.Request(1, 2, L"a", L"b", nullptr).data[0].nFileSizeLow != 11u &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(metadata.Request(1, 2, L"a", L"b", nullptr).data[0].nFileSizeLow, 11u);
}

TEST(TrayCompareMetadataTest, AFailureIsReadAgainAfterFiveSeconds) {
    FakeFiles files;
    files.sizes = {{L"a", 10}};
    TrayCompareMetadata metadata(files.Reader(), files.Clock());
    const TrayCompareSnapshot failed = AnswerOf(metadata, L"a", L"missing");
    ASSERT_EQ(failed.state, 2);
    EXPECT_EQ(failed.error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // Taken as found, so the test does not depend on how many reads a failing job makes.
    const int reads = files.Reads();
    // This is well past the 2000 after which a good answer is refreshed, so it also shows that a
    // failure has its own, longer interval.
    files.now += 4999;
    EXPECT_EQ(metadata.Request(1, 2, L"a", L"missing", nullptr).state, 2);
    EXPECT_EQ(files.Reads(), reads);
    files.now += 1;
    metadata.Request(1, 2, L"a", L"missing", nullptr);
    EXPECT_TRUE(files.WaitForReads(reads + 1));
}

TEST(TrayCompareMetadataTest, OtherItemsOrADropStartANewJob) {
    FakeFiles files;
    files.sizes = {{L"a", 1}, {L"b", 2}, {L"c", 3}};
    TrayCompareMetadata metadata(files.Reader(), files.Clock());
    ASSERT_EQ(AnswerOf(metadata, L"a", L"b").state, 1);
    // Other ids with the same paths are other items.
    files.Hold();
    // With the gate shut no new answer can arrive, so state 0 proves that the answer for ids 1 and
    // 2 is not shown for ids 5 and 6. A refresh of the same items would keep showing it.
    EXPECT_EQ(metadata.Request(5, 6, L"a", L"b", nullptr).state, 0);
    files.Release();
    // Same ids, other second path: size 3 belongs to c, where a leftover answer for b would give
    // 2.
    ASSERT_EQ(AnswerOf(metadata, L"a", L"c", 5).data[1].nFileSizeLow, 3u);

    // Once the compare card closes, the stored answer is forgotten: reopening reads again.
    metadata.Drop();
    const int reads = files.Reads();
    files.Hold();
    // Ids, paths and clock are those of the stored answer, so without the drop this would return
    // state 1.
    EXPECT_EQ(metadata.Request(5, 6, L"a", L"c", nullptr).state, 0);
    EXPECT_TRUE(files.WaitForReads(reads + 1));
    files.Release();
    EXPECT_EQ(AnswerOf(metadata, L"a", L"c", 5).state, 1);
}

TEST(TrayCompareMetadataTest, AFifthWorkerIsRefusedAtOnceAndTriedAgainFiveSecondsLater) {
    FakeFiles files;
    // Shut before the first job starts, so that each worker stays inside a read and keeps its
    // place.
    files.Hold();
    files.sizes = {{L"a", 1}, {L"b", 2}};
    std::vector<std::unique_ptr<TrayCompareMetadata>> busy;
    for (int i = 0; i < TrayCompareMetadata::kMaxWorkers; ++i) {
        busy.push_back(std::make_unique<TrayCompareMetadata>(files.Reader(), files.Clock()));
        EXPECT_EQ(busy.back()->Request(1, 2, L"a", L"b", nullptr).state, 0);
    }
    ASSERT_TRUE(files.WaitForReads(TrayCompareMetadata::kMaxWorkers));
    EXPECT_EQ(TrayCompareMetadata::RunningWorkers(), TrayCompareMetadata::kMaxWorkers);

    TrayCompareMetadata fifth(files.Reader(), files.Clock());
    const TrayCompareSnapshot refused = fifth.Request(1, 2, L"a", L"b", nullptr);
    EXPECT_EQ(refused.state, 2);
    EXPECT_EQ(refused.error, static_cast<DWORD>(ERROR_BUSY));

    files.Release();
    // The gate has to be open first. Closing a job waits only a bounded time for its worker, and
    // one left running would keep its place, so the count below would not be 0.
    busy.clear();
    EXPECT_EQ(TrayCompareMetadata::RunningWorkers(), 0);
    files.now += 4999;
    // Places are free again by now, yet the refusal is kept for the same five seconds as a failed
    // read.
    EXPECT_EQ(fifth.Request(1, 2, L"a", L"b", nullptr).state, 2);
    files.now += 1;
    fifth.Request(1, 2, L"a", L"b", nullptr);
    EXPECT_EQ(TrayCompareMetadata::RunningWorkers(), 1);
    // The refused answer stays shown until the new job has read both files.
    EXPECT_EQ(AnswerOf(fifth, L"a", L"b", 1, 1).state, 1);
}

TEST(TrayCompareMetadataTest, TheDefaultReaderReadsTheFileSystem) {
    quorl::test::TempDir dir;
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"a.txt"), "12345"));
    ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"b.txt"), "1234567"));
    TrayCompareMetadata metadata;
    const TrayCompareSnapshot snapshot = AnswerOf(metadata, dir.Child(L"a.txt"), dir.Child(L"b.txt"));
    ASSERT_EQ(snapshot.state, 1);
    EXPECT_EQ(snapshot.data[0].nFileSizeLow, 5u);
    EXPECT_EQ(snapshot.data[1].nFileSizeLow, 7u);
    // The high half of a real write time is not zero, so this tells data from the file system from
    // a zeroed structure.
    EXPECT_NE(snapshot.data[0].ftLastWriteTime.dwHighDateTime, 0u);
}

// A read held as one on a share that does not answer: `entered` is set once the job is inside it,
// and it returns only once `letGo` is set (or after half a minute, so that a close that waited for
// it without a bound shows as a failure instead of a hang).
struct HeldAttributeRead {
    // All three events are manual-reset: once set they stay set, so `letGo` lets every later read
    // through as well as the one being held.
    quorl::common::UniqueKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    quorl::common::UniqueKernelHandle letGo{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set when the last copy of the reader is freed, which is when the job's state is.
    quorl::common::UniqueKernelHandle freed{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

// Rides in the reader's captures, so its lifetime is the lifetime of the job's state.
struct AttributeReaderLife {
    // A share of the events, so they still exist when the job ends after its owner has gone.
    std::shared_ptr<HeldAttributeRead> held;
    ~AttributeReaderLife() { SetEvent(held->freed.Get()); }
};

TEST(TrayCompareMetadataTest, ClosingWhileAReadIsHeldReturnsWithinTheBoundAndTheJobEndsOnItsOwn) {
    quorl::test::TempDir log_dir;
    ASSERT_TRUE(quorl::diag::StartRuntimeLog(log_dir.Path(), "test"));
    auto held = std::make_shared<HeldAttributeRead>();
    auto life = std::make_shared<AttributeReaderLife>(held);
    const std::weak_ptr<AttributeReaderLife> watch = life;
    auto metadata = std::make_unique<TrayCompareMetadata>(
        [life](const std::wstring&, WIN32_FILE_ATTRIBUTE_DATA& data) -> DWORD {
            SetEvent(life->held->entered.Get());
            WaitForSingleObject(life->held->letGo.Get(), 30000);
            data = {};
            data.nFileSizeLow = 1;
            return 0;
        });
    // Drops the test's own share. From here only copies of the reader keep the object alive, so
    // `freed` can report their end.
    life.reset();
    EXPECT_EQ(metadata->Request(1, 2, L"a", L"b", nullptr).state, 0);
    // The close must find the worker inside its read, or it could end in time and nothing would be
    // left running.
    ASSERT_EQ(WaitForSingleObject(held->entered.Get(), 10000), WAIT_OBJECT_0);
    // Both counters cover the whole process, so the checks compare against these values.
    // `workers_before` already includes the held job, hence the minus one at the end.
    const uint64_t left_before = quorl::diag::ThreadsLeftRunning();
    const int32_t workers_before = TrayCompareMetadata::RunningWorkers();

    metadata.reset();
    EXPECT_EQ(quorl::diag::ThreadsLeftRunning(), left_before + 1);
    EXPECT_FALSE(watch.expired()) << "the job still holds its state while its read is held";
    EXPECT_EQ(WaitForSingleObject(held->freed.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(TrayCompareMetadata::RunningWorkers(), workers_before) << "a job left running keeps its place";
    ASSERT_TRUE(quorl::diag::FlushRuntimeLog(10000));
    const std::wstring event_file = log_dir.Path() + L"\\Diagnostics\\Runtime\\" +
                                    quorl::diag::RuntimeEventFileName("test", GetCurrentProcessId());
    int logged = 0;
    for (const quorl::test::EventLine& line : quorl::test::ReadEventLines(event_file)) {
        if (line.event != "tray_metadata_worker_left_running") continue;
        ++logged;
        // Half the bound leaves room for timer inaccuracy and still shows that the close did wait.
        // A missing field reads as 0 and fails.
        EXPECT_GE(line.Field("waited_ms").value_or(0), quorl::diag::kWorkerCloseBoundMs / 2);
    }
    EXPECT_EQ(logged, 1);

    SetEvent(held->letGo.Get());
    ASSERT_EQ(WaitForSingleObject(held->freed.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(TrayCompareMetadata::RunningWorkers(), workers_before - 1);
    // Stopped before `log_dir` goes out of scope, because the log writes into that folder.
    quorl::diag::RuntimeLog::Instance().Stop();
}

TEST(CompareFileContentsTest, VerdictsAcrossBlocks) {
    quorl::test::TempDir dir;
    const std::string block(1024 * 1024, 'x');
    // 1,048,586 bytes that differ from their counterpart only in the very last one, so a
    // comparison ending after the first 1,048,576 would call them identical.
    std::string last_differs = block + "0123456789";
    last_differs.back() = 'Z';
    struct Case {
        const char* name;
        std::string left;
        std::string right;
        int32_t verdict;
    };
    const Case cases[] = {
        {"equal small", "hello", "hello", quorl::kTrayCompareIdentical},
        {"both empty", "", "", quorl::kTrayCompareIdentical},
        {"same length, other bytes", "hello", "hellO", quorl::kTrayCompareDifferent},
        {"one is a prefix", "hello", "hello!", quorl::kTrayCompareDifferent},
        {"exactly one block each", block, block, quorl::kTrayCompareIdentical},
        {"differs in the second block", block + "0123456789", last_differs, quorl::kTrayCompareDifferent},
        {"second block only on one side", block, block + "0", quorl::kTrayCompareDifferent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"l"), c.left));
        ASSERT_TRUE(quorl::test::WriteBytes(dir.Child(L"r"), c.right));
        EXPECT_EQ(quorl::CompareFileContents(dir.Child(L"l"), dir.Child(L"r")), c.verdict);
    }
    // The left file remains from the last case, so only the right one is missing.
    EXPECT_EQ(quorl::CompareFileContents(dir.Child(L"l"), dir.Child(L"missing")), quorl::kTrayCompareFailed);
}

TEST(TrayCompareItemsTest, OnlyExactlyTwoItems) {
    quorl::app::Tray tray;
    EXPECT_EQ(quorl::TrayCompareItems(tray)[0], nullptr);
    quorl::app::TrayGroup first;
    first.items.resize(1);
    first.items[0].path = L"one";
    quorl::app::TrayGroup second;
    second.items.resize(1);
    second.items[0].path = L"two";
    tray.groups = {first, second};
    const auto items = quorl::TrayCompareItems(tray);
    ASSERT_NE(items[0], nullptr);
    EXPECT_EQ(items[0]->path, L"one");
    EXPECT_EQ(items[1]->path, L"two");
    // One item in the first group and two in the second make three: items are counted across
    // groups, and more than two give no pair.
    tray.groups[1].items.resize(2);
    EXPECT_EQ(quorl::TrayCompareItems(tray)[0], nullptr);
}

}  // namespace
