// The commands the quick preview queues, run by a real main window over a listed temp folder while
// its preview is shown: what each kind does to an item that is a row of the active pane and to one
// outside it (the selection, the tray, the clipboard, the stars, the requests and shell tasks
// handed to the operations manager, navigation and renames), what is refused, and the road from
// the preview's queue through the window's message to the command. The manager's worker and its
// shell-open thread are held, so that what the commands hand over stays queued where the test
// reads it and nothing is opened, deleted or shown.

#include "app/commands/queued_preview_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/clipboard_files.h"
#include "app/commands/file_operation_commands.h"
#include "app/input/rename_edit.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ops/recycle_safe_location.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/message_pump.h"
#include "tests/support/ops_worker_hold.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"
#include "ui/graphics/view_mode.h"
#include "ui/popups/confirm_dialog.h"
#include "ui/view_model/view_model_texts.h"

namespace quorl {
namespace {

using test::Narrow;

// Runs preview commands on one shared window and judges them mostly by comparing a WindowSnapshot
// taken before with one taken after. The suite builds the window, the temp folder and the two
// holds once, and Reset brings pane, tray, clipboard, stars, queues and preview back to a known
// start. A test writes the changes it expects into the earlier snapshot, so an unexpected side
// effect fails as surely as a missing one. Requests and opens are read from the manager's queues,
// which needs both threads held, so SetUp checks the holds first.
constexpr wchar_t kClipboardSentinel[] = L"sentinel";

// Holds the shell-open thread in a first open, so that the opens and property sheets asked for
// stay queued where the test reads them; they are dropped before the thread goes on.
class HeldShellThread {
public:
    // The order matters: the events exist before the function that uses them is installed, and the
    // function is installed before the open that will enter it. The constructor returns once the
    // thread has entered the function or the wait has run out.
    explicit HeldShellThread(ops::OpsManager& manager)
        : manager_(manager),
          entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        // Takes the place of the real open. It reports that the thread has arrived, then blocks it
        // there; the path it is given is ignored, so no such file need exist.
        manager_.SetShellOpenFunction([this](const std::wstring&, HWND) -> uint32_t {
            SetEvent(entered_.Get());
            WaitForSingleObject(release_.Get(), INFINITE);
            return 0;
        });
        manager_.QueueOpen(L"C:\\quorl-test-hold.txt");
        // On a timeout of 20 seconds this stays false, and SetUp then fails the test rather than
        // letting it run with a thread that could take opens off the queue.
        entered = WaitForSingleObject(entered_.Get(), 20000) == WAIT_OBJECT_0;
    }
    // Drops the queued opens while the thread is still blocked. Released first, the thread could
    // go on to take them from the queue.
    ~HeldShellThread() {
        ops::OpsManagerTestSeam::DropShellOpens(manager_);
        SetEvent(release_.Get());
    }
    // The installed function holds this object's address, so a copy would not be the one the
    // thread signals and waits on.
    HeldShellThread(const HeldShellThread&) = delete;
    HeldShellThread& operator=(const HeldShellThread&) = delete;

