// The command table and the dispatcher on a window state without a window: which branch an id
// takes, which ids wait for their routines, and what the path, properties, view and grouping
// commands do with the active pane. The clipboard is the real one.
#include "app/commands/command_dispatch.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/commands/command_availability.h"
#include "app/commands/command_table.h"
#include "app/commands/group_all_folders.h"
#include "app/commands/path_commands.h"
#include "app/commands/view_all_folders.h"
#include "app/index_clients/content_result_store.h"
#include "app/window/app_state.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_files.h"
#include "tests/app/pane_test_support.h"
#include "tests/ops/ops_manager_seam.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl {
namespace {

using test::Narrow;

// The text on the clipboard; "<none>" when it holds none.
std::wstring ClipboardText() {
    // A clipboard that cannot be opened gives its own marker, so a failed expectation tells a busy
    // clipboard from one without text. Returning here skips CloseClipboard, which may be called
    // only after a successful open.
    if (!OpenClipboardWithRetry(nullptr)) return L"<closed>";
    std::wstring text = L"<none>";
    // The clipboard keeps ownership of this handle. It is locked and read but never freed, and the
    // text has to be copied before CloseClipboard, after which the handle may no longer be used.
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

// A listing of entries with the given names below `folder`, folders where `folder_rows` says so.
app::ListingSnapshot ListingIn(const std::wstring& folder, const std::vector<std::wstring>& names,
                               const std::vector<bool>& folder_rows = {}) {
    // The vector is created non-const and handed out as a read-only snapshot. That is why tests
    // may cast the const away to adjust single entries before dispatching a command; a vector
    // created const would make such writes undefined.
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (size_t i = 0; i < names.size(); ++i) {
        fs::DirEntry entry;
        entry.name = names[i];
        // An empty folder leaves the bare name as the path, with no leading separator. Otherwise
        // L"C:\\a" and L"one.txt" give L"C:\\a\\one.txt". A folder that already ended in a
        // backslash would get two.
        entry.path = folder.empty() ? names[i] : folder + L"\\" + names[i];
        // The size check comes first because folder_rows may be shorter than names, and is empty
        // by default. Rows without a flag of their own count as files.
        entry.is_directory = i < folder_rows.size() && folder_rows[i];
        entries->push_back(std::move(entry));
    }
    return entries;
}

// GoogleTest builds a new fixture for every test, so state_ starts fresh there. The cases inside
// one test share it, which is why their loops show the location again and clear the settings they
// check.
class CommandDispatch : public ::testing::Test {
protected:
    void SetUp() override { test::UseTestStrings(); }

    // Shows `location` in the window's only pane, which becomes the active one.
    app::Pane& ShowLocation(const std::wstring& location) {
        // Earlier tabs go first, so the window ends up with a single tab holding a single pane.
        // Treat a pane reference from a previous call as dead once this runs.
        state_.tabs.tabs.clear();
        app::Pane* pane = test::AddLayoutTab(state_, {location}).front();
        state_.tabs.active_tab = 0;
        // The commands under test find their pane through this pointer. It is set by hand together
        // with the tab index, and leaving it out would keep it on a pane of the tabs just cleared.
        state_.activePane = pane;
        return *pane;
    }

    AppState state_;
};

// The rows sit on both sides of the range borders, where an off-by-one would show. For example
// 3899 is an omnibar hit, 3900 and 3902 are drives, 3903 and 3904 are network, and 3905 is an
// omnibar hit again: the small ranges are cut out of the large one and must be tested before it.
TEST(CommandTable, EachIdTakesTheBranchOfItsRange) {
    const struct {
        int32_t id;
        CommandBranch branch;
    } rows[] = {
        {0, CommandBranch::None},          {-3, CommandBranch::None},         {1, CommandBranch::Fixed},
        {12, CommandBranch::Fixed},        {13, CommandBranch::None},         {33, CommandBranch::None},
        {50, CommandBranch::Fixed},        {63, CommandBranch::Fixed},        {64, CommandBranch::None},
        {79, CommandBranch::None},         {80, CommandBranch::ViewMode},     {87, CommandBranch::ViewMode},
        {88, CommandBranch::None},         {101, CommandBranch::Fixed},       {172, CommandBranch::None},
        {173, CommandBranch::Fixed},       {178, CommandBranch::None},        {179, CommandBranch::None},
        {198, CommandBranch::Fixed},       {199, CommandBranch::None},        {200, CommandBranch::RecentFolder},
        {999, CommandBranch::RecentFolder}, {1000, CommandBranch::OmnibarHit}, {3899, CommandBranch::OmnibarHit},
        {3900, CommandBranch::Drive},      {3902, CommandBranch::Drive},      {3903, CommandBranch::Network},
        {3904, CommandBranch::Network},    {3905, CommandBranch::OmnibarHit}, {3909, CommandBranch::OmnibarHit},
        {3910, CommandBranch::Grouping},   {3911, CommandBranch::Grouping},   {3912, CommandBranch::OmnibarHit},
    };
    for (const auto& row : rows) EXPECT_EQ(ClassifyCommand(row.id), row.branch) << row.id;
}

// Every id from -1 to 4000 is checked, not just the six expected ones, so an id that becomes
// deferrable by accident fails too. A command newly made deferrable has to be added to this list.
TEST(CommandTable, OnlyTheSelectionCommandsWaitForContentRows) {
    const std::vector<int32_t> deferrable = {6, 7, 14, 15, 3910, 3911};
    for (int32_t id = -1; id <= 4000; ++id) {
        const bool expected = std::find(deferrable.begin(), deferrable.end(), id) != deferrable.end();
        EXPECT_EQ(IsDeferrableCommand(id), expected) << id;
    }
}

// Availability is separate from the branch: 173 classifies as a fixed command in the test above
// and is still unavailable here, as is 174. When one of them becomes available, its row must
// change with it.
TEST(CommandTable, CommandsOfLaterWorkStayUnavailable) {
    const struct {
        int32_t id;
        bool available;
    } rows[] = {
        {1, true},     {6, true},     {7, true},     {9, true},     {10, true},    {14, true},
        {19, true},    {57, true},    {58, true},   {63, true},    {173, false},  {174, false},
        {180, true},   {194, true},   {195, true},   {197, true},  {198, true},   {3900, true},  {3901, true},  {3903, true},
        {3904, true},  {3910, true},  {3911, true},  {216, true},
    };
    for (const auto& row : rows) EXPECT_EQ(MenuCommandAvailable(row.id), row.available) << row.id;
}

// The UNC form has to be recognised before the plain prefix. Cutting just the first four
// characters of the share path would leave UNC\srv\share instead of \\srv\share. The prefix counts
// only when complete: without its last backslash the text stays as it is.
TEST(CommandTable, TheDisplayFormLosesTheLongPrefixOnly) {
    const struct {
        std::wstring path;
        std::wstring shown;
    } rows[] = {
        {L"\\\\?\\UNC\\srv\\share", L"\\\\srv\\share"},
        {L"\\\\?\\UNC\\", L"\\\\"},
        {L"\\\\?\\C:\\x", L"C:\\x"},
        {L"\\\\?\\", L""},
        {L"\\\\?", L"\\\\?"},
        {L"C:\\x", L"C:\\x"},
        {L"\\\\srv\\share", L"\\\\srv\\share"},
        {L"quorl:recycle", L"quorl:recycle"},
    };
    for (const auto& row : rows) EXPECT_EQ(Narrow(StripLongPathPrefix(row.path)), Narrow(row.shown)) << Narrow(row.path);
}

// Selected rows win over the location, and the pane's own path is copied when nothing is selected.
// Rows 0 and 2 of three give two paths joined by one CR LF, with the long prefix removed from
// both.
TEST_F(CommandDispatch, CopyPathPutsTheSelectionOrElseTheLocationOnTheClipboard) {
    const struct {
        const char* name;
        std::wstring location;
        std::vector<std::wstring> rows;
        std::vector<int32_t> selected;
        std::wstring expected;
    } cases[] = {
        {"a share's own location", L"\\\\?\\UNC\\srv\\share", {}, {}, L"\\\\srv\\share"},
        {"a drive folder's own location", L"\\\\?\\C:\\x", {}, {}, L"C:\\x"},
        {"one selected row", L"\\\\?\\C:\\a", {L"one.txt", L"two.txt"}, {1}, L"C:\\a\\two.txt"},
        {"two rows, CR LF between, none after", L"\\\\?\\C:\\a", {L"one.txt", L"two.txt", L"three.txt"}, {0, 2},
         L"C:\\a\\one.txt\r\nC:\\a\\three.txt"},
        {"This PC with nothing selected copies nothing", L"", {}, {}, L"sentinel"},
    };
    for (const auto& row : cases) {
        app::Pane& pane = ShowLocation(row.location);
        pane.listing = ListingIn(row.location, row.rows);
        pane.listing_path = row.location;
        pane.SetSelectedRows(row.selected);
        // A known text goes onto the clipboard before every command. It keeps the result of the
        // previous case from passing for this one, and it is what proves that This PC, whose path
        // is empty, leaves the clipboard alone.
        ASSERT_TRUE(PutTextOnClipboard(L"sentinel")) << row.name;
        DispatchMenuCommand(state_, 9);
        EXPECT_EQ(Narrow(ClipboardText()), Narrow(row.expected)) << row.name;
    }
}

// Holds the shell-open thread in a first open, so that the property sheets asked for stay queued
// where the test reads them; they are dropped before the thread goes on.
class HeldShellOpens {
public:
    // The order matters: the replacement function is in place before the thread starts, and the
    // constructor returns after the thread has entered it or the wait has run out. Both events are
    // manual-reset, so once release_ is set, no later call of the function can block.
    explicit HeldShellOpens(ops::OpsManager& manager)
        : manager_(manager),
          entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        // Runs on the shell-open thread. It reports that the thread is occupied, then blocks it
        // until the destructor lets go. The lambda captures this, so the object must outlive the
        // thread's use of it.
        manager_.SetShellOpenFunction([this](const std::wstring&, HWND) -> uint32_t {
            SetEvent(entered_.Get());
            WaitForSingleObject(release_.Get(), INFINITE);
            return 0;
        });
        manager_.Start();
        // This path merely gives the thread something to take. The replacement function ignores
        // its arguments, so the file need not exist and nothing is opened.
        manager_.QueueOpen(L"C:\\quorl-test-hold.txt");
        // The wait is limited to 20 seconds, so a thread that never takes the entry leaves entered
        // false and fails the test instead of hanging it.
        entered = WaitForSingleObject(entered_.Get(), 20000) == WAIT_OBJECT_0;
    }
    // Queued entries are dropped while the thread is still blocked; releasing it first would let
    // it go on to the property sheets. Stop then comes before the function is removed and before
    // the members close the event handles that the function uses.
    ~HeldShellOpens() {
        ops::OpsManagerTestSeam::DropShellOpens(manager_);
        SetEvent(release_.Get());
        manager_.Stop();
        manager_.SetShellOpenFunction(nullptr);
    }
    HeldShellOpens(const HeldShellOpens&) = delete;
    HeldShellOpens& operator=(const HeldShellOpens&) = delete;

    // Check this before reading the queue. While it is false, nothing shows that the thread is
    // held, and it could still take entries away.
    bool entered = false;

private:
    // Not owned: the manager has to outlive this object. In the test that holds for a local, which
    // is destroyed before the fixture's state_.
    ops::OpsManager& manager_;
    common::UniqueKernelHandle entered_;
    common::UniqueKernelHandle release_;
};

// The focused row leads and is not repeated: rows 0, 1, 2 with the caret on 2 give c, a, b. A
// focused row outside the selection is still listed, so row 0 with the caret on 3 gives d, a. A
// caret of -1 leaves the selection in row order.
TEST_F(CommandDispatch, PropertiesListTheFocusedItemOnceAndFirst) {
    const struct {
        const char* name;
        std::wstring location;
        std::vector<int32_t> selected;
        int32_t caret;
        std::vector<std::wstring> expected;
    } cases[] = {
        {"the focused row is selected too", L"\\\\?\\C:\\a", {0, 1, 2}, 2,
         {L"C:\\a\\c.txt", L"C:\\a\\a.txt", L"C:\\a\\b.txt"}},
        {"the focused row is not selected", L"\\\\?\\C:\\a", {0}, 3, {L"C:\\a\\d.txt", L"C:\\a\\a.txt"}},
        {"no focused row", L"\\\\?\\C:\\a", {1, 3}, -1, {L"C:\\a\\b.txt", L"C:\\a\\d.txt"}},
    };
    for (const auto& row : cases) {
        app::Pane& pane = ShowLocation(row.location);
        pane.listing = ListingIn(row.location, {L"a.txt", L"b.txt", L"c.txt", L"d.txt"});
        pane.listing_path = row.location;
        pane.SetSelectedRows(row.selected);
        // Set after the selection, so that nothing SetSelectedRows may do to the caret can replace
        // the value this case asks for.
        pane.caret = row.caret;
        EXPECT_EQ(SelectionPropertiesPaths(state_), row.expected) << row.name;
    }

    // In the Recycle Bin each row's stored item is shown.
    app::Pane& bin = ShowLocation(L"quorl:recycle");
    bin.listing = ListingIn(L"C:\\old", {L"x.txt", L"y.txt"});
    // listing_path names the place the pane shows, not the folder the rows came from: these rows
    // lie below C:\old while the pane shows the bin.
    bin.listing_path = L"quorl:recycle";
    (*std::const_pointer_cast<std::vector<fs::DirEntry>>(bin.listing))[0].stored_path = L"\\\\?\\C:\\$Recycle.Bin\\S\\$R1.txt";
    bin.SetSelectedRows({0, 1});
    bin.caret = 1;
    // Row 1 has the focus, yet row 0 stays first: the bin's list keeps row order instead of moving
    // the focused item to the front. Row 0 gives its stored path without the long prefix, and row
    // 1, which was given no stored path, gives its ordinary path.
    EXPECT_EQ(SelectionPropertiesPaths(state_),
              (std::vector<std::wstring>{L"C:\\$Recycle.Bin\\S\\$R1.txt", L"C:\\old\\y.txt"}));

    // The command hands the list to one property sheet.
    HeldShellOpens held(state_.ops);
    // The queue is worth reading only while the thread is held; otherwise the sheet could be taken
    // out before the test looks.
    ASSERT_TRUE(held.entered);
    app::Pane& pane = ShowLocation(L"\\\\?\\C:\\a");
    pane.listing = ListingIn(L"\\\\?\\C:\\a", {L"a.txt", L"b.txt"});
    pane.listing_path = pane.path;
    pane.SetSelectedRows({0, 1});
    pane.caret = 1;
    DispatchMenuCommand(state_, 7);
    const std::vector<ops::QueueEntry> queued = state_.ops.QueuedShellOpens();
    // The entry that holds the thread has already left the queue, so the single one here is the
    // property sheet. Two selected rows must give one entry with two paths, not two entries.
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].task, L"properties");
    EXPECT_EQ(queued[0].pathList, (std::vector<std::wstring>{L"C:\\a\\b.txt", L"C:\\a\\a.txt"}));
}

