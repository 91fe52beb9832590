// The main program's picture ("--shot", 1280 x 800, light) of a window whose settings list the tabs
// in the sidebar ("vertical_tabs") and whose saved session holds three tabs: one on a folder
// (active), one of three panes and one on the settings page. The run is a plain one, not a test
// instance, so that it reads the session and the settings of the user data folder; both files are
// written for the run and put back as soon as it ends. Since every run of the program reads that
// app.json, this program runs while no other test does.
//
// Where the rows lie is worked out here by the same layout code over the same three tabs, and the
// picture must show them there: the Tabs section first, one row per tab with the active one
// filled, the gear on the settings tab, "3 panes" at the right of the split tab and "New tab" with
// "Ctrl+T" last.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/panes/window_ops/active_tab.h"
#include "app/settings/app_settings.h"
#include "app/window/app_state.h"
#include "app/settings/session_data.h"
#include "app/settings/session_file.h"
#include "app/settings/settings_store.h"
#include "core/ui_language.h"
#include "tests/app/pane_test_support.h"
#include "tests/app/program_child.h"
#include "tests/app/session_test_support.h"
#include "tests/app/window/shot_picture.h"
#include "tests/support/temp_dir.h"
#include "ui/view_model/builder/sidebar_tabs.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/builder/window_view_model_builder.h"
#include "tests/support/frame_colours.h"

namespace quorl {
namespace {

using test::Describe;
using test::Distance;
using test::InkIn;
using test::Picture;
using test::ReadPng;

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 800;
using quorl::test::kTestAccent;

D2D1_COLOR_F Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

// The glyph colours of the folder, the gear and the new-tab item.
const D2D1_COLOR_F kFolderInk = Rgb(251, 191, 36);
const D2D1_COLOR_F kGearInk = Rgb(148, 163, 184);

// Pixels of [left, right) x [top, bottom) within `tolerance` of the colour.
int PixelsNear(const Picture& p, const D2D1_COLOR_F& colour, const D2D1_RECT_F& r, float tolerance = 24.0f) {
    int count = 0;
    for (UINT y = static_cast<UINT>(r.top); y < static_cast<UINT>(r.bottom); ++y) {
        for (UINT x = static_cast<UINT>(r.left); x < static_cast<UINT>(r.right); ++x) {
            count += Distance(p.At(x, y), colour) <= tolerance;
        }
    }
    return count;
}

int Ink(const Picture& p, const D2D1_COLOR_F& ground, const D2D1_RECT_F& r, float threshold = 40.0f) {
    return InkIn(p, ground, static_cast<UINT>(r.left), static_cast<UINT>(r.top), static_cast<UINT>(r.right),
                 static_cast<UINT>(r.bottom), threshold);
}

app::LayoutTabSnapshot TabOf(std::initializer_list<std::wstring> paths, int32_t layout) {
    app::LayoutTabSnapshot tab;
    tab.layout = layout;
    for (const std::wstring& path : paths) {
        app::PaneSnapshot pane;
        pane.path = path;
        tab.panes.push_back(pane);
    }
    return tab;
}

class SidebarTabsShotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<test::TempDir>();
        work_ = dir_->Child(L"Work");
        for (const std::wstring& folder : {work_, dir_->Child(L"A"), dir_->Child(L"B"), dir_->Child(L"C")}) {
            CreateDirectoryW(folder.c_str(), nullptr);
        }
        picture_ = dir_->Child(L"tabs.png");

        app::SessionData session;
        session.left = 0;
        session.top = 0;
        session.right = static_cast<int32_t>(kWidth);
        session.bottom = static_cast<int32_t>(kHeight);
        session.path = work_;
        session.layout_tabs = {TabOf({work_}, 0), TabOf({dir_->Child(L"A"), dir_->Child(L"B"), dir_->Child(L"C")}, 3),
                               TabOf({L"quorl:settings"}, 0)};
        session.active_tab = 0;
        app::AppSettings settings;
        settings.vertical_tabs = true;

        // The user data folder is shared with every other run of the program: its two files are put
        // back before anything is checked.
        const test::SaveFilesKeeper keeper;
        written_ = app::SaveSessionFile(app::WriteSession(session)) && app::SaveAppSettings(settings);
        if (!written_) return;
        test::Child child(L"--shot \"" + picture_ + L"\" --size 1280x800 --light \"" + work_ + L"\"");
        if (child.Started()) exitCode_ = child.Wait();
    }
    static void TearDownTestSuite() { dir_.reset(); }
    void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    void TearDown() override { CoUninitialize(); }

