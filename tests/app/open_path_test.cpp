/*
 * Follows a path given to the program from outside until a tab shows it: quotes are stripped, the
 * path is resolved to a folder, its attributes are queried, and a tab is opened or an existing one
 * activated. The fixture creates a real folder and file and writes the tab strip as one string, so
 * a whole outcome is a single comparison. Two tests replace the drive type query, and one of them
 * the attribute probe as well. They put the previous functions back, since later tests in the
 * process would otherwise use the replacements.
 */
#include "app/open_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app_state.h"
#include "app/tab_commands.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

TEST(OpenPathTest, StripQuotesRemovesSurroundingQuotesRepeatedly) {
    // Each end is stripped by itself, so a quote without a partner goes too. For "C:\a"b" the
    // outer two are removed and the inner one stays, because it touches neither end.
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    } rows[] = {
        {"plain", L"C:\\work", L"C:\\work"},
        {"quoted", L"\"C:\\work\"", L"C:\\work"},
        {"twice quoted", L"\"\"C:\\work\"\"", L"C:\\work"},
        {"only a leading quote", L"\"C:\\work", L"C:\\work"},
        {"only a trailing quote", L"C:\\work\"", L"C:\\work"},
        {"a quote inside stays", L"\"C:\\a\"b\"", L"C:\\a\"b"},
        {"one quote", L"\"", L""},
        {"two quotes", L"\"\"", L""},
        {"empty", L"", L""},
    };
    for (const auto& row : rows) EXPECT_EQ(StripQuotes(row.text), std::wstring(row.expected)) << row.name;
}

// The shell's name for This PC, a class id and not a file path. A tab opened for it has an empty
// path, which Strip writes as PC.
constexpr wchar_t kThisPc[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

class OpenPathFolders : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = dir_.Child(L"folder");
        file_ = dir_.Child(L"notes.txt");
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(test::WriteBytes(file_, "x"));
    }

    // The window's tabs by their active panes' locations, "PC" for This PC.
    std::string Strip() const {
        std::string text;
        for (const auto& tab : state_.tabs.tabs) {
            if (!text.empty()) text += "|";
            const std::wstring& path = tab->ActivePane()->path;
            text += path.empty() ? "PC" : test::Narrow(path);
        }
        return text;
    }

    // Panes keep the extended spelling of a path, so expected paths go through the same conversion
    // before they are compared.
    std::string Extended(const std::wstring& path) const { return test::Narrow(fs::ToExtendedPath(path)); }

    test::TempDir dir_;
    std::wstring folder_;
    std::wstring file_;
    AppState state_;
};

TEST_F(OpenPathFolders, ResolveOpenTargetGivesTheFolderToShow) {
    // An empty result covers input without any path as well as a path that has no normal form,
    // while a missing folder still comes back as a path. A bare C: has to become the root, because
    // Windows reads it as the current directory of that drive.
    const struct {
        const char* name;
        std::wstring path;
        std::wstring expected;
    } rows[] = {
        {"empty", std::wstring(), std::wstring()},
        {"only quotes", L"\"\"", std::wstring()},
        {"a folder", folder_, fs::ToExtendedPath(folder_)},
        {"a quoted folder", L"\"" + folder_ + L"\"", fs::ToExtendedPath(folder_)},
        {"a file: its folder", file_, fs::ToExtendedPath(dir_.Path())},
        {"a bare drive", L"C:", L"\\\\?\\C:\\"},
        {"a path that does not exist is kept", dir_.Child(L"gone"), fs::ToExtendedPath(dir_.Child(L"gone"))},
        {"a device path cannot be normalised", L"\\\\.\\pipe\\x", std::wstring()},
    };
    for (const auto& row : rows) EXPECT_EQ(test::Narrow(ResolveOpenTarget(row.path)), test::Narrow(row.expected)) << row.name;
}