// A real folder is the target even when a folder row in it is selected, and it keeps its long
// prefix. Elsewhere the target is the selected row, and the result is empty for a file, for two
// rows, without a focused row, for a locked drive or for a row whose own path is virtual.
TEST_F(CommandDispatch, TheTerminalOpensInTheLocationOrTheOneSelectedFolder) {
    const struct {
        const char* name;
        std::wstring location;
        // The folder the rows lie in.
        std::wstring rows_in;
        // The length also sets how many rows the listing gets, named r0, r1 and so on. It must not
        // be empty, because the loop writes the lock flag into the first entry.
        std::vector<bool> folders;
        std::vector<int32_t> selected;
        int32_t caret;
        bool locked;
        std::wstring expected;
    } cases[] = {
        {"a real folder", L"\\\\?\\C:\\a", L"\\\\?\\C:\\a", {true}, {0}, 0, false, L"\\\\?\\C:\\a"},
        {"a bare server: the selected share", L"\\\\srv", L"\\\\srv", {true}, {0}, 0, false, L"\\\\srv\\r0"},
        {"a bare server: a file", L"\\\\srv", L"\\\\srv", {false}, {0}, 0, false, L""},
        {"a bare server: two rows", L"\\\\srv", L"\\\\srv", {true, true}, {0, 1}, 0, false, L""},
        {"a bare server: no focused row", L"\\\\srv", L"\\\\srv", {true}, {0}, -1, false, L""},
        {"This PC: a drive", L"", L"D:", {true}, {0}, 0, false, L"D:\\r0"},
        {"This PC: a locked drive", L"", L"D:", {true}, {0}, 0, true, L""},
        {"search results: a folder", L"quorl:search:x", L"C:\\w", {true}, {0}, 0, false, L"C:\\w\\r0"},
        {"search results: a row of a virtual place", L"quorl:search:x", L"quorl:tag:t", {true}, {0}, 0, false, L""},
    };
    for (const auto& row : cases) {
        app::Pane& pane = ShowLocation(row.location);
        std::vector<std::wstring> names;
        for (size_t i = 0; i < row.folders.size(); ++i) names.push_back(L"r" + std::to_wstring(i));
        pane.listing = ListingIn(row.rows_in, names, row.folders);
        (*std::const_pointer_cast<std::vector<fs::DirEntry>>(pane.listing))[0].drive_locked = row.locked;
        pane.listing_path = row.location;
        pane.SetSelectedRows(row.selected);
        pane.caret = row.caret;
        EXPECT_EQ(Narrow(TerminalTargetFolder(state_)), Narrow(row.expected)) << row.name;
    }
}

