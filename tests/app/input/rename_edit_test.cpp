// The inline renames of a real main window over a listed folder: which part of a name F2 selects,
// what Enter, Escape and a focus loss submit to the operation queue, the batch rename for several
// rows, the wrapping EDIT of the icon views, a rename that follows its item across listings, the
// rename linked to "new folder with selection", a new item renamed once it is listed, and the
// rename of a sidebar tag with the tag data it rewrites.

#include "app/input/rename_edit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/commands/menu_commands.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/sidebar_refresh.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/operation_events.h"
#include "app/places/tag_stream.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/input/rename_edit_fixture.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {
namespace {

using test::kHeight;
using test::kWidth;

// The trace stays off in this program: it is decided once per process, and these tests leave the
// variable unset.
class RenameEditTest : public test::RenameWindowTest {
protected:
    // googletest calls this once for the suite, so its tests share one window, one folder and one
    // operation queue through the fixture's static members. SetUp lists the folder again and notes
    // the queue's length before each test. TagRenameTest inherits this function and so gets a
    // window and folder of its own.
    static void SetUpTestSuite() { SetUpWindow(false); }
    // Resets the shared static members as well, so that a suite which runs afterwards can build
    // its window from nothing.
    static void TearDownTestSuite() { TearDownWindow(); }
};

// Each pass opens the EDIT with F2, reads the selection and leaves with Escape, so the next row
// starts with no rename open. The end that EM_GETSEL reports is exclusive: in "a.b.txt" the last
// dot has index 3, so 0 to 3 covers "a.b" and leaves ".txt" out.
TEST_F(RenameEditTest, F2SelectsTheBaseNameOfAFileAndEveryOtherNameWhole) {
    const struct {
        const wchar_t* name;
        DWORD end;
    } cases[] = {
        {L"a.b.txt", 3},     // everything before the last dot
        {L".gitignore", 10}, // its only dot is its first character
        {L"x.y", 3},         // a folder
        {L"abc", 3},         // no dot at all
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        RenameRow(c.name);
        ASSERT_TRUE(EditShown());
        EXPECT_EQ(state_->rename.row, test::RowNamed(*pane_, c.name));
        EXPECT_EQ(state_->rename.path, ItemPath(c.name)) << "the item is remembered by its full path";
        EXPECT_EQ(EditText(Edit()), c.name);
        EXPECT_EQ(GetFocus(), Edit());
        // 99 matches no expected value, so a query that wrote nothing would fail the checks below.
        DWORD start = 99;
        DWORD end = 99;
        SendMessageW(Edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, c.end);
        Key(Edit(), VK_ESCAPE);
        EXPECT_FALSE(EditShown());
        EXPECT_EQ(state_->rename.row, -1);
    }
    EXPECT_TRUE(NewRequests().empty()) << "Escape submits nothing";
}

// All cases rename the same row. That works because the worker is stopped: a submitted rename
// stays in the queue, the disk keeps "notes.txt", and the next pass finds the row again. The
// case-only entry needs an exact comparison of old and new name, since one that ignores case would
// take it for unchanged.
TEST_F(RenameEditTest, EnterSubmitsOnlyARealChangeOfTheName) {
    const struct {
        const char* name;
        const wchar_t* typed;
        bool submitted;
    } cases[] = {
        {"unchanged", L"notes.txt", false},
        {"empty", L"", false},
        {"case only", L"Notes.TXT", true},
        {"new name", L"minutes.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The requests add up over the passes, so each pass compares with its own starting count:
        // the third case goes from 0 to 1, the fourth from 1 to 2.
        const size_t before = NewRequests().size();
        RenameRow(L"notes.txt");
        ASSERT_TRUE(EditShown());
        Type(Edit(), c.typed);
        // Confirms that the typed characters arrived before Enter is judged; for the empty case,
        // Type selects the text and sends a single backspace.
        ASSERT_EQ(EditText(Edit()), c.typed);
        Key(Edit(), VK_RETURN);
        EXPECT_FALSE(EditShown());
        EXPECT_EQ(GetFocus(), window_) << "the pane has the keys again";
        const std::vector<ops::OpRequest> requests = NewRequests();
        ASSERT_EQ(requests.size(), before + (c.submitted ? 1 : 0));
        if (!c.submitted) continue;
        const ops::OpRequest& request = requests.back();
        EXPECT_EQ(request.type, ops::OpType::Rename);
        EXPECT_EQ(request.sources, std::vector<std::wstring>{ItemPath(L"notes.txt")});
        EXPECT_EQ(request.name, c.typed);
        // Group 0 with an empty label marks a rename that stands alone, in contrast to one linked
        // to a new folder's operation.
        EXPECT_EQ(request.groupId, 0u);
        EXPECT_TRUE(request.groupLabel.empty());
        // No worker carries file operations out in this program, so the rename has not started:
        // the pane shows no new name the disk does not have, and the user is told.
        ASSERT_FALSE(state_->ops.RunsFileOperations());
        EXPECT_TRUE(pane_->local_changes.empty()) << "no rename recorded as done";
        EXPECT_NE(pane_->pending_caret_name, c.typed);
        EXPECT_TRUE(state_->toast.visible);
        EXPECT_EQ(state_->toast.title, L"Renaming is not available yet");
        // Hidden again so that the next submitting pass can only see a toast which its own Enter
        // raised.
        state_->toast.Hide(window_);
    }
    // The next listing still shows the name the disk has.
    const app::ListingSnapshot shown = pane_->listing;
    // A pane that is not loading may simply not have begun yet. The wait therefore also asks for a
    // listing other than the one remembered above, which proves that the folder was read again
    // before the names are checked.
    ReloadActiveTab(*state_, 0);
    ASSERT_TRUE(PumpUntil([this, shown] { return !pane_->loading && pane_->listing && pane_->listing != shown; }));
    EXPECT_GE(test::RowNamed(*pane_, L"notes.txt"), 0);
    EXPECT_LT(test::RowNamed(*pane_, L"minutes.txt"), 0);
}

// Both halves type into the same row and differ only in how the edit ends. The single request
// counted at the end also shows that the cancelled text was not submitted late.
TEST_F(RenameEditTest, EscapeCancelsAndAFocusLossCommits) {
    RenameRow(L"abc");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"cancelled");
    Key(Edit(), VK_ESCAPE);
    EXPECT_FALSE(EditShown());
    EXPECT_TRUE(NewRequests().empty());

    RenameRow(L"abc");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"kept");
    // SetFocus sends WM_KILLFOCUS to the EDIT before it returns, so the commit can be checked at
    // once without pumping messages.
    SetFocus(window_);
    EXPECT_FALSE(EditShown());
    EXPECT_EQ(state_->rename.row, -1);
    const std::vector<ops::OpRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sources, std::vector<std::wstring>{ItemPath(L"abc")});
    EXPECT_EQ(requests[0].name, L"kept");
}

