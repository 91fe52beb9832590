// The sidebar of a window drawn from its layout (WindowViewModel::LayoutSidebar): section headers and
// the rail's section icons, place, drive, tag, tab and workspace rows with their buttons, the sliding
// highlight of the row that holds the active location, the drop markers, the scroll bar and the
// staging-tray block around the panel that DrawTrayPanel fills. Nothing is placed here that the layout
// did not place, so every drawn element is where the hit test finds it. UI thread, inside the frame.

#include "ui/renderer/sidebar_draw.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <limits>
#include <string>

#include "common/path_text.h"
#include "core/ui_language.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/view_model/hit_result.h"
#include "ui/fluent/icon_geometry.h"
#include "ui/renderer/main_renderer.h"
#include "ui/fluent/painter_colours.h"
#include "ui/graphics/popup_window.h"
#include "ui/view_model/sidebar_geometry.h"
#include "ui/graphics/text_formats.h"
#include "ui/graphics/theme.h"
#include "ui/graphics/themed_svg.h"
#include "ui/renderer/themed_svg_icons.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

using fluent::paint_colours::Rgb;
using fluent::paint_colours::ScaleAlpha;
using fluent::paint_colours::White;
using fluent::paint_colours::Black;

// These numbers go to LocalizedString. The text behind kTextTrayCount is used as a printf format
// for one integer, while the text behind kTextMissingItems has its {n} replaced, so the two kinds
// of placeholder cannot be exchanged.
constexpr int32_t kTextTrayCount = 1102;
constexpr int32_t kTextTrayTitle = 1103;
constexpr int32_t kTextCopyHere = 2126;
constexpr int32_t kTextMoveHere = 2127;
constexpr int32_t kTextMissingItems = 2256;
constexpr int32_t kTextFindMissing = 2257;
constexpr int32_t kTextRemoveMissing = 2258;

// The workspace prefix is matched at the very start of a row's location and the recycle location
// as a whole string. Both comparisons are case-sensitive, so the spelling must agree exactly with
// what the view model puts into a row.
constexpr wchar_t kWorkspacePrefix[] = L"quorl:workspace:";
constexpr wchar_t kRecycleLocation[] = L"quorl:recycle";

// Theme colour numbers.
constexpr size_t kSidebarDrawText = 1;
constexpr size_t kSidebarDrawSecondary = 2;
constexpr size_t kSidebarDrawHover = 4;
constexpr size_t kSidebarDrawSelection = 6;
constexpr size_t kSidebarDrawBorder = 15;
constexpr size_t kSidebarDrawDivider = 16;
constexpr size_t kSidebarDrawSurface = 18;
constexpr size_t kSidebarDrawAccent = 23;
constexpr size_t kSidebarDrawAccentShade = 24;
constexpr size_t kSidebarDrawDanger = 27;

// The element keeps its kind as a plain uint32_t, so the enumerator is cast to that type rather
// than the stored number to the enumeration.
bool Is(const SidebarElement& element, SidebarElementKind kind) { return element.kind == static_cast<uint32_t>(kind); }

bool IsRow(const SidebarElement& element) {
    return Is(element, SidebarElementKind::kRow) || Is(element, SidebarElementKind::kDriveRow) ||
           Is(element, SidebarElementKind::kTagRow);
}

// The strict comparisons make a rectangle of zero width, one with crossed edges and one with a NaN
// edge all count as having no area.
bool HasArea(const D2D1_RECT_F& r) { return r.right > r.left && r.bottom > r.top; }

// The four floats are red, green, blue and alpha in that order. Callers test element 3, the alpha,
// to learn whether a row carries a colour of its own before they convert it.
D2D1_COLOR_F ColourOf(const std::array<float, 4>& c) { return D2D1_COLOR_F{c[0], c[1], c[2], c[3]}; }

// The element's section and row of the view model, null when the indices are out of range.
const SidebarSection* SectionAt(const WindowViewModel& vm, int32_t section) {
    if (section < 0 || static_cast<size_t>(section) >= vm.sidebar_sections.size()) return nullptr;
    return &vm.sidebar_sections[static_cast<size_t>(section)];
}

// The returned pointer leads into the view model's own vectors, so it holds only while those
// vectors are not changed. Section and row are both range-checked, and callers treat null as
// nothing to draw.
const SidebarEntry* RowAt(const WindowViewModel& vm, const SidebarElement& element) {
    const SidebarSection* section = SectionAt(vm, element.section);
    if (section == nullptr || element.row < 0 || static_cast<size_t>(element.row) >= section->entries.size()) {
        return nullptr;
    }
    return &section->entries[static_cast<size_t>(element.row)];
}

// The hovered element is `id` with this index; a hovered index below 0 stands for every element of the
// kind.
bool Hovered(const WindowViewModel& vm, ElementId id, int32_t index) {
    return vm.hover_element == static_cast<int32_t>(id) && (vm.hover_index < 0 || vm.hover_index == index);
}

// The comparison is ordinal, without regard to the user's locale, which suits paths. Ordinal case
// folding works unit by unit, so strings of different length cannot match and are refused first.
// Empty strings are answered before the system call, because an empty view may hold a null
// pointer.
bool SameIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The box keeps its size even where the rectangle is smaller and then sticks out evenly on both
// sides. A 30 by 20 box in the rectangle 0, 0, 48, 32 has its centre at 24, 16 and becomes 9, 6,
// 39, 26.
D2D1_RECT_F CentredBox(const D2D1_RECT_F& rect, float width, float height) {
    const float cx = (rect.left + rect.right) / 2.0f;
    const float cy = (rect.top + rect.bottom) / 2.0f;
    return D2D1_RECT_F{cx - width / 2.0f, cy - height / 2.0f, cx + width / 2.0f, cy + height / 2.0f};
}

void FillCircle(fluent::Painter& painter, D2D1_POINT_2F centre, float radius, const D2D1_COLOR_F& colour) {
    if (!painter.deviceContext || colour.a <= 0.0f) return;
    if (ID2D1SolidColorBrush* brush = painter.SharedBrush(colour)) {
        painter.deviceContext->FillEllipse(D2D1::Ellipse(centre, radius, radius), brush);
    }
}

// A one-pixel line across y, on whole pixels so that it stays sharp.
void HorizontalLine(fluent::Painter& painter, float left, float right, float y, const D2D1_COLOR_F& colour) {
    if (!(right > left) || !painter.deviceContext) return;
    if (ID2D1SolidColorBrush* brush = painter.SharedBrush(colour)) {
        // Rounding down puts the line on one row of pixels: y = 100.6 fills 100 to 101. The
        // thickness is one device pixel at every scale, since it is not multiplied by the scale.
        const float top = std::floor(y);
        painter.deviceContext->FillRectangle(D2D1_RECT_F{left, top, right, top + 1.0f}, brush);
    }
}