TEST_F(CommandDispatch, OpenPathShowsTheFolderAndSelectsTheItem) {
    test::TempDir dir;
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"b.txt"), "x"));
    ASSERT_TRUE(test::WriteBytes(dir.Child(L"a.txt"), "x"));
    const std::wstring folder = fs::ToExtendedPath(dir.Path());

    // The folder is shown already: the item is selected at once.
    app::Pane& shown = ShowLocation(folder);
    shown.listing = ListingIn(folder, {L"a.txt", L"B.TXT"});
    shown.listing_path = folder;
    // Selection and focus differ on purpose: row 0 is selected and row 1 has the focus. The
    // command must end with row 1 selected, which shows that it follows the focused row.
    shown.SetSelectedRows({0});
    shown.caret = 1;
    // The focused row names the item in another case than the listing.
    (*std::const_pointer_cast<std::vector<fs::DirEntry>>(shown.listing))[1].path = folder + L"\\b.txt";
    DispatchMenuCommand(state_, 14);
    EXPECT_EQ(state_.activePane->SelectedRows(), (std::vector<int32_t>{1}));
    // The remembered name comes from the focused item's path, in the path's spelling, while the
    // listing calls the row B.TXT. Finding row 1 therefore depends on a comparison that ignores
    // case.
    EXPECT_EQ(state_.activePane->pending_select_names, (std::vector<std::wstring>{L"b.txt"}));

    // From search results the folder's listing comes later: the pane waits to select the item.
    app::Pane& results = ShowLocation(L"quorl:search:b");
    results.listing = ListingIn(folder, {L"b.txt"});
    results.listing_path = results.path;
    results.SetSelectedRows({0});
    results.caret = 0;
    DispatchMenuCommand(state_, 14);
    // Read again through activePane, since the command navigates and the earlier reference is not
    // sure to be the active pane afterwards.
    app::Pane& after = *state_.activePane;
    EXPECT_EQ(Narrow(after.path), Narrow(folder));
    EXPECT_EQ(Narrow(after.pending_caret_name), "b.txt");
    EXPECT_EQ(after.pending_select_names, (std::vector<std::wstring>{L"b.txt"}));
    EXPECT_TRUE(after.pending_select_active);
    // The waiting selection carries the pane's current selection generation, which ties the
    // request to the selection as it stood. The cast is there because the two fields differ in
    // type.
    EXPECT_EQ(after.pending_select_generation, static_cast<int64_t>(after.selection_generation));
}

