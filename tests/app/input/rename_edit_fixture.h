#pragma once

// A real main window over a listed folder for the tests of the inline renames: the folder's items,
// the rename keys and typing, the operation requests queued since a test began, and the
// keystroke trace's file.

#include "app/input/rename_edit.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/window/app_state.h"
#include "app/input/filter_edit.h"
#include "app/window/main_window.h"
#include "app/commands/menu_commands.h"
#include "app/panes/pane_layout.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/places/places_catalog.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/places/tag_stream.h"
#include "app/panes/window_tabs.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"
#include "ops/ops_manager.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/renderer/main_renderer.h"
#include "ui/graphics/view_mode.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl::test {

inline constexpr int kWidth = 900;
inline constexpr int kHeight = 640;
inline constexpr wchar_t kTraceVariable[] = L"QUORL_EDIT_TRACE";

inline int g_batchRenames = 0;
inline void CountBatchRename(AppState&) { ++g_batchRenames; }

inline std::string ReadText(const std::wstring& path) {
    std::string bytes;
    test::ReadBytes(path, bytes);
    return bytes;
}

inline uint64_t FileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A file of exactly `size` bytes, made without writing them.
inline bool MakeFileOfSize(const std::wstring& path, uint64_t size) {
    common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get());
}

class RenameWindowTest : public ::testing::Test {
protected:
    // Whether the rename EDIT traces is decided once per process, at its first traced message: a
    // program that traces sets `traced` for its first window. Until a test points the variable at
    // a file, it names a folder, which takes no trace.
    static void SetUpWindow(bool traced) {
        traced_ = traced;
        traceFolder_ = std::make_unique<test::TempDir>();
        if (traced_) SetEnvironmentVariableW(kTraceVariable, traceFolder_->Path().c_str());
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        for (const wchar_t* name : {L"a.b.txt", L".gitignore", L"abc", L"m.txt", L"notes.txt", L"zed.txt"}) {
            test::WriteBytes(folder_->Child(name), "x");
        }
        CreateDirectoryW(folder_->Child(L"x.y").c_str(), nullptr);
        test::UseTestStrings();
        state_ = test::MakeTestWindowState();
        state_->settings.save_blocked = true;
        window_ = test::CreateTestMainWindow(*state_, 40, 40, kWidth, kHeight);
        if (window_ == nullptr) return;
        // No worker carries requests out here, so that what the edit submits stays queued for the
        // test to read, and the edit's answer to a request nothing runs can be seen.
        state_->ops.Stop();
        ShowWindow(window_, SW_SHOWNORMAL);
        SetForegroundWindow(window_);
        SetFocus(window_);
        test::PumpWindowMessages();
        SetBatchRenameOpener(CountBatchRename);
    }

    static void TearDownWindow() {
        SetBatchRenameOpener(nullptr);
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
        if (traced_) SetEnvironmentVariableW(kTraceVariable, nullptr);
        traceFolder_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        if (traced_) SetEnvironmentVariableW(kTraceVariable, traceFolder_->Path().c_str());
        pane_ = ListedFolder();
        ASSERT_NE(pane_, nullptr);
        queuedBefore_ = state_->ops.QueuedRequests().size();
        g_batchRenames = 0;
        SetFocus(window_);
    }

    void TearDown() override {
        if (state_->rename.row >= 0) EndRenameEdit(*state_, false);
        if (!state_->tagRename.tagId.empty()) EndTagRenameEdit(*state_, false);
        if (traced_) SetEnvironmentVariableW(kTraceVariable, traceFolder_->Path().c_str());
    }

    static bool PumpUntil(const std::function<bool()>& done) { return test::PumpMessagesUntil(done, 5000); }

    // One tab showing the fixture folder in details view, its rows listed and nothing selected.
    static app::Pane* ListedFolder() {
        state_->tabs.tabs.clear();
        state_->tabs.groups.clear();
        app::Pane* pane = test::AddLayoutTab(*state_, {fs::ToExtendedPath(folder_->Path())})[0];
        state_->tabs.tabs.back()->layout_root = app::BuildPresetLayout(0, {pane});
        state_->tabs.active_tab = 0;
        SyncActiveTab(*state_);
        pane->view_mode = ui::ViewMode::kDetails;
        // The frame record gives a new pane the hidden-file settings, which clears its selection;
        // they are given here, before a test selects anything. Whatever the settings the window
        // read at its creation say, hidden files are shown: ".gitignore" is a dot file, which the
        // file system reports hidden.
        state_->settings.show_hidden_files = true;
        ApplyHiddenFileSettings(*state_);
        LoadTabLocation(*state_, *pane, fs::ToExtendedPath(folder_->Path()), 0);
        const size_t expected = ListedCount();
        const bool listed = PumpUntil([pane, expected] {
            return !pane->loading && pane->RowCountClamped() == static_cast<int32_t>(expected);
        });
        EXPECT_TRUE(listed) << "rows " << pane->RowCountClamped() << " of " << expected;
        pane->scroll_y = 0.0;
        return listed ? pane : nullptr;
    }

    // The entries of the fixture folder now.
    static size_t ListedCount() {
        size_t count = 0;
        WIN32_FIND_DATAW data{};
        const HANDLE find = FindFirstFileW(folder_->Child(L"*").c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) return 0;
        do {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") ++count;
        } while (FindNextFileW(find, &data));
        FindClose(find);
        return count;
    }

    // The extended full path of an item of the fixture folder, as the operation queue gets it.
    static std::wstring ItemPath(const std::wstring& name) { return fs::ToExtendedPath(folder_->Child(name)); }
    static std::wstring TracePath() { return traceFolder_->Child(L"trace.txt"); }

    static HWND Edit() { return state_->rename.edit; }
    static bool EditShown() { return Edit() != nullptr && IsWindow(Edit()) && IsWindowVisible(Edit()); }

    // F2 on the named row, selected alone.
    void RenameRow(const std::wstring& name) {
        const int32_t row = test::RowNamed(*pane_, name);
        ASSERT_GE(row, 0) << "no row named " << testing::PrintToString(name);
        pane_->SelectOnly(row);
        SendMessageW(window_, WM_KEYDOWN, VK_F2, 1);
    }

    // Replaces the EDIT's whole text by typing it.
    static void Type(HWND edit, const std::wstring& text) {
        SendMessageW(edit, EM_SETSEL, 0, -1);
        if (text.empty()) {
            SendMessageW(edit, WM_CHAR, VK_BACK, 1);
            return;
        }
        for (const wchar_t unit : text) SendMessageW(edit, WM_CHAR, unit, 1);
    }

    static void Key(HWND edit, UINT key) { SendMessageW(edit, WM_KEYDOWN, key, 1); }

    static std::wstring EditText(HWND edit) {
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    // The requests queued since the test began.
    std::vector<ops::OpRequest> NewRequests() const {
        std::vector<ops::OpRequest> requests;
        const std::vector<ops::QueueEntry> queued = state_->ops.QueuedRequests();
        for (size_t i = queuedBefore_; i < queued.size(); ++i) requests.push_back(queued[i].request);
        return requests;
    }

    // The EDIT's rectangle in the main window's client coordinates.
    static RECT EditRect() {
        RECT rect{};
        GetWindowRect(Edit(), &rect);
        MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }

    static inline bool traced_ = false;
    static inline std::unique_ptr<test::TempDir> traceFolder_;
    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
    app::Pane* pane_ = nullptr;
    size_t queuedBefore_ = 0;
};

}  // namespace quorl::test
