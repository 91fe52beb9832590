// Cut and copy into the staging tray and onto the real clipboard, on a window state without a
// window: the tray group, the cut marks, the clipboard's bytes and the stamp that tells a later paste
// that the clipboard still holds this group. Then where the items' facts come from: the pane's
// listing, the attribute query for rows it never read, and, for items on a share or a removable
// drive, the worker pool, whose answer a message-only window of the test takes.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/tray_item_facts.h"
#include "app/panes/pane_layout.h"
#include "app/window/app_messages.h"
#include "common/owned_payload.h"
#include "fs/enumerate.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_files.h"
#include "tests/app/fake_tray_query.h"
#include "tests/app/pane_test_support.h"
#include "tests/fs/remote_drives.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

// The CF_HDROP paths and the "Preferred DropEffect" value on the clipboard now.
struct ClipboardFiles {
    std::vector<std::wstring> paths;
    // Stays 0 when the format is absent or cannot be locked, which is neither DROPEFFECT_COPY nor
    // DROPEFFECT_MOVE.
    DWORD effect = 0;
};

// Reads the clipboard as another program would, through the system formats and not through the
// state under test. If the clipboard cannot be opened the result is empty, and the comparisons in
// the tests fail on it.
ClipboardFiles ReadClipboardFiles() {
    ClipboardFiles files;
    if (!OpenClipboardWithRetry(nullptr)) return files;
    // The handles from GetClipboardData stay the clipboard's property, so they are read here but
    // not freed.
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        const UINT count = DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The first call returns the length without the terminating NUL, the second needs room
            // for it. For C:\work\a.txt that is 13, a buffer of 14, and a resize back to the 13
            // characters copied.
            std::wstring path(DragQueryFileW(static_cast<HDROP>(drop), i, nullptr, 0) + 1, L'\0');
            path.resize(DragQueryFileW(static_cast<HDROP>(drop), i, path.data(), static_cast<UINT>(path.size())));
            files.paths.push_back(path);
        }
    }
    if (HANDLE effect = GetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT))) {
        if (const auto* value = static_cast<const DWORD*>(GlobalLock(effect))) {
            files.effect = *value;
            GlobalUnlock(effect);
        }
    }
    // The clipboard must be closed again, or the next staging could not open it to write.
    CloseClipboard();
    return files;
}

app::ListingSnapshot FileRows(const std::vector<const wchar_t*>& names) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const wchar_t* name : names) {
        fs::DirEntry entry;
        entry.name = name;
        // The value must not be 0, because 0 marks a row whose facts the listing did not read.
        // With it these made-up files are staged from the listing, though they are not on the
        // disk.
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    return entries;
}

// Each test gets a fresh AppState with an empty tray and no window. The clipboard, however, is the
// system's own and still holds what an earlier test put there.
class TrayStagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
    }

    app::Pane& PaneAt(const std::wstring& location, const std::vector<const wchar_t*>& names,
                      const std::vector<int32_t>& selected) {
        return PaneWith(location, FileRows(names), selected);
    }
    // Adds a tab with one pane and makes it the active one, so CollectToTray works on this pane.
    // Repeated calls add further tabs and leave the older ones in place. `selected` holds row
    // indexes, so the rows have to be set before the selection.
    app::Pane& PaneWith(const std::wstring& location, app::ListingSnapshot rows, const std::vector<int32_t>& selected) {
        const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
        state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        // The new tab is the last one. It has to be active before SyncActiveTab runs, so that
        // activePane, read just below, is the new pane.
        state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
        SyncActiveTab(state_);
        app::Pane& pane = *state_.activePane;
        pane.SetListing(std::move(rows));
        pane.listing_path = pane.path;
        pane.SetSelectedRows(selected);
        return pane;
    }

    AppState state_;
};

