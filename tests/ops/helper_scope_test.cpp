// The engine as the elevated helper builds it: only its worker, only copies and moves, no road to
// the permission question or to another helper, and destination folders entered only as plain
// folders.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "ops/destination_guard.h"
#include "ops/ops_manager.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace quorl::ops {
namespace {

// A started helper-scope engine whose notify callback wakes the test.
class HelperEngine {
public:
    HelperEngine() {
        // The callback takes and drops the mutex before notifying. WaitEnded holds it from testing
        // its condition until it sleeps, so a change can't slip in between and be lost; with no
        // timeout, a lost wake-up would hang the test.
        engine.Start([this] {
            { std::lock_guard lock(mutex_); }
            changed_.notify_all();
        });
    }
    // mutex_ and changed_ are declared after engine and so destroyed before it. Stopping here ends
    // the callbacks while both still exist.
    ~HelperEngine() { engine.Stop(); }

    // Blocks until the task with this id has finished or failed, and returns its final status.
    // GetStatus runs with mutex_ held and the callback takes mutex_, so the engine must not notify
    // while holding a lock that GetStatus needs.
    OpStatus WaitEnded(uint64_t id) {
        std::unique_lock lock(mutex_);
        OpStatus status;
        changed_.wait(lock, [&] {
            status = engine.GetStatus();
            // The status describes one task at a time, so the id is compared too. Wait for a task
            // before queueing the next: once a later one takes its place, this condition can't
            // come true for the earlier id.
            return status.taskSeq == id && !status.active &&
                   (status.phase == kPhaseFinished || status.phase == kPhaseFailed);
        });
        return status;
    }

