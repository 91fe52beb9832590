#pragma once

// What the settings hit-test tables share: a row of expectations (a laid-out rectangle and what its
// middle must hit), the middle of a rectangle, and a fixture that lays a settings page out as the
// window hit test lays it out and hits it through the settings area's hit rules. The frame record
// of a settings page comes from the layout fixture.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/renderer/renderer_geometry_fixture.h"
#include "tests/ui/view_model/settings_layout_fixture.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/settings_layout.h"
#include "ui/view_model/hit_test/settings_hit_test.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui::test_settings_hit {

struct Expected {
    std::string name;
    D2D1_RECT_F rect;
    ElementId element;
    int32_t index;
    int32_t sub_index = -1;
};

inline float MidX(const D2D1_RECT_F& r) { return (r.left + r.right) / 2.0f; }
inline float MidY(const D2D1_RECT_F& r) { return (r.top + r.bottom) / 2.0f; }

// A window of width_ × height_ pixels at the renderer's scale, without a drawing device. Its page is
// laid out as the hit test lays it out: with the renderer's scale, bars and settings painter (none
// without a device, so every text takes its fallback size).
class SettingsHitFixture : public RendererGeometryTest {
protected:
    static constexpr float kWindowWidth = 1280.0f;
    static constexpr float kWindowHeight = 900.0f;

    D2D1_RECT_F Client() const { return D2D1_RECT_F{0.0f, 0.0f, width_, height_}; }

    // The page laid out in the window as it stands.
    SettingsLayout Layout(const WindowViewModel& vm) const {
        SettingsLayout layout;
        LayoutSettingsPage(layout, vm, Client(), renderer_.scale, renderer_.titleBarHeight, renderer_.statusBarHeight,
                           renderer_.SettingsPainter());
        return layout;
    }

    // Makes the window tall enough to hold the whole page (as the page lays out in a window
    // kWindowHeight high) and lays the page out there; the window keeps that height.
    SettingsLayout LayoutWhole(const WindowViewModel& vm) {
        height_ = kWindowHeight;
        const SettingsLayout first = Layout(vm);
        height_ = first.content_height + renderer_.titleBarHeight + renderer_.statusBarHeight + 10.0f;
        return Layout(vm);
    }

    // The page's own rules below the title band (the window hit test leaves them out while the frame
    // draws no page), the window's above it.
    HitResult Hit(const WindowViewModel& vm, float x, float y) {
        if (vm.settings_shown && y >= renderer_.titleBarHeight) {
            return HitTestSettingsArea(renderer_, vm, Client(), x, y);
        }
        return HitTestWindow(renderer_, vm, Client(), x, y);
    }
    ElementId At(const WindowViewModel& vm, const D2D1_RECT_F& r) { return Hit(vm, MidX(r), MidY(r)).element; }

    // Every expected control is laid out, and its middle gives its element, index and sub-index.
    void ExpectAll(const WindowViewModel& vm, const std::vector<Expected>& cases) {
        for (const Expected& c : cases) {
            ASSERT_LT(c.rect.left, c.rect.right) << c.name << " is laid out";
            const HitResult hit = Hit(vm, MidX(c.rect), MidY(c.rect));
            EXPECT_EQ(hit.element, c.element) << c.name;
            EXPECT_EQ(hit.index, c.index) << c.name;
            EXPECT_EQ(hit.sub_index, c.sub_index) << c.name;
        }
    }

    float width_ = kWindowWidth;
    float height_ = kWindowHeight;
};

}  // namespace quorl::ui::test_settings_hit