TEST_F(TrayStagingTest, CutAndCopyStageOneGroupPutTheDisplayFormsOnTheClipboardAndStampIt) {
    const std::wstring folder = fs::ToExtendedPath(L"C:\\work");
    // The rows are selected in the order 2, 0, while the checks expect a.txt before c.txt: the
    // group follows the listing and not the order of selection.
    PaneAt(folder, {L"a.txt", L"b.txt", L"c.txt"}, {2, 0});
    const std::vector<std::wstring> selected{folder + L"\\a.txt", folder + L"\\c.txt"};
    const struct {
        const char* name;
        bool cut;
        DWORD effect;
    } rows[] = {{"cut", true, DROPEFFECT_MOVE}, {"copy", false, DROPEFFECT_COPY}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts in a mark from an earlier cut, so that both rows have something to show: a cut must
        // replace it and a copy must remove it.
        state_.clipboard.cutMarks = {L"C:\\old"};
        CollectToTray(state_, row.cut);
        ASSERT_FALSE(state_.tray.groups.empty());
        // The tray is not cleared between the rows, so the group just added is the last one.
        const app::TrayGroup& group = state_.tray.groups.back();
        EXPECT_EQ(group.move, row.cut);
        ASSERT_EQ(group.items.size(), 2u);
        EXPECT_EQ(state_.clipboard.cutMarks, row.cut ? selected : std::vector<std::wstring>{});
        EXPECT_EQ(state_.cutPaths, state_.clipboard.cutMarks) << "the panes draw the process's marks";

        const ClipboardFiles files = ReadClipboardFiles();
        EXPECT_EQ(files.paths, (std::vector<std::wstring>{L"C:\\work\\a.txt", L"C:\\work\\c.txt"}));
        EXPECT_EQ(files.effect, row.effect);
        EXPECT_EQ(state_.clipboard.stamp.group, group.id);
        EXPECT_NE(state_.clipboard.stamp.sequence, 0u);
        // Windows raises this number whenever the clipboard's contents change, and reading does
        // not change it. Equality therefore means that nothing has been written since the group
        // was staged.
        EXPECT_EQ(state_.clipboard.stamp.sequence, GetClipboardSequenceNumber());
    }
    EXPECT_EQ(state_.tray.groups.size(), 2u) << "each command adds its own group";
}

TEST_F(TrayStagingTest, CuttingThreeFilesStagesOneMovingGroupAndMarksThemUntilACopy) {
    test::TempDir folder;
    std::vector<std::wstring> cut;
    std::vector<std::wstring> shown;
    // Fills two lists in the same order, the extended paths for the command and the plain ones
    // expected on the clipboard, so cut[1] and shown[1] name the same file.
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) {
        ASSERT_TRUE(test::WriteBytes(folder.Child(name), "x"));
        cut.push_back(fs::ToExtendedPath(folder.Child(name)));
        shown.push_back(folder.Child(name));
    }

    StageTrayGroupOnClipboard(state_, cut, true);
    ASSERT_EQ(state_.tray.groups.size(), 1u) << "three files, one group";
    const app::TrayGroup& moving = state_.tray.groups[0];
    EXPECT_TRUE(moving.move);
    ASSERT_EQ(moving.items.size(), 3u);
    EXPECT_EQ(state_.clipboard.cutMarks, cut) << "the panes draw all three as cut";
    ClipboardFiles files = ReadClipboardFiles();
    EXPECT_EQ(files.paths, shown) << "the clipboard holds the display forms";
    EXPECT_EQ(files.effect, static_cast<DWORD>(DROPEFFECT_MOVE));
    EXPECT_EQ(state_.clipboard.stamp.group, moving.id);
    EXPECT_EQ(state_.clipboard.stamp.sequence, GetClipboardSequenceNumber());

    // A copy of one of them: its own copying group, and no file is drawn as cut any more.
    StageTrayGroupOnClipboard(state_, {cut[1]}, false);
    // The copy is added behind the cut group instead of replacing it. What the copy does replace
    // is the clipboard and the cut marks.
    ASSERT_EQ(state_.tray.groups.size(), 2u);
    const app::TrayGroup& copying = state_.tray.groups[1];
    EXPECT_FALSE(copying.move);
    EXPECT_TRUE(state_.clipboard.cutMarks.empty());
    files = ReadClipboardFiles();
    EXPECT_EQ(files.paths, std::vector<std::wstring>{shown[1]});
    EXPECT_EQ(files.effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(state_.clipboard.stamp.group, copying.id);
    EXPECT_NE(state_.clipboard.stamp.group, moving.id);
    EXPECT_EQ(state_.clipboard.stamp.sequence, GetClipboardSequenceNumber());
}

