/*
 * Checks how a path handed to the window from outside becomes a folder, a tab and a selected file,
 * and how its attributes are asked without a slow drive holding the caller for long. The fixture
 * supplies a real temporary folder and an AppState that the tests drive directly. Tests about
 * drives swap in a drive-type query, some also an attribute probe, and put the previous hooks
 * back. A probe can outlive the call that started it, so tests with their own probe wait for the
 * count in flight to reach zero before they go on. The later tests turn saved searches into
 * sidebar rows and a pane's filter into a search.
 */
#include "ui/view_model/window_ops/open_path.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cwctype>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/panes/window_ops/pane_listing.h"
#include "ui/view_model/window_ops/saved_search_sidebar.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "common/unique_handle.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// The shell's name for This PC. A pane that shows it has an empty path, which Strip prints as
// "PC".
constexpr wchar_t kThisPc[] = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}";

// GoogleTest builds a new fixture object for each test, so the folder, the file and the AppState
// start fresh. Tests that look at tabs call ResetToSingleTab first to get a known strip.
class OpenPathFolders : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests may rely on both the
    // folder and the file being on disk.
    void SetUp() override {
        folder_ = dir_.Child(L"folder");
        file_ = dir_.Child(L"notes.txt");
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
        ASSERT_TRUE(test::WriteBytes(file_, "x"));
    }

    // The window's tabs by their active panes' locations, "PC" for This PC.
    std::string Strip() const {
        // Joins the tabs from left to right, with the bar only between two of them. A tab at the
        // root of drive C followed by a This PC tab gives "\\?\C:\|PC".
        std::string text;
        for (const auto& tab : state_.tabs.tabs) {
            if (!text.empty()) text += "|";
            const std::wstring& path = tab->ActivePane()->path;
            text += path.empty() ? "PC" : test::Narrow(path);
        }
        return text;
    }

    std::string Extended(const std::wstring& path) const { return test::Narrow(fs::ToExtendedPath(path)); }

    // Declared before state_, and members are destroyed in reverse order, so the directory is
    // still there while the state is torn down.
    test::TempDir dir_;
    std::wstring folder_;
    std::wstring file_;
    AppState state_;
};

// An empty result means there is nothing to open. Quotes are taken off before the path is looked
// at, so a pair of quotes counts as empty input. A file gives its parent folder, while a path that
// does not exist comes back normalised instead of being rejected.
TEST_F(OpenPathFolders, ResolveOpenTargetGivesTheFolderToShow) {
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
    // EXPECT lets the loop go on after a mismatch, so the row's name is needed to tell which input
    // failed.
    for (const auto& row : rows) EXPECT_EQ(test::Narrow(ResolveOpenTarget(row.path)), test::Narrow(row.expected)) << row.name;
}

// Counts the drive-type questions and the probes: a path that touches a drive asks one of them.
struct DiskAccess {
    // Atomic because a probe may run on a thread other than the test's. Being static, the counts
    // outlive a test, so the test sets them to zero before it starts counting.
    static inline std::atomic<int> drives{0};
    static inline std::atomic<int> probes{0};
    static UINT Drive(wchar_t) {
        ++drives;
        // A removable drive sends a path below its root through the probe, which is what the
        // second half of the test counts.
        return DRIVE_REMOVABLE;
    }
    static uint32_t Probe(const wchar_t*) {
        ++probes;
        // Not the directory attribute, so the value alone tells an answer of this probe from the
        // one given for a drive root without asking.
        return FILE_ATTRIBUTE_NORMAL;
    }
};

