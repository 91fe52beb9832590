// Cut and copy into the staging tray and onto the real clipboard, on a window state without a
// window: the tray group, the cut marks, the clipboard's bytes and the stamp that tells a later paste
// that the clipboard still holds this group.

#include "app/commands/file_operation_commands.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "app/commands/clipboard_files.h"
#include "tests/app/pane_test_support.h"

namespace quorl {
namespace {

// The CF_HDROP paths and the "Preferred DropEffect" value on the clipboard now.
struct ClipboardFiles {
    std::vector<std::wstring> paths;
    DWORD effect = 0;
};

ClipboardFiles ReadClipboardFiles() {
    ClipboardFiles files;
    if (!OpenClipboardWithRetry(nullptr)) return files;
    if (HANDLE drop = GetClipboardData(CF_HDROP)) {
        const UINT count = DragQueryFileW(static_cast<HDROP>(drop), 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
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
    CloseClipboard();
    return files;
}

app::ListingSnapshot FileRows(const std::vector<const wchar_t*>& names) {
    auto entries = std::make_shared<std::vector<fs::DirEntry>>();
    for (const wchar_t* name : names) {
        fs::DirEntry entry;
        entry.name = name;
        entry.attributes = FILE_ATTRIBUTE_NORMAL;
        entries->push_back(std::move(entry));
    }
    return entries;
}

class TrayStagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::UseTestStrings();
        state_.testInstance = true;
    }

    app::Pane& PaneAt(const std::wstring& location, const std::vector<const wchar_t*>& names,
                      const std::vector<int32_t>& selected) {
        const std::vector<app::Pane*> panes = test::AddLayoutTab(state_, {location});
        state_.tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, panes);
        state_.tabs.active_tab = state_.tabs.tabs.size() - 1;
        SyncActiveTab(state_);
        app::Pane& pane = *state_.activePane;
        pane.SetListing(FileRows(names));
        pane.listing_path = pane.path;
        pane.SetSelectedRows(selected);
        return pane;
    }

    AppState state_;
};

TEST_F(TrayStagingTest, CutAndCopyStageOneGroupPutTheDisplayFormsOnTheClipboardAndStampIt) {
    const std::wstring folder = fs::ToExtendedPath(L"C:\\work");
    PaneAt(folder, {L"a.txt", L"b.txt", L"c.txt"}, {2, 0});
    const std::vector<std::wstring> selected{folder + L"\\a.txt", folder + L"\\c.txt"};
    const struct {
        const char* name;
        bool cut;
        DWORD effect;
    } rows[] = {{"cut", true, DROPEFFECT_MOVE}, {"copy", false, DROPEFFECT_COPY}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        state_.clipboard.cutMarks = {L"C:\\old"};
        CollectToTray(state_, row.cut);
        ASSERT_FALSE(state_.tray.groups.empty());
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
        EXPECT_EQ(state_.clipboard.stamp.sequence, GetClipboardSequenceNumber());
    }
    EXPECT_EQ(state_.tray.groups.size(), 2u) << "each command adds its own group";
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
        PaneAt(row.location, {L"a.txt"}, row.selected);
        CollectToTray(state_, row.cut);
        EXPECT_TRUE(state_.tray.groups.empty());
        EXPECT_EQ(state_.clipboard.stamp.group, 0u);
    }
    StageTrayGroupOnClipboard(state_, {}, true);
    EXPECT_TRUE(state_.tray.groups.empty()) << "an empty list does nothing";
}

TEST_F(TrayStagingTest, SkippedTrayItemsAreCountedInAPlainToast) {
    ShowSkippedTrayItemsToast(state_, 0);
    EXPECT_FALSE(state_.toast.visible) << "nothing skipped, nothing said";
    ShowSkippedTrayItemsToast(state_, 3);
    EXPECT_TRUE(state_.toast.visible);
    EXPECT_EQ(state_.toast.title, L"Staging tray");
    EXPECT_EQ(state_.toast.message, L"Skipped 3 item(s) that were moved or deleted");
    EXPECT_EQ(state_.toast.status, 0) << "plain, not a warning";
}

}  // namespace
}  // namespace quorl
