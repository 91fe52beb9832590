// Changes on disk reaching the shown listings: real folders, real watches and the main timer's
// step driven with its tick, so that the 100 ms coalescing never needs a sleep.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/window/app_state.h"
#include "app/panes/window_ops/directory_changes.h"
#include "app/panes/window_ops/pane_listing.h"
#include "ui/view_model/window_ops/visible_watches.h"
#include "common/unique_handle.h"
#include "fs/listing_request.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "tests/fs/remote_drives.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "tests/support/wine.h"

namespace {

using quorl::AppState;
using quorl::FolderChangeBatch;
using quorl::app::Pane;
using quorl::test::AddLayoutTab;
using quorl::test::Narrow;

// Changes on disk arrive as batches in a shared queue, filled by a real watch in WatchedFolder and
// pushed by hand in QueuedChanges. ProcessDirectoryChanges takes the batches and either patches
// the shown rows, asks for a reload, marks a cached listing stale or holds a written name in
// changedNames until it is due. Time comes in as the tick argument, so a test steps over the 100
// ms wait with plain numbers. A requested_generation that is still 0 tells that no reload was
// asked for. This time-out bounds the waits for real watch reports.
constexpr std::chrono::milliseconds kReportTimeout{20000};

using quorl::test::RowNamed;
using quorl::test::SelectedNames;

// The file starts out empty, which the test of many writes relies on when it expects size 0 before
// the refresh.
bool MakeFile(const std::wstring& path) { return quorl::test::WriteBytes(path, std::string()); }

// A pane on a real folder with its listing read as the worker pool reads it, and a watch on it.
class WatchedFolder : public ::testing::Test {
protected:
    // The files are made before any watch starts, so their creation is not among the changes a
    // test sees. The pane gets the folder in extended form, the same string the batches are
    // matched against.
    void SetUp() override {
        folder_ = quorl::fs::ToExtendedPath(dir_.Path());
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) ASSERT_TRUE(MakeFile(dir_.Child(name)));
        pane_ = AddLayoutTab(state_, {folder_})[0];
        Load(*pane_);
    }

    // Reads the folder on the calling thread, with a cancel check that never cancels. It sets
    // listing_generation but leaves requested_generation alone, so a later non-zero value there
    // comes from the code under test.
    void Load(Pane& pane) {
        quorl::app::WorkItem item;
        item.path = pane.path;
        item.generation = 1;
        quorl::app::WorkResult result =
            quorl::app::ProcessListingRequest(item, [] { return false; }, quorl::app::SystemListingSource());
        ASSERT_FALSE(result.failed) << Narrow(pane.path);
        pane.SetListing(result.entries);
        pane.listing_generation = 1;
    }

    // Call this after the listing is loaded and before the changes to be tested, because it
    // empties the queue once the watch runs.
    void Watch() {
        quorl::SyncVisibleWatches(state_);
        quorl::WaitForVisibleWatches(state_);
        ASSERT_TRUE(WaitUntilWatching(folder_));
    }

    // A new watch reports a rescan of its folder once its first read is in place; that report is
    // the sign the watch runs, and it is taken out so that the tests see only their own changes.
    bool WaitUntilWatching(const std::wstring& folder) {
        const bool reported = Queue().WaitFor(
            [&](const std::vector<FolderChangeBatch>& batches) {
                return std::any_of(batches.begin(), batches.end(),
                                   [&](const FolderChangeBatch& batch) { return batch.folder == folder && batch.rescan; });
            },
            kReportTimeout);
        // This drops whatever is queued, for other folders too, so a change made before this call
        // can be lost to the test.
        Queue().TakeAll();
        // The report alone is not enough: the folder must also still be watched at this moment.
        return reported && state_.shared.watchSync.IsWatching(folder);
    }

