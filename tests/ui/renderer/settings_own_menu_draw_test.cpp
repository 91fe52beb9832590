// The card of the program's own menu on the context-menu settings page, drawn in a real window and
// read back: the preset that the hidden commands match is the one outlined in the accent, and a set
// of commands adjusted by hand marks the fourth, "Adjusted by hand"; an entry row's switch is drawn
// disabled unless the frame record says its work is built.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/ui_language.h"
#include "tests/support/frame_colours.h"
#include "tests/support/render_harness.h"
#include "ui/graphics/theme.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/own_menu_commands.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

constexpr int kOwnMenuWindowWidth = 1100;
constexpr int kOwnMenuWindowHeight = 760;

// Pixels of the rectangle close to the colour.
int PixelsNear(const test::Pixels& pixels, const D2D1_RECT_F& rect, uint32_t rgb) {
    int count = 0;
    for (int y = static_cast<int>(rect.top); y < static_cast<int>(rect.bottom); ++y) {
        for (int x = static_cast<int>(rect.left); x < static_cast<int>(rect.right); ++x) {
            if (test::NearRgb(pixels.At(x, y), rgb, 40)) ++count;
        }
    }
    return count;
}

class OwnMenuCardDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        com_ = std::make_unique<test::ComApartment>();
        window_ = std::make_unique<test::RenderWindow>(kOwnMenuWindowWidth, kOwnMenuWindowHeight);
        services_ = std::make_unique<PreviewCacheBundle>();
        InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    }
    static void TearDownTestSuite() {
        services_.reset();
        window_.reset();
        com_.reset();
    }
    void SetUp() override {
        ASSERT_TRUE(window_ && window_->Ready()) << (window_ ? window_->Compositor().lastError : std::wstring());
        renderer_ = std::make_unique<MainRenderer>(*services_);
        renderer_->SetDpiScale(1.0f);
        renderer_->AttachCompositor(&window_->Compositor());
        theme_ = BuildTheme(false, test::kTestAccent);
    }
    void TearDown() override {
        if (renderer_) renderer_->AttachCompositor(nullptr);
    }

    // The frame record of the context-menu page with the hidden-command mask.
    static WindowViewModel PageModel(uint32_t hiddenMask) {
        WindowViewModel vm;
        vm.settings_shown = true;
        vm.settings_page = kSettingsPageContextMenu;
        vm.own_items_disabled_mask = hiddenMask;
        return vm;
    }

    // The context-menu page with the hidden-command mask, drawn as a frame, and where its presets lie.
    test::Pixels DrawPage(uint32_t hiddenMask, SettingsLayout& layout) { return DrawPage(PageModel(hiddenMask), layout); }

    test::Pixels DrawPage(const WindowViewModel& vm, SettingsLayout& layout) {
        const D2D1_RECT_F client{0.0f, 0.0f, static_cast<float>(kOwnMenuWindowWidth),
                                 static_cast<float>(kOwnMenuWindowHeight)};
        const HRESULT hr = window_->Draw([&](ID2D1DeviceContext* dc) {
            dc->Clear(theme_.background);
            renderer_->DrawFrame(vm, client, theme_);
        });
        EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        LayoutSettingsPage(layout, vm, client, renderer_->scale, renderer_->titleBarHeight, renderer_->statusBarHeight,
                           renderer_->SettingsPainter());
        return window_->ReadBack();
    }

    static inline std::unique_ptr<test::ComApartment> com_;
    static inline std::unique_ptr<test::RenderWindow> window_;
    static inline std::unique_ptr<PreviewCacheBundle> services_;
    std::unique_ptr<MainRenderer> renderer_;
    Theme theme_{};
};

TEST_F(OwnMenuCardDrawTest, OnlyThePresetTheMaskMatchesIsOutlinedInTheAccent) {
    const struct {
        const char* name;
        uint32_t mask;
        int preset;
    } rows[] = {
        {"Everyday only", 0x1DFD, 0},
        {"Hide rarely used", 0x1A0, 1},
        {"Show all", 0, 2},
        {"adjusted by hand", 1u << app::kOwnSort, 3},
        {"a preset with an unused high bit", 0x1A0 | (1u << 30), 1},
    };
    const uint32_t accent = test::ToRgb(theme_.accent);
    for (const auto& row : rows) {
        SettingsLayout layout;
        const test::Pixels pixels = DrawPage(row.mask, layout);
        ASSERT_FALSE(pixels.Empty());
        for (int chip = 0; chip < 4; ++chip) {
            const D2D1_RECT_F& rect = layout.menu_preset_buttons[static_cast<size_t>(chip)];
            ASSERT_GT(rect.right, rect.left) << row.name << ": chip " << chip << " is not laid out";
            const int accentPixels = PixelsNear(pixels, rect, accent);
            if (chip == row.preset) {
                EXPECT_GT(accentPixels, 100) << row.name << ": the current chip " << chip << " has no accent outline";
            } else {
                EXPECT_EQ(accentPixels, 0) << row.name << ": chip " << chip << " is drawn as current";
            }
        }
    }
}

TEST_F(OwnMenuCardDrawTest, AnEntrySwitchIsDrawnInTheAccentOnlyWhileItsWorkIsBuilt) {
    WindowViewModel vm = PageModel(0);
    // The 22 own commands, every one shown, so every switch of the item menu is on.
    vm.context_menu_entries.resize(app::kOwnMenuCommandCount);
    for (ContextMenuEntryRow& entry : vm.context_menu_entries) entry.enabled = true;
    const uint32_t accent = test::ToRgb(theme_.accent);
    for (const bool built : {true, false}) {
        vm.settings_switches_built.reset();
        if (built) vm.settings_switches_built.set(static_cast<size_t>(kSettingsEntrySwitchFirst));
        SettingsLayout layout;
        const test::Pixels pixels = DrawPage(vm, layout);
        ASSERT_FALSE(pixels.Empty());
        int rows = 0;
        for (const D2D1_RECT_F& row : layout.menu_entry_rows) {
            if (!(row.right > row.left) || row.bottom > static_cast<float>(kOwnMenuWindowHeight)) continue;
            ++rows;
            const D2D1_RECT_F toggle{row.right - 50.0f, row.top, row.right + 2.0f, row.bottom};
            const int accentPixels = PixelsNear(pixels, toggle, accent);
            if (built) {
                EXPECT_GT(accentPixels, 100) << "row " << rows << ": a switch that works is on in the accent";
            } else {
                EXPECT_EQ(accentPixels, 0) << "row " << rows << ": a switch that does nothing is drawn disabled";
            }
        }
        EXPECT_GT(rows, 3) << "entry rows within the window";
    }
}

}  // namespace
}  // namespace quorl::ui