// View ids map to modes by subtracting 80, so 85 records mode 5 and 81 records mode 1. The mode is
// stored for the folder even when it was already shown. Among these cases a reload comes just from
// a grouped switch between details and list; grouped details to content does not cause one.
TEST_F(CommandDispatch, TheViewIsRecordedAlwaysAndReloadsOnlyWhenGroupingChanges) {
    test::TempDir dir;
    const std::wstring folder = fs::ToExtendedPath(dir.Path());
    const struct {
        const char* name;
        ui::ViewMode from;
        int32_t id;
        int32_t group_mode;
        bool changes;
        bool reloads;
    } cases[] = {
        {"the same view", ui::ViewMode::kDetails, 85, 1, false, false},
        {"details to list, grouped", ui::ViewMode::kDetails, 84, 1, true, true},
        {"list to details, grouped", ui::ViewMode::kList, 85, 1, true, true},
        {"details to content, grouped", ui::ViewMode::kDetails, 87, 1, true, false},
        {"details to list, not grouped", ui::ViewMode::kDetails, 84, 0, true, false},
        {"tiles to large icons", ui::ViewMode::kTiles, 81, 2, true, false},
    };
    for (const auto& row : cases) {
        app::Pane& pane = ShowLocation(folder);
        pane.listing = ListingIn(folder, {L"a.txt"});
        pane.listing_path = folder;
        pane.view_mode = row.from;
        pane.group_mode = row.group_mode;
        // Zero serves as the mark for no reload, so any other value afterwards means the command
        // asked for a listing. The scroll offset of 40 works the same way: it returns to 0 when
        // the view changes and stays for the same view.
        pane.requested_generation = 0;
        pane.scroll_y = 40.0;
        // Without this, the mode recorded by an earlier case could satisfy the lookup, and a
        // command that failed to record anything would go unnoticed.
        state_.settings.folder_view_defaults.by_folder.clear();
        const uint64_t serial = pane.view_serial;
        DispatchMenuCommand(state_, row.id);
        EXPECT_EQ(state_.settings.folder_view_defaults.Lookup(folder), std::optional<uint8_t>(row.id - 80)) << row.name;
        EXPECT_EQ(static_cast<int32_t>(pane.view_mode), row.id - 80) << row.name;
        EXPECT_EQ(pane.view_serial != serial, row.changes) << row.name;
        EXPECT_EQ(pane.scroll_y == 0.0, row.changes) << row.name;
        EXPECT_EQ(pane.requested_generation != 0, row.reloads) << row.name;
    }
}

