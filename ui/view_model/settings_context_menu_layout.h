#pragma once

// The context-menu settings page (page 2): the intro and the two summary cards, the presets, the tabs
// of the menu kind being edited, one row per slot of that kind's own menu, the live preview with its
// "Restore order" button in the wide layout, and the link to the system context-menu page.

#include <cstdint>
#include <vector>

#include "ui/view_model/settings_layout.h"

namespace quorl::ui {

struct WindowViewModel;

// The page's content column is wide enough for the preview beside the rows from this width on.
inline constexpr float kMenuPreviewMinColumnDip = 700.0f;

// The presets laid out in menu_preset_buttons: the first three are buttons, the fourth ("Adjusted by
// hand") only marks a mask that matches none of them and is never hit.
inline constexpr int kMenuPresetCount = 4;
inline constexpr int kMenuPresetButtonCount = 3;

// The settings toggle a press on preset i (0 to 3) sends: 60, 61 or 62 for the three buttons, -1 for
// the fourth and anything else, which the hit test passes over.
int32_t MenuPresetToggleIndex(int preset);

// Whether the saved order of menu kind 0 to 2 differs from the kind's default: false for an empty
// saved order and for any other kind; otherwise true when the normalized order differs from the
// default order in length or in any place.
bool MenuOrderChanged(const WindowViewModel& vm, int kind);

// Lays out page 2 from y and returns the y below its content. The own-menu preview is 106 DIP high
// for the row buttons; for the two menus it ends 5 DIP and a 26 DIP footer below the last row that
// LayoutOwnMenuRows lays out for the current kind in its area (OwnMenuPreviewArea), so that the
// drawing, the hit test and the page agree on its height. The fixed entries of the item menu count,
// since the menu shows them whatever is switched off.
float LayoutSettingsContextMenu(SettingsLayout& out, const WindowViewModel& vm, float scale, float y,
                                const fluent::Painter* painter);

}  // namespace quorl::ui