    // Public, as the tests queue work on it directly. Its scope is fixed at construction, before
    // Start.
    OpsManager engine{OpsManager::Scope::ElevatedHelper};

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// Builds a request with undo switched on; the policy keeps its default unless the test sets it.
OpRequest Request(uint32_t type, std::vector<std::wstring> sources, std::wstring dest = L"") {
    OpRequest request;
    request.type = type;
    request.sources = std::move(sources);
    request.dest = std::move(dest);
    request.undo = true;
    return request;
}

TEST(HelperScopeTest, TheHelpersEngineTakesOnlyCopiesAndMoves) {
    test::TempDir root;
    const std::wstring item = root.Child(L"a.txt");
    ASSERT_TRUE(test::WriteBytes(item, "a"));
    HelperEngine helper;
    EXPECT_EQ(helper.engine.EngineScope(), OpsManager::Scope::ElevatedHelper);
    struct Case {
        const char* name;
        uint32_t type;
    };
    const Case refused[] = {{"delete", OpType::Delete},       {"permanent delete", OpType::PermanentDelete},
                            {"rename", OpType::Rename},       {"new folder", OpType::NewFolder},
                            {"restore", OpType::Restore},     {"empty the bin", OpType::EmptyRecycleBin},
                            {"batch rename", OpType::BatchRename}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // An id of 0 means the request was not taken, so there is nothing to wait for.
        EXPECT_EQ(helper.engine.Enqueue(Request(c.type, {item}, root.Path())), 0u);
    }
    EXPECT_TRUE(test::FileExists(item));
    // The folder out doesn't exist yet, so the copy has to create it.
    const uint64_t copy = helper.engine.Enqueue(Request(OpType::Copy, {item}, root.Child(L"out")));
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(helper.WaitEnded(copy).phase, kPhaseFinished);
    EXPECT_TRUE(test::FileExists(root.Child(L"out\\a.txt")));

    // Nothing of the shell side runs: opens are dropped and menu queries are not taken.
    helper.engine.QueueOpen(item);
    EXPECT_TRUE(helper.engine.QueuedShellOpens().empty());
    EXPECT_EQ(helper.engine.QueueMenuQuery({item}, 0, false, false, {}), 0u);
}

TEST(HelperScopeTest, ADestinationTheUserCannotWriteIsCopiedHereWithoutAskingForRights) {
    test::TempDir root;
    const std::wstring item = root.Child(L"a.txt");
    ASSERT_TRUE(test::WriteBytes(item, "a"));
    ASSERT_TRUE(::CreateDirectoryW(root.Child(L"out").c_str(), nullptr));
    HelperEngine helper;
    // Atomic because the engine may call the probe from its worker while the test thread reads the
    // count.
    std::atomic<int> probes{0};
    // The program's engine would hand this transfer to the elevated helper; the helper's never asks.
    helper.engine.SetAccessProbe([&probes](const std::wstring&, DWORD) -> DWORD {
        ++probes;
        return ERROR_ACCESS_DENIED;
    });
    // Queued after the probe is set, so that the probe would be in place if the engine consulted
    // it.
    const uint64_t id = helper.engine.Enqueue(Request(OpType::Copy, {item}, root.Child(L"out")));
    const OpStatus status = helper.WaitEnded(id);
    EXPECT_EQ(status.phase, kPhaseFinished);
    EXPECT_EQ(status.authorizationState, 0u);
    EXPECT_FALSE(status.runningElevated);
    // The folder is in fact writable and just the probe would deny it. Finishing with a count of 0
    // shows that the probe wasn't consulted, not that its answer was overruled.
    EXPECT_EQ(probes.load(), 0);
    EXPECT_TRUE(test::FileExists(root.Child(L"out\\a.txt")));
}

TEST(DestinationGuardTest, OnlyPlainFoldersAreEnteredAndEachIsHeldOnce) {
    test::TempDir root;
    ASSERT_TRUE(::CreateDirectoryW(root.Child(L"plain").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(root.Child(L"file.txt"), "x"));
    DestinationGuard guard;
    struct Case {
        const char* name;
        std::wstring path;
        DWORD expected;
    };
    // The order matters: the second row enters a folder the guard already holds. expected is the
    // Win32 error, with 0 for success.
    const Case cases[] = {
        {"plain folder", root.Child(L"plain"), 0},
        {"same folder with a trailing separator and other case", root.Child(L"PLAIN\\"), 0},
        {"file", root.Child(L"file.txt"), ERROR_DIRECTORY},
        {"missing", root.Child(L"missing"), ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(guard.Enter(c.path), c.expected);
    }
    // Two of the four calls succeeded, but for the same folder, so trailing separators and letter
    // case don't make a second entry. Refused paths are not held.
    EXPECT_EQ(guard.HeldCount(), 1u);

    // What a handle of a link or junction reports is refused: Wine's file system makes none, so
    // the rule is shown on the information such a handle carries.
    struct InfoCase {
        const char* name;
        DWORD attributes;
        bool plain;
    };
    const InfoCase infos[] = {
        {"folder", FILE_ATTRIBUTE_DIRECTORY, true},
        {"read-only folder", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, true},
        {"junction", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, false},
        {"file", FILE_ATTRIBUTE_NORMAL, false},
        {"file link", FILE_ATTRIBUTE_REPARSE_POINT, false},
    };
    for (const InfoCase& c : infos) {
        SCOPED_TRACE(c.name);
        BY_HANDLE_FILE_INFORMATION information{};
        information.dwFileAttributes = c.attributes;
        // Plain means the directory bit is set and the reparse bit is not; other bits such as
        // read-only don't count. A junction has both bits and is refused.
        EXPECT_EQ(IsPlainFolderInformation(information), c.plain);
    }
}

TEST(DestinationGuardTest, TheHelpersCopyNeverWritesThroughAJunctionInItsDestination) {
    test::TempDir root;
    const std::wstring elsewhere = root.Child(L"elsewhere");
    const std::wstring dest = root.Child(L"dest");
    ASSERT_TRUE(::CreateDirectoryW(elsewhere.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(dest.c_str(), nullptr));
    // Tried before the source tree is made, so a file system without junctions skips the test
    // rather than failing it.
    if (!test::MakeJunction(dest + L"\\sub", elsewhere)) {
        GTEST_SKIP() << "this file system holds no junctions (Wine makes no reparse points)";
    }
    ASSERT_TRUE(::CreateDirectoryW(root.Child(L"src").c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW(root.Child(L"src\\sub").c_str(), nullptr));
    ASSERT_TRUE(test::WriteBytes(root.Child(L"src\\sub\\a.txt"), "a"));
    DestinationGuard guard;
    // The guard on its own first: a junction gets its own error code, unlike the file and the
    // missing path in the test above.
    EXPECT_EQ(guard.Enter(dest + L"\\sub"), kStoppedOnLinkError);

    HelperEngine helper;
    // The source folder sub meets dest\sub, which is the junction, so this copy would have to
    // merge into it.
    OpRequest request = Request(OpType::Copy, {root.Child(L"src\\sub")}, dest);
    request.policy = kPolicyReplace;
    // Into the junction itself as the destination, and through it as a folder merged into.
    const uint64_t into = helper.engine.Enqueue(Request(OpType::Copy, {root.Child(L"src\\sub\\a.txt")}, dest + L"\\sub"));
    // The wait comes before the next Enqueue, as WaitEnded needs the status to still describe this
    // task.
    EXPECT_EQ(helper.WaitEnded(into).phase, kPhaseFailed);
    const uint64_t merged = helper.engine.Enqueue(request);
    EXPECT_EQ(helper.WaitEnded(merged).phase, kPhaseFailed);
    // Either copy would have put its file at this one path had it followed the junction, so a
    // single check covers both.
    EXPECT_FALSE(test::FileExists(elsewhere + L"\\a.txt"));
}

}  // namespace
}  // namespace quorl::ops