// Applying replaces the default and removes the settings of single folders; a refusal must leave
// both as they were. Values the defaults cannot hold fall back to 0: sort column 9 is stored as 0,
// and so is grouping mode 9.
TEST_F(CommandDispatch, TheViewAndTheGroupingOfOneFolderBecomeEveryFolders) {
    test::TempDir dir;
    const std::wstring folder = fs::ToExtendedPath(dir.Path());
    const struct {
        const char* name;
        std::wstring location;
        int32_t sort_column;
        bool applies;
        int32_t stored_column;
    } views[] = {
        {"a real folder", folder, 3, true, 3},
        {"a sort column the defaults cannot hold", folder, 9, true, 0},
        {"a virtual location", L"quorl:recent", 3, false, 0},
        {"This PC", L"", 3, false, 0},
    };
    for (const auto& row : views) {
        app::Pane& pane = ShowLocation(row.location);
        pane.view_mode = ui::ViewMode::kTiles;
        pane.sort_column = row.sort_column;
        pane.sort_direction = 1;
        state_.settings.folder_view_defaults.by_folder.clear();
        // The starting default of 5 differs from the pane's tiles mode, which is stored as 6, so
        // the check can tell an applied view from a refused one. The entries for C:\other are
        // there to be removed.
        state_.settings.folder_view_defaults.default_mode = 5;
        state_.settings.folder_view_defaults.SetViewMode(L"C:\\other", 2);
        state_.settings.folder_sort_defaults.Reset(0, 0);
        state_.settings.folder_sort_defaults.Set(L"C:\\other", 2, 1);
        EXPECT_EQ(ApplyViewToAllFolders(state_, false), row.applies) << row.name;
        EXPECT_EQ(state_.settings.folder_view_defaults.by_folder.empty(), row.applies) << row.name;
        EXPECT_EQ(state_.settings.folder_view_defaults.default_mode, row.applies ? 6 : 5) << row.name;
        EXPECT_EQ(state_.settings.folder_sort_defaults.by_folder.empty(), row.applies) << row.name;
        if (row.applies) {
            EXPECT_EQ(state_.settings.folder_sort_defaults.default_column, row.stored_column) << row.name;
        }
    }

    const struct {
        const char* name;
        std::wstring location;
        int mode;
        bool content_results;
        bool applies;
        uint8_t stored;
    } groupings[] = {
        {"by type", folder, 3, false, true, 3},
        {"an unknown mode is no grouping", folder, 9, false, true, 0},
        {"location groups cannot apply to folders", folder, 6, false, false, 0},
        {"content results", folder, 2, true, false, 0},
        {"a virtual location", L"quorl:recent", 2, false, false, 0},
    };
    for (const auto& row : groupings) {
        app::Pane& pane = ShowLocation(row.location);
        // An empty store is enough: the presence of content results makes the command refuse,
        // although mode 2 in a real folder has nothing else against it.
        if (row.content_results) pane.content_results = std::make_shared<index::ContentResultStore>();
        state_.settings.folder_group_modes.modes.clear();
        // Two entries are seeded, one for a folder and one for a virtual place. Applying removes
        // the folder's and leaves 1; a refusal leaves both, so the count alone tells the outcomes
        // apart.
        state_.settings.folder_group_modes.modes[L"C:\\other"] = 4;
        state_.settings.folder_group_modes.modes[L"quorl:recent"] = 2;
        state_.settings.folder_group_modes.has_default = false;
        EXPECT_EQ(ApplyGroupingToAllFolders(state_, row.mode, false), row.applies) << row.name;
        EXPECT_EQ(state_.settings.folder_group_modes.has_default, row.applies) << row.name;
        // Virtual locations keep their own grouping.
        EXPECT_EQ(state_.settings.folder_group_modes.modes.size(), row.applies ? 1u : 2u) << row.name;
        if (row.applies) {
            EXPECT_EQ(state_.settings.folder_group_modes.default_mode, row.stored) << row.name;
            EXPECT_EQ(state_.activePane->group_mode, row.stored) << row.name;
        }
        pane.content_results.reset();
    }
}