// The opener set in SetUpWindow only counts its calls, so no batch window appears. The key and the
// direct call of ShowRenameOverlay must each reach it once, taking the count from 1 to 2, and
// neither may open the inline EDIT.
TEST_F(RenameEditTest, SeveralSelectedRowsOpenTheBatchRenameInstead) {
    pane_->SetSelectedRows({test::RowNamed(*pane_, L"abc"), test::RowNamed(*pane_, L"m.txt")});
    ASSERT_EQ(pane_->SelectedCount(), 2);
    SendMessageW(window_, WM_KEYDOWN, VK_F2, 1);
    EXPECT_EQ(test::g_batchRenames, 1);
    EXPECT_EQ(state_->rename.row, -1);
    EXPECT_FALSE(EditShown());

    ShowRenameOverlay(*state_);
    EXPECT_EQ(test::g_batchRenames, 2);
    EXPECT_FALSE(EditShown());
    EXPECT_TRUE(NewRequests().empty());
}

TEST_F(RenameEditTest, LargeIconsWrapTheEditAndDetailsTakeOneCentredLine) {
    pane_->view_mode = ui::ViewMode::kLargeIcons;
    RenameRow(L"notes.txt");
    ASSERT_TRUE(EditShown());
    // The window property is the mark of a wrapping EDIT; the details view below must take it off
    // the same EDIT.
    EXPECT_NE(GetPropW(Edit(), L"Quorl.EditWrap"), nullptr);
    const RECT wrapped = EditRect();
    EXPECT_GE(wrapped.right - wrapped.left, 40);
    EXPECT_GE(wrapped.bottom - wrapped.top, 18);

    // The label's box as the frame draws it: the EDIT lies inside it, 3 DIP in from either side.
    const float s = state_->dpiScale;
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    ASSERT_FALSE(vm.panes.empty());
    const ui::PaneSlot& slot = vm.panes.front();
    const D2D1_RECT_F box = state_->renderer.RenameBoxRect(slot.view, state_->renderer.PaneContentRect(slot.view, slot.rect),
                                                            state_->rename.row);
    // The insets are in DIP and the window lies on whole pixels. At a scale of 1.5 the left edge
    // is expected 4.5 pixels inside the box, which no window can meet exactly, hence the tolerance
    // of one pixel.
    EXPECT_NEAR(wrapped.left, box.left + 3.0f * s, 1.0f);
    EXPECT_NEAR(wrapped.top, box.top + 2.0f * s, 1.0f);

    // Details view while renaming: the next frame takes the property away and puts one text line
    // in the middle of the name cell.
    DispatchMenuCommand(*state_, 80 + static_cast<int>(ui::ViewMode::kDetails));
    ASSERT_EQ(pane_->view_mode, ui::ViewMode::kDetails);
    // RDW_UPDATENOW paints before the call returns. The EDIT is moved as part of a frame, so its
    // new place can be read straight afterwards.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_TRUE(EditShown()) << "the rename stays open";
    EXPECT_EQ(GetPropW(Edit(), L"Quorl.EditWrap"), nullptr);
    const ui::WindowViewModel details = BuildWindowViewModel(*state_, false);
    const ui::PaneSlot& cell = details.panes.front();
    D2D1_RECT_F name = state_->renderer.RenameBoxRect(cell.view, state_->renderer.PaneContentRect(cell.view, cell.rect),
                                                       state_->rename.row);
    // Leaves the height that the EDIT may use: a box 24 pixels high at scale 1 has 20 left after 2
    // are taken from the top and 2 from the bottom.
    name.top += 2.0f * s;
    name.bottom -= 2.0f * s;
    // Text metrics describe the font selected into the device context, so the EDIT's own font goes
    // in first. The previous object is put back before the context is released.
    HDC dc = GetDC(Edit());
    const HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Edit(), WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(Edit(), dc);
    const RECT line = EditRect();
    // The EDIT is one text line high unless the cell is lower: text of 16 pixels in a space of 20
    // gives 16, text of 26 in the same space gives 20.
    EXPECT_EQ(line.bottom - line.top, std::min<LONG>(metrics.tmHeight, std::lround(name.bottom - name.top)));
    const float middle = (name.top + name.bottom) / 2.0f;
    // The top and height of the EDIT are both whole pixels, so its middle can miss the exact
    // middle of the cell by a fraction; 1.5 allows for that.
    EXPECT_NEAR((line.top + line.bottom) / 2.0f, middle, 1.5f) << "centred in the name cell";
}

