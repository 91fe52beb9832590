#pragma once

// What a pane without rows says about its location, as data: the drawing of the empty state reads it,
// and so can a test, without drawing. Texts are string-table ids (0 for none).

#include <array>
#include <cstdint>
#include <string_view>

#include "ui/graphics/d2d1_declarations.h"

namespace quorl::ui {

struct PaneView;
struct Theme;

enum class EmptyStateLook : uint8_t {
    // Nothing: a folder still waiting for its first listing whose info area says why.
    kNothing,
    // The recent-changes view's status text, wrapped in the middle of the body.
    kChangesNote,
    // A title over stacked buttons that suggest a way out (a filter or search that matched nothing).
    kSuggestions,
    // The painter's icon tile alone.
    kIconTile,
    // A picture over a centred title, subtitle and, for a folder, the New folder button.
    kPicturePanel,
};

enum class EmptyStatePicture : uint8_t {
    kNone,
    kNoSelection,
    kRecentItems,
    kStarredItems,
    kEmptyFolder,
};

// One suggestion or the New folder button: its label, and the element and index the hit test gives it.
struct EmptyStateAction {
    int32_t label = 0;
    int32_t element = 0;
    int32_t index = 0;
    // Drawn dimmed and without hover when its command cannot run.
    bool enabled = true;
};

struct PaneEmptyStateContent {
    EmptyStateLook look = EmptyStateLook::kNothing;
    // Of the changes note, the text shown when the view has no status text.
    int32_t title = 0;
    int32_t subtitle = 0;
    EmptyStatePicture picture = EmptyStatePicture::kNone;
    // The picture's width over its height, for the panel's layout.
    float aspect = 0.0f;
    // The icon tile drawn instead when the picture cannot be drawn (kIconTile draws it at once); an
    // empty glyph means a folder, whose stand-in is the generic folder icon.
    std::wstring_view tileGlyph;
    int32_t tileTitle = 0;
    int32_t tileSubtitle = 0;
    // In the order drawn: suggestions of kSuggestions, or the New folder button of a folder panel.
    std::array<EmptyStateAction, 3> actions{};
    int32_t actionCount = 0;
};

// The empty state of a pane at `paneIndex`, chosen by the first case that fits: the recent-changes
// view, a name filter, a search, the Recycle Bin, the starred and recent lists, any other virtual
// location, and last a folder.
PaneEmptyStateContent ChoosePaneEmptyState(const PaneView& view, int32_t paneIndex);

// The opacity of the empty states' pictures: lighter on a light window background, whose red
// component is above one half, so that they do not outweigh the texts.
float EmptyStateIllustrationOpacity(const Theme& theme);

// The size at which the picture of illustration slot `slot` (MainRenderer::kIllustration...) is drawn
// centred in `rect`, in pixels at DPI scale `scale`: the empty folder and the collections up to
// 280 DIP wide whatever the rectangle's height, the other two as large as fit. Zero when there is
// no room.
D2D1_SIZE_F IllustrationDrawSize(int slot, const D2D1_RECT_F& rect, float scale);

}  // namespace quorl::ui