    // The rows of the Tabs section as the layout puts them for the same three tabs in a window of
    // the picture's size: the three tabs and the new-tab item.
    static std::vector<D2D1_RECT_F> ExpectedRows() {
        // The section's title and the items' texts come from the string table, as in the program.
        ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
        AppState state;
        test::AddLayoutTab(state, {L"C:\\Work"});
        test::AddLayoutTab(state, {L"C:\\A", L"C:\\B", L"C:\\C"});
        test::AddLayoutTab(state, {L"quorl:settings"});
        state.tabs.SetActive(0);
        SyncActiveTab(state);
        state.settings.vertical_tabs = true;
        state.renderer.SetDpiScale(static_cast<float>(GetDpiForSystem()) / 96.0f);
        const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
        std::vector<D2D1_RECT_F> rows;
        for (int32_t row = 0; row < 4; ++row) {
            D2D1_RECT_F rect{};
            if (!state.renderer.SidebarEntryRect(vm, kWidth, kHeight, kTabsSectionKind, row, &rect)) break;
            rows.push_back(rect);
        }
        return rows;
    }

    static inline std::unique_ptr<test::TempDir> dir_;
    static inline std::wstring work_;
    static inline std::wstring picture_;
    static inline bool written_ = false;
    static inline long exitCode_ = -2;
    const ui::Theme theme_ = ui::BuildTheme(false, kTestAccent);
};

TEST_F(SidebarTabsShotTest, TheSidebarListsTheSessionsTabsFirstWithTheActiveOneSelected) {
    ASSERT_TRUE(written_) << "the session and the settings could not be written";
    ASSERT_EQ(exitCode_, 0) << "the shot run failed";
    Picture picture;
    ASSERT_TRUE(ReadPng(picture_, picture));
    ASSERT_EQ(picture.width, kWidth);
    ASSERT_EQ(picture.height, kHeight);
    const std::vector<D2D1_RECT_F> rows = ExpectedRows();
    ASSERT_EQ(rows.size(), 4u);

    const D2D1_COLOR_F ground = theme_.layerBackground;
    const D2D1_COLOR_F white = Rgb(255, 255, 255);
    // A part of each row between its label and its side text, where only its fill shows.
    const auto fill = [&](size_t row) {
        const D2D1_RECT_F& r = rows[row];
        const float y = (r.top + r.bottom) / 2.0f;
        return D2D1_RECT_F{r.left + 96.0f, y - 3.0f, r.left + 102.0f, y + 3.0f};
    };
    EXPECT_EQ(Ink(picture, white, fill(0), 2.5f), 0)
        << "the active tab's row is filled white: " << Describe(picture.At(static_cast<UINT>(fill(0).left), static_cast<UINT>(fill(0).top)));
    for (size_t row = 1; row < 4; ++row) {
        EXPECT_EQ(Ink(picture, ground, fill(row), 2.5f), 0)
            << "row " << row << " shows the sidebar's ground: "
            << Describe(picture.At(static_cast<UINT>(fill(row).left), static_cast<UINT>(fill(row).top)));
    }

    // The section's header "Tabs" above the rows, on the ground.
    const D2D1_RECT_F header{rows[0].left + 4.0f, rows[0].top - 28.0f, rows[0].left + 120.0f, rows[0].top - 4.0f};
    EXPECT_GT(Ink(picture, ground, header), 15) << "the Tabs section's header";

    // Each row's label in dark ink.
    for (size_t row = 0; row < 4; ++row) {
        const D2D1_RECT_F& r = rows[row];
        const D2D1_RECT_F label{r.left + 30.0f, r.top + 4.0f, r.left + 150.0f, r.bottom - 4.0f};
        EXPECT_GT(Ink(picture, row == 0 ? white : ground, label), 20) << "row " << row << "'s label";
    }

    // The glyphs: folders for the two folder tabs, the gear for the settings tab.
    const auto icon = [&](size_t row) {
        const D2D1_RECT_F& r = rows[row];
        return D2D1_RECT_F{r.left + 4.0f, r.top + 2.0f, r.left + 34.0f, r.bottom - 2.0f};
    };
    EXPECT_GT(PixelsNear(picture, kFolderInk, icon(0)), 5) << "the folder glyph of the first tab";
    EXPECT_GT(PixelsNear(picture, kFolderInk, icon(1)), 5) << "the folder glyph of the split tab";
    EXPECT_GT(PixelsNear(picture, kGearInk, icon(2)), 5) << "the gear of the settings tab";
    EXPECT_EQ(PixelsNear(picture, kFolderInk, icon(2)), 0) << "no folder glyph on the settings tab";

    // The side texts at the right: "3 panes" on the split tab, nothing on the one-pane settings
    // tab, "Ctrl+T" on the new-tab item.
    const auto side = [&](size_t row) {
        const D2D1_RECT_F& r = rows[row];
        return D2D1_RECT_F{r.right - 80.0f, r.top + 4.0f, r.right - 4.0f, r.bottom - 4.0f};
    };
    EXPECT_GT(Ink(picture, ground, side(1)), 10) << "\"3 panes\" at the right";
    EXPECT_EQ(Ink(picture, ground, side(2), 2.5f), 0) << "a one-pane tab has no side text";
    EXPECT_GT(Ink(picture, ground, side(3)), 10) << "\"Ctrl+T\" at the right of the new-tab item";
}

}  // namespace
}  // namespace quorl