// The rename is tied to the item and not to the row number. The open EDIT has to survive a new
// listing with its typed text, and the commit afterwards has to name the original file.
TEST_F(RenameEditTest, TheRenameFollowsItsItemWhenANewListingMovesItsRow) {
    RenameRow(L"m.txt");
    ASSERT_TRUE(EditShown());
    const int32_t before = state_->rename.row;
    Type(Edit(), L"moved.txt");

    // Two new items that sort before it move its row down by two.
    test::WriteBytes(folder_->Child(L"0 first.txt"), "x");
    test::WriteBytes(folder_->Child(L"1 second.txt"), "x");
    // Counted on disk after both files exist, so the wait below cannot be satisfied by the listing
    // from before them.
    const size_t expected = ListedCount();
    ReloadActiveTab(*state_, 0);
    // The folder's watch may show the new items before the listing does; either way the rename
    // moves with its item.
    ASSERT_TRUE(PumpUntil([this, expected] {
        // The three conditions belong together: the load is over, the rows match the disk, and the
        // rename has been moved to the item's present row. Stopping at the first two could check
        // the row before the rename was updated.
        return !pane_->loading && pane_->RowCountClamped() == static_cast<int32_t>(expected) &&
               state_->rename.row == test::RowNamed(*pane_, L"m.txt");
    }));
    ASSERT_TRUE(EditShown()) << "the rename stays open";
    EXPECT_EQ(state_->rename.row, test::RowNamed(*pane_, L"m.txt"));
    EXPECT_EQ(state_->rename.row, before + 2);
    EXPECT_EQ(EditText(Edit()), L"moved.txt") << "the typed text is kept";

    Key(Edit(), VK_RETURN);
    const std::vector<ops::OpRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sources, std::vector<std::wstring>{ItemPath(L"m.txt")});
    EXPECT_EQ(requests[0].name, L"moved.txt");
    // The folder is shared by the whole suite, so files made here are removed again to give later
    // tests the usual items.
    DeleteFileW(folder_->Child(L"0 first.txt").c_str());
    DeleteFileW(folder_->Child(L"1 second.txt").c_str());
}