    // Takes the reported batches at ticks a millisecond apart until `done` holds; false when the
    // watch reports nothing more before the time-out.
    template <typename Done>
    bool ProcessUntil(Done done) {
        // The deadline is set once and the remaining time shrinks with each round, so a stream of
        // unrelated reports cannot stretch the wait.
        const auto deadline = std::chrono::steady_clock::now() + kReportTimeout;
        // The condition is checked before waiting, so a state that already holds returns true
        // without a new report.
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            // A round starts just when a batch is queued, and the tick moves by one each time. A
            // write held back for its 100 ms is therefore not waited out here; tests of that pass
            // their own ticks.
            if (!Queue().WaitFor([](const std::vector<FolderChangeBatch>& batches) { return !batches.empty(); }, left)) {
                return false;
            }
            quorl::ProcessDirectoryChanges(state_, ++tick_);
        }
        return true;
    }

    // Waits until the queued batches of the folder hold an event of that action and name.
    bool WaitForEvent(uint32_t action, const std::wstring& name) {
        // This looks at the queue without taking anything, so the batches are still there for the
        // ProcessDirectoryChanges call that follows.
        return Queue().WaitFor(
            [&](const std::vector<FolderChangeBatch>& batches) {
                return std::any_of(batches.begin(), batches.end(), [&](const FolderChangeBatch& batch) {
                    return std::any_of(batch.events.begin(), batch.events.end(), [&](const quorl::fs::DirNotifyEvent& event) {
                        return event.action == action && event.name == name;
                    });
                });
            },
            kReportTimeout);
    }

    quorl::PendingFolderChanges& Queue() { return *state_.shared.folderChanges; }

    // Members are destroyed in reverse order, so state_ goes before dir_ and the folder is still
    // there while the state is torn down.
    quorl::test::TempDir dir_;
    std::wstring folder_;
    AppState state_;
    // Points at a pane owned by a tab of state_, so that tab must stay in place for the whole
    // test.
    Pane* pane_ = nullptr;
    // The clock handed to ProcessDirectoryChanges. It moves forward just when a test moves it.
    uint64_t tick_ = 100000;
};

TEST_F(WatchedFolder, RenamingTheSelectedFileKeepsItSelected) {
    const struct {
        const char* name;
        const wchar_t* from;
        const wchar_t* to;
        bool case_only;
    } cases[] = {
        {"a new name", L"b.txt", L"renamed.txt", false},
        // Last, since it is skipped under Wine.
        {"the letter case only", L"c.txt", L"C.TXT", true},
    };
    Watch();
    // The cases run on one folder and one watch, so the second starts from what the first left:
    // a.txt, c.txt and renamed.txt.
    for (const auto& c : cases) {
        pane_->SelectOnly(RowNamed(*pane_, c.from));
        ASSERT_EQ(SelectedNames(*pane_), std::vector<std::wstring>{c.from}) << c.name;
        if (c.case_only) {
            QUORL_SKIP_UNDER_WINE("Wine's MoveFileW takes a rename that changes only the letter case for a rename onto "
                                  "the same file and leaves the name as it was; Windows renames the file and the watch "
                                  "reports the rename");
        }
        ASSERT_TRUE(MoveFileW(dir_.Child(c.from).c_str(), dir_.Child(c.to).c_str())) << c.name;
        // Both halves are needed: the new name must have a row and the old one must have lost its
        // row. This works for the letter-case rename as well because RowNamed tells "c.txt" from
        // "C.TXT".
        EXPECT_TRUE(ProcessUntil([&] { return RowNamed(*pane_, c.to) >= 0 && RowNamed(*pane_, c.from) < 0; }))
            << c.name;
        EXPECT_EQ(SelectedNames(*pane_), std::vector<std::wstring>{c.to}) << c.name;
        ASSERT_GE(pane_->caret, 0) << c.name;
        EXPECT_EQ(Narrow(pane_->EntryAt(static_cast<uint64_t>(pane_->caret)).name), Narrow(c.to)) << c.name;
        EXPECT_EQ(pane_->requested_generation, 0u) << c.name << ": patched in place, not read again";
        // A rename that was treated as an added file without a removed one would show four rows
        // here.
        EXPECT_EQ(pane_->RowCount(), 3u) << c.name;
    }
}