TEST_F(TrayStagingTest, SelectionsThatAllowNoTransferStageNothing) {
    const struct {
        const char* name;
        std::wstring location;
        std::vector<int32_t> selected;
        bool cut;
    } rows[] = {
        {"nothing selected", fs::ToExtendedPath(L"C:\\work"), {}, false},
        {"the Recycle Bin", L"quorl:recycle", {0}, false},
        {"a bare server", L"\\\\srv", {0}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a tab of its own, but the tray is shared by the rows, so a group staged by
        // one of them would also fail those after it.
        PaneAt(row.location, {L"a.txt"}, row.selected);
        CollectToTray(state_, row.cut);
        EXPECT_TRUE(state_.tray.groups.empty());
        // 0 means that no group was stamped, so a later paste has no tray group to match with the
        // clipboard.
        EXPECT_EQ(state_.clipboard.stamp.group, 0u);
    }
    // Goes past the selection and straight to the staging function, which has to turn away an
    // empty list itself.
    StageTrayGroupOnClipboard(state_, {}, true);
    EXPECT_TRUE(state_.tray.groups.empty()) << "an empty list does nothing";
}

TEST_F(TrayStagingTest, SkippedTrayItemsAreCountedInAPlainToast) {
    // Zero has to come first: after a toast had been shown, toast.visible would no longer tell
    // whether this call raised one.
    ShowSkippedTrayItemsToast(state_, 0);
    EXPECT_FALSE(state_.toast.visible) << "nothing skipped, nothing said";
    ShowSkippedTrayItemsToast(state_, 3);
    EXPECT_TRUE(state_.toast.visible);
    EXPECT_EQ(state_.toast.title, L"Staging tray");
    EXPECT_EQ(state_.toast.message, L"Skipped 3 item(s) that were moved or deleted");
    EXPECT_EQ(state_.toast.status, 0) << "plain, not a warning";
}

// Makes the listing and the disk disagree on purpose. One file is deleted and another written
// after the listing was read, so the facts in the tray show which source they came from.
TEST_F(TrayStagingTest, ACopyTakesTheFactsTheListingReadAndAsksOnlyForRowsItNeverRead) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"kept.txt"), "12345"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"deleted.txt"), "abc"));
    ASSERT_TRUE(CreateDirectoryW(dir.Child(L"sub").c_str(), nullptr));
    const std::wstring folder = fs::ToExtendedPath(dir.Path());
    auto rows = std::make_shared<std::vector<fs::DirEntry>>();
    fs::ListDirectory(folder, *rows, nullptr);
    // The checks below go by index and a directory comes back in no promised order. Sorted by name
    // the rows are deleted.txt, kept.txt and sub.
    std::sort(rows->begin(), rows->end(), [](const fs::DirEntry& a, const fs::DirEntry& b) { return a.name < b.name; });
    ASSERT_EQ(rows->size(), 3u);
    // Two rows whose facts the listing never read (attributes 0): one names nothing, the other a
    // file made after the listing.
    for (const wchar_t* name : {L"later.txt", L"never.txt"}) {
        fs::DirEntry unread;
        unread.name = name;
        rows->push_back(std::move(unread));
    }
    // Row 1 is kept.txt. Its attributes are kept to compare with the tray's, and must not be 0, or
    // the row would count as unread like the two added above.
    const uint32_t listed_kept = (*rows)[1].attributes;
    ASSERT_NE(listed_kept, 0u);
    // Written too late for the listing, so its 7 bytes can only be learned by asking.
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"later.txt"), "1234567"));
    // The listing's facts are what the tray must show: this file is gone by the time of the copy.
    ASSERT_TRUE(DeleteFileW(dir.Child(L"deleted.txt").c_str()));

    test::FakeTrayQuery query;
    // No answer is set by hand here, so the disk decides: later.txt is found with 7 bytes and
    // never.txt is not found.
    query.AnswerOthersFromDisk();
    PaneWith(folder, rows, {0, 1, 2, 3, 4});
    CollectToTray(state_, false);
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths(),
              (std::vector<std::wstring>{folder + L"\\later.txt", folder + L"\\never.txt"}))
        << "only the rows the listing never read are asked";
    ASSERT_EQ(state_.tray.groups.size(), 1u);
    const app::TrayGroup& group = state_.tray.groups[0];
    // deleted.txt is expected to exist with 3 bytes although it has left the disk, because the
    // listing had read it. A query would have reported it missing.
    const struct {
        const wchar_t* name;
        bool exists;
        bool is_directory;
        uint64_t size;
    } expected[] = {
        {L"deleted.txt", true, false, 3},
        {L"kept.txt", true, false, 5},
        {L"sub", true, true, 0},
        {L"later.txt", true, false, 7},
        {L"never.txt", false, false, 0},
    };
    ASSERT_EQ(group.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const app::TrayItem& item = group.items[i];
        const std::string name = test::Narrow(expected[i].name);
        EXPECT_EQ(item.path, folder + L"\\" + expected[i].name) << name;
        EXPECT_EQ(item.exists, expected[i].exists) << name;
        EXPECT_EQ(item.is_directory, expected[i].is_directory) << name;
        EXPECT_EQ(item.size, expected[i].size) << name;
        // The items lie on a local drive, so their facts are complete as soon as the command
        // returns, with no worker involved.
        EXPECT_FALSE(item.facts_pending) << name;
    }
    EXPECT_EQ(group.items[1].attributes, listed_kept);
    EXPECT_NE(group.items[2].attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(group.items[4].attributes, 0u) << "a failed query leaves no attributes";
    // The three files add up to 15. The folder and the file that was not found count 0.
    EXPECT_EQ(group.total_bytes, 3u + 5u + 7u);
}

