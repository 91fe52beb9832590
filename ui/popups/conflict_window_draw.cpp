// One frame of the conflict window: header, route badge, question, the three choice cards, the
// check box, the details panel and the footer buttons.

#include "ui/popups/conflict_window.h"

#include "common/path_text.h"
#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "ui/graphics/theme.h"

#include <string>

namespace quorl::ui {
namespace {

// Draws one frame from the window's current state and changes none of the hover, press, focus or
// answer fields it reads. Paint makes sure there is a device, picks the theme, computes the layout
// afresh and then draws from top to bottom, handing each choice card to DrawChoiceCard. All
// drawing sits between BeginPopupDraw and EndPopupDraw. Focus is kept as a stop number, so
// ConflictStopElement turns it into an element before each comparison.
constexpr int32_t kTextTitle = 1605;
constexpr int32_t kTextQuestion = 1606;
constexpr int32_t kTextApplyToRemaining = 1613;
constexpr int32_t kTextConflicts = 1614;
constexpr int32_t kTextFewerDetails = 1615;
constexpr int32_t kTextMoreDetails = 1616;
constexpr int32_t kTextSource = 1617;
constexpr int32_t kTextExisting = 1618;
constexpr int32_t kTextUnknown = 1619;
constexpr int32_t kTextCancel = 1331;

constexpr wchar_t kHeaderGlyph[] = L"\uE8C8";
constexpr wchar_t kChevronDown[] = L"\uE70D";
constexpr wchar_t kChevronUp[] = L"\uE70E";

struct CardText {
    int32_t title;
    int32_t subtitle;
    const wchar_t* glyph;
    D2D1_COLOR_F disc;
    const wchar_t* shortcut;
};

// The order must follow the element constants: entry 0 is the replace card, 1 skip and 2 keep
// both, because DrawChoiceCard uses one index for the text, the rectangles and the element number.
constexpr CardText kChoiceCards[3] = {
    {1607, 1608, L"\uE73E", {16 / 255.0f, 124 / 255.0f, 16 / 255.0f, 1}, L"Alt+R"},
    {1609, 1610, L"\uE72A", {0, 120 / 255.0f, 212 / 255.0f, 1}, L"Alt+S"},
    {1611, 1612, L"\uE8C8", {107 / 255.0f, 105 / 255.0f, 214 / 255.0f, 1}, L"Alt+K"},
};

D2D1_COLOR_F CardGrey(float value, float alpha) { return D2D1_COLOR_F{value / 255.0f, value / 255.0f, value / 255.0f, alpha}; }

// The colour comes in by value, so the window's own accent keeps its alpha.
D2D1_COLOR_F AccentAtAlpha(D2D1_COLOR_F colour, float alpha) {
    colour.a = alpha;
    return colour;
}

// Size and last-write time of one side, as the details panel shows them.
std::wstring SideFacts(uint64_t size, uint64_t time) {
    return FormatByteSize(size, false, kByteSizeSpaced) + L"  \u00B7  " +
           FormatLocalFileTime(time, LocalizedString(kTextUnknown));
}

// A long path can wrap to more lines than its rectangle holds; the clip cuts those off instead of
// letting them run out of the panel. The early return stands before the push, so each push has its
// pop.
void DrawPathBlock(Compositor& compositor, IDWriteTextFormat* format, const D2D1_RECT_F& rect,
                      const std::wstring& text, const D2D1_COLOR_F& colour) {
    if (!compositor.deviceContext) return;
    compositor.deviceContext->PushAxisAlignedClip(rect, D2D1_ANTIALIAS_MODE_ALIASED);
    compositor.DrawWrappedText(format, rect, text.c_str(), static_cast<uint32_t>(text.size()), colour);
    compositor.deviceContext->PopAxisAlignedClip();
}

}  // namespace

// Paints back to front: fill, outline, disc, glyph, texts, shortcut badge. A later step covers an
// earlier one, so the order matters.
void ConflictWindow::DrawChoiceCard(const Theme& theme, int index, const ConflictLayout& layout) {
    const size_t i = static_cast<size_t>(index);
    const CardText& card = kChoiceCards[i];
    const float s = scale;
    // The card elements are consecutive numbers: index 2 gives 1 + 2 = 3, which is
    // kConflictKeepBothCard.
    const uint32_t element = kConflictReplaceCard + static_cast<uint32_t>(index);
    const bool hover = hovered == element;
    // Hovering moves the card away from its resting grey in both themes: lighter in dark (58 to
    // 71), darker in light (238 to 228).
    const float grey = hover ? (dark ? 71.0f : 228.0f) : (dark ? 58.0f : 238.0f);
    painter.FillRoundedRect(layout.cards[i], 10 * s, CardGrey(grey, 0.92f));
    // The focus outline takes the place of the normal border, so a card never carries both.
    if (ConflictStopElement(focused, ShowsCheckBox()) == element) {
        painter.StrokeRoundedRect(layout.cards[i], 10 * s, AccentAtAlpha(accent, 0.35f), 1.5f * s);
    } else {
        painter.StrokeRoundedRect(layout.cards[i], 10 * s, theme.border, 1.0f * s);
    }
    // The disc is 34 DIPs wide and high, so a radius of 17 makes it a full circle.
    painter.FillRoundedRect(layout.discs[i], 17 * s, card.disc);
    painter.DrawIconGlyph(card.glyph, layout.discs[i], D2D1_COLOR_F{1, 1, 1, 1});
    painter.DrawText(LocalizedString(card.title), layout.cardTitles[i], compositor.bodyFormat.Get(), theme.text, 0);
    painter.DrawText(LocalizedString(card.subtitle), layout.cardSubtitles[i], compositor.smallFormat.Get(),
                     theme.textSecondary, 0);
    fluent::BadgeSpec badge;
    badge.rect = layout.shortcuts[i];
    badge.text = card.shortcut;
    badge.kind = fluent::kBadgeOutlined;
    painter.DrawBadge(badge);
}

// Every way out after BeginPaint must reach EndPaint, and BeginPaint must run even when nothing
// can be drawn: it validates the update region, without which the system would keep sending
// WM_PAINT.
void ConflictWindow::Paint() {
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    // A lost device is recovered before anything else touches it, and SetUpDrawing runs again
    // afterwards. If recovery fails, this frame is given up.
    if (compositor.deviceLost) {
        if (!compositor.RecoverDevice()) {
            EndPaint(window, &paint);
            return;
        }
        SetUpDrawing();
    }
    if (!compositor.deviceContext) {
        EndPaint(window, &paint);
        return;
    }
    const bool highContrast = IsHighContrast();
    // In high contrast the theme is built without the dark flag and the accent.
    const Theme theme = highContrast ? BuildHighContrastTheme() : BuildTheme(dark, accent);
    compositor.BeginPopupDraw(painter, theme, dark, highContrast, backdrop, scale);
    const float s = scale;
    const ConflictLayout layout = ComputeConflictLayout(s, detailsExpanded);

    // Header.
    painter.DrawIconGlyph(kHeaderGlyph, layout.headerIcon, accent);
    painter.DrawText(LocalizedString(kTextTitle), layout.title, compositor.smallFormat.Get(), theme.text, 0);
    fluent::CaptionButtonState close;
    close.hover = hovered == kConflictClose;
    close.pressed = pressed == kConflictClose;
    painter.DrawCaptionButton(layout.closeBox, fluent::kCaptionClose, {}, close);
    // With radius 0 the fill is a plain rectangle; the layout makes it one DIP high, which gives
    // the dividing line.
    painter.FillRoundedRect(layout.headerLine, 0, theme.divider);

    // Where the item comes from and where it meets the existing one.
    const std::wstring route = ParentFolderName(sourcePath) + L"  \u2192  " + ParentFolderName(existingPath);
    // The badge shows only folder names: an item going from C:\Work\a.txt to D:\Backup\a.txt reads
    // Work, an arrow, Backup.
    fluent::BadgeSpec badge;
    badge.rect = layout.routeBadge;
    badge.text = route;
    badge.kind = fluent::kBadgePlain;
    painter.DrawBadge(badge);
    // The closing quotation mark is appended here, so the localized question has to end exactly
    // where the item's name begins.
    const std::wstring question = LocalizedString(kTextQuestion) + app::PathLeafName(existingPath) + L"\u201D";
    painter.DrawText(question, layout.question, compositor.titleFormat.Get(), theme.text, 0);

    for (int i = 0; i < 3; ++i) DrawChoiceCard(theme, i, layout);

    if (ShowsCheckBox()) {
        // The count stands between two localized pieces and no spaces are added here, so the
        // pieces must bring their own.
        const std::wstring label =
            LocalizedString(kTextApplyToRemaining) + std::to_wstring(remaining) + LocalizedString(kTextConflicts);
        fluent::ToggleState check;
        check.checked = applyToAll;
        check.hover = hovered == kConflictApplyToAll;
        // This branch runs only when the check box is shown, so the stop is looked up with true.
        check.focused = ConflictStopElement(focused, true) == kConflictApplyToAll;
        painter.DrawCheckBox(layout.checkBox, label, check);
    }
    painter.FillRoundedRect(layout.footerLine, 0, theme.divider);

    const std::wstring detailsLabel = LocalizedString(detailsExpanded ? kTextFewerDetails : kTextMoreDetails);
    fluent::ButtonSpec details;
    details.rect = layout.detailsButton;
    details.label = detailsLabel;
    details.icon = detailsExpanded ? kChevronUp : kChevronDown;
    details.kind = fluent::kButtonSubtle;
    details.hover = hovered == kConflictDetails;
    details.focused = ConflictStopElement(focused, ShowsCheckBox()) == kConflictDetails;
    painter.DrawButton(details);

    const std::wstring cancelLabel = LocalizedString(kTextCancel);
    fluent::ButtonSpec cancel;
    cancel.rect = layout.cancelButton;
    cancel.label = cancelLabel;
    cancel.kind = fluent::kButtonStandard;
    cancel.hover = hovered == kConflictCancelButton;
    cancel.pressed = pressed == kConflictCancelButton;
    // The cancel button is stop 5 with the check box and stop 4 without it, which is why the
    // lookup needs ShowsCheckBox.
    cancel.focused = ConflictStopElement(focused, ShowsCheckBox()) == kConflictCancelButton;
    painter.DrawButton(cancel);

    // The panel's rectangles are empty while collapsed, so the whole block is skipped. The
    // translucent background goes first, under the text.
    if (detailsExpanded) {
        painter.FillRoundedRect(layout.panel, 7 * s,
                                dark ? D2D1_COLOR_F{22 / 255.0f, 22 / 255.0f, 22 / 255.0f, 0.62f}
                                     : D2D1_COLOR_F{1, 1, 1, 0.62f});
        painter.StrokeRoundedRect(layout.panel, 7 * s, theme.border, 1.0f * s);
        painter.DrawText(LocalizedString(kTextSource), layout.sourceLabel, compositor.smallFormat.Get(), accent, 0);
        painter.DrawText(LocalizedString(kTextExisting), layout.existingLabel, compositor.smallFormat.Get(),
                         theme.textSecondary, 0);
        painter.DrawText(SideFacts(sourceSize, sourceTime), layout.sourceFacts, compositor.smallFormat.Get(), theme.text,
                         0);
        painter.DrawText(SideFacts(existingSize, existingTime), layout.existingFacts, compositor.smallFormat.Get(),
                         theme.text, 0);
        DrawPathBlock(compositor, compositor.smallFormat.Get(), layout.sourcePath, sourcePath, theme.textSecondary);
        DrawPathBlock(compositor, compositor.smallFormat.Get(), layout.existingPath, existingPath,
                         theme.textSecondary);
    }
    // Closes the drawing that BeginPopupDraw opened; the early returns above all leave before that
    // call.
    compositor.EndPopupDraw();
    EndPaint(window, &paint);
}

}  // namespace quorl::ui