TEST_F(OpenPathFolders, DriveRootsAreFoldersWithoutADiskAccess) {
    // Both hooks are replaced before the first question, and the old ones are kept so that later
    // tests get the real drive query and probe again.
    const fs::DriveTypeQuery previous_drives = fs::ReplaceDriveTypeQuery(DiskAccess::Drive);
    const LaunchAttributeProbe previous_probe = ReplaceLaunchAttributeProbe(DiskAccess::Probe);
    DiskAccess::drives = 0;
    DiskAccess::probes = 0;
    // The spellings cover a bare letter, a trailing backslash, a forward slash with a small
    // letter, and a letter that need not exist on the machine, which makes no difference because
    // the drive is not asked.
    for (const wchar_t* root : {L"C:", L"C:\\", L"c:/", L"Q:"}) {
        EXPECT_EQ(LaunchArgumentAttributes(root), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY)) << test::Narrow(root);
        // The drive root opens, in extended form.
        const std::wstring folder = ResolveOpenTarget(root);
        EXPECT_EQ(test::Narrow(folder), test::Narrow(fs::ToExtendedPath(std::wstring(1, root[0]) + L":\\"))) << test::Narrow(root);
    }
    // Covers both calls of the loop for the four roots: neither the attributes nor the resolving
    // may ask for the drive's type.
    EXPECT_EQ(DiskAccess::drives.load(), 0);
    EXPECT_EQ(DiskAccess::probes.load(), 0);
    // A path below a root is asked for, through the bounded probe on a removable drive.
    EXPECT_EQ(LaunchArgumentAttributes(L"C:\\x"), static_cast<uint32_t>(FILE_ATTRIBUTE_NORMAL));
    // The drive type may be asked more than once on the way to an answer, so this count has only a
    // lower bound, while the probe must run exactly once.
    EXPECT_GT(DiskAccess::drives.load(), 0);
    EXPECT_EQ(DiskAccess::probes.load(), 1);
    while (LaunchAttributeProbesInFlight() != 0) std::this_thread::yield();
    // Comes after the wait for probes in flight, so no probe thread of this test is left running
    // when the hooks change.
    ReplaceLaunchAttributeProbe(previous_probe);
    fs::ReplaceDriveTypeQuery(previous_drives);
}

// The At variant takes the current time in milliseconds as an argument, so the test can step over
// the 3000 ms limit without sleeping.
TEST_F(OpenPathFolders, AnAnswerOfThisThreadIsReusedFor3000Ms) {
    const std::wstring brief = dir_.Child(L"brief.txt");
    ASSERT_TRUE(test::WriteBytes(brief, "x"));
    // Stores the answer as of 50000, the starting point for the two ages checked below.
    const uint32_t first = LaunchArgumentAttributesAt(brief, 50000);
    ASSERT_NE(first, INVALID_FILE_ATTRIBUTES);
    // With the file gone, a remembered answer and a fresh one differ, so the returned value shows
    // which of the two was given.
    ASSERT_TRUE(DeleteFileW(brief.c_str()));
    // 52999 - 50000 = 2999, still below the limit, so the attributes of the deleted file come
    // back.
    EXPECT_EQ(LaunchArgumentAttributesAt(brief, 52999), first) << "2999 ms later the answer still stands";
    // 53000 - 50000 = 3000 reaches the limit. The path is asked again, and the new answer, that
    // the file is missing, is remembered from 53000 on.
    EXPECT_EQ(LaunchArgumentAttributesAt(brief, 53000), INVALID_FILE_ATTRIBUTES) << "3000 ms later it is asked again";
    // The entry holds one path: another path replaces it, and the first is asked again.
    ASSERT_TRUE(test::WriteBytes(brief, "x"));
    // The file exists again, but the answer stored 1 ms earlier says it is missing. Failed lookups
    // are remembered just like successful ones.
    EXPECT_EQ(LaunchArgumentAttributesAt(brief, 53001), INVALID_FILE_ATTRIBUTES) << "the missing answer stands";
    // Asking for another path overwrites the single entry, which drops the remembered miss for the
    // first file.
    EXPECT_NE(LaunchArgumentAttributesAt(folder_, 53002), INVALID_FILE_ATTRIBUTES);
    // Only 3 ms have passed since the miss was stored, so it would still stand by age. The file is
    // found because the entry no longer belongs to this path.
    EXPECT_NE(LaunchArgumentAttributesAt(brief, 53003), INVALID_FILE_ATTRIBUTES);
}