// A message-only window that keeps the tray facts the worker pool posts back, so that a test can
// look at the tray before it hands them on.
class FactsWindow {
public:
    // Registering the class again in the same process fails, and the result is not looked at: the
    // class from the first time is still there and the window is created by its name. A failed
    // creation leaves `window` null, which the tests check.
    FactsWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &FactsWindow::Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"QuorlTestTrayFacts";
        RegisterClassW(&wc);
        window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    }
    // The window goes first, so no further answer can arrive. The queue is static and would
    // otherwise hand leftovers to the next test's window.
    ~FactsWindow() {
        if (window != nullptr) DestroyWindow(window);
        Answers().clear();
    }
    // A copy would destroy the same window a second time.
    FactsWindow(const FactsWindow&) = delete;
    FactsWindow& operator=(const FactsWindow&) = delete;

    // Pumps the thread's messages until an answer came; null after 20 s without one.
    std::unique_ptr<TrayItemFactsAnswer> WaitForAnswer() {
        const ULONGLONG end = GetTickCount64() + 20000;
        // Looks at the queue before waiting. One round of pumping may bring in two answers, and
        // the next call then returns the second at once.
        while (Answers().empty() && GetTickCount64() < end) {
            // Wakes for a message or after 200 ms, whichever comes first, so the time limit is
            // checked even if no message ever comes.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 200, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
        }
        if (Answers().empty()) return nullptr;
        std::unique_ptr<TrayItemFactsAnswer> answer = std::move(Answers().front());
        Answers().pop_front();
        return answer;
    }

    HWND window = nullptr;

private:
    // Keeps the answer instead of passing it to OnTrayItemFactsReady as a window of the program
    // would. That lets a test change the tray between the arrival of the facts and their use.
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == AppMessage::TrayItemFactsReady) {
            // Takes over the payload that travelled in lparam, so it is owned by the queue from
            // here on. A null result is dropped and the wait goes on.
            if (auto answer = TakeOwnedPayload<TrayItemFactsAnswer>(message, lparam)) Answers().push_back(std::move(answer));
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    // Static because the window procedure has no object to store into. It needs no lock: the
    // procedure runs on the thread that created the window, which is also the one that waits.
    static std::deque<std::unique_ptr<TrayItemFactsAnswer>>& Answers() {
        static std::deque<std::unique_ptr<TrayItemFactsAnswer>> answers;
        return answers;
    }
};

// Runs the window state's worker pool for one test and stops it on every way out.
class RunningPool {
public:
    // The handler does nothing with a work result, since these tests receive their facts as a
    // window message instead.
    explicit RunningPool(AppState& state) : state_(state) { state_.workerPool.Start([](app::WorkResult) {}); }
    ~RunningPool() { state_.workerPool.Stop(); }
    RunningPool(const RunningPool&) = delete;
    RunningPool& operator=(const RunningPool&) = delete;

private:
    AppState& state_;
};