TEST_F(OpenPathFolders, LaunchArgumentAttributes) {
    EXPECT_EQ(LaunchArgumentAttributes(std::wstring()), INVALID_FILE_ATTRIBUTES);
    // Drive roots are folders without asking a drive that may not answer.
    for (const wchar_t* root : {L"Q:", L"q:\\", L"Q:/"}) {
        EXPECT_EQ(LaunchArgumentAttributes(root), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY)) << test::Narrow(root);
    }
    // This is not a root, so the drive is really asked. The row needs a machine without a Q:\x.
    EXPECT_EQ(LaunchArgumentAttributes(L"Q:\\x"), INVALID_FILE_ATTRIBUTES);
    // An answer of this thread is reused for a while, so the file's removal is not seen at once.
    const std::wstring brief = dir_.Child(L"brief.txt");
    ASSERT_TRUE(test::WriteBytes(brief, "x"));
    const uint32_t first = LaunchArgumentAttributes(brief);
    // Were the first answer already a failure, the comparison after the deletion would hold
    // without any reuse.
    ASSERT_NE(first, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(DeleteFileW(brief.c_str()));
    EXPECT_EQ(LaunchArgumentAttributes(brief), first);
    // The query itself goes to the disk each time and sees the removal that the reused answer
    // above still hides.
    EXPECT_EQ(QueryLaunchArgumentAttributes(brief), INVALID_FILE_ATTRIBUTES);
}

TEST_F(OpenPathFolders, APathOnANetworkDriveIsAskedOnAThreadOfItsOwn) {
    // Every drive now reports itself as remote, so local folders take the network route without a
    // server.
    const fs::DriveTypeQuery previous = fs::ReplaceDriveTypeQuery([](wchar_t) -> UINT { return DRIVE_REMOTE; });
    const uint32_t folder = QueryLaunchArgumentAttributes(folder_);
    const uint32_t missing = QueryLaunchArgumentAttributes(dir_.Child(L"gone"));
    // Restored before the assertions, because a fatal one returns at once and would leave the
    // replacement in place.
    fs::ReplaceDriveTypeQuery(previous);
    ASSERT_NE(folder, INVALID_FILE_ATTRIBUTES);
    // A real folder may carry further attribute bits, so only the directory bit is tested.
    EXPECT_NE(folder & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(missing, INVALID_FILE_ATTRIBUTES);
}

// A server that answers only once the test lets it.
struct StuckServer {
    // The members are static because the probe is handed over as a plain function. The lock guards
    // both asked and released, and the one condition variable serves both directions: the test
    // waits for asked to rise, the probes wait for released. released is not set back, so a probe
    // made after the release is answered at once.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    static inline int asked = 0;
    static inline bool released = false;

    static uint32_t Probe(const wchar_t*) {
        std::unique_lock<std::mutex> hold(lock);
        // Counted before the wait, so the test can tell how many probes are stuck in here.
        ++asked;
        changed.notify_all();
        // Waiting gives up the lock, which lets further probes enter and the test read the count.
        // The predicate covers spurious wakeups and a release that came first.
        changed.wait(hold, [] { return released; });
        return FILE_ATTRIBUTE_DIRECTORY;
    }
};

TEST_F(OpenPathFolders, NoMoreThanFourNetworkProbesWaitOnServersAtOnce) {
    const fs::DriveTypeQuery previous_drives = fs::ReplaceDriveTypeQuery([](wchar_t) -> UINT { return DRIVE_REMOTE; });
    const LaunchAttributeProbe previous_probe = ReplaceLaunchAttributeProbe(StuckServer::Probe);
    std::vector<std::thread> callers;
    // A query returns its probe's answer and so can block, hence one thread for each place. The
    // answers themselves are not looked at.
    for (int i = 0; i < kMaxLaunchAttributeProbes; ++i) {
        callers.emplace_back([this] { QueryLaunchArgumentAttributes(folder_); });
    }
    {
        std::unique_lock<std::mutex> hold(StuckServer::lock);
        // All places must be taken before the next query, or that one could get a free place and
        // be stuck on this thread. The time limit turns a missing probe into a failure instead of
        // an endless wait.
        EXPECT_TRUE(StuckServer::changed.wait_for(hold, std::chrono::seconds(30),
                                                  [] { return StuckServer::asked == kMaxLaunchAttributeProbes; }));
    }
    EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), INVALID_FILE_ATTRIBUTES) << "refused at once";
    {
        std::lock_guard<std::mutex> hold(StuckServer::lock);
        EXPECT_EQ(StuckServer::asked, kMaxLaunchAttributeProbes) << "the server was not asked again";
        // Set under the lock, so that no probe can test the old value and then miss the
        // notification.
        StuckServer::released = true;
    }
    StuckServer::changed.notify_all();
    for (std::thread& caller : callers) caller.join();
    // The probes end right after their answers; the next path is asked again.
    while (LaunchAttributeProbesInFlight() != 0) std::this_thread::yield();
    // This succeeds only if the earlier probes gave their places back. The previous functions are
    // restored after it, when no earlier probe is still running.
    EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
    ReplaceLaunchAttributeProbe(previous_probe);
    fs::ReplaceDriveTypeQuery(previous_drives);
}