// Uses the variant that takes no time argument, and compares it with the query underneath it that
// does not reuse an answer.
TEST_F(OpenPathFolders, LaunchArgumentAttributes) {
    // An empty path is answered as missing.
    EXPECT_EQ(LaunchArgumentAttributes(std::wstring()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(LaunchArgumentAttributes(L"Q:\\x"), INVALID_FILE_ATTRIBUTES);
    // An answer of this thread is reused for a while, so the file's removal is not seen at once.
    const std::wstring brief = dir_.Child(L"brief.txt");
    ASSERT_TRUE(test::WriteBytes(brief, "x"));
    const uint32_t first = LaunchArgumentAttributes(brief);
    ASSERT_NE(first, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(DeleteFileW(brief.c_str()));
    // Still the attributes from before the deletion, as the second call follows well within the
    // 3000 ms for which an answer is reused.
    EXPECT_EQ(LaunchArgumentAttributes(brief), first);
    // QueryLaunchArgumentAttributes goes past the remembered answer, so it sees that the file is
    // gone while the call above does not.
    EXPECT_EQ(QueryLaunchArgumentAttributes(brief), INVALID_FILE_ATTRIBUTES);
}

TEST_F(OpenPathFolders, APathOnANetworkDriveIsAskedOnAThreadOfItsOwn) {
    // Reports every drive letter as a network drive. The probe itself is not replaced, so paths in
    // the temporary folder take the network route and still get their true attributes.
    const fs::DriveTypeQuery previous = fs::ReplaceDriveTypeQuery([](wchar_t) -> UINT { return DRIVE_REMOTE; });
    const uint32_t folder = QueryLaunchArgumentAttributes(folder_);
    const uint32_t missing = QueryLaunchArgumentAttributes(dir_.Child(L"gone"));
    // Put back before the assertions, because a failing ASSERT leaves the function at once and
    // would skip a later restore.
    fs::ReplaceDriveTypeQuery(previous);
    ASSERT_NE(folder, INVALID_FILE_ATTRIBUTES);
    // The directory bit is tested by itself, since a real folder may carry other attributes as
    // well.
    EXPECT_NE(folder & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(missing, INVALID_FILE_ATTRIBUTES);
}

// A server or drive that answers only once the test lets it, and whether every probe thread had
// the critical-error dialogs off.
struct StuckServer {
    // Guards the members below. The one condition variable works in both directions: a probe
    // signals that it has been asked, and the test signals that it may answer.
    static inline std::mutex lock;
    static inline std::condition_variable changed;
    // Counts the probes that have started, not those that finished. The members are static and
    // keep their values between tests, so a test has to set those it uses before its first
    // question.
    static inline int asked = 0;
    static inline bool released = false;
    // Goes only from true to false inside the probe, so a single thread with the dialogs enabled
    // leaves a lasting mark until a test sets it back.
    static inline bool dialogsOff = true;

    static uint32_t Probe(const wchar_t*) {
        std::unique_lock<std::mutex> hold(lock);
        ++asked;
        // The mode is read on the probe's own thread. Without SEM_FAILCRITICALERRORS, Windows may
        // show a dialog asking for a disk when an empty drive is touched.
        if ((GetThreadErrorMode() & SEM_FAILCRITICALERRORS) == 0) dialogsOff = false;
        changed.notify_all();
        // Waiting gives up the lock, so further probes can enter and be counted while this one is
        // stuck. Once released is set, later probes fall straight through.
        changed.wait(hold, [] { return released; });
        return FILE_ATTRIBUTE_DIRECTORY;
    }
};

// Fills the probe slots with calls that do not answer, then checks that one more question is
// refused without starting a probe, and that the slots come free once the server answers.
TEST_F(OpenPathFolders, NoMoreThanFourNetworkProbesWaitOnServersAtOnce) {
    const fs::DriveTypeQuery previous_drives = fs::ReplaceDriveTypeQuery([](wchar_t) -> UINT { return DRIVE_REMOTE; });
    const LaunchAttributeProbe previous_probe = ReplaceLaunchAttributeProbe(StuckServer::Probe);
    {
        // Held while the fields are reset, as probe threads read and write them under the same
        // lock.
        std::lock_guard<std::mutex> hold(StuckServer::lock);
        StuckServer::asked = 0;
        StuckServer::released = false;
    }
    std::vector<std::thread> callers;
    // Four paths, each probed once: a path is never probed twice at a time.
    for (int i = 0; i < kMaxLaunchAttributeProbes; ++i) {
        // Each question gets a thread of its own because the call waits for its probe. The paths
        // differ by number, share0 and up, since a second question for a path already being probed
        // would not take a slot.
        callers.emplace_back([this, i] { QueryLaunchArgumentAttributes(dir_.Child(L"share" + std::to_wstring(i))); });
    }
    {
        std::unique_lock<std::mutex> hold(StuckServer::lock);
        // The slots count as taken only once the probes have entered the server, so the test waits
        // for the full number. The 30 seconds are a limit for a failing run, not a delay.
        EXPECT_TRUE(StuckServer::changed.wait_for(hold, std::chrono::seconds(30),
                                                  [] { return StuckServer::asked == kMaxLaunchAttributeProbes; }));
    }
    // The path is a real folder, so the invalid answer can only come from the lack of a free slot.
    EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), INVALID_FILE_ATTRIBUTES) << "refused at once";
    {
        std::lock_guard<std::mutex> hold(StuckServer::lock);
        // Checked before the release and under the lock: a count one higher would mean that the
        // refused question had reached the server.
        EXPECT_EQ(StuckServer::asked, kMaxLaunchAttributeProbes) << "the server was not asked again";
        // Set under the lock, so a probe that is just about to wait either sees the flag or
        // receives the notification that follows.
        StuckServer::released = true;
    }
    StuckServer::changed.notify_all();
    for (std::thread& caller : callers) caller.join();
    // The probes end right after their answers; the next path is asked again.
    while (LaunchAttributeProbesInFlight() != 0) std::this_thread::yield();
    // released is still true, so this probe answers at once. Its directory attribute shows that
    // the refusal was not remembered.
    EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY));
    ReplaceLaunchAttributeProbe(previous_probe);
    fs::ReplaceDriveTypeQuery(previous_drives);
}

