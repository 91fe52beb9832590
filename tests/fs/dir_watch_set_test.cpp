/*
 * Checks that DirWatchSet turns a list of folders into running DirWatch objects and keeps the two
 * in step across calls to Sync. The tests look at it from three sides: IsWatching for one folder,
 * the process-wide count of live watch states, and the batches that reach a BatchLog. Starting and
 * stopping finish on watch threads, so most of these checks poll with WaitUntil. The live count is
 * shared by all sets in the process, so a watch left over from another test would upset the exact
 * numbers here.
 */
#include "fs/dir_watch_set.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "fs/path_forms.h"
#include "tests/fs/dir_watch_test_support.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace quorl::test;
using namespace quorl::test::watch;
using quorl::fs::DirWatch;
using quorl::fs::DirWatchSet;

using DirWatchSetTest = DirWatchTest;

TEST_F(DirWatchSetTest, SetWatchesEachRealFolderOnceUnderItsExtendedKey) {
    TempDir dir;
    const std::wstring a = dir.Child(L"a");
    const std::wstring b = dir.Child(L"b");
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    // Builds a second spelling of the same folder, with forward slashes and a trailing one, so
    // that only a comparison of normalised keys can see the duplicate.
    std::wstring a_other_form = a + L"\\";
    std::replace(a_other_form.begin(), a_other_form.end(), L'\\', L'/');
    auto log = std::make_shared<BatchLog>();
    DirWatchSet set;
    set.Sync({a, std::wstring(), L"quorl:recycle", a_other_form, b}, BatchLog::SetCallback(log));
    // Five entries leave two watches: the empty string and the quorl: name are no real folders,
    // and the slashed form shares its key with a. The count is exact as soon as Sync returns.
    EXPECT_EQ(DirWatch::LiveStateCount(), 2u);
    ASSERT_TRUE(WaitUntil([&] { return set.IsWatching(a) && set.IsWatching(b); }));
    EXPECT_TRUE(set.IsWatching(a_other_form));
    EXPECT_FALSE(set.IsWatching(L"quorl:recycle"));

    ASSERT_TRUE(Touch(a + L"\\one.txt"));
    ASSERT_TRUE(WaitUntil([&] { return log->HasEvent(Ev(1, L"one.txt")); }));
    for (const Batch& batch : log->Batches()) {
        EXPECT_TRUE(batch.folder == quorl::fs::ToExtendedPath(a) || batch.folder == quorl::fs::ToExtendedPath(b))
            << Narrow(batch.folder);
        // Both folders send an initial reset, so a reset may name either one. Only a was changed,
        // so a batch with events has to name a.
        if (!batch.reset) {
            EXPECT_EQ(batch.folder, quorl::fs::ToExtendedPath(a));
        }
    }
    set.Clear();
}

TEST_F(DirWatchSetTest, SyncWithTheSameFoldersOnlySwapsTheCallback) {
    TempDir dir;
    auto first = std::make_shared<BatchLog>();
    auto second = std::make_shared<BatchLog>();
    DirWatchSet set;
    set.Sync({dir.Path()}, BatchLog::SetCallback(first));
    // The first reset has to arrive before the callback is swapped. Otherwise it could land in the
    // second log and look like a restarted watch.
    ASSERT_TRUE(WaitUntil([&] { return first->Resets() == 1 && set.IsWatching(dir.Path()); }));
    set.Sync({dir.Path()}, BatchLog::SetCallback(second));
    EXPECT_EQ(DirWatch::LiveStateCount(), 1u);
    ASSERT_TRUE(Touch(dir.Child(L"two.txt")));
    ASSERT_TRUE(WaitUntil([&] { return second->HasEvent(Ev(1, L"two.txt")); }));
    // A restarted watch would have begun with a reset.
    EXPECT_EQ(second->Resets(), 0u);
    EXPECT_FALSE(first->HasEvent(Ev(1, L"two.txt")));
    set.Clear();
}

