/*
 * Checks the background count of a folder's files, subfolders and bytes. Most tests replace
 * core->enumerate with a listing held in memory, request a path, wait for its count and read the
 * result under the state's mutex. Gates stop a listing at a chosen entry, so that a new request or
 * a stop meets the count midway without relying on sleeps. The replacement has to be installed
 * before the first request, because the counting thread calls it. The last test keeps the default
 * listing and counts a real tree on disk.
 */
#include "ui/view_model/window_ops/folder_totals.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "fs/path_forms.h"

namespace {

using namespace std::chrono_literals;
using quorl::FolderTotalsState;
using quorl::fs::DirEntry;

// A one-way gate: waiters block until it is opened.
class Gate {
public:
    // The flag changes under the mutex, so a waiter cannot check it, miss the notification and
    // then sleep. Nothing closes the gate again: a later Wait returns at once.
    void Open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Returns false when the time runs out, so a gate that never opens fails the test instead of
    // hanging it.
    bool Wait(std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

DirEntry FolderTotalsFile(const wchar_t* name, uint64_t size) {
    DirEntry entry;
    entry.name = name;
    entry.size = size;
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

// `extra` adds attribute bits, such as the reparse point that marks a junction, while the entry
// remains a directory.
DirEntry FolderTotalsFolder(const wchar_t* name, uint32_t extra = 0) {
    DirEntry entry;
    entry.name = name;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY | extra;
    entry.is_directory = true;
    return entry;
}

// A tree of folders in memory, keyed by the extended form the count lists them in. One folder may
// hold a gate: after `gate_after` entries the listing tells the test it got there and waits for it.
struct FakeTree {
    std::map<std::wstring, std::vector<DirEntry>> folders;
    std::wstring gated_folder;
    size_t gate_after = 0;
    Gate reached;
    Gate release;
    // Guarded by `mutex`.
    std::mutex mutex;
    std::vector<std::wstring> listed;
    size_t visits_after_gate = 0;

    static std::wstring Key(const std::wstring& plain) { return quorl::fs::ToExtendedPath(plain); }

    void Add(const std::wstring& plain, std::vector<DirEntry> entries) { folders[Key(plain)] = std::move(entries); }

    // Plays the part of the disk listing on the counting thread. The folder is recorded before the
    // lookup, so a missing one is recorded too; false means it does not exist, while a listing
    // that the visitor ends early still returns true.
    bool Enumerate(const std::wstring& folder, const quorl::FolderTotalsVisitor& visit) {
        {
            std::lock_guard lock(mutex);
            listed.push_back(folder);
        }
        const auto found = folders.find(folder);
        if (found == folders.end()) return false;
        size_t index = 0;
        bool gate_passed = false;
        for (const DirEntry& entry : found->second) {
            // Checked before the entry is visited: with gate_after = 3, entries 0, 1 and 2 are
            // delivered and the listing stops ahead of the fourth. A folder with no more than
            // gate_after entries never reaches the gate.
            if (folder == gated_folder && index == gate_after) {
                reached.Open();
                release.Wait();
                gate_passed = true;
            }
            ++index;
            if (gate_passed) {
                // Counted before the visitor is asked, so the one visit in which the count learns
                // that it is outdated is included.
                std::lock_guard lock(mutex);
                ++visits_after_gate;
            }
            if (!visit(entry)) break;
        }
        return true;
    }

    // Takes the plain form and converts it, since `listed` holds the extended paths the count
    // asked for.
    bool WasListed(const std::wstring& plain) {
        std::lock_guard lock(mutex);
        for (const std::wstring& folder : listed) {
            if (folder == Key(plain)) return true;
        }
        return false;
    }

    // The function keeps a pointer to this tree, so the tree must outlive the counting thread's
    // use of it. Tests that install it declare the tree before the state, which is then destroyed
    // first.
    void Install(FolderTotalsState& totals) {
        totals.core->enumerate = [this](const std::wstring& folder, const quorl::FolderTotalsVisitor& visit) {
            return Enumerate(folder, visit);
        };
    }
};

// Copies the result under the state's mutex, because the counting thread may be writing it.
quorl::FolderTotals FolderTotalsResultOf(FolderTotalsState& totals) {
    std::lock_guard lock(totals.mutex);
    return totals.result;
}

TEST(FolderTotals, ASecondRequestSupersedesTheFirstWithinOneEntry) {
    FakeTree tree;
    std::vector<DirEntry> many;
    for (int i = 0; i < 100; ++i) many.push_back(FolderTotalsFile(L"a.bin", 10));
    tree.Add(L"C:\\A", many);
    // Expected for B: the files one, two and sub\three make 3, the folder sub makes 1, and the
    // bytes are 5 + 7 + 11 = 23. Any entry of A left in the result would change these numbers.
    tree.Add(L"C:\\B", {FolderTotalsFile(L"one", 5), FolderTotalsFile(L"two", 7), FolderTotalsFolder(L"sub")});
    tree.Add(L"C:\\B\\sub", {FolderTotalsFile(L"three", 11)});
    tree.gated_folder = FakeTree::Key(L"C:\\A");
    tree.gate_after = 3;

    FolderTotalsState totals;
    tree.Install(totals);
    quorl::RequestFolderTotals(totals, L"C:\\A", nullptr);
    ASSERT_TRUE(tree.reached.Wait()) << "the count of A must have started";
    // Requested while A is held at its gate, so A is certain to be unfinished. Opening the gate
    // first could let A run through its remaining 97 entries.
    quorl::RequestFolderTotals(totals, L"C:\\B", nullptr);
    tree.release.Open();

    ASSERT_TRUE(quorl::WaitForFolderTotals(totals, L"C:\\B", 10s));
    const quorl::FolderTotals result = FolderTotalsResultOf(totals);
    EXPECT_EQ(result.path, L"C:\\B");
    EXPECT_EQ(result.files, 3u);
    EXPECT_EQ(result.folders, 1u);
    EXPECT_EQ(result.bytes, 23u);
    EXPECT_TRUE(result.done);
    {
        std::lock_guard lock(tree.mutex);
        EXPECT_LE(tree.visits_after_gate, 1u) << "the count of A goes on for at most one entry";
    }
    quorl::StopFolderTotals(totals);
    EXPECT_FALSE(totals.thread);
}

// The root holds two folders (junction, plain) and two files of 42 and 3 bytes; plain adds one
// file of 1 byte. That gives 2 folders, 3 files and 46 bytes. Entering the junction would add 2
// files and 2000 bytes.
TEST(FolderTotals, JunctionsAndFolderLinksAreCountedButNotEntered) {
    FakeTree tree;
    DirEntry link_to_file = FolderTotalsFile(L"link.txt", 42);
    link_to_file.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    tree.Add(L"C:\\root", {FolderTotalsFolder(L"junction", FILE_ATTRIBUTE_REPARSE_POINT), FolderTotalsFolder(L"plain"), link_to_file,
                           FolderTotalsFile(L"hidden", 3)});
    tree.Add(L"C:\\root\\plain", {FolderTotalsFile(L"x", 1)});
    // What the junction points at; listing it would count these files too.
    tree.Add(L"C:\\root\\junction", {FolderTotalsFile(L"loop1", 1000), FolderTotalsFile(L"loop2", 1000)});

    FolderTotalsState totals;
    tree.Install(totals);
    quorl::RequestFolderTotals(totals, L"C:\\root", nullptr);
    ASSERT_TRUE(quorl::WaitForFolderTotals(totals, L"C:\\root", 10s));
    const quorl::FolderTotals result = FolderTotalsResultOf(totals);
    EXPECT_EQ(result.folders, 2u) << "the junction counts once as a folder";
    EXPECT_EQ(result.files, 3u) << "the link to a file is one file";
    EXPECT_EQ(result.bytes, 46u);
    EXPECT_FALSE(tree.WasListed(L"C:\\root\\junction"));
    EXPECT_TRUE(tree.WasListed(L"C:\\root\\plain"));
}

TEST(FolderTotals, AnEmptyOrMissingFolderFinishesWithZeroTotals) {
    FakeTree tree;
    tree.Add(L"C:\\empty", {});
    FolderTotalsState totals;
    tree.Install(totals);
    // Both folders go through the same state, so the second request also shows that a state can be
    // used again after a finished count. For the missing folder the listing returns false, yet the
    // wait must still succeed.
    for (const wchar_t* folder : {L"C:\\empty", L"C:\\missing"}) {
        // Index 3 is the first letter after the drive and backslash: 'e' for empty, 'm' for
        // missing.
        SCOPED_TRACE(folder[3] == L'e' ? "empty" : "missing");
        quorl::RequestFolderTotals(totals, folder, nullptr);
        ASSERT_TRUE(quorl::WaitForFolderTotals(totals, folder, 10s));
        const quorl::FolderTotals result = FolderTotalsResultOf(totals);
        EXPECT_EQ(result.files + result.folders + result.bytes, 0u);
    }
}

TEST(FolderTotals, TheCountingThreadNeverAsksForADisk) {
    FolderTotalsState totals;
    std::atomic<int> listings{0};
    std::atomic<int> loud{0};
    totals.core->enumerate = [&](const std::wstring&, const quorl::FolderTotalsVisitor&) {
        // The error mode belongs to a thread, so it has to be read here, where the counting thread
        // runs. Without this flag Windows may put up a box asking for a disk when a drive has no
        // medium.
        if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) ++loud;
        ++listings;
        return true;
    };
    quorl::RequestFolderTotals(totals, L"E:\\card", nullptr);
    ASSERT_TRUE(quorl::WaitForFolderTotals(totals, L"E:\\card", 10s));
    // The listing refers to both counters, and they are destroyed before `totals`, so the thread
    // has to end before the test returns.
    quorl::StopFolderTotals(totals);
    EXPECT_GE(listings.load(), 1);
    EXPECT_EQ(loud.load(), 0) << "a listing ran with critical-error boxes on";
}

TEST(FolderTotals, ACancelClearsTheRequestAndAStopEndsTheThread) {
    FakeTree tree;
    tree.Add(L"C:\\A", {FolderTotalsFile(L"f", 1)});
    FolderTotalsState totals;
    tree.Install(totals);
    quorl::RequestFolderTotals(totals, L"C:\\A", nullptr);
    ASSERT_TRUE(quorl::WaitForFolderTotals(totals, L"C:\\A", 10s));
    const uint64_t before = totals.generation.load();
    quorl::CancelFolderTotals(totals);
    // A higher generation marks earlier work as outdated; the cancel also empties the requested
    // path and the finished result.
    EXPECT_GT(totals.generation.load(), before);
    EXPECT_TRUE(totals.requested_path.empty());
    EXPECT_FALSE(FolderTotalsResultOf(totals).done);
    EXPECT_TRUE(FolderTotalsResultOf(totals).path.empty());

    quorl::StopFolderTotals(totals);
    EXPECT_FALSE(totals.thread);
    EXPECT_TRUE(totals.stop);
    quorl::StopFolderTotals(totals);  // a second stop of an idle state does nothing
    EXPECT_FALSE(totals.thread);
}

TEST(FolderTotals, AStopDuringAHungListingReturnsPromptly) {
    // Shared ownership, because the counting thread is still inside the listing when the state and
    // its scope are gone; the function below holds its own references to the tree and to
    // `finished`.
    auto tree = std::make_shared<FakeTree>();
    std::vector<DirEntry> entries{FolderTotalsFile(L"a", 1), FolderTotalsFile(L"b", 1)};
    tree->Add(L"\\\\server\\share\\dir", entries);
    tree->gated_folder = FakeTree::Key(L"\\\\server\\share\\dir");
    tree->gate_after = 1;

    auto finished = std::make_shared<Gate>();
    {
        FolderTotalsState totals;
        // The fixture stays alive after the stop, as the real listing would, since the detached
        // thread still runs in it until the gate opens.
        totals.core->enumerate = [tree, finished](const std::wstring& folder, const quorl::FolderTotalsVisitor& visit) {
            const bool listed = tree->Enumerate(folder, visit);
            finished->Open();
            return listed;
        };
        quorl::RequestFolderTotals(totals, L"\\\\server\\share\\dir", nullptr);
        ASSERT_TRUE(tree->reached.Wait());

        const auto start = std::chrono::steady_clock::now();
        quorl::StopFolderTotals(totals);
        const auto took = std::chrono::steady_clock::now() - start;
        // The limit lies below the gate's own time-out of 10 s, so a stop that waited for the
        // listing to return would fail here.
        EXPECT_LT(took, 5s) << "the stop waits a bounded time, not for the listing";
        EXPECT_FALSE(totals.thread) << "the stuck thread was let go";
    }
    // The state is gone; the thread still holds the core and ends once its listing returns.
    tree->release.Open();
    // Opened by the thread after its listing returned, which shows that it got through without the
    // destroyed state.
    EXPECT_TRUE(finished->Wait());
}

// A thread that waits for its own end would wait forever, so the stop must throw
// resource_deadlock_would_occur instead. `refused` needs no atomic: it is written before the gate
// opens and read after the wait, and the gate's mutex orders the two.
TEST(FolderTotals, StopFromTheTotalsThreadItselfIsRefused) {
    FolderTotalsState totals;
    Gate checked;
    bool refused = false;
    totals.core->enumerate = [&](const std::wstring&, const quorl::FolderTotalsVisitor&) {
        try {
            quorl::StopFolderTotals(totals);
        } catch (const std::system_error& error) {
            refused = error.code() == std::errc::resource_deadlock_would_occur;
        }
        checked.Open();
        return false;
    };
    quorl::RequestFolderTotals(totals, L"C:\\any", nullptr);
    ASSERT_TRUE(checked.Wait());
    EXPECT_TRUE(refused);
    // From the test's thread the stop is allowed, and it is needed before `checked` and `refused`,
    // which the listing refers to, are destroyed.
    quorl::StopFolderTotals(totals);
}

// A real tree whose deepest files lie past MAX_PATH, counted through the extended path form.
TEST(FolderTotals, CountsATreeDeeperThanMaxPath) {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring root = std::wstring(temp) + L"quorl_totals_" + std::to_wstring(GetCurrentProcessId());
    const std::wstring extended_root = quorl::fs::ToExtendedPath(root);
    ASSERT_FALSE(extended_root.empty());
    // Kept from the root downwards, so that walking it backwards removes the deepest folder first;
    // RemoveDirectoryW takes only empty folders.
    std::vector<std::wstring> made{extended_root};
    ASSERT_TRUE(CreateDirectoryW(extended_root.c_str(), nullptr));
    std::wstring current = extended_root;
    const std::wstring segment(40, L'd');
    for (int depth = 0; depth < 8; ++depth) {
        current += L"\\" + segment;
        ASSERT_TRUE(CreateDirectoryW(current.c_str(), nullptr)) << GetLastError();
        made.push_back(current);
    }
    // Each level adds 41 characters, 328 over eight levels, which is more than MAX_PATH (260) even
    // without the root. The 4 taken off are the extended prefix.
    ASSERT_GT(current.size() - 4, static_cast<size_t>(MAX_PATH));
    std::vector<std::wstring> files;
    for (const wchar_t* name : {L"\\deep1.bin", L"\\deep2.bin"}) {
        const std::wstring file = current + name;
        quorl::common::UniqueFile handle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        ASSERT_TRUE(handle.IsValid()) << GetLastError();
        const char bytes[100] = {};
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(handle.Get(), bytes, sizeof(bytes), &written, nullptr));
        files.push_back(file);
    }

    FolderTotalsState totals;
    // Gets the plain root, so the count itself has to change to the extended form to reach the
    // deep files.
    quorl::RequestFolderTotals(totals, root, nullptr);
    const bool finished = quorl::WaitForFolderTotals(totals, root, 20s);
    const quorl::FolderTotals result = FolderTotalsResultOf(totals);
    // The thread is stopped and the tree deleted before the checks below, so a failed count leaves
    // no files behind.
    quorl::StopFolderTotals(totals);
    for (const std::wstring& file : files) DeleteFileW(file.c_str());
    for (auto folder = made.rbegin(); folder != made.rend(); ++folder) RemoveDirectoryW(folder->c_str());

    ASSERT_TRUE(finished);
    // The root itself is not counted: 8 nested folders, and 2 files of 100 bytes each.
    EXPECT_EQ(result.folders, 8u);
    EXPECT_EQ(result.files, 2u);
    EXPECT_EQ(result.bytes, 200u);
}

}  // namespace
