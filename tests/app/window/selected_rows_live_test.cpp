// Selected rows of a shown main window, read back from its next frame: six selected rows in the
// details view of the active pane and of an inactive one, in the light and the dark theme, each show
// the selection's fill over their whole plate, not only the accent bar at their left edge.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/theme_colours.h"
#include "app/input/pane_hover.h"
#include "app/panes/window_ops/active_tab.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/window/app_state.h"
#include "app/window/main_window.h"
#include "tests/app/shown_window.h"
#include "tests/support/render_harness.h"
#include "tests/support/temp_dir.h"
#include "ui/graphics/gradient_stops.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/hit_result.h"

namespace quorl {
namespace {

constexpr int kShownWidth = 1280;
constexpr int kShownHeight = 800;
constexpr int kFiles = 8;
constexpr int kSelected = 6;

int PixelChannel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// The largest difference of a colour channel.
int ChannelGap(uint32_t a, uint32_t b) {
    int d = 0;
    for (const int shift : {0, 8, 16}) d = std::max(d, std::abs(PixelChannel(a, shift) - PixelChannel(b, shift)));
    return d;
}

// `colour` blended over the opaque ground, as 0xRRGGBB.
uint32_t OverGround(const D2D1_COLOR_F& colour, uint32_t ground) {
    uint32_t out = 0;
    const float channels[3] = {colour.b, colour.g, colour.r};
    for (int i = 0; i < 3; ++i) {
        const float under = static_cast<float>(PixelChannel(ground, 8 * i)) / 255.0f;
        const float mixed = channels[i] * colour.a + under * (1.0f - colour.a);
        out |= static_cast<uint32_t>(std::clamp(mixed, 0.0f, 1.0f) * 255.0f + 0.5f) << (8 * i);
    }
    return out;
}

// The per-channel median of a box: the ground a plate is filled with, whatever text lies on it.
uint32_t MedianOfBox(const test::Pixels& p, int left, int top, int right, int bottom) {
    std::vector<int> channels[3];
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            for (int i = 0; i < 3; ++i) channels[i].push_back(PixelChannel(p.At(x, y), 8 * i));
        }
    }
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        if (channels[i].empty()) return 0;
        std::nth_element(channels[i].begin(), channels[i].begin() + static_cast<std::ptrdiff_t>(channels[i].size() / 2),
                         channels[i].end());
        out |= static_cast<uint32_t>(channels[i][channels[i].size() / 2]) << (8 * i);
    }
    return out;
}