TEST_F(WatchedFolder, ARenameInLetterCaseOnlyAsTheWatchReportsItKeepsTheSelection) {
    // The report Windows makes for "c.txt" renamed to "C.TXT" (the watch pairs the old name with the
    // new one); the file system finds the file under
    // either spelling, so the pane's re-read of the new name succeeds here as well.
    pane_->SelectOnly(RowNamed(*pane_, L"c.txt"));
    // The event carries the new name first and the old name second. It is pushed by hand without a
    // watch, and the file on disk is still spelled "c.txt".
    Queue().Push(folder_, false, {quorl::fs::DirNotifyEvent{quorl::kFileActionRenamedNewName, L"C.TXT", L"c.txt"}});
    quorl::ProcessDirectoryChanges(state_, ++tick_);
    EXPECT_EQ(SelectedNames(*pane_), std::vector<std::wstring>{L"C.TXT"});
    EXPECT_LT(RowNamed(*pane_, L"c.txt"), 0);
    EXPECT_EQ(pane_->RowCount(), 3u);
    EXPECT_EQ(pane_->requested_generation, 0u);
}

TEST_F(WatchedFolder, ABatchOfMoreThan512ChangesReloadsInsteadOfPatching) {
    const struct {
        const char* name;
        const wchar_t* prefix;
        int files;
        bool reload;
    } cases[] = {
        {"20 new files are patched in", L"small", 20, false},
        {"600 new files reload the pane", L"large", 600, true},
    };
    Watch();
    for (const auto& c : cases) {
        // Taken anew for each case, as the rows add up: 3 before the first case, and 23 before the
        // second once the 20 files are patched in.
        const uint64_t rows_before = pane_->RowCount();
        int added = 0;
        for (int i = 0; i < c.files; ++i) {
            ASSERT_TRUE(MakeFile(dir_.Child(c.prefix + std::to_wstring(i) + L".dat"))) << c.name;
        }
        // All of them reported (or the watch overflowed, which reloads as well).
        ASSERT_TRUE(Queue().WaitFor(
            [&](const std::vector<FolderChangeBatch>& batches) {
                // The predicate may run several times, each time over the whole queue, so the
                // count restarts or files would be counted twice.
                added = 0;
                for (const FolderChangeBatch& batch : batches) {
                    // A rescan carries no single events, so after one the count could never be
                    // reached.
                    if (batch.rescan) return true;
                    // Action 1 is an added file. Other actions are left out, so that a report of a
                    // write is not taken for a creation.
                    added += static_cast<int>(std::count_if(batch.events.begin(), batch.events.end(),
                                                            [](const auto& event) { return event.action == 1; }));
                }
                return added >= c.files;
            },
            kReportTimeout))
            << c.name;
        // One call takes all the queued batches together, so the 600 files are weighed as a whole
        // against the limit of 512.
        quorl::ProcessDirectoryChanges(state_, ++tick_);
        if (c.reload) {
            EXPECT_NE(pane_->requested_generation, 0u) << c.name;
            EXPECT_EQ(pane_->RowCount(), rows_before) << c.name << ": the shown rows wait for the new listing";
        } else {
            EXPECT_EQ(pane_->requested_generation, 0u) << c.name;
            EXPECT_EQ(pane_->RowCount(), rows_before + static_cast<uint64_t>(c.files)) << c.name;
        }
    }
}

