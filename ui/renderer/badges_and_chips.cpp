// Thumbnail overlays, the one-line item name and the type chip of the details view.

#include "ui/renderer/badges_and_chips.h"

#include <windows.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>

#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/row_name_line.h"
#include "ui/graphics/search_highlight.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"

namespace quorl::ui {

namespace {

using Microsoft::WRL::ComPtr;

// Works out and paints the overlays on a thumbnail (application icon plate, video or GIF badge),
// the item name on one line and the text of the type chip. LayoutTypeBadge does the badge geometry
// without drawing, from sizes in DIP multiplied by the scale, and the DrawTypeBadge overloads
// paint what it returns. The first overload runs the layout once to learn the icon size, fetches
// the icon and hands over to the second, which lays out again with the real icon and text widths.
// The painters borrow the compositor's shared text formats, so a setting changed for one call is
// put back before returning.
constexpr wchar_t kEllipsis = L'\u2026';

// Compared without the dot, lower-cased.
constexpr std::wstring_view kTempOrBackupExtensions[] = {L"bak", L"dwl",  L"dwl2", L"tmp", L"temp",       L"old",
                                                         L"lck", L"lock", L"sv$",  L"ac$", L"bk1",        L"bk2",
                                                         L"bk3", L"swp",  L"crdownload", L"part"};

// Compares one UTF-16 unit at a time with towlower, so the result follows the C locale. The length
// check comes first because the loop indexes both views by the size of the first.
bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

// The extension as PathFindExtensionW finds it, its dot included; empty when there is none.
std::wstring ExtensionOf(std::wstring_view name) {
    // The view need not end in a null, which PathFindExtensionW requires, hence the copy. The
    // pointer it returns lies inside that copy (at its final null when there is no extension), so
    // the text must be turned into a new string before the copy goes away.
    const std::wstring terminated(name);
    return PathFindExtensionW(terminated.c_str());
}

D2D1_RECT_F Moved(const D2D1_RECT_F& r, float dy) { return D2D1::RectF(r.left, r.top + dy, r.right, r.bottom + dy); }

}  // namespace

// The candidates must carry their dot, because the extension found does: "clip.MP4" gives ".MP4"
// and matches ".mp4" but not "mp4". The list used by IsTempOrBackupExtension is written the other
// way, without dots.
bool HasExtensionIn(std::wstring_view name, std::span<const std::wstring_view> extensions) {
    const std::wstring extension = ExtensionOf(name);
    if (extension.empty()) return false;
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::wstring_view candidate) { return EqualIgnoringCase(candidate, extension); });
}

std::wstring MediaDurationText(uint32_t milliseconds) {
    // Rounds to the nearest second: 65400 ms gives 65 and "1:05", 3599500 ms gives 3600 and
    // "1:00:00". The sum is done in 64 bits because adding 500 could wrap a 32-bit value near its
    // maximum.
    const uint32_t t = static_cast<uint32_t>((static_cast<uint64_t>(milliseconds) + 500) / 1000);
    wchar_t text[32];
    if (t >= 3600) {
        std::swprintf(text, std::size(text), L"%u:%02u:%02u", t / 3600, (t / 60) % 60, t % 60);
    } else {
        std::swprintf(text, std::size(text), L"%u:%02u", t / 60, t % 60);
    }
    return text;
}