    bool entered = false;

private:
    ops::OpsManager& manager_;
    common::UniqueKernelHandle entered_;
    common::UniqueKernelHandle release_;
};

// The clipboard as the commands leave it: its file list, else its text.
struct ClipboardState {
    std::vector<std::wstring> files;
    bool move = false;
    std::wstring text;
    bool operator==(const ClipboardState&) const = default;
};

// A file list wins: when there is one, the text stays empty and is not looked at. If there is
// neither, or the clipboard cannot be opened, the state comes back with its defaults, which differ
// from the sentinel state that Reset leaves.
ClipboardState ReadClipboardState() {
    ClipboardState state;
    ClipboardFileList list;
    if (ReadClipboardFileList(list)) {
        state.files = list.paths;
        state.move = list.move;
        return state;
    }
    if (!OpenClipboardWithRetry(nullptr)) return state;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The text is copied while the memory is locked. The handle still belongs to the
            // clipboard, so it is unlocked here but not freed.
            state.text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return state;
}

// One queued shell open. The tables below expect an empty task for a plain open and "properties"
// for a property sheet.
struct Task {
    std::wstring task;
    std::wstring path;
    bool operator==(const Task&) const = default;
};

// The part of a queued file operation that the tests compare: what is to be done and to which
// paths.
struct Request {
    uint32_t type;
    std::vector<std::wstring> sources;
    bool operator==(const Request&) const = default;
};

// Everything a preview command may change, read at one moment.
struct WindowSnapshot {
    std::wstring location;
    std::vector<std::wstring> selected;
    int32_t caret = -1;
    std::vector<std::vector<std::wstring>> trayGroups;
    std::vector<bool> trayMoves;
    ClipboardState clipboard;
    std::vector<std::wstring> starred;
    std::vector<Request> requests;
    std::vector<Task> tasks;
    int32_t renameRow = -1;
    std::wstring pendingRename;
    bool previewOpen = false;
    bool previewStarred = false;
    int32_t rememberedPosition = -1;
    // Compares member by member, so a field added here is checked by each snapshot comparison at
    // once. Snapshot must then fill it, and the tables must name it where a command changes it.
    bool operator==(const WindowSnapshot&) const = default;
};

// GoogleTest prints a snapshot through this when a comparison fails. Tray groups, clipboard files,
// stars, requests and tasks are given as counts, so two snapshots that differ in a single path can
// print alike; compare the members themselves in that case.
std::ostream& operator<<(std::ostream& out, const WindowSnapshot& shot) {
    out << "location " << Narrow(shot.location) << ", selected";
    for (const std::wstring& name : shot.selected) out << ' ' << Narrow(name);
    out << ", caret " << shot.caret << ", tray groups " << shot.trayGroups.size() << ", clipboard files "
        << shot.clipboard.files.size() << " text " << Narrow(shot.clipboard.text) << ", starred "
        << shot.starred.size() << ", requests " << shot.requests.size() << ", tasks " << shot.tasks.size()
        << ", rename row " << shot.renameRow << " pending " << Narrow(shot.pendingRename) << ", preview open "
        << shot.previewOpen << " starred " << shot.previewStarred << ", position " << shot.rememberedPosition;
    return out;
}

class QueuedPreviewCommandsTest : public ::testing::Test {
protected:
    // Runs once for the suite. If no window can be made it returns early and leaves both holds
    // null, which is why SetUp asserts the window before it looks into them.
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) test::WriteBytes(folder_->Child(name), "x");
        // The folder has to exist before inner.txt can be written into it. The file inside serves
        // as the item that is not a row of the pane.
        CreateDirectoryW(folder_->Child(L"sub").c_str(), nullptr);
        test::WriteBytes(folder_->Child(L"sub\\inner.txt"), "x");
        test::UseTestStrings();
        state_ = test::MakeTestWindowState();
        state_->settings.save_blocked = true;
        window_ = test::CreateTestMainWindow(*state_, 40, 40, 480, 360);
        if (window_ == nullptr) return;
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        test::PumpWindowMessages();
        worker_ = std::make_unique<test::OpsWorkerHold>(state_->ops);
        shell_ = std::make_unique<HeldShellThread>(state_->ops);
    }
    // Takes things down roughly in reverse. The holds refer to the manager inside the state, so
    // they go before it; the window is destroyed and its last messages are pumped while the state
    // is still there; the COM apartment goes last.
    static void TearDownTestSuite() {
        shell_.reset();
        worker_.reset();
        // The installed function captured the HeldShellThread just destroyed, so it must not stay
        // with the manager. The state is null if the suite's set-up did not get as far as making
        // it.
        if (state_ != nullptr) state_->ops.SetShellOpenFunction(nullptr);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        ASSERT_TRUE(worker_->held) << "the worker would carry the requests out";
        ASSERT_TRUE(shell_->entered) << "the shell-open thread would open what is asked";
        ReplaceDeleteVolumeQueries(LocalVolumes());
        // Answers confirmation questions in place of a dialog. Each title is recorded and the
        // answers are used up from the front; with none left the reply is no, so a question that a
        // test did not foresee declines the operation and still shows in asked_.
        ReplaceFileOperationQuestion([this](AppState&, const ui::ConfirmDialogSpec& spec) {
            asked_.push_back(spec.title);
            if (answers_.empty()) return false;
            const bool answer = answers_.front();
            answers_.pop_front();
            return answer;
        });
        // A plain delete then asks nothing, so the tables can count on a question for the
        // permanent delete alone.
        state_->settings.confirm_recycle_delete = false;
        ASSERT_TRUE(state_->quickPreview.Create(window_, AppMessage::QuickPreviewNavigate, AppMessage::QuickPreviewOpen,
                                                AppMessage::QueuedCommand));
        Reset();
    }
    // The two replaced hooks outlive a single test unless they are put back. The question hook
    // captured this fixture object, so it has to be removed before the object goes.
    void TearDown() override {
        if (state_->rename.row >= 0) EndRenameEdit(*state_, false);
        state_->quickPreview.Close();
        ReplaceFileOperationQuestion({});
        ReplaceDeleteVolumeQueries({});
    }

    // Every path of the fixture's folder lies on a fixed disk with a Recycle Bin.
    static ops::VolumeQueries LocalVolumes() {
        ops::VolumeQueries queries;
        queries.volume_path = [](const std::wstring&, std::wstring& volume) -> DWORD {
            volume = L"C:\\";
            return ERROR_SUCCESS;
        };
        queries.drive_type = [](const std::wstring&) -> UINT { return DRIVE_FIXED; };
        return queries;
    }

    // The fixture folder listed in the window's one pane with a.txt selected, the preview shown,
    // and nothing in the tray, the queues, the stars or on the clipboard.
    void Reset() {
        // An edit left open by an earlier case belongs to a pane that is about to be dropped, so
        // it is ended first, with nothing renamed.
        if (state_->rename.row >= 0) EndRenameEdit(*state_, false);
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        // Each reset makes a new pane, so a pointer to the pane kept from before the call must not
        // be used afterwards.
        pane_ = test::AddLayoutTab(*state_, {Folder()})[0];
        state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {pane_});
        state_->tabs.active_tab = 0;
        SyncActiveTab(*state_);
        pane_->view_mode = ui::ViewMode::kDetails;
        LoadTabLocation(*state_, *pane_, Folder(), 0);
        // A listing kept from an earlier visit shows at once; the selection is made on the fresh one,
        // which would otherwise replace it.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [this] { return !pane_->loading && pane_->requested_generation == 0 && pane_->RowCountClamped() == 4; },
            5000))
            << "rows " << pane_->RowCountClamped();
        // With the rows sub, a, b, c this puts the caret on row 1. The commands name other items,
        // so a command that selects its item shows as a change of both selection and caret.
        pane_->SelectOnly(test::RowNamed(*pane_, L"a.txt"));
        state_->tray = app::Tray{};
        state_->clipboard.cutMarks.clear();
        state_->places.starred_items.clear();
        // Emptied after the pane is ready, so whatever earlier cases queued is not counted for the
        // next one. The threads are held, so nothing else takes these entries.
        ops::OpsManagerTestSeam::DropQueuedRequests(state_->ops);
        ops::OpsManagerTestSeam::DropShellOpens(state_->ops);
        // A known text makes both outcomes visible: a command that leaves the clipboard alone
        // keeps the sentinel, and one that writes files or a path replaces it.
        ASSERT_TRUE(PutTextOnClipboard(kClipboardSentinel));
        // Here -1 means that no position is remembered; a delete of a row sets it to that row's
        // place.
        state_->quickPreviewRow = -1;
        state_->quickPreview.SetStarred(false);
        // Shows the preview's window without activating it. The commands are refused while the
        // preview is closed, so each case has to start with it open.
        ShowWindow(state_->quickPreview.window.Get(), SW_SHOWNOACTIVATE);
        ASSERT_TRUE(state_->quickPreview.IsOpen());
        asked_.clear();
        answers_.clear();
    }

    static std::wstring Folder() { return fs::ToExtendedPath(folder_->Path()); }
    // Gives the extended form of the path, which is the form the pane's rows carry. What the
    // clipboard and the property sheets get is this path with the prefix stripped.
    static std::wstring ItemPath(const std::wstring& name) { return fs::ToExtendedPath(folder_->Child(name)); }

    std::vector<std::wstring> Starred() const {
        std::vector<std::wstring> paths;
        for (const app::StarredItem& item : state_->places.starred_items) paths.push_back(item.path);
        return paths;
    }

    // Reads the active pane rather than pane_, because a command may navigate or change which pane
    // is active. Without an active pane, the pane's fields keep their defaults.
    WindowSnapshot Snapshot() const {
        WindowSnapshot shot;
        const app::Tab* pane = state_->activePane;
        if (pane != nullptr) {
            shot.location = pane->path;
            // While a folder is still loading, the pane can hold a listing of another path. Names
            // are read when the listing belongs to the current path, so rows of the old folder do
            // not pass for a selection in the new one.
            if (pane->listing && pane->listing_path == pane->path) shot.selected = test::SelectedNames(*pane);
            shot.caret = pane->caret;
            shot.pendingRename = pane->pending_rename_name;
        }
        for (const app::TrayGroup& group : state_->tray.groups) {
            std::vector<std::wstring> paths;
            for (const app::TrayItem& item : group.items) paths.push_back(item.path);
            shot.trayGroups.push_back(std::move(paths));
            shot.trayMoves.push_back(group.move);
        }
        shot.clipboard = ReadClipboardState();
        shot.starred = Starred();
        for (const ops::QueueEntry& entry : state_->ops.QueuedRequests()) {
            shot.requests.push_back({entry.request.type, entry.request.sources});
        }
        for (const ops::QueueEntry& entry : state_->ops.QueuedShellOpens()) shot.tasks.push_back({entry.task, entry.path});
        shot.renameRow = state_->rename.row;
        shot.previewOpen = state_->quickPreview.IsOpen();
        shot.previewStarred = state_->quickPreview.Starred();
        shot.rememberedPosition = state_->quickPreviewRow;
        return shot;
    }

    // The command for an item of the fixture folder (a row of the pane) or of its "sub" folder.
    static QueuedPreviewCommand ItemCommand(ui::PreviewItemCommand kind, const std::wstring& name, bool outside) {
        QueuedPreviewCommand command;
        command.kind = static_cast<int32_t>(kind);
        // Takes what follows the last backslash. In "sub\inner.txt" it stands at index 3, so the
        // name starts at 4 and is "inner.txt". Without a backslash the search gives npos, adding 1
        // wraps to 0, and the whole name is kept.
        command.name = name.substr(name.find_last_of(L'\\') + 1);
        command.path = ItemPath(name);
        command.attributes = name == L"sub" ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
        command.outsidePane = outside;
        return command;
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    static inline std::unique_ptr<test::OpsWorkerHold> worker_;
    static inline std::unique_ptr<HeldShellThread> shell_;
    app::Pane* pane_ = nullptr;
    std::deque<bool> answers_;
    std::vector<std::wstring> asked_;
};

