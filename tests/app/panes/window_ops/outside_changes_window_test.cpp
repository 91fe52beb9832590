// A shown main window on a real folder with its real directory watch, and files that another
// process makes and removes there: the pane's rows, the rows its view model hands the renderer and
// the pixels of its frame follow without a reload.

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/pane_navigation.h"
#include "app/window/app_state.h"
#include "fs/path_forms.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/shown_window.h"
#include "tests/support/child_process.h"
#include "tests/support/message_pump.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl {
namespace {

constexpr ULONGLONG kWaitMs = 20000;
constexpr int kWidth = 1000;
constexpr int kHeight = 640;
constexpr wchar_t kMakeVariable[] = L"QUORL_OUTSIDE_CHANGE_MAKE";
constexpr wchar_t kRemoveVariable[] = L"QUORL_OUTSIDE_CHANGE_REMOVE";

std::wstring Variable(const wchar_t* name) {
    wchar_t value[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(value, length) : std::wstring();
}

// Run in a child process by the tests below: makes or removes the file that the variables name.
TEST(OutsideChangeChild, MakesOrRemovesTheNamedFile) {
    const std::wstring make = Variable(kMakeVariable);
    const std::wstring remove = Variable(kRemoveVariable);
    if (make.empty() && remove.empty()) GTEST_SKIP() << "only in the child";
    if (!make.empty()) {
        EXPECT_TRUE(test::WriteBytes(make, "made by another process"));
    }
    if (!remove.empty()) {
        EXPECT_TRUE(DeleteFileW(remove.c_str()));
    }
}

// Makes (or removes) a file from another process, which ends before this returns.
bool ChangeFromAnotherProcess(const wchar_t* variable, const std::wstring& path) {
    wchar_t self[MAX_PATH] = {};
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    SetEnvironmentVariableW(variable, path.c_str());
    const test::ChildResult result = test::RunChildProcess(
        std::wstring(L"\"") + self + L"\" --gtest_filter=OutsideChangeChild.MakesOrRemovesTheNamedFile", 60000);
    SetEnvironmentVariableW(variable, nullptr);
    return result.started && !result.timed_out && result.exit_code == 0;
}

class OutsideChangesTest : public ::testing::Test {
protected:
    void SetUp() override {
        com_ = std::make_unique<test::ComApartment>();
        for (const wchar_t* name : {L"alpha.txt", L"beta.txt", L"gamma.txt"}) {
            ASSERT_TRUE(test::WriteBytes(dir_.Child(name), "x"));
        }
        folder_ = fs::ToExtendedPath(dir_.Path());
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 30, 30, kWidth, kHeight);
        ASSERT_NE(window_, nullptr);
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
        NavigateTo(*state_, dir_.Path());
        ASSERT_TRUE(test::PumpMessagesUntil(
            [&] {
                const app::Tab& pane = *state_->activePane;
                return !pane.loading && pane.listing && pane.listing_path == pane.path &&
                       state_->shared.watchSync.IsWatching(folder_);
            },
            kWaitMs))
            << "the listing arrives and the folder is watched";
        ASSERT_EQ(state_->activePane->path, folder_);
    }

    void TearDown() override {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        state_.reset();
        com_.reset();
    }

    test::Pixels Frame() { return test::DrawnFrame(*state_, shots_.Child(L"frame.png")); }

    // The client area that the pane's item `row` covers, from hit tests of the window's view model
    // on a grid of 4 px; empty when the row is hit nowhere.
    RECT RowArea(int32_t row) {
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        RECT client{};
        GetClientRect(window_, &client);
        const D2D1_RECT_F rect{0.0f, 0.0f, static_cast<float>(client.right), static_cast<float>(client.bottom)};
        RECT area{client.right, client.bottom, -1, -1};
        for (LONG y = 0; y < client.bottom; y += 4) {
            for (LONG x = 0; x < client.right; x += 4) {
                const ui::HitResult hit =
                    ui::HitTestWindow(state_->renderer, vm, rect, static_cast<float>(x), static_cast<float>(y));
                if (hit.element != ui::ElementId::Item || hit.index != row) continue;
                area.left = std::min(area.left, x);
                area.top = std::min(area.top, y);
                area.right = std::max(area.right, x + 1);
                area.bottom = std::max(area.bottom, y + 1);
            }
        }
        return area.right < 0 ? RECT{} : area;
    }

    // How many pixels of the area differ from its most common colour: what is drawn on it.
    static int InkIn(const test::Pixels& frame, const RECT& area) {
        std::map<uint32_t, int> colours;
        for (LONG y = area.top; y < area.bottom; ++y) {
            for (LONG x = area.left; x < area.right; ++x) ++colours[test::Rgb(frame.At(x, y))];
        }
        int most = 0;
        int total = 0;
        for (const auto& [colour, count] : colours) {
            most = std::max(most, count);
            total += count;
        }
        return total - most;
    }

    std::unique_ptr<test::ComApartment> com_;

    // The names of the rows that the pane's view hands the renderer, in their order.
    std::vector<std::wstring> ShownNames() {
        std::vector<std::wstring> names;
        const ui::WindowViewModel vm = BuildWindowViewModel(*state_, false);
        for (const ui::PaneSlot& slot : vm.panes) {
            if (!slot.is_active) continue;
            const ui::PaneView& view = slot.view;
            const size_t count = view.visible_rows ? view.visible_rows->size() : (view.listing ? view.listing->size() : 0);
            for (size_t i = 0; i < count; ++i) {
                const int64_t source = view.visible_rows ? (*view.visible_rows)[i] : static_cast<int64_t>(i);
                names.push_back(view.RowPresentation(source).name);
            }
        }
        return names;
    }

    test::TempDir dir_;
    // The pictures are read back from outside the watched folder, where they would be changes.
    test::TempDir shots_;
    std::wstring folder_;
    std::unique_ptr<AppState> state_;
    HWND window_ = nullptr;
};

TEST_F(OutsideChangesTest, FilesThatAnotherProgramMakesAndRemovesComeAndGoFromTheRows) {
    ASSERT_EQ(ShownNames(), (std::vector<std::wstring>{L"alpha.txt", L"beta.txt", L"gamma.txt"}));
    const struct {
        const char* name;
        const wchar_t* variable;
        const wchar_t* file;
        std::vector<std::wstring> rows;
    } steps[] = {
        // A new file goes after the rows that were there, as the listing is patched in place.
        {"a file made", kMakeVariable, L"delta.txt", {L"alpha.txt", L"beta.txt", L"gamma.txt", L"delta.txt"}},
        {"a file removed", kRemoveVariable, L"beta.txt", {L"alpha.txt", L"gamma.txt", L"delta.txt"}},
    };
    for (const auto& step : steps) {
        ASSERT_TRUE(ChangeFromAnotherProcess(step.variable, dir_.Child(step.file))) << step.name;
        EXPECT_TRUE(test::PumpMessagesUntil([&] { return state_->activePane->RowCount() == step.rows.size(); }, kWaitMs))
            << step.name;
        std::vector<std::wstring> pane_rows;
        for (uint64_t row = 0; row < state_->activePane->RowCount(); ++row) {
            pane_rows.push_back(state_->activePane->EntryAt(row).name);
        }
        EXPECT_EQ(pane_rows, step.rows) << step.name;
        EXPECT_EQ(ShownNames(), step.rows) << step.name << ": the rows the renderer is handed";
        EXPECT_EQ(state_->activePane->shown_file_count, step.rows.size()) << step.name << ": the item count";
        EXPECT_EQ(state_->activePane->requested_generation, 0u) << step.name << ": patched, not read again";
    }
}

TEST_F(OutsideChangesTest, TheFramePaintsTheRowOfAFileThatAnotherProgramMade) {
    const RECT first = RowArea(0);
    ASSERT_LT(first.top, first.bottom) << "the first row is hit";
    const test::Pixels before = Frame();
    ASSERT_FALSE(before.Empty());
    ASSERT_TRUE(ChangeFromAnotherProcess(kMakeVariable, dir_.Child(L"delta.txt")));
    ASSERT_TRUE(
        test::PumpMessagesUntil([&] { return test::RowNamed(*state_->activePane, L"delta.txt") >= 0; }, kWaitMs));
    const RECT added = RowArea(test::RowNamed(*state_->activePane, L"delta.txt"));
    ASSERT_LT(added.top, added.bottom) << "the new row is hit";
    const test::Pixels after = Frame();
    ASSERT_FALSE(after.Empty());
    EXPECT_LT(InkIn(before, added), 10) << "nothing was drawn there before";
    EXPECT_GT(InkIn(after, added), 100) << "the new row is drawn";
    EXPECT_GT(InkIn(after, first), 100) << "and the first row still is";
}

}  // namespace
}  // namespace quorl