// Each row starts from a single tab at the root of drive C, optionally with the test folder in a
// second tab. With startup_open 1, a window coming back from the notification area loses its old
// tabs and shows the target as tab 0. With 0 it keeps the old tab and adds the target as tab 1. An
// open window keeps its tabs and gains one, unless a tab already shows the target.
TEST_F(OpenPathFolders, OpenForwardedPath) {
    const std::string drive = Extended(L"C:\\");
    const struct {
        const char* name;
        // Passed on exactly as written here, including any quotes.
        std::wstring path;
        // The window shows the folder in a second, active tab beforehand.
        bool folderShown;
        bool closedToTray;
        // The strip as Strip prints it, followed by the index of the tab that must be active.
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
        // The state is shared by the rows, so the tabs left by the previous row have to go first.
        ResetToSingleTab(state_, L"C:\\");
        // Leaves the second tab active. The row with "c:\" must therefore bring the active index
        // back from 1 to 0, not just leave it alone.
        if (row.folderShown) OpenInNewTab(state_, folder_);
        state_.closedToTray = row.closedToTray;
        state_.settings.startup_open = row.startupOpen;
        OpenForwardedPath(state_, row.path);
        EXPECT_EQ(Strip(), row.expected) << row.name;
        EXPECT_EQ(state_.tabs.active_tab, row.active) << row.name;
        // Holds for the rows that never set the flag as well as for those that did. A flag left
        // standing would make the next forwarded path start the window over again.
        EXPECT_FALSE(state_.closedToTray) << row.name << ": the flag is taken";
        // activePane is a pointer kept apart from the tabs. It has to be moved along whenever tabs
        // are replaced or activated, or it would refer to a pane that is no longer the active one.
        EXPECT_EQ(state_.activePane, state_.tabs.ActiveTab()->ActivePane()) << row.name;
    }
}