using K = ui::PreviewItemCommand;

// Each row of the table runs from a fresh Reset. Items in the pane and items outside it take the
// same kinds, and the difference lies mainly in the selection: open, cut, copy, copy path and
// delete move it to the named row, while an item outside leaves it on a.txt.
TEST_F(QueuedPreviewCommandsTest, EachKindActsOnTheRowItNamesOrOnAnItemOutsideThePane) {
    ASSERT_EQ(TabRowPath(*pane_, test::RowNamed(*pane_, L"b.txt")), ItemPath(L"b.txt"))
        << "the commands name rows by the paths the pane gives them";
    const std::wstring inner = ItemPath(L"sub\\inner.txt");
    const std::wstring b = ItemPath(L"b.txt");
    const struct Row {
        const char* name;
        K kind;
        const wchar_t* item;
        bool outside;
        bool permanent;
        std::deque<bool> answers;
        // What the row changes on the snapshot taken before it.
        std::function<void(WindowSnapshot&)> change;
    } rows[] = {
        {"open a row", K::Open, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) {
             s.selected = {L"b.txt"};
             s.caret = 2;
             // A plain open is queued with an empty task and keeps the extended path, unlike the
             // property sheets further down.
             s.tasks = {{L"", b}};
         }},
        {"open a file outside the pane", K::Open, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) { s.tasks = {{L"", inner}}; }},
        {"cut a row", K::Cut, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) {
             s.selected = {L"b.txt"};
             s.caret = 2;
             s.trayGroups = {{b}};
             s.trayMoves = {true};
             // The tray keeps the extended path and the clipboard the stripped one. The true marks
             // a move; the text is empty because a file list is found first.
             s.clipboard = {{StripLongPathPrefix(b)}, true, L""};
         }},
        {"cut outside the pane", K::Cut, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) {
             s.trayGroups = {{inner}};
             s.trayMoves = {true};
             s.clipboard = {{StripLongPathPrefix(inner)}, true, L""};
         }},
        {"copy a row", K::Copy, L"c.txt", false, false, {},
         [&](WindowSnapshot& s) {
             s.selected = {L"c.txt"};
             s.caret = 3;
             s.trayGroups = {{ItemPath(L"c.txt")}};
             s.trayMoves = {false};
             s.clipboard = {{StripLongPathPrefix(ItemPath(L"c.txt"))}, false, L""};
         }},
        {"copy outside the pane", K::Copy, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) {
             s.trayGroups = {{inner}};
             s.trayMoves = {false};
             s.clipboard = {{StripLongPathPrefix(inner)}, false, L""};
         }},
        {"copy the path of a row", K::CopyPath, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) {
             s.selected = {L"b.txt"};
             s.caret = 2;
             // Copying a path touches the clipboard's text alone: the tray gets no group, and the
             // file list is empty.
             s.clipboard = {{}, false, StripLongPathPrefix(b)};
         }},
        {"copy a path outside the pane", K::CopyPath, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) { s.clipboard = {{}, false, StripLongPathPrefix(inner)}; }},
        {"star a row", K::Star, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) {
             // Starring does not select: a.txt stays selected with the caret on row 1, though
             // b.txt is the one starred.
             s.starred = {b};
             s.previewStarred = true;
         }},
        {"star an item outside the pane: the preview's mark stays", K::Star, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) { s.starred = {inner}; }},
        {"delete a row: the preview remembers where it stood", K::Delete, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) {
             s.selected = {L"b.txt"};
             s.caret = 2;
             s.requests = {{ops::OpType::Delete, {b}}};
             // Folders first, then the files by name, and nothing filtered: b.txt stands third.
             s.rememberedPosition = 2;
         }},
        {"delete a row with Shift: for good, once confirmed", K::Delete, L"b.txt", false, true, {true},
         [&](WindowSnapshot& s) {
             s.selected = {L"b.txt"};
             s.caret = 2;
             s.requests = {{ops::OpType::PermanentDelete, {b}}};
             s.rememberedPosition = 2;
         }},
        {"delete outside the pane", K::Delete, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) { s.requests = {{ops::OpType::Delete, {inner}}}; }},
        {"properties of a row", K::Properties, L"b.txt", false, false, {},
         [&](WindowSnapshot& s) { s.tasks = {{L"properties", StripLongPathPrefix(b)}}; }},
        {"properties outside the pane", K::Properties, L"sub\\inner.txt", true, false, {},
         [&](WindowSnapshot& s) { s.tasks = {{L"properties", StripLongPathPrefix(inner)}}; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reset();
        ASSERT_EQ(test::RowNamed(*pane_, L"b.txt"), 2) << "the rows the table counts on: sub, a, b, c";
        ASSERT_EQ(test::RowNamed(*pane_, L"sub"), 0);
        // Taken after Reset and before the command, then altered by the row. Fields that the row
        // does not mention are thereby expected to stay as they were.
        WindowSnapshot expected = Snapshot();
        row.change(expected);
        // Set after Reset, which clears the answers.
        answers_ = row.answers;
        QueuedPreviewCommand command = ItemCommand(row.kind, row.item, row.outside);
        command.permanent = row.permanent;
        RunQueuedPreviewCommand(*state_, command);
        EXPECT_EQ(Snapshot(), expected);
        // One question is expected for each prepared answer, so the rows without answers also
        // prove that nothing was asked.
        EXPECT_EQ(asked_.size(), row.answers.size());
        if (!asked_.empty()) {
            EXPECT_EQ(asked_[0], L"Delete permanently");
        }
    }
}