TEST_F(RenameEditTest, AnItemThatLeavesTheListingEndsItsRenameWithoutSubmitting) {
    test::WriteBytes(folder_->Child(L"going.txt"), "x");
    // Lists the folder again so that the new file has a row. ListedFolder rebuilds the tab with a
    // new pane, so the pointer taken in SetUp has to be replaced.
    pane_ = ListedFolder();
    ASSERT_NE(pane_, nullptr);
    RenameRow(L"going.txt");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"gone.txt");
    // The file goes while its rename is open, so the next listing has no row to which the rename
    // could move.
    ASSERT_TRUE(DeleteFileW(folder_->Child(L"going.txt").c_str()));
    const size_t expected = ListedCount();
    ReloadActiveTab(*state_, 0);
    ASSERT_TRUE(PumpUntil([this, expected] {
        return !pane_->loading && pane_->RowCountClamped() == static_cast<int32_t>(expected) && state_->rename.row < 0;
    }));
    EXPECT_EQ(state_->rename.row, -1);
    EXPECT_FALSE(EditShown());
    // The EDIT closes here without the user's doing. Unlike a focus loss, this end must drop the
    // typed "gone.txt", as there is no item left to rename.
    EXPECT_TRUE(NewRequests().empty());
}

// The state keeps both a row and a full path. This test makes the two disagree and shows that the
// commit goes by the path; looking the item up by its old row would rename a neighbour.
TEST_F(RenameEditTest, ACommitRenamesTheRememberedItemWhateverItsOldRowShowsNow) {
    RenameRow(L"zed.txt");
    ASSERT_TRUE(EditShown());
    const int32_t row = state_->rename.row;
    Type(Edit(), L"zulu.txt");
    // Another item takes the row's place without the rename being told: its old row now shows the
    // item before it.
    auto entries = std::make_shared<std::vector<fs::DirEntry>>(*pane_->listing);
    // Only the pane's copy of the listing gets this entry, not the disk. Put in at the front, it
    // pushes the items behind it down by one row.
    fs::DirEntry inserted;
    inserted.name = L"0 inserted.txt";
    inserted.attributes = FILE_ATTRIBUTE_NORMAL;
    entries->insert(entries->begin(), inserted);
    pane_->SetListing(entries);
    // Guards the premise: if the item still had its old row, the checks below would pass for a
    // commit by row as well.
    ASSERT_NE(test::RowNamed(*pane_, L"zed.txt"), row);

    Key(Edit(), VK_RETURN);
    const std::vector<ops::OpRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].sources, std::vector<std::wstring>{ItemPath(L"zed.txt")});
    EXPECT_EQ(requests[0].name, L"zulu.txt");
}

// The name has 300 + 1 + 299 = 600 characters, more than the 260 of MAX_PATH, so reading the EDIT
// into a buffer of that size would cut it. Nothing runs the request, so it does not matter here
// whether the file system would take such a name.
TEST_F(RenameEditTest, ALongNameIsSubmittedWhole) {
    const std::wstring name = std::wstring(300, L'n') + L"." + std::wstring(299, L'e');
    RenameRow(L"abc");
    ASSERT_TRUE(EditShown());
    // Set in one call instead of typed, because an EDIT's limit on typed text does not apply to
    // text set by a program.
    SetWindowTextW(Edit(), name.c_str());
    Key(Edit(), VK_RETURN);
    const std::vector<ops::OpRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name.size(), 600u);
    EXPECT_EQ(requests[0].name, name);
}

// A rename joins the new folder's operation only if the renamed item is that folder. The first
// rename matches it and takes group 77; the second renames another item while the link names
// "x.y", so it stays outside group 78.
TEST_F(RenameEditTest, TheNewFolderWithSelectionIsRenamedAsPartOfItsOperation) {
    state_->rename.newFolderPath = folder_->Child(L"X.Y");  // plain form, other case
    state_->rename.newFolderOperationId = 77;
    // The row's path has the extended form and the item's own case, so the match with the link
    // must see past both differences.
    RenameRow(L"x.y");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"Photos");
    Key(Edit(), VK_RETURN);

    state_->rename.newFolderPath = ItemPath(L"x.y");
    state_->rename.newFolderOperationId = 78;
    RenameRow(L"abc");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"abd");
    Key(Edit(), VK_RETURN);
    // The link is dropped even though the second rename did not use it, so it cannot attach to a
    // later, unrelated rename.
    EXPECT_EQ(state_->rename.newFolderOperationId, 0u) << "cleared by every end of a rename";
    EXPECT_TRUE(state_->rename.newFolderPath.empty());

    const std::vector<ops::OpRequest> requests = NewRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, L"Photos");
    EXPECT_EQ(requests[0].groupId, 77u);
    EXPECT_EQ(requests[0].groupLabel, L"new folder with selection");
    EXPECT_EQ(requests[1].name, L"abd");
    EXPECT_EQ(requests[1].groupId, 0u);
    EXPECT_TRUE(requests[1].groupLabel.empty());
}