TEST_F(OpenPathFolders, AnEmptyRemovableDriveHoldsTheCallerAtMost1000MsAndIsAskedOnce) {
    for (const UINT type : {static_cast<UINT>(DRIVE_REMOVABLE), static_cast<UINT>(DRIVE_CDROM)}) {
        // Static because the query below is a lambda without captures, which can read a static
        // variable but not the loop's own.
        static UINT drive_type;
        drive_type = type;
        const fs::DriveTypeQuery previous_drives = fs::ReplaceDriveTypeQuery([](wchar_t) -> UINT { return drive_type; });
        const LaunchAttributeProbe previous_probe = ReplaceLaunchAttributeProbe(StuckServer::Probe);
        {
            std::lock_guard<std::mutex> hold(StuckServer::lock);
            StuckServer::asked = 0;
            StuckServer::released = false;
            // Assumed true until a probe finds otherwise, and set again for the second drive type.
            StuckServer::dialogsOff = true;
        }
        const auto start = std::chrono::steady_clock::now();
        // The probe is stuck inside the server, so this call ends by running out of time and
        // reports the path as missing.
        EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), INVALID_FILE_ATTRIBUTES) << type;
        const auto waited = std::chrono::steady_clock::now() - start;
        // The bound is 1000 ms. The window from 900 to 1500 leaves room for timer steps and a busy
        // machine, yet still tells a bounded wait from an immediate refusal or an endless one.
        EXPECT_GE(waited, std::chrono::milliseconds(900)) << type << ": the probe was waited for";
        EXPECT_LT(waited, std::chrono::milliseconds(1500)) << type << ": no longer than the bound";
        {
            std::unique_lock<std::mutex> hold(StuckServer::lock);
            // The caller has given up, but its probe is still inside the server. Waiting for the
            // count also makes sure that dialogsOff has been written.
            ASSERT_TRUE(StuckServer::changed.wait_for(hold, std::chrono::seconds(30), [] { return StuckServer::asked == 1; }));
            EXPECT_TRUE(StuckServer::dialogsOff) << type << ": the probe runs without critical-error dialogs";
        }
        // The same path (in another letter case) while its probe still runs is not asked again, at
        // once; another path gets a probe of its own.
        const std::wstring upper = [&] {
            std::wstring text = folder_;
            // Gives the same folder in capital letters, to show that a running probe is recognised
            // whatever the letter case.
            for (wchar_t& c : text) c = static_cast<wchar_t>(towupper(c));
            return text;
        }();
        const auto again = std::chrono::steady_clock::now();
        EXPECT_EQ(QueryLaunchArgumentAttributes(upper), INVALID_FILE_ATTRIBUTES) << type;
        // Well below the 1000 ms bound, so the second question did not wait for the probe already
        // running.
        EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(500)) << type;
        // One probe for two questions: the repeated path did not start another.
        EXPECT_EQ(LaunchAttributeProbesInFlight(), 1) << type;
        // Runs on a thread of its own because the call waits for its probe, while this thread has
        // to see the count reach 2 and then release the server.
        std::thread other([this] { QueryLaunchArgumentAttributes(file_); });
        {
            std::unique_lock<std::mutex> hold(StuckServer::lock);
            EXPECT_TRUE(StuckServer::changed.wait_for(hold, std::chrono::seconds(30), [] { return StuckServer::asked == 2; }));
            // Set under the lock that the stuck probes wait with. Both then return the directory
            // attribute, the first of them long after its caller has left.
            StuckServer::released = true;
        }
        StuckServer::changed.notify_all();
        other.join();
        while (LaunchAttributeProbesInFlight() != 0) std::this_thread::yield();
        // Once the late probe has ended, the path is asked again and answers.
        EXPECT_EQ(QueryLaunchArgumentAttributes(folder_), static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY)) << type;
        while (LaunchAttributeProbesInFlight() != 0) std::this_thread::yield();
        // By now the second wait has seen the probes end, so the next round of the loop, or the
        // next test, starts with none in flight.
        ReplaceLaunchAttributeProbe(previous_probe);
        fs::ReplaceDriveTypeQuery(previous_drives);
    }
}

