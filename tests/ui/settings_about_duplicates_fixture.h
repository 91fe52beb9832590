#pragma once

// What the about and duplicate files page tests share: a window whose page column has a given width,
// whatever navigation column that window gets.

#include "tests/ui/settings_layout_fixture.h"

namespace quorl::ui {

// The client width in DIP whose page column is `columnDip` wide: the column is the content column
// less 40 DIP, and the navigation column is 64 DIP below a 760 DIP window, 200 DIP below 1000 DIP
// and 220 DIP from there on.
inline float ClientWidthForPageColumn(float columnDip) {
    if (columnDip + 40.0f + 64.0f < 760.0f) return columnDip + 40.0f + 64.0f;
    if (columnDip + 40.0f + 200.0f < 1000.0f) return columnDip + 40.0f + 200.0f;
    return columnDip + 40.0f + 220.0f;
}

// The page laid out in a window `heightDip` high whose column is `columnDip` wide.
inline SettingsLayout LayoutPageColumn(const WindowViewModel& vm, float columnDip, float heightDip, float s,
                                       const fluent::Painter* painter = nullptr) {
    return LayoutPage(vm, ClientWidthForPageColumn(columnDip), heightDip, s, painter);
}

// The first content y of a laid-out page: 64 DIP below the content's origin.
inline float FirstContentY(const SettingsLayout& layout, float s) { return layout.content_origin_y + 64.0f * s; }

}  // namespace quorl::ui
