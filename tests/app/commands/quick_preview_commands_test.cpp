// The quick preview's commands on a window state without a window: which rows open the preview and
// how they are described, the steps through the pane, and how the preview stays on its item or
// moves on when the listing changes. A recording stand-in takes the place of the preview window.

#include "app/commands/quick_preview_commands.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "fs/dir_entry.h"
#include "tests/support/text.h"
#include "ui/quick_preview/quick_preview_surface.h"

namespace quorl {
namespace {

using test::Narrow;

// Exercises opening, stepping and syncing of the quick preview on a bare AppState with one pane.
// The fixture points the state at its own pane and at a surface that records what it is told:
// opened collects what Open gets, shown what SetItem gets, and marks what SetStarred gets, so a
// reload can be told from a mere mark. A typical test lists entries, opens the preview on a row,
// lists new entries and calls SyncQuickPreviewWithListing, which works from the listing and the
// surface's current item. The records and the pane's selection then tell the outcome.
class RecordingPreview final : public ui::QuickPreviewSurface {
public:
    bool IsOpen() const override { return open; }
    void Close() override {
        open = false;
        ++closes;
    }
    // Makes no window but reports success, so the command goes on to Open. The three message
    // numbers are kept for the toggling test to compare.
    bool Create(HWND, UINT navigate, UINT type_ahead, UINT command) override {
        messages = {navigate, type_ahead, command};
        return true;
    }
    void Open(const ui::QuickPreviewItem& item, bool, ui::WindowEffect, bool, std::optional<POINT>) override {
        open = true;
        // The current item has to be kept, not just logged, because later commands ask CurrentItem
        // what the preview is showing.
        current = item;
        opened.push_back(item);
    }
    void SetItem(const ui::QuickPreviewItem& item) override {
        current = item;
        shown.push_back(item);
    }
    const ui::QuickPreviewItem& CurrentItem() const override { return current; }
    void SetStarred(bool on) override {
        // Updates the item in place without adding to shown, so a star change does not look like a
        // reload.
        current.starred = on;
        marks.push_back(on);
    }

    bool open = false;
    int closes = 0;
    std::vector<UINT> messages;
    ui::QuickPreviewItem current;
    std::vector<ui::QuickPreviewItem> opened;
    std::vector<ui::QuickPreviewItem> shown;
    std::vector<bool> marks;
};

// The path is left empty, so the row's path has to come from the pane's folder and the name. The
// defaults give equal entries for equal names, which the sync tests need for an unchanged row.
fs::DirEntry File(const std::wstring& name, uint64_t size = 10, uint64_t time = 1000) {
    fs::DirEntry entry;
    entry.name = name;
    entry.size = size;
    // Splits the 64-bit time into its two halves: 0x1234567890 gives a low part of 0x34567890 and
    // a high part of 0x12.
    entry.modified.dwLowDateTime = static_cast<DWORD>(time);
    entry.modified.dwHighDateTime = static_cast<DWORD>(time >> 32);
    entry.attributes = FILE_ATTRIBUTE_ARCHIVE;
    return entry;
}

fs::DirEntry Folder(const std::wstring& name) {
    fs::DirEntry entry;
    entry.name = name;
    entry.attributes = FILE_ATTRIBUTE_DIRECTORY;
    entry.is_directory = true;
    return entry;
}

// For listings such as the Recycle Bin or search results, where a row's path cannot be put
// together from the pane's location and its name.
fs::DirEntry WithPath(fs::DirEntry entry, const std::wstring& path) {
    entry.path = path;
    return entry;
}

class QuickPreviewCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        state_.activePane = &pane_;
        state_.quickPreviewSurface = &preview_;
        pane_.path = L"C:\\Work";
    }

    // Puts a new listing in place of the old one, as a refresh would. Called after OpenOn, it sets
    // up the change that the sync then has to deal with.
    void List(std::vector<fs::DirEntry> entries) {
        pane_.SetListing(std::make_shared<std::vector<fs::DirEntry>>(std::move(entries)));
    }

    // Opens the preview on a row through the command.
    void OpenOn(int32_t row) {
        pane_.SelectOnly(row);
        ToggleQuickPreview(state_);
        // A fatal failure here returns from this helper alone; the calling test goes on.
        ASSERT_TRUE(preview_.open);
    }

    AppState state_;
    app::Tab pane_;
    RecordingPreview preview_;
};