// Covers a target that reports itself as a file although no parent folder can be taken from its
// name.
TEST_F(OpenPathFolders, AFileWhoseFolderCannotBeNamedKeepsItsNormalisedPath) {
    // A pipe answers GetFileAttributesW as a file, and its name has no folder to take.
    const std::wstring pipe = L"\\\\.\\pipe\\quorl-open-path-test-" + std::to_wstring(GetCurrentProcessId());
    // The server end has to stay open while the path is asked, since the name exists only as long
    // as the pipe does. The process id in the name keeps test processes running side by side
    // apart.
    const common::UniqueFile server(CreateNamedPipeW(pipe.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr));
    ASSERT_TRUE(server.IsValid());
    const uint32_t attributes = QueryLaunchArgumentAttributes(pipe);
    // The case needs a path that exists and is not a directory. Where a pipe does not answer like
    // that, the test is skipped instead of failing.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        GTEST_SKIP() << "this system does not report a pipe as a file; Windows does";
    }
    // A value that no path gives, so the comparison below also fails if the assignment never took
    // place.
    std::wstring folder = L"unset";
    EXPECT_NO_THROW(folder = ResolveOpenTarget(L"\"" + pipe + L"\""));
    EXPECT_EQ(test::Narrow(folder), test::Narrow(fs::ToExtendedPath(pipe)));
}

// The file name has to survive from the open to the listing. The first half opens a folder not yet
// listed, where the selection waits; the second finds the folder already listed in a tab and
// selects at once.
TEST_F(OpenPathFolders, AQuotedFileOpensItsFolderAndIsSelectedOnceListed) {
    ResetToSingleTab(state_, L"C:\\");
    OpenForwardedPath(state_, L"\"" + file_ + L"\"");
    ASSERT_EQ(Strip(), Extended(L"C:\\") + "|" + Extended(dir_.Path()));
    app::Pane& pane = *state_.activePane;
    // The listing arrives later; the file is selected then.
    app::WorkResult result;
    // The result is built by hand instead of loading the folder. It carries the pane's own path
    // and generation, and the pane is marked as loading, so it is taken as the answer to the
    // pane's request.
    result.path = pane.path;
    // Uses the generation the pane already asked for, or 1 if it has none. The pane is then set to
    // the same number so that the two agree in either case.
    result.generation = pane.requested_generation != 0 ? pane.requested_generation : 1;
    pane.requested_generation = result.generation;
    pane.loading = true;
    // Held by a shared pointer, so the same rows can go into the listing result here and straight
    // into a pane in the second half.
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const wchar_t* name : {L"folder", L"notes.txt", L"zeta.txt"}) {
        fs::DirEntry entry;
        entry.name = name;
        // Wrapping one side in a wstring compares the text. Comparing the two pointers would only
        // compare addresses.
        entry.is_directory = name == std::wstring(L"folder");
        entry.attributes = entry.is_directory ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    result.entries = entries;
    state_.listingResults.Append(std::move(result));
    ApplyListingResults(state_, 1000);
    ASSERT_TRUE(pane.listing);
    // One name out of three rows: the forwarded file is selected and its neighbours are not.
    EXPECT_EQ(test::SelectedNames(pane), std::vector<std::wstring>{L"notes.txt"});

    // The folder is shown already: its tab is activated and the file selected there at once.
    ResetToSingleTab(state_, L"C:\\");
    OpenInNewTab(state_, dir_.Path());
    // The pane gets its rows before the path is forwarded, so there is no later listing for the
    // selection to wait for.
    state_.activePane->SetListing(entries);
    // Moves back to the first tab, so the forwarded path has to switch tabs. The index is set
    // directly, which is why SyncActiveTab must then bring activePane into line.
    state_.tabs.active_tab = 0;
    SyncActiveTab(state_);
    OpenForwardedPath(state_, L"\"" + file_ + L"\"");
    EXPECT_EQ(state_.tabs.active_tab, 1u);
    EXPECT_EQ(test::SelectedNames(*state_.activePane), std::vector<std::wstring>{L"notes.txt"});
}

