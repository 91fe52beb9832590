#pragma once

// What the settings hit-test tables share: a row of expectations (a laid-out rectangle and what its
// middle must hit), the middle of a rectangle, and a view model on one settings page.

#include <cstdint>
#include <string>

#include "ui/d2d1_declarations.h"
#include "ui/window_hit_test.h"
#include "ui/window_view_model.h"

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

inline WindowViewModel OnPage(int page) {
    WindowViewModel vm;
    vm.settings_shown = true;
    vm.settings_page = page;
    // Every collapsible section open, so that every control is laid out.
    vm.expanded_sections = 7;
    return vm;
}

}  // namespace quorl::ui::test_settings_hit