// Fills the layout in stages and returns early, so what was set before a return still holds:
// `shown` alone allows overlays, `appIcon` adds the plate, `media` names the kind and only
// `mediaBadge` says that there is a badge to draw. Rectangles are in the same scaled units as
// `image`.
TypeBadgeLayout LayoutTypeBadge(std::wstring_view name, const D2D1_RECT_F& image, float boxSide, uint32_t durationMs,
                                float s, bool appIcon, const TextWidthMeasure& smallTextWidth) {
    TypeBadgeLayout layout;
    // Written as a negation so that a NaN scale is turned away along with zero and negative ones,
    // before the division below.
    if (!(s > 0.0f)) return layout;
    const float u = boxSide / s;
    // The box is judged in DIP and the image in scaled units. At scale 1.5 a box of 60 is 40 DIP
    // and just passes, and the image must then measure at least 30 each way.
    if (u < 40.0f || image.right - image.left < 20.0f * s || image.bottom - image.top < 20.0f * s) return layout;
    if (HasExtensionIn(name, kNoOverlayExtensions)) return layout;
    layout.shown = true;

    // Three size classes by box side in DIP: large from 160, medium from 72, small from 40 up to
    // 72.
    const bool large = u >= 160.0f;
    const bool medium = !large && u >= 72.0f;
    // Application icon size, its inset from the image corner and the plate's margin; the small icon
    // sits 3 DIP outside the corner.
    const float m = (large ? 40.0f : medium ? 24.0f : 16.0f) * s;
    const float inset = (large ? 8.0f : medium ? 4.0f : -3.0f) * s;
    const float margin = (large ? 2.0f : 1.5f) * s;
    // Set even when no icon was passed, since the probing call in DrawTypeBadge reads the size to
    // ask for from here.
    layout.appIconPixels = std::round(m);

    // The right limit for the media badge: the image edge, or the left edge of the plate once
    // there is one, so that the two overlays do not overlap.
    float reach = image.right;
    if (appIcon) {
        layout.appIcon = true;
        // The bottom right corner is rounded to whole units and the rest is measured back from it.
        // For a large box at scale 1 with the image's right edge at 200, the icon spans 152 to 192
        // and the plate, 2 wider on each side, 150 to 194.
        const float right = std::round(image.right - inset);
        const float bottom = std::round(image.bottom - inset);
        layout.appIconRect = D2D1::RectF(right - m, bottom - m, right, bottom);
        layout.plate = D2D1::RectF(right - m - margin, bottom - m - margin, right + margin, bottom + margin);
        layout.plateRadius = (2.0f * margin + m) * 0.28f;
        reach = layout.plate.left;
    }

    // A known duration decides first, so an item with one gets the video badge even if its
    // extension is in the animated image list.
    if (durationMs > 0 || HasExtensionIn(name, kVideoExtensions)) {
        layout.media = kVideoBadge;
    } else if (HasExtensionIn(name, kAnimatedImageExtensions)) {
        layout.media = kAnimatedImageBadge;
    } else {
        return layout;
    }
    // In the small class the kind stays recorded in `media`, but no badge is laid out.
    if (u < 72.0f) return layout;

    const float pad = (large ? 6.0f : 4.0f) * s;
    const float height = std::round((large ? 20.0f : 16.0f) * s);
    const float glyph = 0.42f * height;
    const float inner = (large ? 8.0f : 4.0f) * s;
    const float left = std::round(image.left + inner);
    const float bottom = std::round(image.bottom - inner);
    // Width left for the badge, with a gap of 4 DIP before the limit. In the example above, with
    // the image starting at 0, that is 150 - 4 - 8 = 138 beside the plate and 200 - 4 - 8 = 188
    // without it.
    const float room = reach - 4.0f * s - left;

    std::wstring text;
    if (layout.media == kAnimatedImageBadge) {
        text = L"GIF";
    } else if (large && durationMs > 0) {
        text = MediaDurationText(durationMs);
    }
    float textWidth = text.empty() || !smallTextWidth ? 0.0f : smallTextWidth(text);
    float glyphRoom = 0.0f;
    float width = 0.0f;
    if (layout.media == kVideoBadge) {
        // The gap of 4 DIP after the glyph is counted only if text follows. Large at scale 1 with
        // a text 25 wide: 12 padding + 8.4 glyph + 4 gap + 25 = 49.4.
        glyphRoom = glyph + (text.empty() ? 0.0f : 4.0f * s);
        if (2.0f * pad + glyphRoom + textWidth > room) {
            // Without room for the duration the badge is the play glyph alone, a square.
            text.clear();
            textWidth = 0.0f;
        }
        width = text.empty() ? height : 2.0f * pad + glyphRoom + textWidth;
    } else {
        width = 2.0f * pad + textWidth;
    }
    // Even the shortened badge is dropped if it is too wide, or if its height is not under half
    // the image's: a badge 16 high needs an image more than 32 high.
    if (width > room || !(height < 0.5f * (image.bottom - image.top))) return layout;

    layout.mediaBadge = true;
    layout.badge = D2D1::RectF(left, bottom - height, left + width, bottom);
    layout.badgeRadius = 4.0f * s;
    float x = left + pad;
    if (layout.media == kVideoBadge) {
        layout.playGlyph = true;
        layout.glyphSize = glyph;
        // Alone in the square, the glyph is centred and then nudged right. The triangle's centre
        // of mass lies at about 0.41 of its box, and the extra 0.06 brings it to about 0.47, close
        // to the middle.
        const float glyphX = text.empty() ? left + (width - glyph) / 2.0f + 0.06f * glyph : x;
        layout.glyphOrigin = D2D1::Point2F(glyphX, bottom - height + (height - glyph) / 2.0f);
        x += glyphRoom;
    }
    if (!text.empty()) {
        // The box is 2 DIP wider than the measured text, as slack against trimming. This comes out
        // of the right padding, which is at least 4 DIP, so the text box stays inside the badge.
        layout.textBox = D2D1::RectF(x, bottom - height, x + 2.0f * s + textWidth, bottom);
        layout.text = std::move(text);
    }
    return layout;
}