TEST_F(OpenPathFolders, QuotesOnlyOrAFolderSelectNothing) {
    ResetToSingleTab(state_, dir_.Path());
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    fs::DirEntry entry;
    // The row bears the same name as folder_, so a folder wrongly treated as a file to select
    // would find a match here.
    entry.name = L"folder";
    entry.is_directory = true;
    entries->push_back(entry);
    state_.activePane->SetListing(entries);
    // Two quotes and a single quote both come down to an empty path. The third input is a real
    // folder, which is opened and not selected.
    for (const std::wstring& path : {std::wstring(L"\"\""), std::wstring(L"\""), folder_}) {
        const std::string before = Strip();
        SelectLaunchedFile(state_, path);
        // The folder is left out of this part because forwarding it would open a tab and change
        // the strip.
        if (path != folder_) {
            OpenForwardedPath(state_, path);
            EXPECT_EQ(Strip(), before) << test::Narrow(path) << ": only the window is revealed";
        }
        // Both places are checked: nothing waits for a later listing, and nothing is selected in
        // the present one.
        EXPECT_TRUE(state_.activePane->pending_select_names.empty()) << test::Narrow(path);
        EXPECT_TRUE(test::SelectedNames(*state_.activePane).empty()) << test::Narrow(path);
    }
}