TEST_F(OpenPathFolders, OpenForwardedPath) {
    const std::string drive = Extended(L"C:\\");
    const struct {
        const char* name;
        std::wstring path;
        // The window shows the folder in a second, active tab beforehand.
        bool folderShown;
        bool closedToTray;
        std::string expected;
        size_t active;
        // "startup_open" of the window's settings: 1 starts a window over when it comes back.
        int32_t startupOpen;
    } rows[] = {
        {"a folder: a new tab", folder_, false, false, drive + "|" + Extended(folder_), 1, 1},
        {"a quoted folder", L"\"" + folder_ + L"\"", false, false, drive + "|" + Extended(folder_), 1, 1},
        {"a file: its folder", file_, false, false, drive + "|" + Extended(dir_.Path()), 1, 1},
        {"a shown folder in another letter case: that tab", L"c:\\", true, false, drive + "|" + Extended(folder_), 0,
         1},
        {"closed into the notification area: started over", folder_, false, true, Extended(folder_), 0, 1},
        {"closed into the notification area, restoring tabs: a new tab", folder_, false, true,
         drive + "|" + Extended(folder_), 1, 0},
        {"This PC: a start tab", kThisPc, true, false, drive + "|" + Extended(folder_) + "|PC", 2, 1},
        {"This PC closed into the notification area: started over", kThisPc, false, true, "PC", 0, 1},
        {"This PC closed into the notification area, restoring tabs: a start tab", kThisPc, false, true,
         drive + "|PC", 1, 0},
        {"a path that cannot be normalised opens nothing", L"\\\\.\\pipe\\x", true, false,
         drive + "|" + Extended(folder_), 1, 1},
    };
    for (const auto& row : rows) {
        ResetToSingleTab(state_, L"C:\\");
        if (row.folderShown) OpenInNewTab(state_, folder_);
        state_.closedToTray = row.closedToTray;
        state_.settings.startup_open = row.startupOpen;
        OpenForwardedPath(state_, row.path);
        EXPECT_EQ(Strip(), row.expected) << row.name;
        EXPECT_EQ(state_.tabs.active_tab, row.active) << row.name;
        EXPECT_FALSE(state_.closedToTray) << row.name << ": the flag is taken";
        // The state keeps its own pointer to the active pane, which must follow every change of
        // tab or it would refer to a pane no longer in front.
        EXPECT_EQ(state_.activePane, state_.tabs.ActiveTab()->ActivePane()) << row.name;
    }
}

TEST_F(OpenPathFolders, OpenExternalPathStripsQuotesAndUsesTheTabShowingTheFolder) {
    ResetToSingleTab(state_, folder_);
    // Two pairs of quotes come off, then the file gives way to its folder, the temporary
    // directory, which no tab shows yet. The next call finds its folder in the first tab and adds
    // nothing.
    OpenExternalPath(state_, L"\"\"" + file_ + L"\"\"");
    EXPECT_EQ(Strip(), Extended(folder_) + "|" + Extended(dir_.Path()));
    OpenExternalPath(state_, folder_);
    EXPECT_EQ(Strip(), Extended(folder_) + "|" + Extended(dir_.Path()));
    EXPECT_EQ(state_.tabs.active_tab, 0u);
}

}  // namespace
}  // namespace quorl
