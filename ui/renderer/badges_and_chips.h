#pragma once

// What the item painters share beside the name line: the overlays of a thumbnail (the icon of the
// application that opens the file, on a plate in the lower right corner, and the dark badge in the
// lower left corner that marks videos, with their duration on large thumbnails, and animated GIF
// images), the text of the type chip in the details view's Type column with the test that marks
// temporary and backup types, and the lists of extensions these decide by. The drawing itself is
// MainRenderer::DrawTypeBadge, DrawItemName, TypeChipWidth and DrawChipText.

#include <d2d1.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "ui/graphics/popup_window.h"

namespace quorl::ui {

// Programs and installers: their icon is their own, so their thumbnails carry no overlays.
inline constexpr std::wstring_view kNoOverlayExtensions[] = {L".exe", L".msi", L".scr", L".com", L".appx", L".msix"};
inline constexpr std::wstring_view kVideoExtensions[] = {
    L".mp4", L".m4v", L".mov", L".mkv", L".webm", L".avi", L".wmv", L".flv", L".mpg",
    L".mpeg", L".ts",  L".mts", L".m2ts", L".3gp", L".3g2", L".asf", L".vob", L".ogv"};
inline constexpr std::wstring_view kAnimatedImageExtensions[] = {L".gif"};

// Whether the name's extension (its dot included, as PathFindExtensionW finds it) is one of the
// list, in any case; false for a name without one.
bool HasExtensionIn(std::wstring_view name, std::span<const std::wstring_view> extensions);

// A media duration in milliseconds, rounded to whole seconds: "m:ss", or "h:mm:ss" from an hour on.
std::wstring MediaDurationText(uint32_t milliseconds);

// The kinds of media badge.
inline constexpr int32_t kNoMediaBadge = 0;
inline constexpr int32_t kVideoBadge = 1;
inline constexpr int32_t kAnimatedImageBadge = 2;

// Where the overlays of one thumbnail go, in pixels.
struct TypeBadgeLayout {
    // Whether the thumbnail gets overlays at all: its box is at least 40 DIP, the image at least
    // 20 DIP each way, and the file is no program.
    bool shown = false;
    // The side of the application icon to ask for, in whole pixels.
    float appIconPixels = 0.0f;
    // With an application icon: its rectangle, and the plate around it with the plate's radius (the
    // plate's shadow is the same shape one pixel, or one DIP, lower).
    bool appIcon = false;
    D2D1_RECT_F appIconRect{};
    D2D1_RECT_F plate{};
    float plateRadius = 0.0f;
    // kNoMediaBadge, kVideoBadge or kAnimatedImageBadge; the badge is drawn only when it fits.
    int32_t media = kNoMediaBadge;
    bool mediaBadge = false;
    D2D1_RECT_F badge{};
    float badgeRadius = 0.0f;
    // A video's play triangle: the top-left corner of its unit square scaled by glyphSize.
    bool playGlyph = false;
    D2D1_POINT_2F glyphOrigin{};
    float glyphSize = 0.0f;
    // "GIF", the duration, or empty; drawn into textBox.
    std::wstring text;
    D2D1_RECT_F textBox{};
};

// The overlays of the thumbnail of `name` whose image covers `image` inside a thumbnail box of side
// `boxSide` (both pixels), with `appIcon` telling whether an application icon is drawn and the
// media duration (0 when not known). `smallTextWidth` measures the badge text in the 12 DIP format.
TypeBadgeLayout LayoutTypeBadge(std::wstring_view name, const D2D1_RECT_F& image, float boxSide, uint32_t durationMs,
                                float scale, bool appIcon, const TextWidthMeasure& smallTextWidth);

// An application icon for the plate of a thumbnail, and whether it needs a dark plate behind it.
struct AppIconPlate {
    ID2D1Bitmap* bitmap = nullptr;
    bool darkPlate = false;
};

// The label of a file's type chip: its extension of 1 to 6 letters or digits in capitals ("XLSX"
// for report.xlsx, "GZ" for archive.tar.gz); empty for folders, names without an extension or with
// a leading dot only, and extensions that are longer or hold another character.
std::wstring TypeChipText(std::wstring_view name, bool isDirectory);

// Whether a type label, in any case, names a temporary or backup file ("bak", "tmp", "sv$",
// "crdownload", ...); such chips have colours of their own.
bool IsTempOrBackupExtension(std::wstring_view text);

}  // namespace quorl::ui