TEST_F(WatchedFolder, ChangesOnADriveMappedToAShareReloadOnAWorkerInsteadOfBeingReadHere) {
    // The folder's own drive answers as a mapped network drive: a patch would read the new item
    // on this thread, so the batch is refused and the caller reloads.
    ASSERT_TRUE(MakeFile(dir_.Child(L"new.txt")));
    quorl::fs::DirNotifyEvent added;
    added.action = 1;
    added.name = L"new.txt";
    const std::vector<quorl::fs::DirNotifyEvent> batch{added};
    // Keeping the snapshot lets the test check that the pane still holds this very listing after
    // the refusal.
    const quorl::app::ListingSnapshot shown = pane_->listing;
    const wchar_t letter = quorl::fs::DriveLetterOf(folder_);
    // The letter is 0 for a path without a drive letter, and then there would be no drive to
    // present as mapped.
    ASSERT_NE(letter, 0);
    {
        // The drive counts as a network drive just as long as this object lives. The end of the
        // block restores its real type for the second half of the test.
        const quorl::test::RemoteDrives mapped(std::wstring(1, letter));
        EXPECT_FALSE(quorl::ApplyChangesToPanes(state_, folder_, batch));
        EXPECT_EQ(pane_->listing, shown) << "the shown rows wait for the worker's listing";
        EXPECT_EQ(RowNamed(*pane_, L"new.txt"), -1);
    }
    // The same batch on the drive as it is patches the row in, so the refusal above came from the
    // drive's type.
    EXPECT_TRUE(quorl::ApplyChangesToPanes(state_, folder_, batch));
    EXPECT_GE(RowNamed(*pane_, L"new.txt"), 0);
}