// Gives the upper-cased extension, or nothing when it would not make a short plain label:
// "report.pdf" gives "PDF" and "a.tar.gz" gives "GZ", while ".gitignore", "name." and directories
// give an empty string.
std::wstring TypeChipText(std::wstring_view name, bool isDirectory) {
    if (isDirectory) return {};
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0) return {};
    const std::wstring_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > 6) return {};
    std::wstring chip;
    chip.reserve(extension.size());
    for (const wchar_t c : extension) {
        // One unit that is neither letter nor digit rejects the whole extension instead of being
        // skipped, so "sv$" yields no chip.
        if (!std::iswalnum(c)) return {};
        chip.push_back(static_cast<wchar_t>(std::towupper(c)));
    }
    return chip;
}

// Expects the extension without its dot, in either case: "BAK" matches, ".bak" does not. Entries
// added to the list must be lower case, since only the argument is lowered.
bool IsTempOrBackupExtension(std::wstring_view text) {
    std::wstring lower(text);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    return std::find(std::begin(kTempOrBackupExtensions), std::end(kTempOrBackupExtensions), lower) !=
           std::end(kTempOrBackupExtensions);
}

// ---- The renderer's painters ---------------------------------------------------------------------------

ID2D1PathGeometry* MainRenderer::PlayGlyph() {
    // Built once and kept; the caller borrows the pointer. One unit-sized shape serves every badge
    // because DrawTypeBadge scales it by transform.
    if (playGlyph) return playGlyph.Get();
    if (!compositor || !compositor->deviceContext) return nullptr;
    ComPtr<ID2D1Factory> factory;
    compositor->deviceContext->GetFactory(&factory);
    ComPtr<ID2D1PathGeometry> path;
    ComPtr<ID2D1GeometrySink> sink;
    if (!factory || FAILED(factory->CreatePathGeometry(&path)) || FAILED(path->Open(&sink))) return nullptr;
    // A triangle in the unit square, pointing right.
    sink->BeginFigure(D2D1::Point2F(0.12f, 0.0f), D2D1_FIGURE_BEGIN_FILLED);
    sink->AddLine(D2D1::Point2F(1.0f, 0.5f));
    sink->AddLine(D2D1::Point2F(0.12f, 1.0f));
    sink->EndFigure(D2D1_FIGURE_END_CLOSED);
    // The geometry is stored only after the sink closed without error. A failed attempt leaves the
    // member empty, so the next call tries again.
    if (FAILED(sink->Close())) return nullptr;
    playGlyph = std::move(path);
    return playGlyph.Get();
}