TEST_F(TrayStagingTest, ItemsOnAShareOrARemovableDriveAreReadOnAWorkerAndCountAsPresentUntilThen) {
    const test::RemoteDrives drives(L"N", L"R");
    test::FakeTrayQuery query;
    // The answers are listed under the extended paths, while some items are staged in plain form,
    // so a match also shows that the path was converted. gone.txt gets no answer and has to turn
    // out missing.
    query.Answer(L"\\\\?\\UNC\\srv\\share\\a.txt", {FILE_ATTRIBUTE_ARCHIVE, 10});
    query.Answer(L"\\\\?\\N:\\b.txt", {FILE_ATTRIBUTE_READONLY, 20});
    query.Answer(L"\\\\?\\R:\\DCIM\\c.jpg", {FILE_ATTRIBUTE_ARCHIVE, 30});
    query.Answer(L"\\\\?\\unc\\srv\\share\\dir", {FILE_ATTRIBUTE_DIRECTORY, 0});
    // Mixes plain and prefixed spellings, including the prefix in lower case, to show that each is
    // recognised as remote or removable.
    const std::vector<std::wstring> staged = {L"\\\\srv\\share\\a.txt", L"\\\\?\\UNC\\srv\\share\\gone.txt", L"N:\\b.txt",
                                              L"R:\\DCIM\\c.jpg", L"\\\\?\\unc\\srv\\share\\dir"};
    test::TempDir dest;
    PaneAt(fs::ToExtendedPath(dest.Path()), {}, {});
    FactsWindow facts;
    ASSERT_NE(facts.window, nullptr);
    // The worker's answer is posted to this window, so the handle has to be set before anything is
    // staged.
    state_.hwnd = facts.window;
    // Declared after the window and the fake query, so it is destroyed before them: the workers
    // have stopped by the time the things they use go away, also when an assertion ends the test
    // early.
    const RunningPool pool(state_);
    const DWORD ui_thread = GetCurrentThreadId();

    // The items wait, present; the clipboard has the list at once.
    StageTrayGroupOnClipboard(state_, staged, false);
    ASSERT_EQ(state_.tray.groups.size(), 1u);
    // No message has been pumped yet, so the items are still waiting here no matter how quickly
    // the worker is done.
    for (const app::TrayItem& item : state_.tray.groups[0].items) {
        EXPECT_TRUE(item.facts_pending) << test::Narrow(item.path);
        EXPECT_TRUE(item.exists) << test::Narrow(item.path);
    }
    EXPECT_NE(state_.clipboard.stamp.sequence, 0u);
    std::unique_ptr<TrayItemFactsAnswer> answer = facts.WaitForAnswer();
    // Cleared before the assertion that may leave the test, because state_ outlives the local
    // window and would keep a dead handle.
    state_.hwnd = nullptr;
    ASSERT_TRUE(answer);
    // Asking about a share can block for a long time, so a single query on this thread would be a
    // failure.
    EXPECT_TRUE(test::FakeTrayQuery::AskedOn(ui_thread).empty()) << "nothing is asked on the window's thread";
    EXPECT_EQ(test::FakeTrayQuery::AskedPaths().size(), staged.size()) << "each item once, on the worker";
    EXPECT_TRUE(test::FakeTrayQuery::AskedLoudly().empty()) << "a removable drive is asked without a disk box";
    EXPECT_TRUE(state_.tray.groups[0].items[0].facts_pending) << "nothing changes before the window takes the answer";

    // Hands the answer on as the window would. From here on the items carry the facts and are no
    // longer pending.
    OnTrayItemFactsReady(state_, *answer);
    const app::TrayGroup& group = state_.tray.groups[0];
    const struct {
        const char* name;
        bool exists;
        bool is_directory;
        uint32_t attributes;
        uint64_t size;
    } expected[] = {
        {"share file", true, false, FILE_ATTRIBUTE_ARCHIVE, 10},
        {"gone from the share", false, false, 0, 0},
        {"mapped drive", true, false, FILE_ATTRIBUTE_READONLY, 20},
        {"removable drive", true, false, FILE_ATTRIBUTE_ARCHIVE, 30},
        {"share folder", true, true, FILE_ATTRIBUTE_DIRECTORY, 0},
    };
    ASSERT_EQ(group.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_FALSE(group.items[i].facts_pending) << expected[i].name;
        EXPECT_EQ(group.items[i].exists, expected[i].exists) << expected[i].name;
        EXPECT_EQ(group.items[i].is_directory, expected[i].is_directory) << expected[i].name;
        EXPECT_EQ(group.items[i].attributes, expected[i].attributes) << expected[i].name;
        EXPECT_EQ(group.items[i].size, expected[i].size) << expected[i].name;
    }
    // 10 + 20 + 30. The folder and the missing file add nothing, and the sum is right only after
    // the answer has been applied.
    EXPECT_EQ(group.total_bytes, 60u);
}