TEST_F(WatchedFolder, ManyWritesToOneFileRefreshItsRowOnce100msAfterTheLast) {
    ASSERT_TRUE(MakeFile(dir_.Child(L"log.txt")));
    // The listing from SetUp is older than log.txt, so it is read again to give the file a row
    // with size 0.
    Load(*pane_);
    Watch();
    {
        // The handle sits in its own block, so the file is closed before the marker is made.
        // Opened for appending, each write lands at the end: 20 writes of 10 bytes make 200.
        quorl::common::UniqueKernelHandle file(CreateFileW(dir_.Child(L"log.txt").c_str(), FILE_APPEND_DATA,
                                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsValid());
        for (int i = 0; i < 20; ++i) {
            DWORD written = 0;
            ASSERT_TRUE(WriteFile(file.Get(), "0123456789", 10, &written, nullptr));
        }
    }
    // The watch reports in order: once the marker's creation is queued, so are the writes.
    ASSERT_TRUE(MakeFile(dir_.Child(L"marker")));
    ASSERT_TRUE(WaitForEvent(1, L"marker"));

    // With the tick at 100000, the writes fall due at 100100: the call at 100099 must leave the
    // row alone and the one at 100100 must refresh it.
    const uint64_t last_write = tick_;
    quorl::ProcessDirectoryChanges(state_, last_write);
    // The row number is cast to unsigned, so the row must exist. The check right below comes
    // before the first use for that reason.
    const auto log_size = [&] { return pane_->EntryAt(static_cast<uint64_t>(RowNamed(*pane_, L"log.txt"))).size; };
    ASSERT_GE(RowNamed(*pane_, L"log.txt"), 0);
    EXPECT_GE(RowNamed(*pane_, L"marker"), 0) << "the new file is patched in at once";
    EXPECT_EQ(log_size(), 0u) << "the writes wait for 100 ms";
    // Counted by name, so that another name waiting at the same time, such as the marker, does not
    // disturb the result.
    EXPECT_EQ(std::count_if(state_.shared.changedNames.begin(), state_.shared.changedNames.end(),
                            [](const quorl::ChangedName& record) { return record.name == L"log.txt"; }),
              1)
        << "all the writes wait as one";

    quorl::ProcessDirectoryChanges(state_, last_write + 99);
    EXPECT_EQ(log_size(), 0u);
    quorl::ProcessDirectoryChanges(state_, last_write + 100);
    EXPECT_EQ(log_size(), 200u);
    EXPECT_TRUE(state_.shared.changedNames.empty());
}

TEST_F(WatchedFolder, AFolderRenamedByTheProgramTakesThePanesOnItsSubfoldersAlong) {
    const std::wstring old_folder = dir_.Child(L"Projects");
    const std::wstring new_folder = dir_.Child(L"Archive");
    const std::wstring sibling = dir_.Child(L"Projects2");
    ASSERT_TRUE(CreateDirectoryW(old_folder.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((old_folder + L"\\sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(sibling.c_str(), nullptr));
    const auto ext = [](const std::wstring& path) { return quorl::fs::ToExtendedPath(path); };

    const std::vector<Pane*> panes = AddLayoutTab(state_, {ext(old_folder + L"\\sub"), ext(sibling)});
    // SetUp made tab 0, so the new tab is 1. It has to be the active one for its panes to count as
    // visible and get watches.
    state_.tabs.active_tab = 1;
    Pane& moved = *panes[0];
    Pane& untouched = *panes[1];
    Load(moved);
    // The histories cover three cases: the renamed folder itself, a folder below it, and a sibling
    // that must stay as it is.
    moved.back_paths = {ext(old_folder), ext(sibling)};
    moved.forward_paths = {ext(old_folder + L"\\sub\\deeper")};
    quorl::SyncVisibleWatches(state_);
    quorl::WaitForVisibleWatches(state_);
    ASSERT_TRUE(WaitUntilWatching(ext(old_folder + L"\\sub")));

    ASSERT_TRUE(MoveFileW(old_folder.c_str(), new_folder.c_str()));
    // The names are passed in plain form while the panes hold extended paths, so the two forms
    // have to be matched with each other.
    quorl::FollowRenamedFolder(state_, old_folder, new_folder);

    EXPECT_EQ(Narrow(moved.path), Narrow(ext(new_folder + L"\\sub")));
    EXPECT_EQ(moved.back_paths, (std::deque<std::wstring>{ext(new_folder), ext(sibling)}));
    EXPECT_EQ(moved.forward_paths, std::deque<std::wstring>{ext(new_folder + L"\\sub\\deeper")});
    EXPECT_NE(moved.requested_generation, 0u) << "the pane reads its folder under the new name";
    // "Projects2" begins with "Projects", so a bare prefix comparison would wrongly move this pane
    // to "Archive2". The match has to end at a path separator.
    EXPECT_EQ(Narrow(untouched.path), Narrow(ext(sibling))) << "a name that only begins alike stays";
    EXPECT_EQ(untouched.requested_generation, 0u);
    // The test does not sync the watches again itself, so the watch on the new name must have been
    // asked for by FollowRenamedFolder.
    quorl::WaitForVisibleWatches(state_);
    EXPECT_TRUE(WaitUntilWatching(ext(new_folder + L"\\sub")));
}

// The queue and the bookkeeping, without watches: batches are pushed as the watch threads would.
class QueuedChanges : public ::testing::Test {
protected:
    // The listing is made up from a path and has a single row, so the tests can tell an untouched
    // pane by its row count of 1.
    void SetUp() override {
        pane_ = AddLayoutTab(state_, {kShown})[0];
        pane_->SetListing(quorl::test::ListingOfPaths({L"x\\a"}));
    }

    AppState state_;
    Pane* pane_ = nullptr;
    const std::wstring kShown = L"\\\\?\\C:\\quorl-shown";
    const std::wstring kHidden = L"\\\\?\\C:\\quorl-not-shown";
};

TEST_F(QueuedChanges, AChangeNoPaneShowsOnlyMarksTheCachedListingStale) {
    const std::wstring added_to = kHidden + L"1";
    const std::wstring written_in = kHidden + L"2";
    // Both folders need a cached listing first, as the test is about an existing entry turning
    // stale.
    state_.listingCache.Put(added_to, quorl::test::ListingOfPaths({L"x\\old"}));
    state_.listingCache.Put(written_in, quorl::test::ListingOfPaths({L"x\\old"}));
    // Action 1, an added file, takes effect in the same call, while action 3, a write, is held for
    // 100 ms: seen at 5000, it is due at 5100 and not yet at 5099.
    state_.shared.folderChanges->Push(added_to, false, {quorl::fs::DirNotifyEvent{1, L"new", {}}});
    state_.shared.folderChanges->Push(written_in, false, {quorl::fs::DirNotifyEvent{3, L"old", {}}});
    quorl::ProcessDirectoryChanges(state_, 5000);
    EXPECT_TRUE(state_.listingCache.IsStale(added_to)) << "a new file";
    EXPECT_FALSE(state_.listingCache.IsStale(written_in)) << "a written file waits until it is due";
    quorl::ProcessDirectoryChanges(state_, 5099);
    EXPECT_FALSE(state_.listingCache.IsStale(written_in));
    quorl::ProcessDirectoryChanges(state_, 5100);
    EXPECT_TRUE(state_.listingCache.IsStale(written_in));
    EXPECT_EQ(pane_->requested_generation, 0u) << "the shown folder is not touched";
    EXPECT_EQ(pane_->RowCount(), 1u);
}

TEST_F(QueuedChanges, ALostReportReloadsTheShownFolderUnlessItIsBeingRead) {
    state_.listingCache.Put(kShown, pane_->listing);
    // A rescan batch says that something changed without saying what, so patching is not possible
    // and the pane has to be read again.
    state_.shared.folderChanges->Push(kShown, true, {});
    quorl::ProcessDirectoryChanges(state_, 5000);
    const uint64_t asked = pane_->requested_generation;
    EXPECT_NE(asked, 0u);

    // The reload dropped the cached copy; one that is back in the cache goes stale again.
    state_.listingCache.Put(kShown, pane_->listing);
    state_.shared.folderChanges->Push(kShown, true, {});
    quorl::ProcessDirectoryChanges(state_, 5001);
    // A second reload would have raised the requested generation. It stays the same because the
    // first request is still unanswered.
    EXPECT_EQ(pane_->requested_generation, asked) << "the listing on its way is current";
    EXPECT_TRUE(state_.listingCache.IsStale(kShown));
}

// The rescan of A removes the events queued for A before it and takes its place behind B, which
// gives the order B, A. The last push finds the rescan waiting and adds no event to it.
TEST(PendingFolderChanges, ARescanStandsForEveryChangeOfItsFolder) {
    quorl::PendingFolderChanges queue;
    const quorl::fs::DirNotifyEvent added{1, L"n", {}};
    queue.Push(L"A", false, {added});
    queue.Push(L"B", false, {added});
    queue.Push(L"A", true, {added});
    queue.Push(L"A", false, {added});
    const std::vector<FolderChangeBatch> batches = queue.TakeAll();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(Narrow(batches[0].folder), "B");
    EXPECT_EQ(Narrow(batches[1].folder), "A");
    EXPECT_TRUE(batches[1].rescan);
    EXPECT_TRUE(batches[1].events.empty());
    EXPECT_TRUE(queue.TakeAll().empty());
}

TEST(NoteChangedNames, ANewWriteOfANameMovesItsDueTick) {
    for (const size_t extra : {size_t{0}, size_t{12}}) {  // the linear and the hashed look-up
        AppState state;
        std::vector<std::wstring> names{L"Report.txt"};
        for (size_t i = 0; i < extra; ++i) names.push_back(L"other" + std::to_wstring(i));
        // The first names fall due at 100. The second call finds the same names in the same
        // folder, ignoring letter case, and moves them to 150 instead of adding records.
        quorl::NoteChangedNames(state, L"F", names, 100);
        names[0] = L"REPORT.TXT";
        quorl::NoteChangedNames(state, L"F", names, 150);
        // The same name in another folder is a separate record, so the total is 2 + extra: with 12
        // extra names, 13 in F and 1 in G make 14.
        quorl::NoteChangedName(state, L"G", L"report.txt", 120);
        ASSERT_EQ(state.shared.changedNames.size(), 2 + extra) << extra;
        // With extra names, all the records of F are due at 150, so the search stops at the first
        // of them. That is the report's record as long as an update keeps a record in its place.
        const auto record = std::find_if(state.shared.changedNames.begin(), state.shared.changedNames.end(),
                                         [](const quorl::ChangedName& r) { return r.folder == L"F" && r.due == 150; });
        ASSERT_NE(record, state.shared.changedNames.end()) << extra;
        EXPECT_EQ(Narrow(record->name), "REPORT.TXT") << extra << ": the name as last written";
        // Forgetting a folder drops its names alone, which leaves the one record of G.
        quorl::ForgetChangedNames(state, L"F");
        EXPECT_EQ(state.shared.changedNames.size(), 1u) << extra;
    }
}

}  // namespace
