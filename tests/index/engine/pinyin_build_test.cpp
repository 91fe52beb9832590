/*
 * Drives the background builder of the pinyin lists through installs, stops and replaced bases,
 * and compares what it publishes with lists computed separately from the same tables. The builder
 * reads the base under a shared hold of index_lock and publishes under the exclusive one, so the
 * tests steer its timing by holding that lock themselves. A publication must belong to the newest
 * base, and a stop must leave no lists in use.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "tests/index/engine/pinyin_test_base.h"

namespace quorl::index::test {
namespace {

class PinyinBuilder : public PinyinBaseFixture {};

// Lets UniqueHandle own a change notification, which has to be closed by its own function and not
// by CloseHandle.
struct FindChangeTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type h) noexcept { return h != INVALID_HANDLE_VALUE && h != nullptr; }
    static void Close(Type h) noexcept { FindCloseChangeNotification(h); }
};

TEST_F(PinyinBuilder, TwoInstallsInQuickSuccessionPublishOnlyTheSecond) {
    MakeTables(tables_, {L"\x5F20\x4E09", L"\x884C"});
    // Four names against two, with readings at other ids, so lists of the wrong base cannot pass
    // for these.
    MakeTables(other_tables_, {L"readme", L"\x5F20", L"\x674E\x56DB", L"\x738B"});
    {
        // As two installs on the worker would: each under the exclusive lock, the builder
        // unable to publish in between.
        std::lock_guard exclusive(engine_.index_lock);
        InstallLocked(tables_);
        InstallLocked(other_tables_);
    }
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(other_tables_));
    // Both installs were counted as requests, though only the second base's lists may appear.
    EXPECT_EQ(engine_.pinyin_requests.load(), 2u);
    std::string side;
    ASSERT_TRUE(quorl::test::ReadBytes(SidePath(), side));
    const PinyinLists expected = ExpectedPinyinLists(other_tables_);
    // The expected bytes come from the test's own encoder, so the file on disk is checked without
    // relying on the engine's writer.
    EXPECT_EQ(side, EncodePinyinSideFile(ExpectedHeader(other_tables_), expected.candidates, expected.buckets))
        << "the side file is the second base's";
}

TEST_F(PinyinBuilder, ABaseInstalledWhileABuildWaitsToPublishDropsThatBuild) {
    MakeTables(tables_, {L"\x5F20\x4E09", L"\x884C"});
    MakeTables(other_tables_, {L"readme", L"\x674E\x56DB"});
    const std::wstring side = SidePath();
    ASSERT_FALSE(side.empty());
    // The watch is opened before the install, so the appearance of the side file cannot fall
    // between the check and the wait.
    const quorl::common::UniqueHandle<FindChangeTraits> change(
        FindFirstChangeNotificationW(temp_.Path().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
    ASSERT_TRUE(change.IsValid());
    const uint64_t generation = engine_.change_generation;
    Install(tables_);
    {
        // A reader keeps the builder from publishing: it builds, writes the side file under its
        // own shared hold, then waits for the exclusive lock. The next base arrives meanwhile.
        std::shared_lock shared(engine_.index_lock);
        const ULONGLONG deadline = GetTickCount64() + 20000;
        // Any name change in the folder ends a wait, a temporary file's included, so the side file
        // itself is looked for again each time. After 20 seconds the loop gives up and the
        // assertion below fails.
        while (!quorl::test::FileExists(side) && GetTickCount64() < deadline) {
            WaitForSingleObject(change.Get(), static_cast<DWORD>(deadline - GetTickCount64()));
            // Arms the watch again; without this the next wait would not wait for a new change.
            FindNextChangeNotification(change.Get());
        }
        ASSERT_TRUE(quorl::test::FileExists(side));
        // The base is replaced by hand because this thread already holds the lock shared and
        // cannot also take it exclusively. The fields are bare pointers into other_tables_, which
        // must therefore live as long as the builder may read them.
        engine_.base.nodes = other_tables_.nodes.data();
        engine_.base.details = other_tables_.details.data();
        engine_.base.names = other_tables_.names.data();
        engine_.base.name_units = other_tables_.names.size();
        engine_.base.node_count = other_tables_.Count();
        // Asks for a build of the new base while the finished lists of the old one are still
        // waiting for the exclusive lock.
        engine_.StartPinyinBuild();
    }
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(other_tables_)) << "the first base's lists were published";
    std::lock_guard exclusive(engine_.index_lock);
    // Had the first build been published as well, the generation would have risen by 2.
    EXPECT_EQ(engine_.change_generation, generation + 1) << "one publication";
}

TEST_F(PinyinBuilder, APublicationDropsTheFolderTotals) {
    MakeTables(tables_, {L"\x5F20\x4E09", L"\x884C"});
    {
        // The builder publishes under the exclusive lock, so these totals are in place before it.
        std::lock_guard exclusive(engine_.index_lock);
        InstallLocked(tables_);
        // Values that differ from the cleared state, so that each of the three resets checked
        // below can be seen.
        engine_.folder_totals.valid = true;
        engine_.folder_totals.totals = {{0, 2}};
        engine_.folder_totals.retry_after = 5;
    }
    const uint64_t change_count = engine_.totals_change_count.load();
    ASSERT_TRUE(WaitForPublication());
    std::lock_guard exclusive(engine_.index_lock);
    EXPECT_FALSE(engine_.folder_totals.valid);
    EXPECT_TRUE(engine_.folder_totals.totals.empty());
    EXPECT_EQ(engine_.folder_totals.retry_after, 0u);
    EXPECT_EQ(engine_.totals_change_count.load(), change_count + 1);
}

TEST_F(PinyinBuilder, AnInstallAfterAPublicationIsServedToo) {
    MakeTables(tables_, {L"\x5F20\x4E09"});
    // The first base yields one candidate and this one two, so lists left from the first
    // publication would not compare equal.
    MakeTables(other_tables_, {L"\x738B", L"\x884C"});
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
    Install(other_tables_);
    EXPECT_FALSE(engine_.pinyin_available.load()) << "asking for a build withdraws the lists at once";
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(other_tables_));
}

TEST_F(PinyinBuilder, StoppingEndsTheBuilderAndTellsWhetherListsWereAvailable) {
    // The return value tells whether lists were in use at the moment of the stop, not whether a
    // thread was running.
    EXPECT_FALSE(engine_.StopPinyinBuild()) << "no builder, no lists";
    MakeTables(tables_, {L"\x5F20\x4E09"});
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_TRUE(engine_.StopPinyinBuild());
    // Not joinable means the stop waited for the thread to end, so nothing reads the tables
    // afterwards.
    EXPECT_FALSE(engine_.pinyin_thread.joinable());
    EXPECT_FALSE(engine_.pinyin_available.load());
    {
        std::shared_lock shared(engine_.index_lock);
        EXPECT_EQ(engine_.PinyinCandidateList(L"zs"), nullptr) << "stopped lists are not used";
    }
    // The first stop already withdrew the lists, so a second one finds none.
    EXPECT_FALSE(engine_.StopPinyinBuild());
    // A later request starts a new builder.
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
}

TEST_F(PinyinBuilder, AStopBeforeTheBaseIsReadEndsTheBuilderWithNothingWritten) {
    MakeTables(tables_, std::vector<std::wstring>(5000, L"\x5F20\x4E09"));
    const std::wstring side = SidePath();
    ASSERT_FALSE(side.empty());
    {
        // The builder cannot read the base until the lock is free; by then the stop is set, as the
        // engine's stop sets it before it waits for the thread. Whether the builder sees it while
        // waiting for work or at its first check in the pass, it ends without lists or file.
        std::lock_guard exclusive(engine_.index_lock);
        InstallLocked(tables_);
        // The stop flag belongs to pinyin_mutex, which is taken here while index_lock is held.
        // Code that needs both must keep this order, or two threads could block each other.
        std::lock_guard lock(engine_.pinyin_mutex);
        engine_.pinyin_stop = true;
    }
    // False, because the builder ended before it had published anything.
    EXPECT_FALSE(engine_.StopPinyinBuild());
    EXPECT_FALSE(engine_.pinyin_thread.joinable());
    EXPECT_FALSE(quorl::test::FileExists(side)) << "an abandoned build writes no side file";
    EXPECT_TRUE(Published().candidates.empty());
}

TEST_F(PinyinBuilder, ABaseWithoutNodesIsNotServed) {
    MakeTables(tables_, {L"\x5F20\x4E09"});
    // Declared outside the block so that it outlives the lock: the base may point into these
    // tables until the next install replaces them.
    NodeTables empty;
    {
        std::lock_guard exclusive(engine_.index_lock);
        InstallLocked(empty);
    }
    // The next request after the skipped one is served: the builder did not stop on the empty base.
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
}

TEST_F(PinyinBuilder, TheSharedLockHoldIsMeasured) {
    // Twenty thousand names of six characters make the hold long enough to show in a counter of
    // whole microseconds.
    MakeTables(tables_, std::vector<std::wstring>(20000, L"\x5F20\x4E09\x674E\x56DB\x738B\x4E94"));
    engine_.base.file.Reset();  // a build rather than a load
    Install(tables_);
    ASSERT_TRUE(WaitForPublication());
    EXPECT_GT(engine_.pinyin_shared_lock_us.load(), 0u);
    // Each name has a reading and is listed once, however many characters it has.
    EXPECT_EQ(Published().candidates.size(), 20000u);
}

TEST_F(PinyinBuilder, InstallingAWrittenBaseStartsTheBuildForIt) {
    MakeTables(tables_, {L"\x5F20\x4E09", L"readme"});
    MakeTables(other_tables_, {L"\x884C", L"\x674E\x56DB", L"notes"});
    // Takes tables the whole way a real base goes: written, moved into place, mapped and
    // installed.
    const auto install_file = [&](const NodeTables& tables, const std::wstring& name) {
        const std::wstring path = temp_.Child(name);
        ASSERT_TRUE(Engine::WriteSnapshot(path, tables, {}, 1234));
        // The snapshot is written under the name with .tmp added, and it is left to the caller to
        // move it to its final name.
        ASSERT_TRUE(MoveFileExW((path + L".tmp").c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
        std::unique_ptr<MappedIndex> mapped;
        ASSERT_TRUE(Engine::MapSnapshot(path, mapped));
        std::lock_guard exclusive(engine_.index_lock);
        engine_.InstallBase(std::move(mapped));
        // Checked while the exclusive lock is still held, so the builder cannot have published the
        // new lists yet.
        EXPECT_EQ(engine_.PinyinCandidateList(L"zs"), nullptr) << "the old lists are forgotten at once";
    };
    install_file(tables_, L"first.bin");
    ASSERT_TRUE(WaitForPublication());
    EXPECT_EQ(Published(), ExpectedPinyinLists(tables_));
    install_file(other_tables_, L"second.bin");
    const PinyinLists second = ExpectedPinyinLists(other_tables_);
    // Waits for the second base's lists themselves, so that lists of another base cannot end the
    // wait early.
    ASSERT_TRUE(quorl::test::PumpMessagesUntil([&] { return Published() == second; }, 20000))
        << "the lists follow the installed base";
    std::shared_lock shared(engine_.index_lock);
    // A lookup answers null as long as no lists are in use, so any list here shows that they are
    // available again.
    EXPECT_NE(engine_.PinyinCandidateList(L"ls"), nullptr);
}

}  // namespace
}  // namespace quorl::index::test