TEST_F(QuickPreviewCommandsTest, TogglingOpensOnlyRowsThatCanBePreviewed) {
    // A folder opens the preview when it lies in an ordinary folder, but not in the Recycle Bin or
    // among search results. A row without any path does not open it either. Files of the Recycle
    // Bin and of an offline folder are marked as a virtual view; search results are not.
    const struct {
        const char* what;
        std::wstring location;
        bool offline;
        fs::DirEntry row;
        bool opens;
        std::wstring path;
        bool virtual_view;
    } cases[] = {
        {"a folder in the Recycle Bin", L"quorl:recycle", false,
         WithPath(Folder(L"old"), L"C:\\$Recycle.Bin\\S-1\\$RAB12"), false, L"", false},
        {"a file in the Recycle Bin", L"quorl:recycle", false,
         WithPath(File(L"note.txt"), L"C:\\$Recycle.Bin\\S-1\\$RAB13.txt"), true, L"C:\\$Recycle.Bin\\S-1\\$RAB13.txt",
         true},
        {"a folder among search results", L"quorl:search:foo", false, WithPath(Folder(L"foo"), L"C:\\Work\\foo"), false,
         L"", false},
        {"a file among search results", L"quorl:search:foo", false, WithPath(File(L"foo.txt"), L"C:\\Work\\foo.txt"),
         true, L"C:\\Work\\foo.txt", false},
        {"a folder in a folder", L"C:\\Work", false, Folder(L"sub"), true, L"C:\\Work\\sub", false},
        {"a file in a folder", L"C:\\Work", false, File(L"a.txt"), true, L"C:\\Work\\a.txt", false},
        {"a file of an offline folder", L"\\\\srv\\share", true, File(L"a.txt"), true, L"\\\\srv\\share\\a.txt", true},
        {"a row without a path", L"quorl:search:foo", false, File(L"lost.txt"), false, L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Assigning a new recorder clears the records but keeps the object's address, so the
        // pointer held by the state stays good.
        preview_ = RecordingPreview();
        pane_.path = c.location;
        pane_.offline = c.offline;
        // The row under test comes second, so a command that took the first row instead of the
        // selected one would be noticed.
        List({File(L"first.txt"), c.row});
        pane_.SelectOnly(1);
        ToggleQuickPreview(state_);
        EXPECT_EQ(preview_.open, c.opens);
        if (!c.opens) {
            EXPECT_TRUE(preview_.opened.empty());
            continue;
        }
        ASSERT_EQ(preview_.opened.size(), 1u);
        const ui::QuickPreviewItem& item = preview_.opened[0];
        EXPECT_EQ(Narrow(item.path), Narrow(c.path));
        EXPECT_EQ(Narrow(item.name), Narrow(c.row.name));
        EXPECT_EQ(item.attributes, c.row.attributes);
        EXPECT_EQ(item.size, c.row.size);
        EXPECT_EQ(item.virtual_view, c.virtual_view);
        EXPECT_EQ(Narrow(state_.quickPreviewPath), Narrow(c.path));
        EXPECT_EQ(preview_.messages,
                  (std::vector<UINT>{static_cast<UINT>(AppMessage::QuickPreviewNavigate), WM_APP + 55,
                                     static_cast<UINT>(AppMessage::QueuedCommand)}));
        // The same command closes it again.
        ToggleQuickPreview(state_);
        EXPECT_FALSE(preview_.open);
        EXPECT_EQ(preview_.closes, 1);
    }
}

TEST_F(QuickPreviewCommandsTest, DescribedItemCarriesTimeAndStar) {
    List({File(L"a.txt", 4096, 0x1234567890ULL)});
    // ToggleStarred returns true when it adds the star. The path must equal the one the row is
    // given: the pane's folder, a backslash and the name.
    ASSERT_TRUE(state_.places.ToggleStarred(L"C:\\Work\\a.txt", 1));
    ui::QuickPreviewItem item;
    ASSERT_TRUE(DescribeRowForPreview(state_, pane_, 0, item));
    EXPECT_EQ(item.modified, 0x1234567890ULL);
    EXPECT_EQ(item.size, 4096u);
    EXPECT_TRUE(item.starred);
    // The rows tried lie before the first, just past the single one, and far past it. Each must be
    // refused, not clamped to a row that exists.
    for (const int32_t row : {-1, 1, 7}) EXPECT_FALSE(DescribeRowForPreview(state_, pane_, row, item)) << row;
    pane_.SetListing(nullptr);
    EXPECT_FALSE(DescribeRowForPreview(state_, pane_, 0, item));
}

TEST_F(QuickPreviewCommandsTest, StepsMoveOneRowAndStopAtTheEnds) {
    List({File(L"a"), File(L"b"), File(L"c"), File(L"d")});
    // The size of a step does not count, just its direction: from row 0 a step of 5 goes to 1, and
    // from row 2 a step of -4 goes to 1. At either end the caret stays. Without a caret, a step of
    // 1 lands on row 1, as if it had started from row 0.
    const struct {
        int32_t caret;
        int32_t step;
        int32_t expected;
    } cases[] = {
        {0, 1, 1}, {0, 5, 1}, {1, -1, 0}, {2, -4, 1}, {3, 1, 3}, {3, 5, 3}, {0, -1, 0}, {-1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "caret " << c.caret << " step " << c.step);
        if (c.caret >= 0) {
            pane_.SelectOnly(c.caret);
        } else {
            pane_.ClearSelection();
        }
        preview_.open = true;
        preview_.shown.clear();
        NavigateQuickPreview(state_, c.step);
        EXPECT_EQ(pane_.caret, c.expected);
        EXPECT_EQ(pane_.SelectedRows(), std::vector<int32_t>{c.expected});
        // Holds at the ends too: a step that cannot move still hands the item to the preview once.
        ASSERT_EQ(preview_.shown.size(), 1u);
        EXPECT_EQ(Narrow(preview_.shown[0].name), Narrow(pane_.EntryAt(static_cast<uint64_t>(c.expected)).name));
    }
    // A closed preview is not opened by a step; the focus still moves.
    preview_.open = false;
    preview_.shown.clear();
    pane_.SelectOnly(0);
    NavigateQuickPreview(state_, 1);
    EXPECT_EQ(pane_.caret, 1);
    EXPECT_TRUE(preview_.shown.empty());
}

TEST_F(QuickPreviewCommandsTest, DeletedItemGivesWayToItsNeighbour) {
    // The row that moved into the remembered place is shown. With b gone from place 1, c now
    // stands there; with c gone from place 2, two rows are left and the last one, b at 1, is
    // taken.
    const struct {
        const char* what;
        std::vector<std::wstring> before;
        int32_t previewed;
        std::vector<std::wstring> after;
        const wchar_t* shown;  // null: the preview closes
    } cases[] = {
        {"a middle row", {L"a", L"b", L"c"}, 1, {L"a", L"c"}, L"c"},
        {"the last row", {L"a", L"b", L"c"}, 2, {L"a", L"b"}, L"b"},
        {"the first row", {L"a", L"b", L"c"}, 0, {L"b", L"c"}, L"b"},
        {"the only row", {L"a"}, 0, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preview_ = RecordingPreview();
        std::vector<fs::DirEntry> before;
        for (const std::wstring& name : c.before) before.push_back(File(name));
        List(before);
        OpenOn(c.previewed);
        // The delete command remembers where the previewed row stood before the row goes.
        state_.quickPreviewRow = c.previewed;
        std::vector<fs::DirEntry> after;
        for (const std::wstring& name : c.after) after.push_back(File(name));
        List(after);
        // Without a selection, the remembered place alone can lead to the neighbour.
        pane_.ClearSelection();
        SyncQuickPreviewWithListing(state_);
        // The position is used once. Kept, it would make a later sync treat a renamed item as a
        // deleted one.
        EXPECT_EQ(state_.quickPreviewRow, -1);
        if (c.shown == nullptr) {
            EXPECT_FALSE(preview_.open);
            EXPECT_TRUE(preview_.shown.empty());
            continue;
        }
        EXPECT_TRUE(preview_.open);
        ASSERT_EQ(preview_.shown.size(), 1u);
        EXPECT_EQ(Narrow(preview_.shown[0].path), Narrow(std::wstring(L"C:\\Work\\") + c.shown));
        ASSERT_EQ(pane_.SelectedRows().size(), 1u);
        EXPECT_EQ(Narrow(pane_.EntryAt(static_cast<uint64_t>(pane_.SelectedRows()[0])).name), Narrow(c.shown));
    }
}

TEST_F(QuickPreviewCommandsTest, RowsThatCannotBePreviewedArePassedOver) {
    pane_.path = L"quorl:recycle";
    const auto file = [](const wchar_t* name) { return WithPath(File(name), std::wstring(L"C:\\$Recycle.Bin\\") + name); };
    const auto folder = [](const wchar_t* name) {
        return WithPath(Folder(name), std::wstring(L"C:\\$Recycle.Bin\\") + name);
    };
    // The search starts at the remembered place 1 and goes forward first: past F to c at 2. If
    // that finds nothing it turns back, so with folders at 1 and 2 it reaches a at 0. With no file
    // on either side the preview closes.
    const struct {
        const char* what;
        std::vector<fs::DirEntry> after;
        const wchar_t* shown;  // null: the preview closes
    } cases[] = {
        {"a folder in its place, a file after it", {file(L"a"), folder(L"F"), file(L"c")}, L"c"},
        {"only folders from its place on", {file(L"a"), folder(L"F"), folder(L"G")}, L"a"},
        {"only folders", {folder(L"F"), folder(L"G")}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preview_ = RecordingPreview();
        List({file(L"a"), file(L"b"), folder(L"F")});
        OpenOn(1);
        state_.quickPreviewRow = 1;
        List(c.after);
        SyncQuickPreviewWithListing(state_);
        if (c.shown == nullptr) {
            EXPECT_FALSE(preview_.open);
            continue;
        }
        EXPECT_TRUE(preview_.open);
        ASSERT_EQ(preview_.shown.size(), 1u);
        EXPECT_EQ(Narrow(preview_.shown[0].name), Narrow(c.shown));
        EXPECT_TRUE(preview_.shown[0].virtual_view);
    }
}

TEST_F(QuickPreviewCommandsTest, RenamedItemClosesThePreviewWithoutARememberedPosition) {
    List({File(L"a"), File(L"b")});
    OpenOn(1);
    // Row 1 still exists under a new name, but no position was remembered. The preview therefore
    // closes and does not take the row that stands in the old place.
    List({File(L"a"), File(L"renamed")});
    SyncQuickPreviewWithListing(state_);
    EXPECT_FALSE(preview_.open);
    EXPECT_TRUE(preview_.shown.empty());
}

TEST_F(QuickPreviewCommandsTest, ChangedItemReloadsAndAStarOnlyMarks) {
    const struct {
        const char* what;
        fs::DirEntry changed;
        bool star;
        bool reloads;
    } cases[] = {
        {"nothing changed", File(L"b", 10, 1000), false, false},
        {"the size changed", File(L"b", 11, 1000), false, true},
        {"the time changed", File(L"b", 10, 1001), false, true},
        {"only starred", File(L"b", 10, 1000), true, false},
        {"the attributes changed",
         [] {
             fs::DirEntry entry = File(L"b", 10, 1000);
             entry.attributes |= FILE_ATTRIBUTE_READONLY;
             return entry;
         }(),
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        preview_ = RecordingPreview();
        List({File(L"a"), File(L"b", 10, 1000)});
        OpenOn(1);
        if (c.star) {
            // Starred between opening and syncing, so the preview still holds an item without a
            // star when the sync compares.
            ASSERT_TRUE(state_.places.ToggleStarred(L"C:\\Work\\b", 1));
        }
        List({File(L"a"), c.changed});
        SyncQuickPreviewWithListing(state_);
        if (c.star) {
            // Takes the star off again, since the state is shared by all the cases; false means
            // that it was removed.
            ASSERT_FALSE(state_.places.ToggleStarred(L"C:\\Work\\b", 1));
        }
        EXPECT_TRUE(preview_.open);
        EXPECT_EQ(preview_.shown.size(), c.reloads ? 1u : 0u);
        if (c.reloads) {
            EXPECT_EQ(preview_.shown[0].size, c.changed.size);
            // On a reload the star travels inside the item, so no separate mark is sent.
            EXPECT_TRUE(preview_.marks.empty());
        } else {
            // One mark is sent even when nothing changed, carrying the present state of the star;
            // it leaves the shown content alone.
            EXPECT_EQ(preview_.marks, std::vector<bool>{c.star});
            EXPECT_EQ(preview_.current.starred, c.star);
        }
    }
}

TEST_F(QuickPreviewCommandsTest, FindsTheFocusedRowFirstThenByNameAndPath) {
    // Rows 0 and 1 share a name, and rows 1 and 2 share a path, so neither alone settles which row
    // is meant.
    List({WithPath(File(L"x"), L"C:\\A\\x"), WithPath(File(L"x"), L"C:\\B\\x"), WithPath(File(L"y"), L"C:\\B\\x")});
    ui::QuickPreviewItem item;
    item.name = L"x";
    item.path = L"C:\\B\\x";
    pane_.ClearSelection();
    // Row 0 has the name but another path, so the search goes on to row 1, where both agree.
    EXPECT_EQ(FindPreviewItemRow(pane_, item), 1);
    // The focused row counts by its path alone.
    pane_.SelectOnly(2);
    EXPECT_EQ(FindPreviewItemRow(pane_, item), 2);
    item.path = L"C:\\b\\x";
    pane_.ClearSelection();
    // Paths are compared with their case: the small b matches no row.
    EXPECT_EQ(FindPreviewItemRow(pane_, item), -1);
    item.path.clear();
    EXPECT_EQ(FindPreviewItemRow(pane_, item), -1);
    item.path = L"C:\\B\\x";
    pane_.SetListing(nullptr);
    EXPECT_EQ(FindPreviewItemRow(pane_, item), -1);
}

TEST_F(QuickPreviewCommandsTest, ClosedPreviewForgetsTheRememberedPosition) {
    List({File(L"a")});
    // Set although no preview was opened. The sync has to clear it without showing or closing
    // anything, so that the position cannot steer a preview opened later.
    state_.quickPreviewRow = 0;
    SyncQuickPreviewWithListing(state_);
    EXPECT_EQ(state_.quickPreviewRow, -1);
    EXPECT_TRUE(preview_.shown.empty());
    EXPECT_EQ(preview_.closes, 0);
}

}  // namespace
}  // namespace quorl