// The pane is given a name to wait for before the item exists. Once a listing contains that name,
// the pane selects the row and opens the EDIT on it without F2.
TEST_F(RenameEditTest, ANewItemWaitingForItsNameIsRenamedOnceItIsListed) {
    // Set before the folder is created, so that whichever listing first shows the folder already
    // finds the name waiting.
    pane_->pending_rename_name = L"New folder";
    ASSERT_TRUE(CreateDirectoryW(folder_->Child(L"New folder").c_str(), nullptr));
    const size_t expected = ListedCount();
    ReloadActiveTab(*state_, 0);
    ASSERT_TRUE(PumpUntil([this, expected] {
        return pane_->RowCountClamped() == static_cast<int32_t>(expected) && state_->rename.row >= 0;
    }));
    const int32_t row = test::RowNamed(*pane_, L"New folder");
    ASSERT_GE(row, 0);
    EXPECT_TRUE(EditShown());
    EXPECT_EQ(state_->rename.row, row);
    EXPECT_EQ(EditText(Edit()), L"New folder");
    EXPECT_EQ(test::SelectedNames(*pane_), std::vector<std::wstring>{L"New folder"});
    EXPECT_TRUE(pane_->pending_rename_name.empty()) << "renamed once";
    Key(Edit(), VK_ESCAPE);
    RemoveDirectoryW(folder_->Child(L"New folder").c_str());
}

// The pane waits for an operation's number rather than a name. The operation's record brings the
// path, which resolves the waiting entry, and the listing that shows the path selects the row and
// uses the entry up.
TEST_F(RenameEditTest, ANewFolderTheOperationsReportIsSelectedOnceItIsListed) {
    constexpr uint64_t kCreating = 91;
    pane_->pending_selections.Add(kCreating, pane_->path, pane_->view_serial);
    ASSERT_TRUE(CreateDirectoryW(folder_->Child(L"New folder (2)").c_str(), nullptr));
    const size_t expected = ListedCount();
    // The operation's affected paths reach the window's handler of the operation events.
    ops::AffectedPathRecord created;
    // The number has to equal the one given to pending_selections above; it is what ties this
    // record to the waiting pane.
    created.seq = kCreating;
    created.type = ops::OpType::NewFolder;
    created.sources = {folder_->Child(L"New folder (2)")};
    created.targets = created.sources;
    // Queued and handled by direct calls, so the resolved entry can be checked on the next line
    // without waiting for a window message.
    state_->ops.QueueOperationPaths(created);
    HandleOperationEvents(*state_);
    EXPECT_TRUE(!pane_->pending_selections.records.empty() && pane_->pending_selections.records[0].resolved)
        << "the pane learned which item to select";
    // No reload is asked for here, unlike in the tests above: the pane has to read its folder
    // again by itself.
    ASSERT_TRUE(PumpUntil([this, expected] {
        return pane_->RowCountClamped() == static_cast<int32_t>(expected) &&
               test::SelectedNames(*pane_) == std::vector<std::wstring>{L"New folder (2)"};
    })) << "the pane did not read its folder again and select the new folder: rows " << pane_->RowCountClamped()
        << " of " << expected << ", waiting records " << pane_->pending_selections.records.size() << ", rename row "
        << state_->rename.row << ", resolved "
        << (!pane_->pending_selections.records.empty() && pane_->pending_selections.records[0].resolved)
        << ", selected " << test::SelectedNames(*pane_).size() << ", active " << (state_->activePane == pane_);
    EXPECT_GE(test::RowNamed(*pane_, L"New folder (2)"), 0);
    EXPECT_LT(state_->rename.row, 0) << "selected, not renamed: F2 renames it";
    EXPECT_TRUE(pane_->pending_selections.records.empty()) << "selected once";
    RemoveDirectoryW(folder_->Child(L"New folder (2)").c_str());
}

// ---- The tag rename ------------------------------------------------------------------------------

class TagRenameTest : public RenameEditTest {
protected:
    // The base comes first because the tags need its listed folder. "abc" carries both tags and
    // "m.txt" only the first. The tags are written straight into the catalog, so the index has to
    // be rebuilt by hand before lookups by path agree with them.
    void SetUp() override {
        RenameEditTest::SetUp();
        state_->places.tags.clear();
        state_->places.tags.push_back(app::TagEntry{L"t1", L"Work", 0xE81123, {ItemPath(L"abc"), ItemPath(L"m.txt")}});
        state_->places.tags.push_back(app::TagEntry{L"t2", L"Home", 0x0078D4, {ItemPath(L"abc")}});
        state_->places.RebuildTagIndex();
    }