// These ids must leave the location, the grouping default and the queue of file operations
// untouched. Id 216 falls in the recent-folder range and would mean index 16, but the command does
// not reach that far.
TEST_F(CommandDispatch, RefusedAndFreeIdsChangeNothing) {
    test::TempDir dir;
    const std::wstring folder = fs::ToExtendedPath(dir.Path());
    // Twenty entries with rising times, more than the ids reach, so that 216 is not refused merely
    // because too few folders were added.
    for (int i = 0; i < 20; ++i) {
        state_.places.AddRecent(dir.Child(L"recent" + std::to_wstring(i)), 2, 1000 + static_cast<uint64_t>(i));
    }
    // Read once before any command runs, so that folders shown later cannot shift the positions
    // the last check relies on.
    const std::vector<std::wstring> recent = state_.places.RecentFolders(32);
    const struct {
        const char* name;
        int32_t id;
        int32_t group_mode;
    } cases[] = {
        {"apply location grouping to all folders", 195, 6},
        {"pin to Quick access", 178, 1},
        {"unpin from Quick access", 179, 1},
        {"the 17th recent folder", 216, 1},
        {"beyond the recent folders", 999, 1},
        {"a negative id", -200, 1},
        {"a grouping command that waits", 3910, 1},
    };
    for (const auto& row : cases) {
        app::Pane& pane = ShowLocation(folder);
        // Mode 6 matters for id 195: location grouping cannot become the default for folders, so
        // has_default must stay false.
        pane.group_mode = row.group_mode;
        state_.settings.folder_group_modes.modes.clear();
        state_.settings.folder_group_modes.has_default = false;
        DispatchMenuCommand(state_, row.id);
        EXPECT_EQ(Narrow(state_.activePane->path), Narrow(folder)) << row.name;
        EXPECT_FALSE(state_.settings.folder_group_modes.has_default) << row.name;
        EXPECT_TRUE(state_.ops.QueuedRequests().empty()) << row.name;
    }
    // The recent folders that the ids reach are shown.
    if (recent.size() > 2) {
        ShowLocation(folder);
        // Ids in this range count from 200, so 202 means index 2, the third recent folder.
        DispatchMenuCommand(state_, 202);
        // Both sides lose the long prefix, because the pane may hold the extended form of a path
        // that the recent list keeps in its plain form.
        EXPECT_EQ(Narrow(StripLongPathPrefix(state_.activePane->path)), Narrow(StripLongPathPrefix(recent[2])));
    }
}

}  // namespace
}  // namespace quorl