// The format must take one int and nothing more. The buffer holds 95 characters and the
// terminator; when the text does not fit, swprintf returns a negative number and the bare value is
// shown, so a long translation loses its words but not its number.
std::wstring FormatNumber(const std::wstring& format, int32_t value) {
    wchar_t text[96] = {};
    if (std::swprintf(text, 96, format.c_str(), value) < 0) return std::to_wstring(value);
    return text;
}

// The text is taken by value, so the caller's string, often a shared localized one, stays as it
// was. A text without the placeholder comes back unchanged.
std::wstring ReplaceFirst(std::wstring text, std::wstring_view placeholder, const std::wstring& value) {
    const size_t at = text.find(placeholder);
    if (at != std::wstring::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// Everything one DrawSidebar call draws with.
class SidebarPainter {
public:
    // The painter keeps references to the renderer, the view model and the theme, so it must not
    // outlive the call that made it. The scale and the high-contrast flag are copied here, so the
    // renderer's highContrast has to be up to date before construction. Both corner radii are
    // stored already scaled.
    SidebarPainter(MainRenderer& renderer, const WindowViewModel& vm, const Theme& theme, const D2D1_RECT_F& layout)
        : r_(renderer),
          p_(renderer.painter),
          vm_(vm),
          theme_(theme),
          layout_(layout),
          s_(renderer.scale),
          dark_(vm.dark_theme),
          contrast_(renderer.highContrast),
          control_(theme.metrics[Theme::controlCornerRadius] * renderer.scale),
          card_(theme.metrics[Theme::cardCornerRadius] * renderer.scale) {}

    void Draw();

private:
    D2D1_COLOR_F C(size_t n) const { return ThemeColour(theme_, n); }
    IDWriteTextFormat* SmallFormat() const { return r_.compositor ? r_.compositor->smallFormat.Get() : nullptr; }
    // The themed colour icon of the glyph in the square; false, drawing nothing, in high contrast, for a
    // glyph without one, or when it cannot be drawn (the caller draws the glyph then).
    bool DrawSvg(std::wstring_view glyph, const D2D1_RECT_F& square) {
        if (contrast_) return false;
        const uint32_t id = SvgResourceForGlyph(glyph);
        return id != 0 && DrawThemedSvgIcon(r_, id, square, 1.0f);
    }
    // Whether DrawSvg will draw the glyph's icon, so that a painter keeps the icon's place free.
    bool SvgReady(std::wstring_view glyph) {
        if (contrast_) return false;
        const uint32_t id = SvgResourceForGlyph(glyph);
        return id != 0 && LoadThemedSvgIcon(r_, id);
    }
    // DrawIconGlyph takes a position and a size, so the box's right and bottom edges are turned
    // into width and height here.
    void Glyph(const D2D1_RECT_F& box, std::wstring_view glyph, std::wstring_view fallback, const D2D1_COLOR_F& colour,
               float factor) {
        r_.DrawIconGlyph(box.left, box.top, box.right - box.left, box.bottom - box.top, glyph, fallback, colour, factor);
    }

    void DrawGroupedCard();
    void DrawHighlight();
    void DrawRailElement(size_t index);
    void DrawRailTray(const SidebarElement& element);
    void DrawRailSectionIcon(const SidebarElement& element);
    void DrawRailOverflow(const SidebarElement& element);
    void DrawRailRow(size_t index);
    void DrawExpandedElement(size_t index);
    void DrawHeader(const SidebarElement& element);
    void DrawExpandedRow(size_t index);
    void DrawLiftedTag(const SidebarElement& element);
    void DrawRowButtons(const SidebarElement& element, const SidebarEntry& row, bool hovered);
    void DrawTrayBlock(const SidebarElement& element);
    void DrawMissingLine(const D2D1_RECT_F& block);
    void DrawDestinations(const D2D1_RECT_F& block);

    MainRenderer& r_;
    fluent::Painter& p_;
    const WindowViewModel& vm_;
    const Theme& theme_;
    // This can be wider than the clip while the sidebar collapses or expands, so code that
    // measures against it sees the settled width and not the moving edge.
    D2D1_RECT_F layout_;
    float s_;
    bool dark_;
    bool contrast_;
    float control_;
    float card_;
    // Set by Draw from the layout's width before anything is painted; the card, the highlight and
    // the choice of element painter depend on it.
    bool rail_ = false;
    // Draw fills this once, and current_ and highlight_ are positions in it. Adding, removing or
    // reordering elements after that would make both point at the wrong row.
    std::vector<SidebarElement> elements_;
    // The position of the row whose location holds the active one, or -1 when there is none. It is
    // never a tab row, because CurrentSidebarElement passes tabs by.
    int32_t current_ = -1;
    // Either equal to current_ or -1. A row whose position equals it leaves out its own selection
    // and hover fill, since the sliding highlight already lies beneath it.
    int32_t highlight_ = -1;
    bool tagDrag_ = false;
};

// The order matters twice. The layout must exist before current_ can be found, and current_ before
// highlight_ is derived from it. Then painting goes from back to front: the grouped card, the
// highlight, the elements, and on top the drop markers and the scroll bar.
void SidebarPainter::Draw() {
    vm_.LayoutSidebar(layout_, s_, elements_);
    // The width of the layout decides the form: up to 60 units times the scale, which is 90 pixels
    // at scale 1.5, gives the rail. The layout is measured and not the clip, so a sidebar cut by
    // its moving edge keeps the expanded form.
    rail_ = layout_.right - layout_.left <= 60.0f * s_;
    tagDrag_ = vm_.sidebar_drag_section >= 0;
    current_ = CurrentSidebarElement(vm_, elements_);
    const bool fileDrag = vm_.sidebar_drop_section >= 0 || vm_.sidebar_drop_row >= 0;
    // During a tag or file drag and in high contrast there is no sliding highlight. The row at
    // current_ then no longer matches highlight_ and paints its selection itself, so the active
    // location stays marked.
    highlight_ = !tagDrag_ && !fileDrag && !contrast_ ? current_ : -1;

    DrawGroupedCard();
    DrawHighlight();
    for (size_t i = 0; i < elements_.size(); ++i) {
        if (rail_) {
            DrawRailElement(i);
        } else {
            DrawExpandedElement(i);
        }
    }
    // The insertion markers and the scroll bar belong to the expanded form, so the rail ends here.
    if (rail_) return;
    if (ID2D1SolidColorBrush* accent = p_.SharedBrush(C(kSidebarDrawAccent))) {
        // A y of zero or less means that there is no marker to show. Section and row markers are
        // tested separately, as each has its own position.
        if (vm_.sidebar_drop_section_y > 0.0f) {
            DrawInsertionMarker(p_.deviceContext, accent, layout_, s_, vm_.sidebar_drop_section_y);
        }
        if (vm_.sidebar_drop_row_y > 0.0f) DrawInsertionMarker(p_.deviceContext, accent, layout_, s_, vm_.sidebar_drop_row_y);
    }
    p_.DrawScrollBar(SidebarScrollBarSpec(SidebarScrollStateOf(vm_, layout_, s_)));
}

// The card is sized from the laid-out elements of the first section marked as grouped; a second
// grouped section would get no card. It is drawn before the rows so that it lies behind them.
void SidebarPainter::DrawGroupedCard() {
    const auto& sections = vm_.sidebar_sections;
    const auto grouped = std::find_if(sections.begin(), sections.end(), [](const SidebarSection& section) {
        return section.grouped;
    });
    if (grouped == sections.end()) return;
    const int32_t section = static_cast<int32_t>(grouped - sections.begin());
    // The bounds start inverted, with the largest value at left and top and the lowest at right
    // and bottom, so the first element replaces all four edges whatever its position.
    D2D1_RECT_F bounds{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                       std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    bool any = false;
    for (const SidebarElement& element : elements_) {
        if (element.section != section) continue;
        any = true;
        bounds.left = std::min(bounds.left, element.rect.left);
        bounds.top = std::min(bounds.top, element.rect.top);
        bounds.right = std::max(bounds.right, element.rect.right);
        bounds.bottom = std::max(bounds.bottom, element.rect.bottom);
    }
    // Without an element the bounds are still inverted and describe no rectangle, so nothing may
    // be drawn from them.
    if (!any) return;
    const float pad = (rail_ ? 2.0f : 4.0f) * s_;
    // The padding may not push the card closer than 2 units to the sidebar's sides. At scale 1 in
    // the expanded form, elements starting at 4 with the layout at 0 would give a left edge of 0,
    // which is moved to 2. Top and bottom are not limited.
    const D2D1_RECT_F card{std::max(bounds.left - pad, layout_.left + 2.0f * s_), bounds.top - pad,
                           std::min(bounds.right + pad, layout_.right - 2.0f * s_), bounds.bottom + pad};
    p_.FillRoundedRect(card, card_, dark_ ? White(0.045f) : Black(0.035f));
    p_.StrokeRoundedRect(card, card_, dark_ ? White(0.06f) : Black(0.05f), 1.0f);
}

// The rectangle filled is the one sidebarHighlight returns for this frame, not the element's own,
// which is how the highlight can be seen on its way between two rows. The rows are painted
// afterwards and lie on top of it.
void SidebarPainter::DrawHighlight() {
    if (highlight_ < 0) return;
    const SidebarElement& element = elements_[static_cast<size_t>(highlight_)];
    const SidebarEntry* row = RowAt(vm_, element);
    if (row == nullptr) return;
    const uint64_t mode = rail_ ? 1 : 2;
    // A renderer without an animationsQuery callback counts as having animations switched on.
    const bool animations = r_.animationsQuery == nullptr || r_.animationsQuery();
    // The key mixes the row's location with its section, so one folder listed in two sections
    // counts as two different targets. The mode number separates the rail's rectangles from those
    // of the expanded form.
    const D2D1_RECT_F shown = r_.sidebarHighlight.UpdateWith(mode, SidebarHighlightKey(row->location, element.section),
                                                             element.rect, r_.frameId, r_.frameTimeMs, 200, animations);
    // The slide needs frames of its own: nothing else moves while it runs.
    if (!r_.sidebarHighlight.done) r_.keepAnimating = true;
    if (rail_) {
        p_.FillRoundedRect(shown, control_, C(kSidebarDrawSelection));
    } else {
        p_.FillRoundedRect(shown, card_, dark_ ? White(26.0f / 255.0f) : Black(20.0f / 255.0f));
    }
}

// ---- Rail ---------------------------------------------------------------------------------------------

void SidebarPainter::DrawRailElement(size_t index) {
    const SidebarElement& element = elements_[index];
    switch (static_cast<SidebarElementKind>(element.kind)) {
        case SidebarElementKind::kTray:
            DrawRailTray(element);
            break;
        case SidebarElementKind::kSectionIcon:
            DrawRailSectionIcon(element);
            break;
        case SidebarElementKind::kOverflow:
            DrawRailOverflow(element);
            break;
        case SidebarElementKind::kRow:
        case SidebarElementKind::kDriveRow:
        case SidebarElementKind::kTagRow:
            DrawRailRow(index);
            break;
        default:
            break;
    }
}

void SidebarPainter::DrawRailTray(const SidebarElement& element) {
    const D2D1_RECT_F& rect = element.rect;
    p_.FillRoundedRect(rect, control_, vm_.tray.drop_highlight > 0.0f ? C(kSidebarDrawSelection) : C(kSidebarDrawSurface));
    Glyph(rect, L"\uE8A1", L"Tray", C(kSidebarDrawAccent), 0.9f);
    // The rail has no room for the number of items, so a plain dot tells that the tray holds
    // something. At scale 1 the dot touches the top edge and reaches one pixel past the right one.
    if (vm_.tray.item_count > 0) {
        FillCircle(p_, D2D1::Point2F(rect.right - 6.0f * s_, rect.top + 7.0f * s_), 7.0f * s_, C(kSidebarDrawAccent));
    }
}

void SidebarPainter::DrawRailSectionIcon(const SidebarElement& element) {
    const SidebarSection* section = SectionAt(vm_, element.section);
    if (section == nullptr) return;
    const D2D1_RECT_F& rect = element.rect;
    if (Hovered(vm_, ElementId::SidebarSectionHeader, element.section)) p_.FillRoundedRect(rect, control_, C(kSidebarDrawHover));

    // The icon is the section's own glyph, else that of its first entry, else a fixed one. The
    // view borrows the string from the view model, or a literal, so it needs no copy while the
    // frame is drawn.
    std::wstring_view glyph = section->glyph;
    if (glyph.empty() && !section->entries.empty()) glyph = section->entries.front().glyph;
    if (glyph.empty()) glyph = L"\uE8B7";
    const D2D1_RECT_F square = fluent::CenteredSquare(rect, 20.0f * s_);
    if (!DrawSvg(glyph, square)) {
        const std::wstring fallback = section->title.empty() ? std::wstring(L"?") : section->title.substr(0, 1);
        Glyph(rect, glyph, fallback, C(kSidebarDrawSecondary), 0.92f);
    }

    // One compact entry is enough to treat the section as one of tags. Other sections are finished
    // here, without divider lines or colour dots.
    const bool hasTags = std::any_of(section->entries.begin(), section->entries.end(),
                                     [](const SidebarEntry& entry) { return entry.compact; });
    if (!hasTags) return;
    const float width = layout_.right - layout_.left;
    // The first element has nothing above it to be parted from, so it gets no line. The line sits
    // one pixel above the icon's rectangle.
    if (element.ordinal > 0) {
        HorizontalLine(p_, layout_.left + 10.0f * s_, layout_.left + width - 10.0f * s_, rect.top - 1.0f, C(kSidebarDrawDivider));
    }
    if (section->collapsed) {
        if (contrast_) return;
        // Up to three tag colours peek out at the icon's lower right, each on a ring of the sidebar's
        // ground so that they stay apart from the icon and from each other.
        const D2D1_COLOR_F ground = dark_ ? Rgb(32, 32, 32) : Rgb(247, 248, 244);
        int32_t shown = 0;
        for (const SidebarEntry& entry : section->entries) {
            // The limit counts dots drawn and not entries seen. Entries that are not compact or
            // have no colour are passed over below, so three dots can still appear when the first
            // entries have none.
            if (shown == 3) break;
            if (!entry.compact || entry.accent_colour[3] <= 0.0f) continue;
            // Each dot sits 8 units left of the one before: at scale 1 the centres lie at
            // square.right + 1, - 7 and - 15. A ring reaches 5.5 from its centre and so covers 1.5
            // of the earlier dot, whose radius is 4; this makes the visible gap.
            const D2D1_POINT_2F centre{square.right + 1.0f * s_ - 8.0f * s_ * static_cast<float>(shown),
                                       square.bottom - 1.0f * s_};
            // The ring must be filled before the dot, as the larger circle would otherwise hide
            // the colour.
            FillCircle(p_, centre, 5.5f * s_, ground);
            FillCircle(p_, centre, 4.0f * s_, ColourOf(entry.accent_colour));
            ++shown;
        }
    } else {
        HorizontalLine(p_, layout_.left + 8.0f * s_, layout_.left + width - 8.0f * s_, rect.bottom - 1.0f, C(kSidebarDrawDivider));
    }
}

void SidebarPainter::DrawRailOverflow(const SidebarElement& element) {
    // The corner radius used below is half the pill's height of 20, which gives it fully round
    // ends. An element value of 12 is shown as +12.
    const D2D1_RECT_F pill = CentredBox(element.rect, 30.0f * s_, 20.0f * s_);
    p_.FillRoundedRect(pill, 10.0f * s_, C(kSidebarDrawHover));
    const std::wstring text = FormatNumber(L"+%d", element.value);
    if (IDWriteTextFormat* small = SmallFormat()) p_.DrawText(text, pill, small, C(kSidebarDrawSecondary), 1);
}

void SidebarPainter::DrawRailRow(size_t index) {
    const SidebarElement& element = elements_[index];
    const SidebarEntry* row = RowAt(vm_, element);
    if (row == nullptr) return;
    const D2D1_RECT_F& rect = element.rect;
    // A tab that is current is filled here in every case, because tabs never take part in the
    // sliding highlight. The row at current_ is filled only when the highlight does not already
    // mark it; otherwise a translucent selection colour would be laid on twice.
    const bool isHighlight = static_cast<int32_t>(index) == highlight_;
    const bool activeTab = row->is_tab && row->is_current;
    const bool selected = activeTab || (!isHighlight && static_cast<int32_t>(index) == current_);
    if (selected) {
        p_.FillRoundedRect(rect, control_, C(kSidebarDrawSelection));
    } else if ((!isHighlight && Hovered(vm_, ElementId::SidebarItem, element.ordinal)) ||
               (vm_.sidebar_focus >= 0 && vm_.sidebar_focus == element.ordinal)) {
        p_.FillRoundedRect(rect, control_, C(kSidebarDrawHover));
    }

    const D2D1_RECT_F square = fluent::CenteredSquare(rect, 20.0f * s_);
    if (row->compact) {
        const D2D1_COLOR_F dot = row->accent_colour[3] > 0.0f ? ColourOf(row->accent_colour) : C(kSidebarDrawAccent);
        FillCircle(p_, D2D1::Point2F((rect.left + rect.right) / 2.0f, (rect.top + rect.bottom) / 2.0f), 6.0f * s_, dot);
    } else {
        // The row's glyph colour goes before its accent colour, and the secondary text colour
        // serves when neither has any alpha. It matters only for the glyph, since a themed icon
        // brings its own colours.
        const D2D1_COLOR_F colour = row->glyph_colour[3] > 0.0f    ? ColourOf(row->glyph_colour)
                                    : row->accent_colour[3] > 0.0f ? ColourOf(row->accent_colour)
                                                                   : C(kSidebarDrawSecondary);
        if (!DrawSvg(row->glyph, square)) Glyph(rect, row->glyph, row->tag_text, colour, 0.92f);
    }
    // The badge is a circle of 14 units with room for one digit, so tabs numbered 10 and above go
    // without one.
    if (row->is_tab && row->tab_number >= 1 && row->tab_number <= 9) {
        const D2D1_POINT_2F centre{square.right + 0.7f * s_, square.bottom - 0.7f * s_};
        FillCircle(p_, centre, 7.0f * s_, row->is_current ? C(kSidebarDrawAccent) : C(kSidebarDrawSecondary));
        if (IDWriteTextFormat* small = SmallFormat()) {
            const D2D1_RECT_F box{centre.x - 7.0f * s_, centre.y - 7.0f * s_, centre.x + 7.0f * s_, centre.y + 7.0f * s_};
            p_.DrawText(std::to_wstring(row->tab_number), box, small, White(1.0f), 1);
        }
    }
}

// ---- Expanded form ------------------------------------------------------------------------------------

void SidebarPainter::DrawExpandedElement(size_t index) {
    const SidebarElement& element = elements_[index];
    switch (static_cast<SidebarElementKind>(element.kind)) {
        case SidebarElementKind::kSectionHeader:
            DrawHeader(element);
            break;
        case SidebarElementKind::kTray:
            DrawTrayBlock(element);
            break;
        case SidebarElementKind::kRow:
        case SidebarElementKind::kDriveRow:
        case SidebarElementKind::kTagRow:
            DrawExpandedRow(index);
            break;
        default:
            // The tray's two buttons belong to its header and its panel.
            break;
    }
}

void SidebarPainter::DrawHeader(const SidebarElement& element) {
    const SidebarSection* section = SectionAt(vm_, element.section);
    if (section == nullptr) return;
    const D2D1_RECT_F& rect = element.rect;
    // Whether the themed icon can be drawn has to be known before the header is, because the
    // header is told to leave its icon place free. The icon itself follows after
    // DrawSectionHeader, so that the header's background does not cover it.
    const bool svg = !section->glyph.empty() && SvgReady(section->glyph);

    fluent::SectionHeaderSpec spec;
    spec.rect = rect;
    spec.label = section->title;
    spec.icon = section->glyph;
    spec.iconDrawnByCaller = svg;
    spec.expanded = !section->collapsed;
    // The drop target is compared with the section's kind, whereas the hover test below uses its
    // index in the view model. The two numbers are not interchangeable.
    if (vm_.sidebar_drop_section >= 0 && vm_.sidebar_drop_section == section->kind) {
        spec.hover = true;
    } else if (Hovered(vm_, ElementId::SidebarSectionHeader, element.section)) {
        // With the pointer on the title of a header that has an action, only the label's part is
        // tinted, to show that a click there differs from one on the rest of the header. This fill
        // has to come before the header so that the text lies on it.
        if (section->header_action && vm_.hover_sub_index == 1) {
            p_.FillRoundedRect(p_.LayoutLabelRow(rect, section->title, !section->glyph.empty()), 6.0f * s_, C(kSidebarDrawHover));
        } else {
            spec.hover = true;
        }
    }
    p_.DrawSectionHeader(spec);
    if (svg) DrawSvg(section->glyph, p_.SectionHeaderIconRect(rect));
    if (section->action_kind != 0) {
        // The add button takes a strip 24 units wide, from 52 to 28 units off the right edge, and
        // leaves the last 28 units of the header free.
        const D2D1_RECT_F box{rect.right - 52.0f * s_, rect.top, rect.right - 28.0f * s_, rect.bottom};
        D2D1_COLOR_F colour = C(kSidebarDrawSecondary);
        // A button whose action is not in the program yet is shown greyed; the hit test passes it by.
        if (!HeaderButtonOffered(*section)) colour.a *= 0.35f;
        Glyph(box, L"\uE710", L"+", colour, 0.72f);
    }
}

void SidebarPainter::DrawExpandedRow(size_t index) {
    const SidebarElement& element = elements_[index];
    const SidebarSection* section = SectionAt(vm_, element.section);
    const SidebarEntry* row = RowAt(vm_, element);
    if (section == nullptr || row == nullptr) return;
    const D2D1_RECT_F& rect = element.rect;
    const bool isHighlight = static_cast<int32_t>(index) == highlight_;

    // The row's two buttons have element ids of their own, so they are counted too; otherwise the
    // row would lose its tint as soon as the pointer moved onto one. A file drag over the section
    // or the row gives the same tint.
    bool hovered = Hovered(vm_, ElementId::SidebarItem, element.ordinal) ||
                   Hovered(vm_, ElementId::SidebarItemButton, element.ordinal) ||
                   Hovered(vm_, ElementId::SidebarItemEject, element.ordinal) ||
                   (vm_.sidebar_drop_section >= 0 && vm_.sidebar_drop_section == section->kind) ||
                   (vm_.sidebar_drop_row >= 0 && vm_.sidebar_drop_row == element.ordinal);
    // While a tag is being dragged no row shows a hover tint, so that the lifted tag and its
    // marker stand out.
    if (tagDrag_) hovered = false;
    bool selected = static_cast<int32_t>(index) == current_;
    // The sliding highlight is this row's background, so neither fill may be added to it. The
    // cleared hover flag also reaches DrawRowButtons, but there it decides only about tabs, which
    // are never highlighted.
    if (isHighlight) hovered = selected = false;
    const bool focused = vm_.sidebar_focus >= 0 && vm_.sidebar_focus == element.ordinal;
    const D2D1_COLOR_F tagColour = row->accent_colour[3] > 0.0f ? ColourOf(row->accent_colour) : C(kSidebarDrawAccent);

    // The active tab is drawn as a card with a bar in its colour at the left, 3 units wide and 8
    // units short of the row at either end. The flash in the other branch is therefore seen on
    // tabs that are not current.
    if (row->is_tab && row->is_current) {
        p_.FillRoundedRect(rect, control_, dark_ ? White(0.10f) : White(1.0f));
        p_.StrokeRoundedRect(rect, control_, C(kSidebarDrawBorder), 1.0f);
        const D2D1_RECT_F bar{rect.left + 1.0f * s_, rect.top + 8.0f * s_, rect.left + 4.0f * s_, rect.bottom - 8.0f * s_};
        p_.FillRoundedRect(bar, 1.5f * s_, tagColour);
        selected = false;
    } else if (row->is_tab && row->flash > 0.0f) {
        // The flash value fades the accent: at 0.5 in the dark theme the factor is 0.5 * 0.34 =
        // 0.17.
        p_.FillRoundedRect(rect, control_, ScaleAlpha(C(kSidebarDrawAccent), row->flash * (dark_ ? 0.34f : 0.26f)));
    }

    const bool dragged = Is(element, SidebarElementKind::kTagRow) && element.section == vm_.sidebar_drag_section &&
                         element.row == vm_.sidebar_drag_position;
    if (Is(element, SidebarElementKind::kDriveRow)) {
        const bool svg = SvgReady(row->glyph);
        fluent::DriveRowSpec spec;
        spec.rect = rect;
        spec.label = row->label;
        spec.detail = row->detail;
        spec.icon = row->glyph;
        spec.usage = row->used_fraction;
        spec.hover = hovered;
        spec.selected = selected;
        spec.focused = focused;
        spec.iconDrawnByCaller = svg;
        spec.iconColour = ColourOf(row->glyph_colour);
        // The bar colour is set only for a drive that is low on space; otherwise the spec keeps
        // its own default.
        if (row->low_space) spec.barColour = C(kSidebarDrawDanger);
        p_.DrawDriveRow(spec);
        if (svg) DrawSvg(row->glyph, p_.DriveRowIconRect(D2D1::Point2F(rect.left, rect.top)));
    } else {
        // The lifted card goes beneath the row's content, so it must be drawn before DrawPlaceRow
        // puts the label and the dot on it.
        if (dragged) DrawLiftedTag(element);
        // A compact row shows a colour dot in the icon's place, so no themed icon is looked up for
        // it.
        const bool svg = !row->compact && SvgReady(row->glyph);
        fluent::PlaceRowSpec spec;
        spec.rect = rect;
        spec.label = row->label;
        if (row->location == kRecycleLocation) spec.detail = row->detail;
        spec.icon = row->glyph;
        spec.badge = row->side_text;
        if (!row->side_text.empty() && row->side_colour[3] > 0.0f) spec.badgeColour = ColourOf(row->side_colour);
        // The count is cut to 99 while still unsigned, so 250 gives 99 and even a very large count
        // cannot turn negative in the conversion.
        spec.count = static_cast<int32_t>(std::min<uint32_t>(row->count, 99));
        spec.showCount = row->show_count;
        spec.hover = hovered;
        spec.selected = selected;
        spec.colourDotIcon = row->compact;
        spec.dotColour = tagColour;
        spec.leadingDot = row->status_dot;
        spec.leadingDotColour = ColourOf(row->status_colour);
        spec.iconColour = ColourOf(row->glyph_colour);
        spec.labelHidden = row->renaming;
        spec.iconDrawnByCaller = svg;
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix. Indented rows are left out, and DrawRowButtons repeats the same condition to
        // decide on the button this space is kept for.
        const bool workspace = row->indent_level == 0 && row->location.rfind(kWorkspacePrefix, 0) == 0;
        // The space kept free at the right is given without the scale, unlike the rectangles built
        // here. A tab or workspace keeps 20 even when it is expandable as well.
        spec.rightReserve = row->is_tab || workspace ? 20.0f : row->expandable ? 24.0f : 0.0f;
        p_.DrawPlaceRow(spec);
        if (svg) DrawSvg(row->glyph, p_.PlaceRowIconRect(rect, row->status_dot));
        // Drive rows pass their focus on in the spec, while for the other rows the ring is drawn
        // here, over the finished row.
        if (focused) p_.DrawFocusRing(rect, card_);
        if (row->compact && row->renaming) {
            const D2D1_RECT_F box{rect.left + 34.0f * s_, rect.top + 2.0f * s_, rect.right - 38.0f * s_,
                                  rect.bottom - 2.0f * s_};
            // The frame leaves 34 units at the left for the colour dot and 38 at the right. At
            // scale 1 a row no wider than 72 has nothing left between them, and the frame is left
            // out.
            if (HasArea(box)) {
                fluent::InputState state;
                state.focused = true;
                p_.DrawInputFrame(box, state, true);
            }
        }
    }
    DrawRowButtons(element, *row, hovered);
}

void SidebarPainter::DrawLiftedTag(const SidebarElement& element) {
    ID2D1DeviceContext* dc = p_.deviceContext;
    if (!dc) return;
    const D2D1_RECT_F& rect = element.rect;
    // A target of zero or less means that the tag has no place to drop yet, so only the lifted
    // card is drawn.
    if (vm_.sidebar_drag_target > 0.0f) {
        const float y = vm_.sidebar_drag_target;
        const D2D1_RECT_F bar{rect.left + 2.0f * s_, y - 1.25f * s_, rect.right - 2.0f * s_, y + 1.25f * s_};
        p_.FillRoundedRect(bar, 1.25f * s_, C(kSidebarDrawAccent));
        FillCircle(p_, D2D1::Point2F(bar.left + 4.0f * s_, y), 3.0f * s_, C(kSidebarDrawAccent));
    }
    const D2D1_RECT_F card{rect.left + 1.0f, rect.top + 1.0f, rect.right - 1.0f, rect.bottom - 1.0f};
    const D2D1_COLOR_F fill = dark_ ? Rgb(48, 48, 48) : White(1.0f);
    // The shadow is made from the card's shape recorded once; where command lists record nothing (Wine)
    // the card goes without its shadow. The card itself is filled directly: replaying the recording would
    // give the same pixels, and nothing at all where it stayed empty.
    Microsoft::WRL::ComPtr<ID2D1CommandList> shape;
    if (SUCCEEDED(dc->CreateCommandList(&shape)) && shape) {
        // The frame's own target is kept here and put back after the recording, so that later
        // drawing goes to the window again and not into the command list.
        Microsoft::WRL::ComPtr<ID2D1Image> target;
        dc->GetTarget(&target);
        dc->SetTarget(shape.Get());
        if (ID2D1SolidColorBrush* brush = p_.SharedBrush(fill)) {
            dc->FillRoundedRectangle(D2D1::RoundedRect(card, control_, control_), brush);
        }
        // The target is put back before the list is closed, and whether or not a brush was found.
        // Direct2D can draw a command list as an image only once it is closed, so the shadow waits
        // for Close to succeed.
        dc->SetTarget(target.Get());
        if (SUCCEEDED(shape->Close())) {
            DrawShadow(dc, shape.Get(), 8.0f * s_, 3.0f * s_, Black(dark_ ? 0.44f : 0.28f));
        }
    }
    p_.FillRoundedRect(card, control_, fill);
    p_.StrokeRoundedRect(rect, control_, C(kSidebarDrawBorder), 1.0f);
}

// This runs after the row itself, so the buttons lie over its background. Close and workspace
// buttons share one rectangle, and the branches ensure that a row gets at most one of them; the
// chevron has a place of its own and is decided separately.
void SidebarPainter::DrawRowButtons(const SidebarElement& element, const SidebarEntry& row, bool hovered) {
    const D2D1_RECT_F& rect = element.rect;
    const bool workspace = row.indent_level == 0 && row.location.rfind(kWorkspacePrefix, 0) == 0;
    // A tab shows its close button only while hovered or current, whereas a workspace row shows
    // its button all the time.
    if (row.is_tab && (hovered || row.is_current)) {
        const D2D1_RECT_F box = SidebarCloseButtonRect(rect, s_);
        const bool on = Hovered(vm_, ElementId::SidebarItemButton, element.ordinal);
        if (on) p_.FillRoundedRect(box, 4.0f * s_, C(kSidebarDrawHover));
        Glyph(box, L"\uE711", L"x", on ? C(kSidebarDrawText) : C(kSidebarDrawSecondary), 0.62f);
    } else if (workspace) {
        const D2D1_RECT_F box = SidebarCloseButtonRect(rect, s_);
        const bool on = Hovered(vm_, ElementId::SidebarItemButton, element.ordinal);
        if (on) p_.FillRoundedRect(box, 4.0f * s_, ScaleAlpha(C(kSidebarDrawAccent), dark_ ? 0.22f : 0.16f));
        Glyph(box, L"\uE841", L"P", on ? C(kSidebarDrawAccentShade) : C(kSidebarDrawAccent), 0.72f);
    }
    if (row.expandable) {
        const D2D1_RECT_F box = SidebarChevronRect(rect, s_);
        // The chevron is hovered under the id SidebarItemEject, which the hover test for the whole
        // row also includes.
        if (Hovered(vm_, ElementId::SidebarItemEject, element.ordinal)) p_.FillRoundedRect(box, 4.0f * s_, C(kSidebarDrawHover));
        Glyph(box, row.expanded ? L"\uE70D" : L"\uE76C", row.expanded ? L"v" : L">", C(kSidebarDrawSecondary), 0.68f);
    }
}

// ---- Staging-tray block ---------------------------------------------------------------------------------

bool AnyCardShown(const TrayView& tray) {
    // A card that is leaving no longer counts, so a tray whose last cards are on their way out is
    // treated as empty. No cards at all gives false as well.
    return std::any_of(tray.cards.begin(), tray.cards.end(), [](const TrayCardView& card) { return !card.leaving; });
}

void SidebarPainter::DrawTrayBlock(const SidebarElement& element) {
    const TrayView& tray = vm_.tray;
    const bool holds = tray.item_count > 0;
    const std::wstring count = holds ? FormatNumber(LocalizedString(kTextTrayCount), tray.item_count) : std::wstring();
    const std::wstring& action = LocalizedString(tray.newest_group_moves ? kTextMoveHere : kTextCopyHere);

    fluent::NoticeCardSpec header;
    header.rect = element.rect;
    header.title = LocalizedString(kTextTrayTitle);
    header.countText = count;
    header.count = tray.item_count;
    // The pill offers the action, so it appears only with something in the tray and with transfers
    // available. In other cases it keeps the spec's default.
    if (holds && tray.transfers_available) header.pill = action;
    // The tray has one such button, hence the index -1: it matches when the hovered index is below
    // zero, while a hovered index of 0 or more does not.
    header.pillAccentLight = tray.transfers_available && Hovered(vm_, ElementId::TrayTransfer, -1);
    header.highlighted = tray.drop_highlight > 0.0f;
    // The notice card draws the header alone; the cards inside are left to DrawTrayPanel, which
    // follows so that they lie on top.
    header.showBody = false;
    p_.DrawNoticeCard(header);

    r_.DrawTrayPanel(vm_, TrayCardArea(element.rect, tray, s_), theme_);
    // The missing-items line and the destinations go with the cards, so they are left out as soon
    // as no card stays, even if the view model still lists them.
    if (!holds || !AnyCardShown(tray)) return;
    if (tray.missing_count >= 1) DrawMissingLine(element.rect);
    if (!tray.destinations.empty()) DrawDestinations(element.rect);
}

void SidebarPainter::DrawMissingLine(const D2D1_RECT_F& block) {
    const TrayView& tray = vm_.tray;
    IDWriteTextFormat* small = SmallFormat();
    const D2D1_RECT_F line = TrayMissingLineRect(block, tray, s_);
    const std::wstring text = TrayMissingItemsText(tray.missing_count);
    // The text ends 122 units before the block's right edge, which keeps the two buttons clear. In
    // a narrow block no width may remain; then the text is dropped and the buttons are still
    // drawn.
    const D2D1_RECT_F textBox{line.left, line.top, block.right - 122.0f * s_, line.bottom};
    if (small && textBox.right > textBox.left) {
        const std::wstring shown = FitTextEnd(text, textBox.right - textBox.left, [this](std::wstring_view part) {
            return r_.MeasureText(part, kSmallTextRole);
        });
        // The fixed warning colour is not part of the theme, so high contrast uses the theme's
        // text colour in its place.
        p_.DrawText(shown, textBox, small, contrast_ ? C(kSidebarDrawText) : Rgb(224, 164, 58), 0);
    }
    // The position in this array is also the button number given to TrayMissingButtonRect and to
    // the hover test. Changing the order of the labels would leave each above the other's action.
    const int32_t labels[2] = {kTextFindMissing, kTextRemoveMissing};
    for (int32_t button = 0; button < 2; ++button) {
        const D2D1_RECT_F box = TrayMissingButtonRect(block, tray, s_, button);
        const bool on = Hovered(vm_, ElementId::TrayMissingAction, button);
        p_.FillRoundedRect(box, 6.0f * s_, ScaleAlpha(C(kSidebarDrawHover), on ? 1.0f : 0.55f));
        if (small) p_.DrawText(LocalizedString(labels[button]), box, small, on ? C(kSidebarDrawText) : C(kSidebarDrawSecondary), 1);
    }
}

void SidebarPainter::DrawDestinations(const D2D1_RECT_F& block) {
    const TrayView& tray = vm_.tray;
    IDWriteTextFormat* small = SmallFormat();
    for (size_t i = 0; i < tray.destinations.size(); ++i) {
        const TrayDestinationView& destination = tray.destinations[i];
        // The index in the destinations list serves for the rectangle and for the hover test
        // alike, so entries without area are skipped in the loop and not removed from the list.
        const D2D1_RECT_F box = TrayDestinationRect(block, tray, s_, static_cast<int32_t>(i));
        if (!HasArea(box)) continue;
        // While the tray cannot be copied anywhere a destination is drawn as a missing one is.
        const bool dimmed = destination.missing || !tray.transfers_available;
        // A dimmed destination never shows as hovered, so it does not look as if it could be
        // clicked.
        const bool on = !dimmed && Hovered(vm_, ElementId::TrayDestination, static_cast<int32_t>(i));
        p_.FillRoundedRect(box, 6.0f * s_, ScaleAlpha(C(kSidebarDrawHover), on ? 1.0f : 0.55f));
        const D2D1_COLOR_F ink = TrayDestinationInk(theme_, on, dimmed);
        Glyph(D2D1_RECT_F{box.left + 4.0f * s_, box.top, box.left + 22.0f * s_, box.bottom}, L"\uE8B7", L"\u25A1", ink,
              0.62f);
        const D2D1_RECT_F label{box.left + 24.0f * s_, box.top, box.right - 6.0f * s_, box.bottom};
        if (small && label.right > label.left) {
            const std::wstring shown = FitTextEnd(destination.name, label.right - label.left,
                                                  [this](std::wstring_view part) { return r_.MeasureText(part, kSmallTextRole); });
            p_.DrawText(shown, label, small, ink, 0);
        }
    }
}

}  // namespace

// The location counts as inside when it equals the path or begins with the path and a separator.
// The separator keeps C:\Work from claiming C:\Workshop, while C:\Work\a still belongs to it. Two
// empty texts do not match, so a row without a path never holds the active location.
bool PathIsWithin(std::wstring_view path, std::wstring_view location) {
    const std::wstring place = PlainPathsInText(path);
    const std::wstring here = PlainPathsInText(location);
    if (place.empty() || here.empty()) return false;
    if (SameIgnoringCase(place, here)) return true;
    std::wstring prefix = place;
    if (prefix.back() != L'\\' && prefix.back() != L'/') prefix.push_back(L'\\');
    return here.size() >= prefix.size() && SameIgnoringCase(std::wstring_view(here).substr(0, prefix.size()), prefix);
}

int32_t CurrentSidebarElement(const WindowViewModel& vm, const std::vector<SidebarElement>& elements) {
    const std::wstring& location = vm.active_location;
    int32_t best = -1;
    size_t bestLength = 0;
    for (size_t i = 0; i < elements.size(); ++i) {
        const SidebarElement& element = elements[i];
        if (!IsRow(element)) continue;
        const SidebarEntry* row = RowAt(vm, element);
        if (row == nullptr || row->is_tab || !PathIsWithin(row->location, location)) continue;
        // The strict comparison leaves the first row in place when a later one is equally long, so
        // a folder listed twice is marked where it appears first.
        if (best < 0 || row->location.size() > bestLength) {
            best = static_cast<int32_t>(i);
            bestLength = row->location.size();
        }
    }
    return best;
}

// This is the 64-bit FNV-1a hash over the path's UTF-16 units, low byte before high byte. Letter
// case is not folded, so two spellings of one folder give different keys.
uint64_t SidebarHighlightKey(std::wstring_view path, int32_t section) {
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t unit : path) {
        const uint16_t value = static_cast<uint16_t>(unit);
        for (const uint8_t byte : {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    // The section is mixed into the top 16 bits, so the same path in two sections gets two keys;
    // section 2, for example, flips bit 49. Only the low 16 bits of the section number survive the
    // shift.
    return hash ^ (static_cast<uint64_t>(static_cast<uint32_t>(section)) << 48);
}

std::wstring TrayMissingItemsText(int32_t missing) {
    return ReplaceFirst(LocalizedString(kTextMissingItems), L"{n}", std::to_wstring(missing));
}

// The fade is applied after the choice of ink, so a missing destination keeps its theme colour at
// 0.45 of its alpha.
D2D1_COLOR_F TrayDestinationInk(const Theme& theme, bool hovered, bool missing) {
    const D2D1_COLOR_F ink = hovered ? theme.text : theme.textSecondary;
    return missing ? ScaleAlpha(ink, 0.45f) : ink;
}

fluent::ScrollBarSpec SidebarScrollBarSpec(const SidebarScrollState& state) {
    fluent::ScrollBarSpec spec;
    spec.track = state.track;
    spec.offset = state.offset;
    spec.viewport = state.viewport;
    spec.content = state.content;
    spec.hoverProgress = state.hover_progress;
    spec.opacity = state.opacity;
    spec.visible = state.enabled;
    return spec;
}

void DrawInsertionMarker(ID2D1DeviceContext* dc, ID2D1Brush* brush, const D2D1_RECT_F& rect, float s, float y) {
    if (!dc || !brush) return;
    const D2D1_RECT_F bar{rect.left + 10.0f * s, y - 1.25f * s, rect.right - 10.0f * s, y + 1.25f * s};
    // A sidebar too narrow for the bar still gets the dot below. The dot's centre lies 14 units
    // from the left, 4 inside the bar's start, and both are centred on y.
    if (bar.right > bar.left) dc->FillRoundedRectangle(D2D1::RoundedRect(bar, 1.25f * s, 1.25f * s), brush);
    dc->FillEllipse(D2D1::Ellipse(D2D1::Point2F(rect.left + 14.0f * s, y), 3.0f * s, 3.0f * s), brush);
}

void MainRenderer::DrawSidebar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    ID2D1DeviceContext* dc = compositor->deviceContext.Get();
    const float width = client.right - client.left;
    const float height = client.bottom - client.top;
    const D2D1_RECT_F clip = SidebarRect(width, height);
    // While the sidebar collapses or expands its content keeps the expanded layout and is cut by the
    // moving edge, rather than reflowing in every frame.
    D2D1_RECT_F layout = clip;
    // The 900 is measured without the scale, so at scale 1.5 the window must be 1350 pixels wide.
    // Taking the larger edge ensures that the layout is never narrower than the part that is
    // visible.
    if (collapseAnimating && width / scale >= 900.0f) layout.right = std::max(ExpandedSidebarWidth(width), clip.right);
    if (!HasArea(clip)) return;

    // The flag is refreshed before the painter object is built, because that copies it. Leaving on
    // a failed BeginFrame is possible here since no clip has been pushed yet.
    highContrast = IsHighContrast();
    if (!painter.BeginFrame(theme, highContrast)) return;
    // Direct2D requires each pushed clip to be popped, so no return may be placed between these
    // calls. Early returns inside Draw end only Draw itself and still reach the pop.
    dc->PushAxisAlignedClip(clip, D2D1_ANTIALIAS_MODE_ALIASED);
    SidebarPainter(*this, vm, theme, layout).Draw();
    dc->PopAxisAlignedClip();
}

// The overlay draws its own shadow and card and then has DrawSidebar put the content on them. That
// call must come last, because the card would otherwise cover the rows.
void MainRenderer::DrawSidebarOverlay(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme) {
    if (!compositor || !compositor->deviceContext) return;
    const float s = scale;
    const float width = client.right - client.left;
    highContrast = IsHighContrast();
    if (!painter.BeginFrame(theme, highContrast)) return;
    const float top = outerMargin + titleBarHeight - 2.0f * s;
    const float bottom = client.bottom - statusBarHeight - outerMargin + 2.0f * s;
    const float left = 4.0f * s;
    const float right = (SidebarPeeking(width) ? ExpandedSidebarWidth(width) : SidebarWidth(width)) + 6.0f * s;
    const float cardRadius = theme.metrics[Theme::cardCornerRadius] * s;
    // Three translucent layers go from the widest to the narrowest and add up towards the card,
    // which imitates a soft edge. At scale 1 the widest has m = 9: it reaches 4.5 past each side
    // and 9 below the card, and starts 3.6 below its top.
    for (int n = 3; n >= 1; --n) {
        const float m = 3.0f * static_cast<float>(n) * s;
        const D2D1_RECT_F shadow{left - m / 2.0f, top + 0.4f * m, left - m / 2.0f + (right - left) + m,
                                 top + 0.4f * m + (bottom - top) + 0.6f * m};
        painter.FillRoundedRect(shadow, cardRadius + m, Black(vm.dark_theme ? 0.12f : 0.045f));
    }
    const D2D1_COLOR_F surface = ThemeColour(theme, kSidebarDrawSurface);
    // The surface colour is blended with the theme background before the fill, so the card has the
    // tone that the surface would have on that background.
    const D2D1_COLOR_F card = fluent::paint_colours::Over(surface, theme.background);
    const D2D1_RECT_F rect{left, top, right, bottom};
    painter.FillRoundedRect(rect, cardRadius, card);
    painter.StrokeRoundedRect(rect, cardRadius, ThemeColour(theme, kSidebarDrawBorder), 1.0f);
    DrawSidebar(vm, client, theme);
}

}  // namespace quorl::ui