// The star is a toggle, and the preview's own mark has to follow it both ways when the item is a
// row of the pane.
TEST_F(QueuedPreviewCommandsTest, AFolderIsStarredAsAFolderAndOpenedByGoingIntoIt) {
    RunQueuedPreviewCommand(*state_, ItemCommand(K::Star, L"sub", false));
    EXPECT_EQ(state_->places.StarredFolders(), std::vector<std::wstring>{ItemPath(L"sub")});
    EXPECT_TRUE(state_->quickPreview.Starred());
    RunQueuedPreviewCommand(*state_, ItemCommand(K::Star, L"sub", false));
    EXPECT_TRUE(state_->places.StarredFolders().empty()) << "starring again unstars";
    EXPECT_FALSE(state_->quickPreview.Starred());

    // Marked as outside the pane, though sub is a row, so the command goes by the path. The result
    // is read from the active pane of the state, not from pane_.
    RunQueuedPreviewCommand(*state_, ItemCommand(K::Open, L"sub", true));
    EXPECT_TRUE(app::SameLocationPath(state_->activePane->path, ItemPath(L"sub")));
    EXPECT_TRUE(state_->ops.QueuedShellOpens().empty()) << "a folder is gone into, not handed to the shell";
}

TEST_F(QueuedPreviewCommandsTest, RenameClosesThePreviewAndRenamesTheRowOrTheItemInItsFolder) {
    RunQueuedPreviewCommand(*state_, ItemCommand(K::Rename, L"c.txt", false));
    EXPECT_FALSE(state_->quickPreview.IsOpen());
    EXPECT_EQ(test::SelectedNames(*pane_), std::vector<std::wstring>{L"c.txt"});
    ASSERT_EQ(state_->rename.row, test::RowNamed(*pane_, L"c.txt"));
    ASSERT_NE(state_->rename.edit, nullptr);
    EXPECT_TRUE(IsWindowVisible(state_->rename.edit));
    EXPECT_EQ(state_->rename.path, ItemPath(L"c.txt"));
    // Closes the edit without applying it, so c.txt keeps its name on disk for the tests that
    // follow.
    EndRenameEdit(*state_, false);

    // An item outside the pane: the pane goes to its folder and renames it there, at once when it
    // keeps a listing of the folder from an earlier visit, else once the folder is listed; either
    // way the item stays selected when the fresh listing comes.
    const std::wstring sub = ItemPath(L"sub");
    // The order of the two passes does not matter to the result: the first erases the kept
    // listing, which an earlier test may have left, and the second visits the folder to make one.
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "the folder's listing kept from before" : "the folder not listed yet");
        if (kept) {
            // Waits until the visit's listing has arrived in full, since leaving earlier could
            // leave nothing to keep. Reset then returns to the fixture folder in a new pane.
            NavigateTo(*state_, sub);
            ASSERT_TRUE(test::PumpMessagesUntil(
                [&] { return state_->activePane->requested_generation == 0 && state_->activePane->listing_path == sub; },
                5000));
        } else {
            state_->listingCache.Erase(sub);
        }
        Reset();
        RunQueuedPreviewCommand(*state_, ItemCommand(K::Rename, L"sub\\inner.txt", true));
        EXPECT_FALSE(state_->quickPreview.IsOpen());
        app::Tab* pane = state_->activePane;
        ASSERT_NE(pane, nullptr);
        EXPECT_TRUE(app::SameLocationPath(pane->path, sub));
        EXPECT_EQ(state_->rename.row >= 0, kept) << "renaming starts at once only on a listing at hand";
        // Waits for the edit and for the fresh listing together. With a kept listing the edit is
        // there at once, and the checks below must also hold after the fresh rows have replaced
        // the old ones.
        ASSERT_TRUE(test::PumpMessagesUntil(
            [&] { return state_->rename.row >= 0 && pane->requested_generation == 0 && !pane->loading; }, 5000))
            << "pending " << Narrow(pane->pending_rename_name) << ", rows " << pane->RowCountClamped();
        EXPECT_EQ(state_->rename.path, ItemPath(L"sub\\inner.txt"));
        EXPECT_EQ(test::SelectedNames(*pane), std::vector<std::wstring>{L"inner.txt"});
        // A name still pending would start a second edit with a later listing.
        EXPECT_TRUE(pane->pending_rename_name.empty()) << "renamed once";
        EndRenameEdit(*state_, false);
    }
    EXPECT_TRUE(state_->ops.QueuedRequests().empty()) << "an edit closed without a new name renames nothing";
}