    // The base comes first so that a tag rename left open is ended while its tag still exists;
    // only then are the tags cleared and the index rebuilt to match.
    void TearDown() override {
        RenameEditTest::TearDown();
        state_->placeSections.clear();
        state_->places.tags.clear();
        state_->places.RebuildTagIndex();
    }

    static HWND TagEdit() { return state_->tagRename.edit; }
};

// The steps build on each other: "Work" becomes "Projects", which is then the name that the
// refused duplicate must leave in place. The EDIT closes on a refused name too, as the empty tagId
// shows.
TEST_F(TagRenameTest, EnterRenamesTheTagAndADuplicateNameChangesNothing) {
    BeginTagRenameEdit(*state_, L"T1");
    ASSERT_NE(TagEdit(), nullptr);
    EXPECT_TRUE(IsWindowVisible(TagEdit()));
    EXPECT_EQ(state_->tagRename.tagId, L"t1") << "the catalog's own id";
    EXPECT_EQ(EditText(TagEdit()), L"Work");
    EXPECT_EQ(GetFocus(), TagEdit());
    DWORD start = 99;
    DWORD end = 99;
    SendMessageW(TagEdit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The whole of "Work", four characters, is selected; a tag has no extension to leave out.
    EXPECT_EQ(end, 4u);
    Type(TagEdit(), L"Projects");
    Key(TagEdit(), VK_RETURN);
    EXPECT_FALSE(IsWindowVisible(TagEdit()));
    EXPECT_TRUE(state_->tagRename.tagId.empty());
    EXPECT_EQ(state_->places.tags[0].name, L"Projects");

    BeginTagRenameEdit(*state_, L"t1");
    // Differs from the other tag's "Home" only in case, so the search for duplicates must ignore
    // case.
    Type(TagEdit(), L"home");
    Key(TagEdit(), VK_RETURN);
    EXPECT_EQ(state_->places.tags[0].name, L"Projects") << "another tag has that name";
    EXPECT_EQ(state_->places.tags[1].name, L"Home");
    EXPECT_TRUE(state_->tagRename.tagId.empty());

    BeginTagRenameEdit(*state_, L"t2");
    Type(TagEdit(), L"Garden");
    Key(TagEdit(), VK_ESCAPE);
    EXPECT_EQ(state_->places.tags[1].name, L"Home") << "Escape keeps the name";

    BeginTagRenameEdit(*state_, L"t2");
    Type(TagEdit(), L"Garden");
    SetFocus(window_);
    EXPECT_EQ(state_->places.tags[1].name, L"Garden") << "a focus loss commits";

    BeginTagRenameEdit(*state_, L"unknown");
    EXPECT_TRUE(state_->tagRename.tagId.empty());
    EXPECT_FALSE(IsWindowVisible(TagEdit()));
}

// Opening the tag's EDIT takes the focus, and a row rename that loses the focus normally commits.
// The row rename therefore has to be cancelled before the focus moves, or "typed.txt" would be
// submitted.
TEST_F(TagRenameTest, OpeningTheTagRenameEndsARowRenameWithoutSubmitting) {
    RenameRow(L"abc");
    ASSERT_TRUE(EditShown());
    Type(Edit(), L"typed.txt");
    BeginTagRenameEdit(*state_, L"t1");
    EXPECT_FALSE(EditShown());
    EXPECT_EQ(state_->rename.row, -1);
    EXPECT_TRUE(NewRequests().empty());
    EXPECT_EQ(GetFocus(), TagEdit());
}

TEST_F(TagRenameTest, ADoubleClickOnASidebarTagOpensItsRename) {
    // The sidebar shows only the catalog's rows: the machine's rows of the window's own load are
    // not taken.
    StopSidebarLoads(*state_);
    // Emptied only after the loads are stopped; a load still under way could otherwise fill the
    // model again and move the rows.
    state_->shared.sidebar = app::SidebarModel();
    constexpr int32_t kind = 4;
    const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
    const int32_t section = vm.SidebarSectionIndex(kind);
    // Checked before the cast below, which would turn a negative index into a huge one.
    ASSERT_GE(section, 0);
    const auto& rows = vm.sidebar_sections[static_cast<size_t>(section)].entries;
    const auto found = std::find_if(rows.begin(), rows.end(),
                                    [](const ui::SidebarEntry& row) { return row.location == L"quorl:tag:t2"; });
    ASSERT_NE(found, rows.end()) << "the tag is a row of the Tags section";
    RECT client{};
    GetClientRect(window_, &client);
    D2D1_RECT_F entry{};
    // Asks the renderer where it places the row, so the click follows the layout at whatever scale
    // and client size the window has.
    ASSERT_TRUE(state_->renderer.SidebarEntryRect(vm, static_cast<float>(client.right),
                                                  static_cast<float>(client.bottom), kind,
                                                  static_cast<int32_t>(found - rows.begin()), &entry));
    const int x = static_cast<int>((entry.left + entry.right) / 2.0f);
    const int y = static_cast<int>((entry.top + entry.bottom) / 2.0f);
    SendMessageW(window_, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
    // The checks come after the button is released, so the rename must also survive the end of the
    // click that opened it.
    SendMessageW(window_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    EXPECT_EQ(state_->tagRename.tagId, L"t2");
    ASSERT_NE(TagEdit(), nullptr);
    EXPECT_EQ(EditText(TagEdit()), L"Home");
}

// Works on a view model made by hand with a single section, so the place of the row does not
// depend on what the window's sidebar holds.
TEST_F(TagRenameTest, TheEditLiesInTheTagRowPastItsColourDot) {
    ui::WindowViewModel vm;
    ui::SidebarSection section;
    section.kind = 2;
    for (const wchar_t* location : {L"quorl:tag:t1", L"quorl:tag:t2"}) {
        ui::SidebarEntry entry;
        entry.location = location;
        entry.label = L"tag";
        entry.compact = true;
        section.entries.push_back(entry);
    }
    vm.sidebar_sections.push_back(section);
    const ui::MainRenderer& renderer = state_->renderer;
    const float s = renderer.scale;
    D2D1_RECT_F row{};
    // Section 0, entry 1 is the row of "t2", the tag whose EDIT is asked for below.
    ASSERT_TRUE(renderer.SidebarRowRect(vm, kWidth, kHeight, 0, 1, &row));
    D2D1_RECT_F rect{};
    ASSERT_TRUE(TagRowEditRect(renderer, vm, kWidth, kHeight, L"t2", rect));
    // At scale 1 a row from 0 to 200 gives an EDIT from 34 to 162; at 1.5 the insets grow to 51
    // and 57 pixels.
    EXPECT_FLOAT_EQ(rect.left, row.left + 34.0f * s);
    EXPECT_FLOAT_EQ(rect.right, row.right - 38.0f * s);
    EXPECT_FLOAT_EQ(rect.top, row.top + 2.0f * s);
    EXPECT_FLOAT_EQ(rect.bottom, row.bottom - 2.0f * s);
    EXPECT_FALSE(TagRowEditRect(renderer, vm, kWidth, kHeight, L"t3", rect)) << "no such tag row";
    EXPECT_FALSE(TagRowEditRect(renderer, vm, kWidth, kHeight, L"T2", rect)) << "the location is compared exactly";
}

// ---- The catalog's tag names and the tag data of the files ------------------------------------------

TEST(TagCatalogRename, NamesAreTrimmedAndADuplicateOrEmptyNameIsRefused) {
    // The catalog is used alone, without a window. The cases run in order on the same two tags,
    // each starting from the name the previous one left, so they cannot be reordered without
    // changing nameAfter. The tag itself does not count as a duplicate, so "PLANS" may replace
    // "Plans"; " PLANS " trims to the name it already has and reports no change.
    app::PlacesCatalog catalog;
    catalog.tags.push_back(app::TagEntry{L"a", L"Work", 1, {}});
    catalog.tags.push_back(app::TagEntry{L"b", L"Home", 2, {}});
    const struct {
        const char* name;
        const wchar_t* id;
        const wchar_t* text;
        bool accepted;
        const wchar_t* nameAfter;
    } cases[] = {
        {"trimmed", L"a", L"  Projects \t", true, L"Projects"},
        {"id ignoring case", L"A", L"Plans", true, L"Plans"},
        {"another tag's name in other case", L"a", L"HOME", false, L"Plans"},
        {"blank", L"a", L"   ", false, L"Plans"},
        {"its own name in other case", L"a", L"PLANS", true, L"PLANS"},
        {"its exact name, spaces around it", L"a", L" PLANS ", false, L"PLANS"},
        {"unknown tag", L"c", L"Other", false, L"PLANS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew in each pass, because the revision may rise only for an accepted name; a
        // refused one must not make the views refresh.
        const uint64_t revision = catalog.revision;
        EXPECT_EQ(catalog.RenameTag(c.id, c.text), c.accepted);
        EXPECT_EQ(catalog.tags[0].name, c.nameAfter);
        EXPECT_EQ(catalog.tags[1].name, L"Home");
        EXPECT_EQ(catalog.revision > revision, c.accepted) << "views learn of a new name";
    }
    ASSERT_NE(catalog.FindTag(L"B"), nullptr);
    EXPECT_EQ(catalog.FindTag(L"B")->name, L"Home");
    EXPECT_EQ(catalog.FindTag(L"c"), nullptr);
}

// The first path carries both tags and each tag also has a path of its own, which shows the
// merging per file as well as the separation of folders.
TEST(TagAdsUpdates, EachFileOnceWithTheRecordsOfItsTags) {
    app::PlacesCatalog catalog;
    catalog.tags.push_back(app::TagEntry{L"t1", L"Work", 0x112233, {L"C:\\Data\\a.txt", L"C:\\Data\\Sub\\b.txt"}});
    catalog.tags.push_back(app::TagEntry{L"t2", L"Home", 0x445566, {L"C:\\Data\\a.txt", L"C:\\Other\\c.txt"}});
    catalog.RebuildTagIndex();
    EXPECT_EQ(catalog.TagPaths(L"T2"), (std::vector<std::wstring>{L"C:\\Data\\a.txt", L"C:\\Other\\c.txt"}));
    EXPECT_TRUE(catalog.TagPaths(L"t9").empty());

    // Four inputs give two updates. The two spellings of "a.txt" count as one file and the first
    // spelling is kept, the folder "Sub" is a path without tags, and "quorl:recent" is dropped.
    // With false as the last argument the tagged file inside "Sub" is not added.
    const std::vector<TagAdsUpdate> updates = BuildTagAdsUpdates(
        catalog, {L"C:\\Data\\a.txt", L"c:\\data\\A.TXT", L"C:\\Data\\Sub", L"quorl:recent"}, false);
    ASSERT_EQ(updates.size(), 2u) << "one update per file; locations are no files";
    EXPECT_EQ(updates[0].path, L"C:\\Data\\a.txt") << "the path as given";
    // Names and records come in the catalog's order of tags, "t1" before "t2".
    EXPECT_EQ(updates[0].names, (std::vector<std::wstring>{L"Work", L"Home"}));
    ASSERT_EQ(updates[0].records.size(), 2u);
    EXPECT_EQ(updates[0].records[0].id, L"t1");
    EXPECT_EQ(updates[0].records[0].name, L"Work");
    EXPECT_EQ(updates[0].records[0].rgb, 0x112233u);
    EXPECT_EQ(updates[0].records[1].id, L"t2");
    EXPECT_TRUE(updates[1].records.empty()) << "an untagged file's stream goes";

    // With true the tagged paths below the folder are added after the folder itself. "a.txt" has
    // two tags but appears once, which makes three updates in all.
    const std::vector<TagAdsUpdate> below = BuildTagAdsUpdates(catalog, {L"C:\\Data"}, true);
    std::vector<std::wstring> paths;
    for (const TagAdsUpdate& update : below) paths.push_back(update.path);
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\Data", L"C:\\Data\\a.txt", L"C:\\Data\\Sub\\b.txt"}))
        << "the tagged paths inside the folder, not those of another folder";
}

TEST(TagAdsUpdates, TheStreamTextReadsBackAsItsRecords) {
    // The second name holds a tab, a carriage return and a line feed, which would split its record
    // if written as they are. Each becomes one blank, so "parts" is followed by two. The first
    // colour begins with a zero digit, which the round trip must not lose.
    const std::vector<app::TagStreamRecord> records = {{L"t1", L"Work", 0x0A0B0C}, {L"t2", L"Two\tparts\r\n", 0xFFFFFF}};
    const std::wstring text = TagStreamText(records);
    // rfind with position 0 can only match at the very start, so this asks whether the text begins
    // with the header.
    EXPECT_EQ(text.rfind(app::kTagStreamHeader, 0), 0u);
    const std::vector<app::TagStreamRecord> back = app::ParseTagStreamText(text);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].id, L"t1");
    EXPECT_EQ(back[0].name, L"Work");
    EXPECT_EQ(back[0].rgb, 0x0A0B0Cu);
    EXPECT_EQ(back[1].name, L"Two parts  ") << "separators inside a name become blanks";
    EXPECT_EQ(back[1].rgb, 0xFFFFFFu);
    EXPECT_FALSE(WriteTagStream(L"quorl:recent", records)) << "a location has no stream";
    EXPECT_FALSE(WriteTagStream(L"", records));
}

}  // namespace
}  // namespace quorl
