// The pictures of single items: the shell's icon with the generic folder and file icons in its place
// while it loads, the glyph of an entry that is gone, thumbnails from the preview clients, the link
// badge that widens to show where a link points, the full name of the selected icon, and the shield
// of protected system entries.

#include "ui/renderer/item_icons.h"

#include <windows.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/icon_names.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/text_fitting.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/fluent/painter_colours.h"

namespace quorl::ui {

using Microsoft::WRL::ComPtr;

namespace {

using fluent::paint_colours::Luminance;
using fluent::paint_colours::WithAlpha;

// Gates folder thumbnails in DrawItemThumbnail: in the other view modes a folder keeps its icon.
bool IsLargeIconMode(ViewMode mode) {
    return mode == ViewMode::kExtraLargeIcons || mode == ViewMode::kLargeIcons || mode == ViewMode::kMediumIcons;
}

}  // namespace

// Rounds the side to whole pixels, raises it to a floor for modes 0 to 2 and keeps the result
// within 32 to 512. A side of 96.4 gives 256 in mode 1, 128 in mode 2 and 96 in mode 3; a side of
// 600 gives 512 in any mode.
int ThumbnailPixelSize(uint8_t mode, float side) {
    long n = std::lround(side);
    if (mode < 2) {
        n = std::max(n, 256L);
    } else if (mode == 2) {
        n = std::max(n, 128L);
    }
    if (n >= 513) return 512;
    return n >= 32 ? static_cast<int>(n) : 32;
}

// Rounds the longer side up to one of four sizes, so a rectangle that changes a little keeps
// asking for the same picture. 100 by 80 gives 128, exactly 256 stays 256, and anything above that
// gives 512, even when the rectangle is larger.
int32_t FolderThumbnailBucket(const D2D1_RECT_F& rect) {
    const float longer = std::max(rect.right - rect.left, rect.bottom - rect.top);
    if (longer <= 64.0f) return 64;
    if (longer <= 128.0f) return 128;
    if (longer <= 256.0f) return 256;
    return 512;
}

// Goes by length and the place of the colon: "C:\" has three units with the colon at index 1, and
// "\\?\C:\" has seven with it at index 5. "C:" without its separator does not count.
bool IsDriveRootPath(std::wstring_view path) {
    if (path.size() == 3) return path[1] == L':';
    return path.size() == 7 && path.starts_with(L"\\\\?\\") && path[5] == L':';
}

// Below 32 DIP the badge is half the side, held to 7 to 11 DIP and rounded to whole pixels; from
// 32 DIP it is 0.3 of the side, held to 11 to 22 DIP. At scale 1 a side of 16 gives 8, 48 gives
// 14.4 and 96 gives 22. Both rules give 11 around 32, so the badge does not jump there.
float LinkBadgeSize(float side, float s) {
    float badge = 0.0f;
    if (side < 32.0f * s) {
        badge = std::round(std::clamp(0.5f * side, 7.0f * s, 11.0f * s));
    } else {
        badge = std::clamp(0.3f * side, 11.0f * s, 22.0f * s);
    }
    // The lower bounds can exceed a tiny icon: at scale 1 a side of 5 would get a badge of 7
    // without this.
    return std::min(badge, side);
}

// Keeps everything up to and including the last separator, so "C:\Docs\a.txt" becomes "C:\Docs\".
// A target without a separator comes back whole.
std::wstring LinkTargetFolderText(const std::wstring& target) {
    // Must come before the separator search, which would cut a web address at its last slash.
    if (target.find(L"://") != std::wstring::npos) return target;
    const size_t last = target.find_last_of(L"\\/");
    if (last == std::wstring::npos) return target;
    return target.substr(0, last + 1);
}

// Draws a disc, its ring and then the shield with one brush that is recoloured between the steps.
// The disc's diameter is 42 % of the icon's shorter side, held to 11 to 18 DIP. Its centre lies a
// quarter of the diameter inside the lower right corner, so the disc reaches a quarter beyond the
// icon: for a side of 32 at scale 1 the diameter is 13.44 and the overhang 3.36.
void DrawSystemItemShield(ID2D1DeviceContext* dc, const D2D1_RECT_F& iconRect, float scale, const Theme& theme) {
    if (!dc) return;
    const float side = std::min(iconRect.right - iconRect.left, iconRect.bottom - iconRect.top);
    // Written as a negation so that a NaN side stops here as well as an empty or inverted
    // rectangle.
    if (!(side > 0.0f)) return;
    const float c = std::clamp(side * 0.42f, 11.0f * scale, 18.0f * scale);
    const D2D1_POINT_2F centre{iconRect.right - c / 4.0f, iconRect.bottom - c / 4.0f};

    ComPtr<ID2D1SolidColorBrush> brush;
    if (FAILED(dc->CreateSolidColorBrush(WithAlpha(ThemeColour(theme, 18), 1.0f), &brush))) return;
    const D2D1_ELLIPSE disc{centre, c / 2.0f, c / 2.0f};
    dc->FillEllipse(disc, brush.Get());
    D2D1_COLOR_F ring = ThemeColour(theme, 1);
    ring.a *= 0.16f;
    brush->SetColor(ring);
    dc->DrawEllipse(disc, brush.Get(), std::max(scale, 1.0f));

    // The shield in a 12-unit box centred on the disc.
    ComPtr<ID2D1Factory> factory;
    // The geometry has to come from the context's own factory, because Direct2D does not draw
    // resources of one factory on a context of another.
    dc->GetFactory(&factory);
    ComPtr<ID2D1PathGeometry> shield;
    ComPtr<ID2D1GeometrySink> sink;
    if (!factory || FAILED(factory->CreatePathGeometry(&shield)) || FAILED(shield->Open(&sink))) return;
    // The 12 units span 62 % of the disc, which leaves a margin around the shield: a disc of 13.44
    // pixels gives a box of about 8.3.
    const float u = c * 0.62f / 12.0f;
    const float ox = centre.x - 6.0f * u;
    const float oy = centre.y - 6.0f * u;
    const auto at = [&](float x, float y) { return D2D1_POINT_2F{ox + x * u, oy + y * u}; };
    sink->BeginFigure(at(6.0f, 0.8f), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(at(10.4f, 2.4f));
    sink->AddLine(at(10.4f, 5.7f));
    sink->AddBezier(D2D1_BEZIER_SEGMENT{at(10.4f, 8.5f), at(8.5f, 10.5f), at(6.0f, 11.2f)});
    sink->AddBezier(D2D1_BEZIER_SEGMENT{at(3.5f, 10.5f), at(1.6f, 8.5f), at(1.6f, 5.7f)});
    sink->AddLine(at(1.6f, 2.4f));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // A path geometry can be filled only once its sink has closed successfully; on failure the
    // disc stays without a shield.
    if (FAILED(sink->Close())) return;
    brush->SetColor(ThemeColour(theme, 2));
    dc->FillGeometry(shield.Get(), brush.Get());
}

// Tries three pictures in order: the drawn glyph for a flagged entry, which never asks the shell,
// then the shell's icon, then a generic one when DrawIcon returns false.
void MainRenderer::DrawItemIcon(const RowPresentation& row, float x, float y, float side, const Theme& theme,
                                float opacity) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    if (row.entry_flag) {
        // A box with a minus sign: the entry is gone, so the shell has no icon to give.
        D2D1_COLOR_F ink = ThemeColour(theme, 2);
        ink.a *= 0.65f * opacity;
        ID2D1SolidColorBrush* brush = SolidBrush(removedGlyphBrush, ink);
        if (!brush) return;
        // 4.5 % of the side but at least one pixel: a side of 16 would give 0.72 and a faint line,
        // while 96 gives 4.32.
        const float stroke = std::max(0.045f * side, 1.0f);
        const float inset = 0.2f * side;
        const float radius = 0.04f * side;
        dc->DrawRoundedRectangle(
            D2D1::RoundedRect(D2D1::RectF(x + inset, y + inset, x + side - inset, y + side - inset), radius, radius),
            brush, stroke);
        dc->DrawLine(D2D1::Point2F(x + 0.36f * side, y + 0.5f * side), D2D1::Point2F(x + 0.64f * side, y + 0.5f * side),
                     brush, stroke);
        return;
    }
    const D2D1_RECT_F square{x, y, x + side, y + side};
    if (shellIcons.DrawIcon(dc, square, row.path, row.name, row.is_folder, opacity)) return;
    if (row.is_folder) {
        DrawGenericFolderIcon(x, y, side, opacity);
    } else {
        DrawGenericFileIcon(x, y, side, opacity);
    }
}

// The result of DrawIcon is dropped, as this is the last fallback: if it draws nothing, the place
// stays empty.
void MainRenderer::DrawGenericFolderIcon(float x, float y, float side, float opacity) {
    if (!compositor || !compositor->deviceContext) return;
    shellIcons.DrawIcon(compositor->deviceContext.Get(), D2D1_RECT_F{x, y, x + side, y + side}, L"", L"", true,
                        opacity);
}

void MainRenderer::DrawGenericFileIcon(float x, float y, float side, float opacity) {
    if (!compositor || !compositor->deviceContext) return;
    shellIcons.DrawIcon(compositor->deviceContext.Get(), D2D1_RECT_F{x, y, x + side, y + side}, L"", L"", false,
                        opacity);
}

// Files go to the thumbnail client at the caller's pixelSize; folders ignore that size and take
// their bucket from the rectangle. The folder path never passes mediaInfo on, so the caller has to
// give it a starting value.
int MainRenderer::DrawItemThumbnail(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const RowPresentation& row,
                                    ViewMode mode, uint32_t thumbnailSource, int pixelSize, float opacity, bool flag,
                                    D2D1_RECT_F* covered, uint32_t* mediaInfo) {
    if (!row.is_folder) {
        return thumbnails.DrawThumbnail(dc, rect, row.path, row.attributes, pixelSize, thumbnailSource, row.modified,
                                        row.size, opacity, flag, covered, mediaInfo);
    }
    // Links, entries that are gone, online-only folders and drive roots keep their icons: their
    // contents are elsewhere, missing or would have to be downloaded.
    if (!folderThumbnailsEnabled || !IsLargeIconMode(mode) || row.link_kind != 0 || row.entry_flag ||
        row.recall_on_access || IsDriveRootPath(row.path) || highContrast) {
        // Returns before the folder client is asked, so no work is started for such a folder, and
        // `covered` is left as the caller set it.
        return preview::kThumbnailNotApplicable;
    }
    return folderThumbnails.DrawFolderThumbnail(dc, rect, row.path, row.attributes, FolderThumbnailBucket(rect),
                                                thumbnailSource, row.modified, row.size, opacity, flag, covered,
                                                mode == ViewMode::kMediumIcons);
}

// Builds the arrow on first use and keeps it; the member owns the geometry and callers borrow the
// pointer. It is stored only after Close succeeds, so a failed attempt is made again at the next
// call. The coordinates belong to a 16-unit box, which DrawLinkBadge scales to its badge.
ID2D1PathGeometry* MainRenderer::LinkArrow() {
    if (linkArrow) return linkArrow.Get();
    if (!compositor || !compositor->d2dFactory) return nullptr;
    ComPtr<ID2D1PathGeometry> arrow;
    ComPtr<ID2D1GeometrySink> sink;
    if (FAILED(compositor->d2dFactory->CreatePathGeometry(&arrow)) || FAILED(arrow->Open(&sink))) return nullptr;
    // A curved arrow that rises from the lower left and points to the right.
    sink->BeginFigure(D2D1::Point2F(3.2f, 12.4f), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(3.0f, 8.1f), D2D1::Point2F(5.1f, 5.7f), D2D1::Point2F(9.0f, 5.7f)));
    sink->AddLine(D2D1::Point2F(9.0f, 3.2f));
    sink->AddLine(D2D1::Point2F(13.0f, 7.0f));
    sink->AddLine(D2D1::Point2F(9.0f, 10.8f));
    sink->AddLine(D2D1::Point2F(9.0f, 8.3f));
    sink->AddBezier(D2D1::BezierSegment(D2D1::Point2F(6.2f, 8.3f), D2D1::Point2F(4.5f, 9.7f), D2D1::Point2F(3.2f, 12.4f)));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    if (FAILED(sink->Close())) return nullptr;
    linkArrow = std::move(arrow);
    return linkArrow.Get();
}