class SelectedRowsLiveTest : public ::testing::Test {
protected:
    struct Row {
        int left = 0, top = 0, right = 0, bottom = 0;
    };

    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        folder_ = std::make_unique<test::TempDir>();
        // A folder of its own: the frames read back are written beside it.
        listed_ = folder_->Child(L"rows");
        CreateDirectoryW(listed_.c_str(), nullptr);
        for (int i = 1; i <= kFiles; ++i) test::WriteBytes(listed_ + L"\\file" + std::to_wstring(i) + L".txt", "x");
        state_ = test::MakeTestWindowState();
        window_ = test::CreateTestMainWindow(*state_, 0, 0, kShownWidth, kShownHeight);
        if (window_ == nullptr) return;
        state_->settings.save_blocked = true;
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        test::PumpWindowMessages();
    }

    static void TearDownTestSuite() {
        if (window_ != nullptr && IsWindow(window_)) DestroyWindow(window_);
        test::PumpWindowMessages();
        window_ = nullptr;
        state_.reset();
        folder_.reset();
        com_.reset();
    }

    void SetUp() override {
        ASSERT_NE(window_, nullptr);
        // The pointer stays off the panes, so that no row carries a hover fill.
        SetCursorPos(0, kShownHeight + 100);
    }

    static bool Listed(const app::Pane& pane) {
        return !pane.loading && pane.listing && pane.listing_path == pane.path && pane.RowCountClamped() == kFiles;
    }

    // The first pane of the layout on the test folder in the details view, its first six rows selected.
    static app::Pane* ShowSelection() {
        app::Pane* pane = state_->activePane;
        if (pane == nullptr) return nullptr;
        NavigateTo(*state_, listed_);
        if (!test::PumpMessagesUntil([pane] { return Listed(*pane); }, 10000)) {
            ADD_FAILURE() << "loading " << pane->loading << " rows " << pane->RowCountClamped() << " listed "
                          << (pane->listing != nullptr) << " same path " << (pane->listing_path == pane->path);
            return nullptr;
        }
        pane->view_mode = ui::ViewMode::kDetails;
        ++pane->view_serial;
        pane->SelectOnly(0);
        for (int row = 1; row < kSelected; ++row) pane->ToggleSelected(row);
        return pane;
    }

    // The extent of every item of the pane at `x0`..`x1` that the window's hit test finds, by row.
    static std::vector<Row> Rows(int x0, int x1) {
        std::vector<Row> rows(kFiles);
        for (int y = 0; y < kShownHeight; ++y) {
            const ui::HitResult hit = HitTestClientPoint(*state_, (x0 + x1) / 2, y);
            if (hit.element != ui::ElementId::Item || hit.index < 0 || hit.index >= kFiles) continue;
            Row& row = rows[static_cast<size_t>(hit.index)];
            if (row.bottom == 0) row.top = y;
            row.bottom = y + 1;
        }
        for (Row& row : rows) {
            if (row.bottom == 0) continue;
            const int y = (row.top + row.bottom) / 2;
            for (int x = x0; x < x1; ++x) {
                if (HitTestClientPoint(*state_, x, y).element != ui::ElementId::Item) continue;
                if (row.right == 0) row.left = x;
                row.right = x + 1;
            }
        }
        return rows;
    }

    test::Pixels Frame() { return test::DrawnFrame(*state_, folder_->Child(L"frame.png")); }

    // Six selected rows and two unselected ones of the first pane, drawn as the pane is now.
    void ExpectSelectionFill(bool dark, bool active, int x0, int x1) {
        const std::string name = std::string(dark ? "dark" : "light") + (active ? " active" : " inactive");
        // A frame first, so that the hit test answers from the layout as it is now.
        Frame();
        const std::vector<Row> rows = Rows(x0, x1);
        for (size_t i = 0; i < rows.size(); ++i) ASSERT_GT(rows[i].bottom, rows[i].top) << name << " row " << i;
        const test::Pixels p = Frame();
        ASSERT_FALSE(p.Empty()) << name;

        const D2D1_COLOR_F accent{state_->accentColor.r, state_->accentColor.g, state_->accentColor.b, 1.0f};
        const ui::Theme theme = ui::BuildTheme(dark, accent);
        // Row 6 is even, so it carries no stripe: the pane's own ground.
        const Row& plain = rows[kSelected];
        const uint32_t ground = MedianOfBox(p, plain.left + 12, plain.top + 3, plain.right - 12, plain.bottom - 3);
        const bool gradient = active && ui::GradientStopsDrawStraight(state_->compositor.deviceContext.Get());
        for (int i = 0; i < kSelected; ++i) {
            const Row& row = rows[static_cast<size_t>(i)];
            const int width = row.right - row.left;
            // The left and the right third of the plate, clear of the accent bar and the rounded ends.
            const uint32_t start = MedianOfBox(p, row.left + 12, row.top + 4, row.left + width / 3, row.bottom - 4);
            const uint32_t end = MedianOfBox(p, row.right - width / 3, row.top + 4, row.right - 12, row.bottom - 4);
            const D2D1_COLOR_F first = !active ? theme.selectionFillInactive
                                       : gradient ? theme.selectionFillStrong
                                                  : theme.selectionFill;
            EXPECT_GE(ChannelGap(start, ground), 8) << name << " row " << i << std::hex << " plate " << start
                                                  << " ground " << ground;
            EXPECT_LE(ChannelGap(start, OverGround(first, ground)), gradient ? 12 : 4)
                << name << " row " << i << std::hex << " plate " << start << " fill " << OverGround(first, ground);
            if (!gradient) {
                EXPECT_LE(ChannelGap(end, start), 3) << name << " row " << i << ": one fill from end to end";
            }
        }
        const Row& last = rows[kFiles - 1];
        EXPECT_LE(ChannelGap(MedianOfBox(p, last.left + 12, last.top + 4, last.right - 12, last.bottom - 4), ground), 10)
            << name << ": the last row is not selected";
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::wstring listed_;
    static inline std::unique_ptr<AppState> state_;
    static inline HWND window_ = nullptr;
};

TEST_F(SelectedRowsLiveTest, SixSelectedRowsShowTheirFillInBothPanesAndBothThemes) {
    for (const bool dark : {false, true}) {
        if (state_->dark != dark) ToggleThemeFromButton(*state_);
        SetSplitLayout(*state_, 0);
        app::Pane* pane = ShowSelection();
        ASSERT_NE(pane, nullptr) << "the folder is listed";
        // One pane: the whole body right of the 224 DIP sidebar.
        ExpectSelectionFill(dark, true, 232, kShownWidth - 8);

        // Two panes, the second one active: the first keeps its selection as the inactive pane.
        SetSplitLayout(*state_, 1);
        const std::vector<app::Pane*> panes = ActiveLayoutPanes(*state_);
        ASSERT_EQ(panes.size(), 2u);
        ASSERT_EQ(panes[0], pane);
        SetActivePane(*state_, panes[1]);
        ASSERT_EQ(state_->activePane, panes[1]);
        ExpectSelectionFill(dark, false, 232, kShownWidth / 2 + 100);
        SetActivePane(*state_, pane);
    }
}

}  // namespace
}  // namespace quorl