TEST_F(DirWatchSetTest, SyncStopsFoldersNoLongerListedAndClearStopsAll) {
    TempDir dir;
    const std::wstring a = dir.Child(L"a");
    const std::wstring b = dir.Child(L"b");
    ASSERT_TRUE(CreateDirectoryW(a.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(b.c_str(), nullptr));
    auto log = std::make_shared<BatchLog>();
    DirWatchSet set;
    set.Sync({a, b}, BatchLog::SetCallback(log));
    ASSERT_TRUE(WaitUntil([&] { return set.IsWatching(a) && set.IsWatching(b); }));

    set.Sync({b}, BatchLog::SetCallback(log));
    EXPECT_FALSE(set.IsWatching(a));
    EXPECT_TRUE(set.IsWatching(b));
    // IsWatching turns false at once, but the stopped watch counts as live until its thread has
    // wound down, so the count is polled.
    EXPECT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 1; }));

    set.Sync({}, BatchLog::SetCallback(log));
    EXPECT_FALSE(set.IsWatching(b));
    EXPECT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 0; }));

    // A set emptied by a Sync with no folders can be filled again, and Clear has the same effect
    // as that empty Sync.
    set.Sync({a}, BatchLog::SetCallback(log));
    ASSERT_TRUE(WaitUntil([&] { return set.IsWatching(a); }));
    set.Clear();
    EXPECT_FALSE(set.IsWatching(a));
    EXPECT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 0; }));
}

TEST_F(DirWatchSetTest, SetIsNotWatchingAFolderThatIsStillOpening) {
    TempDir dir;
    const std::wstring later = dir.Child(L"later");
    auto log = std::make_shared<BatchLog>();
    DirWatchSet set;
    set.Sync({later}, BatchLog::SetCallback(log));
    // The folder does not exist yet, but its watch already takes a place in the live count while
    // it retries the open.
    EXPECT_EQ(DirWatch::LiveStateCount(), 1u);
    EXPECT_FALSE(set.IsWatching(later));
    ASSERT_TRUE(CreateDirectoryW(later.c_str(), nullptr));
    EXPECT_TRUE(WaitUntil([&] { return set.IsWatching(later); }));
    set.Clear();
}

TEST_F(DirWatchSetTest, SetAtTheWatchLimitTriesTheRestOnTheNextSync) {
    TempDir dir;
    std::vector<std::wstring> folders;
    for (int i = 0; i < 129; ++i) {
        wchar_t name[16];
        // Padding to three digits makes the sorted order equal the numeric one. Without it f128
        // would sort before f2 and would not be the folder left out.
        swprintf(name, 16, L"f%03d", i);
        folders.push_back(dir.Child(name));
        ASSERT_TRUE(CreateDirectoryW(folders.back().c_str(), nullptr));
    }
    auto log = std::make_shared<BatchLog>();
    DirWatchSet set;
    set.Sync(folders, BatchLog::SetCallback(log));
    EXPECT_EQ(DirWatch::LiveStateCount(), 128u);
    // Keys are started in sorted order, so the last folder is the one left out.
    ASSERT_TRUE(WaitUntil([&] { return set.IsWatching(folders[127]); }));
    EXPECT_FALSE(set.IsWatching(folders[128]));

    // Dropping f000 leaves 128 folders, f001 to f128, which is just what the limit admits.
    std::vector<std::wstring> fewer(folders.begin() + 1, folders.end());
    EXPECT_TRUE(WaitUntil([&] {
        // Sync is repeated inside the wait because the place of f000 becomes free only when its
        // thread ends. A Sync that runs before that still finds the limit reached and leaves f128
        // out.
        set.Sync(fewer, BatchLog::SetCallback(log));
        return set.IsWatching(folders[128]);
    }));
    EXPECT_FALSE(set.IsWatching(folders[0]));
    set.Clear();
    EXPECT_TRUE(WaitUntil([] { return DirWatch::LiveStateCount() == 0; }));
}

}  // namespace