// Places the badge in the lower left of `box`, or of the icon's square when that is null, and
// widens it to the right as `reveal` goes from 0 to 1. With a badge of 11 and text needing 100
// pixels, a reveal of 0.5 makes it 61 wide.
void MainRenderer::DrawLinkBadge(float x, float y, float side, const Theme& theme, float opacity,
                                 std::wstring_view text, float reveal, float textLimit, const D2D1_RECT_F* box) {
    if (!compositor || !compositor->deviceContext || !(side > 0.0f) || !(opacity > 0.0f)) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    ID2D1PathGeometry* arrow = LinkArrow();
    if (!arrow) return;
    const float s = scale;
    const bool small = side < 32.0f * s;
    const float b = LinkBadgeSize(side, s);
    const D2D1_RECT_F room = box ? *box : D2D1_RECT_F{x, y, x + side, y + side};

    IDWriteTextFormat* format = compositor->smallFormat.Get();
    const float textWidth =
        text.empty() || !format ? 0.0f : CachedTextWidth(compositor, format, text) + 8.0f * s;
    // The room right of the round part, never negative: with room.left 10, a badge of 11 and a
    // limit of 100 it is 79, and with a limit of 15 it is 0.
    const float space = std::max(textLimit, room.left + b) - room.left - b;
    const float k = std::clamp(reveal, 0.0f, 1.0f);
    const D2D1_RECT_F badge{room.left, std::max(room.bottom - b, room.top),
                            room.left + b + k * std::max(std::min(textWidth, space), 0.0f), room.bottom};

    const D2D1_COLOR_F base = highContrast ? ThemeColour(theme, 0) : ThemeColour(theme, 23);
    D2D1_COLOR_F ink = D2D1::ColorF(1.0f, 1.0f, 1.0f);
    if (highContrast) {
        // White would be hard to read on a light accent, so the ink turns dark blue above this
        // luminance.
        ink = ThemeColour(theme, 1);
    } else if (Luminance(base) > 0.62f) {
        ink = D2D1::ColorF(21 / 255.0f, 37 / 255.0f, 59 / 255.0f);
    }

    // The shared brush keeps the colour its other users left in it.
    const bool hadBrush = badgeBrush != nullptr;
    const D2D1_COLOR_F entryColour = hadBrush ? badgeBrush->GetColor() : D2D1_COLOR_F{};
    ID2D1SolidColorBrush* brush = SolidBrush(badgeBrush, WithAlpha(ThemeColour(theme, 0), opacity));
    if (!brush) return;
    const D2D1_ROUNDED_RECT pill = D2D1::RoundedRect(badge, b / 2.0f, b / 2.0f);
    // The outline goes first and the fill then covers its inner half, so at full opacity half the
    // stroke remains as a rim between badge and picture.
    dc->DrawRoundedRectangle(pill, brush, (small ? 1.0f : 2.0f) * s);
    brush->SetColor(WithAlpha(base, opacity));
    dc->FillRoundedRectangle(pill, brush);

    brush->SetColor(WithAlpha(ink, opacity));
    D2D1_MATRIX_3X2_F saved;
    dc->GetTransform(&saved);
    // The arrow's 16 units take 80 % of the badge, with a 10 % margin on each side: a badge of 20
    // gives a factor of 1 and an offset of 2.
    const float k2 = 0.8f * b / 16.0f;
    // Scale, then move, then the caller's transform, so the arrow follows whatever offset the
    // caller has set.
    dc->SetTransform(D2D1::Matrix3x2F::Scale(k2, k2) *
                     D2D1::Matrix3x2F::Translation(badge.left + 0.1f * b, badge.top + 0.1f * b) * saved);
    dc->FillGeometry(arrow, brush);
    dc->SetTransform(saved);

    // Of the 8 DIP added to the measured text, 4 are kept free at the right end and 4 remain as
    // slack, so a fully revealed text that has the room is not shortened.
    const float width = badge.right - badge.left - b - 4.0f * s;
    if (width > 4.0f * s && !text.empty() && format) {
        dc->PushAxisAlignedClip(badge, D2D1_ANTIALIAS_MODE_ALIASED);
        const DWRITE_PARAGRAPH_ALIGNMENT paragraph = format->GetParagraphAlignment();
        // The format is shared through the compositor, so its alignment is changed just for this
        // text and put back below; an early return in between would leave other text centred.
        format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        brush->SetColor(WithAlpha(ink, opacity * k));
        const auto measure = [&](std::wstring_view part) { return CachedTextWidth(compositor, format, part); };
        const FittedPath fitted = FitPathParts(text, width, measure);
        DrawTrimmedText(dc, compositor->dwriteFactory.Get(), format, brush, fitted.folderPart + fitted.namePart,
                        badge.left + b, badge.top, width, b);
        format->SetParagraphAlignment(paragraph);
        dc->PopAxisAlignedClip();
    }
    if (hadBrush) brush->SetColor(entryColour);
}

