#pragma once

// What lies under a point of the settings area, the part of a main window between the title bar and
// the window's bottom while the active pane shows a settings location. The page is laid out again
// for every call, from the same view model and renderer metrics the frame was drawn with, and its
// rectangles are tested in a fixed order: the status bar, the navigation column, the controls that
// several pages share, then the current page's own controls. A point on no control is
// PaneBackground, never None, so that the area never reads as the caption.

#include <cstdint>

#include "ui/graphics/d2d1_declarations.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/sys_ctx_view.h"

namespace quorl::ui {

class MainRenderer;
struct SettingsLayout;
struct SystemMenuEntryDetailsLayout;
struct WindowViewModel;

// The element under (x, y) of the settings area; `client` is {0, 0, client width, client height} in
// pixels and the point lies below the title band.
HitResult HitTestSettingsArea(MainRenderer& renderer, const WindowViewModel& vm, const D2D1_RECT_F& client, float x,
                              float y);

// The element codes of the system context-menu page (page 6), which the window hit test returns as
// SystemMenuElement with the code as its index.
namespace system_menu_hit {
inline constexpr int32_t kRefresh = 0;
inline constexpr int32_t kApply = 1;
inline constexpr int32_t kDiscard = 2;
inline constexpr int32_t kUndo = 3;
inline constexpr int32_t kActivityLog = 4;
inline constexpr int32_t kRestoreAll = 5;
inline constexpr int32_t kOwnMenuCard = 6;
inline constexpr int32_t kPreviewTab = 7;
inline constexpr int32_t kDetailsTab = 8;
inline constexpr int32_t kWindowsSwitch = 9;
inline constexpr int32_t kCopyPath = 10;
inline constexpr int32_t kOpenFolder = 11;
inline constexpr int32_t kOverviewRow = 12;
inline constexpr int32_t kQuorlSwitch = 13;
inline constexpr int32_t kDetailsLeftover = 14;
inline constexpr int32_t kCleanUp = 15;
// Followed by the chip, scene, row or button number.
inline constexpr int32_t kFilterChip = 20;
inline constexpr int32_t kSubScopeChip = 40;
inline constexpr int32_t kScene = 100;
inline constexpr int32_t kEntrySwitch = 1000;
inline constexpr int32_t kEntryRow = 3000;
inline constexpr int32_t kEntryMore = 5000;
inline constexpr int32_t kSketchEntry = 7000;
inline constexpr int32_t kSkipInQuorl = 9000;
inline constexpr int32_t kTurnOff = 9200;
inline constexpr int32_t kRestoreMark = 9400;
inline constexpr int32_t kEntryLeftover = 11000;
}  // namespace system_menu_hit

// The element of page 6 under (x, y) in a laid-out page, or -1 for none (the caller's
// PaneBackground). Undo and Restore all are laid out always but answer only while there is
// something to undo; a protected entry's switch, or the switch of one that Windows owns or that is
// a leftover, is not hit, and its row answers instead.
int32_t HitTestSystemMenuPage(const SettingsLayout& layout, const WindowViewModel& vm, float x, float y);

// The element of the selected entry's details block under (x, y), or -1.
int32_t HitTestSystemMenuEntryDetails(const SystemMenuEntryDetailsLayout& details, const SysCtxView& view, float x,
                                      float y);

}  // namespace quorl::ui