void MainRenderer::DrawTypeBadge(const RowPresentation& row, const D2D1_RECT_F& image, float boxSide,
                                 uint32_t durationMs, const Theme& theme) {
    if (!compositor || !compositor->deviceContext || !(scale > 0.0f)) return;
    // The application icon is asked for at the size the badge's class gives it, once the thumbnail
    // is known to get overlays at all.
    const auto noMeasure = [](std::wstring_view) { return 0.0f; };
    // Neither `shown` nor `appIconPixels` depends on the icon or the text width, so this pass can
    // do without both.
    const TypeBadgeLayout probe = LayoutTypeBadge(row.name, image, boxSide, durationMs, scale, false, noMeasure);
    if (!probe.shown) return;
    // If this yields no bitmap, the second overload lays the badge out without a plate and the
    // media badge gets the full width.
    const FileTypeIcon icon = fileTypeIcons.AppIconFor(row.name, static_cast<int32_t>(probe.appIconPixels));
    DrawTypeBadge(row, image, boxSide, durationMs, theme, AppIconPlate{icon.bitmap, icon.darkPlate});
}

void MainRenderer::DrawTypeBadge(const RowPresentation& row, const D2D1_RECT_F& image, float boxSide,
                                 uint32_t durationMs, const Theme& theme, const AppIconPlate& appIcon) {
    if (!compositor || !compositor->deviceContext || !(scale > 0.0f)) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    const auto measure = [&](std::wstring_view text) { return CachedTextWidth(compositor, small, text); };
    const TypeBadgeLayout layout =
        LayoutTypeBadge(row.name, image, boxSide, durationMs, scale, appIcon.bitmap != nullptr, measure);
    if (!layout.shown) return;

    if (layout.appIcon) {
        // Painted from back to front with one brush that is recoloured between fills: the shadow,
        // which is the plate's shape moved down by at least one unit, then the plate, the dark
        // backing if asked for, and the icon last.
        if (ID2D1SolidColorBrush* brush = SolidBrush(badgeBrush, D2D1::ColorF(0, 0, 0, 0.22f))) {
            const float drop = std::max(scale, 1.0f);
            dc->FillRoundedRectangle(D2D1::RoundedRect(Moved(layout.plate, drop), layout.plateRadius,
                                                       layout.plateRadius),
                                     brush);
            D2D1_COLOR_F plate = ThemeColour(theme, 0);
            plate.a = highContrast ? 1.0f : 0.96f;
            brush->SetColor(plate);
            dc->FillRoundedRectangle(D2D1::RoundedRect(layout.plate, layout.plateRadius, layout.plateRadius), brush);
            if (appIcon.darkPlate) {
                // Taking the margin off the plate's radius keeps the inner corners concentric with
                // the outer ones: 12.32 - 2 = 10.32 for a large plate at scale 1.
                const float margin = layout.plate.right - layout.appIconRect.right;
                const float radius = std::max(layout.plateRadius - margin, 0.0f);
                brush->SetColor(D2D1::ColorF(43 / 255.0f, 43 / 255.0f, 43 / 255.0f, 1.0f));
                dc->FillRoundedRectangle(D2D1::RoundedRect(layout.appIconRect, radius, radius), brush);
            }
        }
        // Outside the brush check, so the icon still appears when no brush could be made for its
        // plate.
        dc->DrawBitmap(appIcon.bitmap, layout.appIconRect, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr,
                       nullptr);
    }
    if (!layout.mediaBadge) return;
    ID2D1SolidColorBrush* brush = SolidBrush(badgeBrush, D2D1::ColorF(0, 0, 0, 0.6f));
    if (!brush) return;
    dc->FillRoundedRectangle(D2D1::RoundedRect(layout.badge, layout.badgeRadius, layout.badgeRadius), brush);
    brush->SetColor(D2D1::ColorF(1, 1, 1, 1));
    if (layout.playGlyph) {
        if (ID2D1PathGeometry* glyph = PlayGlyph()) {
            D2D1_MATRIX_3X2_F saved;
            dc->GetTransform(&saved);
            // Direct2D applies the product from left to right: the unit shape is scaled, moved to
            // its place in the badge and then put through the transform already in force. That one
            // must be restored before the text is drawn.
            dc->SetTransform(D2D1::Matrix3x2F::Scale(layout.glyphSize, layout.glyphSize) *
                             D2D1::Matrix3x2F::Translation(layout.glyphOrigin.x, layout.glyphOrigin.y) * saved);
            dc->FillGeometry(glyph, brush);
            dc->SetTransform(saved);
        }
    }
    if (!layout.text.empty() && small) {
        // This format is shared with other text, so the vertical centring lasts only for this
        // call.
        const DWRITE_PARAGRAPH_ALIGNMENT paragraph = small->GetParagraphAlignment();
        small->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
        DrawTrimmedText(dc, compositor->dwriteFactory.Get(), small, brush, layout.text, layout.textBox.left,
                        layout.textBox.top, layout.textBox.right - layout.textBox.left,
                        layout.textBox.bottom - layout.textBox.top);
        small->SetParagraphAlignment(paragraph);
    }
}