TEST_F(OpenPathFolders, SavedSearchesBecomeSidebarEntriesByKind) {
    const std::wstring file = dir_.Child(L"saved_searches.json");
    // The backslashes pass through two layers: four in the source are two in the file, which JSON
    // reads as one, giving C:\Data.
    ASSERT_TRUE(test::WriteBytes(
        file,
        "{\"schema\": 1, \"searches\": ["
        "{\"name\": \"Reports\", \"mode\": \"name\", \"root\": \"C:\\\\Data\", \"query\": \"*.pdf\"},"
        "{\"name\": \"Invoices\", \"mode\": \"content\", \"root\": \"D:\\\\Work\", \"query\": \"invoice\"},"
        "{\"name\": \"Copies\", \"mode\": \"duplicates\", \"root\": \"E:\\\\Photos\", \"query\": \"\"}]}"));
    ASSERT_TRUE(state_.savedSearches.LoadFile(file));
    ASSERT_EQ(state_.savedSearches.Searches().size(), 3u);
    // Five empty rows stand in for an older list. Ending up with three shows that the refresh
    // replaces the rows instead of adding to them.
    state_.shared.sidebar.saved_searches.assign(5, app::SidebarRow{});
    RefreshSavedSearchSidebar(state_);
    const std::vector<app::SidebarRow>& entries = state_.shared.sidebar.saved_searches;
    ASSERT_EQ(entries.size(), 3u);
    // Searches by name and by content share glyph and badge and differ in colour, while duplicates
    // have their own glyph and badge. Colours are bytes divided by 255, so 0x22 is 34 / 255, about
    // 0.133.
    const struct {
        const wchar_t* title;
        const wchar_t* detail;
        const wchar_t* glyph;
        const wchar_t* badge;
        std::array<float, 4> colour;
    } expected[] = {
        {L"Reports", L"C:\\Data", L"\xE721", L"Find", {0x22 / 255.0f, 0xC5 / 255.0f, 0x5E / 255.0f, 1.0f}},
        {L"Invoices", L"D:\\Work", L"\xE721", L"Find", {0x0E / 255.0f, 0xA5 / 255.0f, 0xE9 / 255.0f, 1.0f}},
        {L"Copies", L"E:\\Photos", L"\xE8EF", L"Dup", {0xF5 / 255.0f, 0x9E / 255.0f, 0x0B / 255.0f, 1.0f}},
    };
    for (size_t j = 0; j < 3; ++j) {
        EXPECT_EQ(entries[j].title, expected[j].title) << j;
        EXPECT_EQ(entries[j].detail, expected[j].detail) << j;
        EXPECT_EQ(entries[j].glyph, expected[j].glyph) << j;
        EXPECT_EQ(entries[j].key, expected[j].badge) << j;
        // The location carries the search's position in the list, so "Invoices" at position 1 gets
        // "quorl:saved-search:1".
        EXPECT_EQ(entries[j].location, L"quorl:saved-search:" + std::to_wstring(j)) << j;
        for (size_t c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(entries[j].second_colour[c], expected[j].colour[c]) << j << " " << c;
    }
}

// The search location has to hold both the filter text and the folder, and the folder must remain
// reachable by going back.
TEST_F(OpenPathFolders, AFilterBecomesASearchOfItsFolder) {
    ResetToSingleTab(state_, dir_.Path());
    // Read back from the pane, so it has the very form in which the pane will store it as its back
    // entry.
    const std::wstring folder = state_.activePane->path;
    // No text: nothing happens.
    SearchFilterInFolder(state_);
    EXPECT_EQ(state_.activePane->path, folder);
    state_.activePane->filter_text = L"report";
    state_.activePane->scroll_y = 240.0;
    SearchFilterInFolder(state_);
    const std::wstring location = state_.activePane->path;
    const std::wstring prefix = L"quorl:search:";
    // Fatal, because the query below is cut off after the prefix and would be meaningless if the
    // prefix were missing.
    ASSERT_EQ(location.compare(0, prefix.size(), prefix), 0) << test::Narrow(location);
    const std::wstring query = location.substr(prefix.size());
    EXPECT_NE(query.find(L"report"), std::wstring::npos) << test::Narrow(query);
    EXPECT_NE(query.find(dir_.Path()), std::wstring::npos) << test::Narrow(query) << ": the folder is the scope";
    // The pane's own path starts with \\?\, so it must have been converted before it went into the
    // query.
    EXPECT_EQ(query.find(L"\\\\?\\"), std::wstring::npos) << test::Narrow(query) << ": in display form";
    // The folder pane's filter is cleared; it is the search's back entry now.
    ASSERT_FALSE(state_.activePane->back_paths.empty());
    // Exact equality: going back leads to the folder in the form the pane had, not in the display
    // form used in the query.
    EXPECT_EQ(state_.activePane->back_paths.back(), folder);
    EXPECT_TRUE(state_.activePane->filter_text.empty());
    // A "quorl:" location is not searched from.
    state_.activePane->filter_text = L"again";
    SearchFilterInFolder(state_);
    // The filter text is set this time, so the unchanged path comes from the location already
    // being a search, not from a missing text.
    EXPECT_EQ(state_.activePane->path, location);
}

// Doubled quotes on both sides come off completely. The file's folder then opens as tab 1, and
// asking for the folder of tab 0 activates that tab without adding a third.
TEST_F(OpenPathFolders, OpenExternalPathStripsQuotesAndUsesTheTabShowingTheFolder) {
    ResetToSingleTab(state_, folder_);
    OpenExternalPath(state_, L"\"\"" + file_ + L"\"\"");
    EXPECT_EQ(Strip(), Extended(folder_) + "|" + Extended(dir_.Path()));
    OpenExternalPath(state_, folder_);
    EXPECT_EQ(Strip(), Extended(folder_) + "|" + Extended(dir_.Path()));
    EXPECT_EQ(state_.tabs.active_tab, 0u);
}

}  // namespace
}  // namespace quorl