// Wraps the name into up to six lines, measures it and sizes a box to it, then paints fill,
// border, match highlights and text in that order, each over the last.
void MainRenderer::DrawExpandedItemName(const std::wstring& name, const D2D1_RECT_F& area, const D2D1_COLOR_F& colour,
                                        const Theme& theme, const std::vector<HighlightRange>& ranges,
                                        bool activePane) {
    if (!compositor || !compositor->deviceContext || !compositor->dwriteFactory || name.empty()) return;
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    if (!format) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float s = scale;
    const float width = std::max(area.right - area.left, 1.0f);
    const FittedIconName fitted =
        FitIconName(compositor, compositor->dwriteFactory.Get(), format, name, width, 6, ranges);

    ComPtr<IDWriteTextLayout> layout;
    if (FAILED(compositor->dwriteFactory->CreateTextLayout(fitted.displayText.c_str(),
                                                           static_cast<UINT32>(fitted.displayText.size()), format,
                                                           width, 110.0f * s, &layout))) {
        return;
    }
    // These settings go on the layout, not on the shared format, so nothing has to be restored
    // afterwards. Near alignment starts the text at area.top, from which the box is measured.
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    // FitIconName has already put in any ellipsis; trimming inherited from the format could
    // shorten the lines a second time.
    const DWRITE_TRIMMING noTrimming{DWRITE_TRIMMING_GRANULARITY_NONE, 0, 0};
    layout->SetTrimming(&noTrimming, nullptr);
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return;

    const float centre = (area.left + area.right) / 2.0f;
    // Half the text's width plus 4 DIP, with the text capped at the area's width: at scale 1 a
    // text of 60 in an area of 90 gets a box of 68.
    const float half = (8.0f * s + std::min(metrics.width, width)) / 2.0f;
    const D2D1_RECT_F box{centre - half, area.top - 2.0f * s, centre + half,
                          area.top + std::max(metrics.height, 18.0f * s) + 3.0f * s};
    const float radius = theme.metrics[2] * s;

    // An opaque fill, so that the names below do not show through the box.
    D2D1_COLOR_F fill = ThemeColour(theme, 0);
    if (!highContrast) {
        const D2D1_COLOR_F& selection = ThemeColour(theme, activePane ? 6 : 7);
        const D2D1_COLOR_F& back = ThemeColour(theme, 0);
        // Blends the translucent selection colour over the background by its alpha: background
        // 1.0, selection 0.0 and alpha 0.25 give 0.75.
        fill = D2D1::ColorF(back.r + (selection.r - back.r) * selection.a, back.g + (selection.g - back.g) * selection.a,
                            back.b + (selection.b - back.b) * selection.a, 1.0f);
    }
    ID2D1SolidColorBrush* brush = SpareBrush(kSpareButtonFill, fill);
    if (!brush) return;
    FillRoundedRect(dc, brush, box.left, box.top, box.right - box.left, box.bottom - box.top, radius);
    brush->SetColor(highContrast ? ThemeColour(theme, 1) : WithAlpha(ThemeColour(theme, 23), 0.55f));
    dc->DrawRoundedRectangle(D2D1::RoundedRect(box, radius, radius), brush, s);

    const D2D1_POINT_2F origin{area.left, area.top};
    // Uses the fitted ranges, because the given ones count positions in the full name and the
    // display text has separators and perhaps an ellipsis. The origin must match the text's, or
    // the highlights would sit beside their letters.
    DrawNameHighlights(compositor, layout.Get(), origin, box, fitted.ranges, theme, s);
    brush->SetColor(colour);
    dc->DrawTextLayout(origin, layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

}  // namespace quorl::ui