// Returns whether the text shown differs from the full name. It is also true when nothing can be
// drawn, for lack of a device, brush or width, and false for an empty name.
bool MainRenderer::DrawItemName(const std::wstring& name, float x, float y, float width, float height,
                                const Theme& theme, const std::vector<HighlightRange>& ranges, bool dimExtension) {
    if (name.empty()) return false;
    if (!compositor || !compositor->deviceContext || !compositor->dwriteFactory || !compositor->secondaryFormat) {
        return true;
    }
    if (!(width > 1.0f)) return true;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    IDWriteTextFormat* format = compositor->secondaryFormat.Get();
    ID2D1SolidColorBrush* brush = TextBrush(ThemeColour(theme, 1));
    if (!brush) return true;

    // Saved here and restored at the end. Any return added in between must restore them too, or
    // other text using this format changes its wrapping and alignment.
    const DWRITE_WORD_WRAPPING wrapping = format->GetWordWrapping();
    const DWRITE_TEXT_ALIGNMENT alignment = format->GetTextAlignment();
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);

    const std::wstring shown = FitNameWithHighlights(compositor, format, name, width, ranges, scale);
    const D2D1_RECT_F box = D2D1::RectF(x, y, x + width, y + height);
    // The ranges count units of the full name, while the layout holds the possibly shortened text,
    // so they are translated before use.
    const std::vector<HighlightRange> mapped = MapHighlightRanges(name, shown, ranges);

    // The extension after the last dot (not a leading one, at most 8 units with the dot) in a lighter
    // shade; an extension already cut to "…" is not one.
    size_t dimFrom = std::wstring::npos;
    if (dimExtension && !highContrast && !shown.empty()) {
        const size_t dot = shown.rfind(L'.');
        if (dot != std::wstring::npos && dot > 0 && shown.size() - dot <= 8 &&
            shown.find(kEllipsis, dot) == std::wstring::npos) {
            dimFrom = dot;
        }
    }

    bool drawn = false;
    // A layout of its own is made only when parts of the name look different; a plain name takes
    // the cheaper paths below.
    if (!mapped.empty() || dimFrom != std::wstring::npos) {
        ComPtr<IDWriteTextLayout> layout;
        if (SUCCEEDED(factory->CreateTextLayout(shown.c_str(), static_cast<UINT32>(shown.size()), format, width,
                                                std::max(height, 1.0f), &layout)) &&
            layout) {
            layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
            layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
            layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
            if (dimFrom != std::wstring::npos) {
                D2D1_COLOR_F dim = ThemeColour(theme, 1);
                dim.a = ThemeColour(theme, 0).r < 0.5f ? 0.58f : 0.62f;
                if (ID2D1SolidColorBrush* dimBrush = SolidBrush(nameDimBrush, dim)) {
                    // A brush set as drawing effect replaces the default brush of DrawTextLayout
                    // for that range, so the extension is dimmed within a single draw.
                    layout->SetDrawingEffect(dimBrush, DWRITE_TEXT_RANGE{static_cast<UINT32>(dimFrom),
                                                                         static_cast<UINT32>(shown.size() - dimFrom)});
                }
            }
            if (!mapped.empty()) {
                // Comes before the text so that whatever it paints lies beneath the letters.
                DrawNameHighlights(compositor, layout.Get(), D2D1::Point2F(x, y), box, mapped, theme, scale);
            }
            dc->DrawTextLayout(D2D1::Point2F(x, y), layout.Get(), brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
            drawn = true;
        }
    }
    // Reached for plain names and also when the layout could not be created, in which case the
    // name appears without highlights or dimming. The compositor's own text path is tried first,
    // except in high contrast, then a line layout, and DrawText last.
    if (!drawn && !(!highContrast && compositor->TryZintraDrawText(shown, format, box, brush->GetColor(),
                                                                   &textBackground, DWRITE_TEXT_ALIGNMENT_LEADING))) {
        if (IDWriteTextLayout* line = fluent::GetLineLayout(factory, format, shown, width, height,
                                                            DWRITE_TEXT_ALIGNMENT_LEADING,
                                                            format->GetParagraphAlignment(), false)) {
            dc->DrawTextLayout(D2D1::Point2F(x, y), line, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
        } else {
            dc->DrawText(shown.c_str(), static_cast<UINT32>(shown.size()), format, box, brush,
                         D2D1_DRAW_TEXT_OPTIONS_CLIP);
        }
    }

    format->SetWordWrapping(wrapping);
    format->SetTextAlignment(alignment);
    return shown != name;
}

// The width is in DIP: the measured text divided by the scale, plus 16 for padding. Without a text
// format it is estimated at 8 per character for at least 4 characters, so "PDF" gives 4 * 8 + 16 =
// 48.
float MainRenderer::TypeChipWidth(std::wstring_view text) const {
    if (text.empty()) return 0.0f;
    if (compositor && compositor->smallFormat) {
        // Every chip is at least as wide as the widest common one, so that a column of chips lines up.
        const float widest = std::max(MeasureText(L"XLSX", kSmallTextRole), MeasureText(text, kSmallTextRole));
        // The lower bound on the scale prevents a division by zero.
        return widest / std::max(scale, 0.01f) + 16.0f;
    }
    return static_cast<float>(std::max<size_t>(text.size(), 4)) * 8.0f + 16.0f;
}

void MainRenderer::DrawChipText(ID2D1DeviceContext* dc, std::wstring_view text, const D2D1_RECT_F& rect,
                                const D2D1_COLOR_F& colour, const Theme&) {
    if (!dc || !compositor || text.empty()) return;
    IDWriteTextFormat* small = compositor->smallFormat.Get();
    // When this path takes the text, the chip is finished; only the fallback below snaps the
    // rectangle and needs the DirectWrite factory and a brush.
    if (small && compositor->TryZintraDrawText(text, small, rect, colour, &textBackground,
                                               DWRITE_TEXT_ALIGNMENT_CENTER)) {
        return;
    }
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    if (!small || !factory) return;
    const D2D1_RECT_F box = SnapTextRect(rect);
    // Width and height are held to at least 1, so that a collapsed rectangle does not ask for an
    // empty or negative layout box.
    IDWriteTextLayout* layout =
        fluent::GetLineLayout(factory, small, text, std::max(box.right - box.left, 1.0f),
                              std::max(box.bottom - box.top, 1.0f), DWRITE_TEXT_ALIGNMENT_CENTER,
                              DWRITE_PARAGRAPH_ALIGNMENT_CENTER, false);
    ID2D1SolidColorBrush* brush = SolidBrush(chipTextBrush, colour);
    if (!layout || !brush) return;
    dc->DrawTextLayout(D2D1::Point2F(box.left, box.top), layout, brush, D2D1_DRAW_TEXT_OPTIONS_CLIP);
}

}  // namespace quorl::ui