TEST_F(TrayStagingTest, WaitingItemsAreTransferredNotSkippedAndItemsGoneOrTakenMeanwhileKeepTheirState) {
    const test::RemoteDrives drives(L"N");
    test::FakeTrayQuery query;
    // Leaves out gone.txt, so its query will fail. That matters below, where it must be
    // transferred all the same.
    for (const wchar_t* path : {L"\\\\?\\N:\\a.txt", L"\\\\?\\N:\\b.txt", L"\\\\?\\N:\\c.txt"}) {
        query.Answer(path, {FILE_ATTRIBUTE_ARCHIVE, 8});
    }
    test::TempDir dest;
    // Nothing is listed or selected here: the pane only supplies the folder that the transfer goes
    // to.
    PaneAt(fs::ToExtendedPath(dest.Path()), {}, {});
    FactsWindow facts;
    ASSERT_NE(facts.window, nullptr);
    state_.hwnd = facts.window;
    const RunningPool pool(state_);

    // A transfer while the facts are on their way: the items go, none counts as skipped.
    StageTrayGroupOnClipboard(state_, {L"N:\\a.txt", L"N:\\gone.txt"}, true);
    // Runs before any message is pumped, so both items still count as present and gone.txt goes
    // along with a.txt. Whether it exists is left to the operation.
    TransferTrayGroupHere(state_, 0);
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    // The group was staged as a cut, hence a move. The request is examined while it waits in the
    // queue.
    EXPECT_EQ(queued[0].request.type, ops::OpType::Move);
    EXPECT_EQ(queued[0].request.sources, (std::vector<std::wstring>{L"\\\\?\\N:\\a.txt", L"\\\\?\\N:\\gone.txt"}));
    EXPECT_FALSE(state_.toast.visible) << "nothing was skipped";

    // A second group, of which one item is removed before the answers are taken.
    StageTrayGroupOnClipboard(state_, {L"N:\\b.txt", L"N:\\c.txt"}, false);
    // Two stagings give two answers. Which comes first does not matter, as both are held back
    // until the tray has been changed.
    std::unique_ptr<TrayItemFactsAnswer> first = facts.WaitForAnswer();
    std::unique_ptr<TrayItemFactsAnswer> second = facts.WaitForAnswer();
    state_.hwnd = nullptr;
    ASSERT_TRUE(first && second);
    // Removes b.txt from the second group, so c.txt moves up to index 0. The answer still covers
    // both files, and matching it by position would give c.txt the facts of b.txt.
    state_.tray.RemoveItem(1, 0);
    OnTrayItemFactsReady(state_, *first);
    OnTrayItemFactsReady(state_, *second);

    ASSERT_EQ(state_.tray.groups.size(), 2u);
    for (const app::TrayItem& item : state_.tray.groups[0].items) {
        // A number other than 0 marks an item that a transfer has taken. Such items keep their
        // state even though their answer has arrived, so gone.txt still counts as present.
        EXPECT_NE(item.operation, 0u) << test::Narrow(item.path);
        EXPECT_TRUE(item.facts_pending) << "taken: left as it was";
        EXPECT_TRUE(item.exists) << test::Narrow(item.path);
    }
    ASSERT_EQ(state_.tray.groups[1].items.size(), 1u);
    const app::TrayItem& kept = state_.tray.groups[1].items[0];
    EXPECT_EQ(kept.path, L"\\\\?\\N:\\c.txt");
    EXPECT_FALSE(kept.facts_pending);
    EXPECT_EQ(kept.size, 8u);
    // 8 and not 16: both files were answered with 8 bytes, but only c.txt is still in the group.
    EXPECT_EQ(state_.tray.groups[1].total_bytes, 8u) << "the removed item's answer adds nothing";
    // Takes the queued move out of the manager again, so that it is not left waiting when the
    // state is destroyed.
    ops::OpsManagerTestSeam::DropQueuedRequests(state_.ops);
}

}  // namespace
}  // namespace quorl