// Each row must leave the snapshot exactly as it was. The refusals come from the item being marked
// as not modifiable, the preview being closed, an empty path, or a name and path that do not match
// one row together; names are matched with their case, so B.TXT does not find b.txt.
TEST_F(QueuedPreviewCommandsTest, WhatIsRefusedOrFindsNoRowChangesNothing) {
    const struct Row {
        const char* name;
        K kind;
        const wchar_t* item;
        bool outside;
        // Changes the command before it runs.
        std::function<void(QueuedPreviewCommand&)> alter;
        // Hides the preview first.
        bool closed;
    } rows[] = {
        {"cut of an item that may not change", K::Cut, L"b.txt", false,
         [](QueuedPreviewCommand& c) { c.notModifiable = true; }, false},
        {"rename of an item that may not change", K::Rename, L"b.txt", false,
         [](QueuedPreviewCommand& c) { c.notModifiable = true; }, false},
        {"delete of an item that may not change", K::Delete, L"b.txt", false,
         [](QueuedPreviewCommand& c) { c.notModifiable = true; }, false},
        {"delete outside the pane of an item that may not change", K::Delete, L"sub\\inner.txt", true,
         [](QueuedPreviewCommand& c) { c.notModifiable = true; }, false},
        {"the preview closed", K::CopyPath, L"b.txt", false, nullptr, true},
        {"the preview closed, outside the pane", K::Delete, L"sub\\inner.txt", true, nullptr, true},
        {"an empty path", K::CopyPath, L"b.txt", true, [](QueuedPreviewCommand& c) { c.path.clear(); }, false},
        {"a name no row has", K::Delete, L"b.txt", false, [](QueuedPreviewCommand& c) { c.name = L"B.TXT"; }, false},
        {"the name of a row with another path", K::Copy, L"b.txt", false,
         [](QueuedPreviewCommand& c) { c.path = ItemPath(L"sub\\b.txt"); }, false},
        {"open of a name no row has", K::Open, L"b.txt", false, [](QueuedPreviewCommand& c) { c.name = L"x.txt"; },
         false},
        {"copy path of a name no row has", K::CopyPath, L"b.txt", false,
         [](QueuedPreviewCommand& c) { c.name = L"x.txt"; }, false},
        {"the media pack", K::InstallMediaPack, L"b.txt", false, nullptr, false},
        {"the image pack", K::InstallImagePack, L"b.txt", false, nullptr, false},
        {"a kind there is none of", static_cast<K>(11), L"b.txt", false, nullptr, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Reset();
        // Closed before the snapshot is taken, so the closed preview is part of the state that
        // must not change.
        if (row.closed) state_->quickPreview.Close();
        const WindowSnapshot before = Snapshot();
        QueuedPreviewCommand command = ItemCommand(row.kind, row.item, row.outside);
        // Rows that change nothing give nullptr, which makes an empty function; calling that would
        // throw.
        if (row.alter) row.alter(command);
        // A yes lies ready, so a command that wrongly asked would go ahead and show in the
        // snapshot as well as in asked_.
        answers_ = {true};
        RunQueuedPreviewCommand(*state_, command);
        EXPECT_EQ(Snapshot(), before);
        EXPECT_TRUE(asked_.empty());
    }

    // Copying is allowed for an item that may not change.
    Reset();
    QueuedPreviewCommand copy = ItemCommand(K::Copy, L"b.txt", false);
    copy.notModifiable = true;
    RunQueuedPreviewCommand(*state_, copy);
    EXPECT_EQ(state_->tray.groups.size(), 1u);
}

TEST_F(QueuedPreviewCommandsTest, ACommandQueuedByThePreviewRunsWhenItsMessageReachesTheWindow) {
    QueuedPreviewCommand copy_path = ItemCommand(K::CopyPath, L"c.txt", false);
    ASSERT_TRUE(state_->quickPreview.QueueCommand(copy_path));
    // Queueing stores the command and leaves the work to the window's message, so the sentinel is
    // still there until messages are pumped.
    ASSERT_EQ(ReadClipboardState().text, kClipboardSentinel) << "nothing runs before the window takes it";
    ASSERT_TRUE(test::PumpMessagesUntil([] { return state_->quickPreview.QueuedCommandCount() == 0; }, 5000));
    EXPECT_EQ(ReadClipboardState().text, StripLongPathPrefix(ItemPath(L"c.txt")));
    EXPECT_EQ(test::SelectedNames(*pane_), std::vector<std::wstring>{L"c.txt"});

    // A command that the preview dropped when it closed does nothing when its message comes.
    Reset();
    ASSERT_TRUE(state_->quickPreview.QueueCommand(ItemCommand(K::Delete, L"b.txt", false)));
    state_->quickPreview.Close();
    // Shown again because a closed preview refuses commands by itself. With it open, a delete that
    // still ran would show up as a request.
    ShowWindow(state_->quickPreview.window.Get(), SW_SHOWNOACTIVATE);
    const WindowSnapshot before = Snapshot();
    // A message with a key the preview never gave out, from anywhere, is ignored as well.
    PostMessageW(window_, AppMessage::QueuedCommand, 7, 987654);
    // The window's own message after both: once it is handled, the two before it were.
    ASSERT_TRUE(state_->quickPreview.QueueCommand(ItemCommand(K::Copy, L"c.txt", true)));
    ASSERT_TRUE(test::PumpMessagesUntil([] { return state_->quickPreview.QueuedCommandCount() == 0; }, 5000));
    WindowSnapshot expected = before;
    expected.trayGroups = {{ItemPath(L"c.txt")}};
    expected.trayMoves = {false};
    expected.clipboard = {{StripLongPathPrefix(ItemPath(L"c.txt"))}, false, L""};
    // Covers the dropped delete and the unknown key too: either one taking effect would add to the
    // snapshot, for instance a delete request for b.txt.
    EXPECT_EQ(Snapshot(), expected);
}

}  // namespace
}  // namespace quorl
