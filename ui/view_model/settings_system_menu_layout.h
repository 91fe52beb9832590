#pragma once

// Where everything of the system context-menu editor page (settings page 6) lies: the top row with
// the intro and the Undo, Activity log and Restore all… buttons, the two page cards, the message
// banner, the scene column, the entry list (or the overview), the side panel of a wide page and
// the apply bar. The settings drawing and the window hit test lay the page out from the same frame
// record, so they agree on every rectangle; nothing here draws or changes the editor.

#include <string_view>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/settings_system_menu_texts.h"
#include "ui/view_model/sys_ctx_view.h"
#include "ui/view_model/system_menu_page_layout.h"

namespace quorl::ui {

namespace fluent {
class Painter;
}
struct SettingsLayout;
struct WindowViewModel;

// Lays the page out into `layout.system_menu_layout` from `top` inside the layout's content column
// and returns the bottom of the page's content. The editor's view is the one the frame record
// shares; without it only the top row and the page cards are placed. Without a painter every text
// takes its fixed fallback size.
float LayoutSystemMenuPage(SettingsLayout& layout, const WindowViewModel& vm, float s, float top,
                           const fluent::Painter* painter);

// Lays out the details of one entry between `left` and `right` from `top` and returns their bottom;
// `inlineMode` is the narrow page's form under the entry's row (a lower header).
float LayoutSystemMenuEntryDetails(SystemMenuEntryDetailsLayout& out, const SysCtxView::Entry& entry, float left,
                                   float right, float top, const fluent::Painter* painter, float s, bool inlineMode);

// Lays out the overview (the stats tiles, the slow extensions, the foreign marks and the journal)
// between `left` and `right` from `top` and returns its bottom.
float LayoutSystemMenuOverview(SystemMenuOverviewLayout& out, const SysCtxView& view, float left, float right,
                               float top, const fluent::Painter* painter, float s);

// The page's measurements with their fallbacks, shared by the page, its details and its overview.
namespace system_menu_measure {

// A chip's width for a text: the painter's, or `perCharDip` per character and 14 DIP without one.
float ChipWidth(const fluent::Painter* painter, std::wstring_view text, float perCharDip, float s);
// A button's width for a text and its glyph (may be empty): the painter's, or `fallbackDip`.
float ButtonWidth(const fluent::Painter* painter, std::wstring_view text, std::wstring_view glyph, float fallbackDip,
                  float s);
// The height of small text wrapped at `width`: the painter's, or 36 DIP without one; never below
// 18 DIP, and exactly 18 DIP for an empty text.
float WrappedHeight(const fluent::Painter* painter, std::wstring_view text, float width, float s);

}  // namespace system_menu_measure

}  // namespace quorl::ui
