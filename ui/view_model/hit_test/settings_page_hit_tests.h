#pragma once

// The hit orders of the settings pages, one function per page, for the settings area's hit test.
// Each takes the laid-out page and answers true with the element under the point, or false when
// the point lies on none of the page's own controls. Rectangles a page did not lay out are all zero
// and never hold a point, so an order may name controls that are shown only in some states.

#include <array>
#include <cstddef>
#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/rect_contains.h"

namespace quorl::ui {

class MainRenderer;
struct SettingsLayout;
struct WindowViewModel;

namespace settings_hit {

inline HitResult Element(ElementId element, int32_t index = -1, int32_t sub_index = -1) {
    HitResult hit;
    hit.element = element;
    hit.index = index;
    hit.sub_index = sub_index;
    return hit;
}

// The first rectangle of `rects` that holds the point, or -1.
template <size_t N>
int32_t First(const std::array<D2D1_RECT_F, N>& rects, float x, float y) {
    for (size_t i = 0; i < N; ++i) {
        if (RectContains(rects[i], x, y)) return static_cast<int32_t>(i);
    }
    return -1;
}

// `element` with the index of the first rectangle of `rects` that holds the point.
template <size_t N>
bool Segments(const std::array<D2D1_RECT_F, N>& rects, ElementId element, float x, float y, HitResult& out) {
    const int32_t i = First(rects, x, y);
    if (i < 0) return false;
    out = Element(element, i);
    return true;
}

inline bool One(const D2D1_RECT_F& rect, ElementId element, int32_t index, float x, float y, HitResult& out) {
    if (!RectContains(rect, x, y)) return false;
    out = Element(element, index);
    return true;
}

// The settings switch `id` in its rectangle, only while the frame record says its work is built: one
// that is not takes no press or hover.
bool Switch(const WindowViewModel& vm, const D2D1_RECT_F& rect, int32_t id, float x, float y, HitResult& out);

}  // namespace settings_hit

// Page 0, general; `scale` is the layout's.
bool HitTestGeneralPage(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                        HitResult& out);
// Page 1, search and indexing.
bool HitTestIndexPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out);
// Page 2, the context menu with the live preview of the own menu.
bool HitTestContextMenuPage(const SettingsLayout& layout, const WindowViewModel& vm, float scale, float x, float y,
                            HitResult& out);
// Page 3, about and diagnostics.
bool HitTestAboutPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out);
// Page 4, duplicate files.
bool HitTestDuplicatesPage(const SettingsLayout& layout, float x, float y, HitResult& out);
// Page 5, preview packs.
bool HitTestPacksPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y, HitResult& out);

}  // namespace quorl::ui
