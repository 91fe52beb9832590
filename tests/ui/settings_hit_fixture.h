#pragma once

// What the settings hit-test tables share: a row of expectations (a laid-out rectangle and what its
// middle must hit) and the middle of a rectangle; the frame record of a settings page comes from
// the layout fixture.

#include <cstdint>
#include <string>

#include "tests/ui/settings_layout_fixture.h"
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

}  // namespace quorl::ui::test_settings_hit
