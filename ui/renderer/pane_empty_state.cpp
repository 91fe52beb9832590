// What a pane without rows shows in its body: the recent-changes view's status, suggestions after a
// filter or search that matched nothing, the empty Recycle Bin, the empty starred and recent lists,
// other empty virtual locations, and an empty folder with its New folder button.

#include "ui/renderer/pane_empty_state.h"

#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "core/ui_language.h"
#include "ui/graphics/compositor.h"
#include "ui/view_model/empty_state_layout.h"
#include "ui/view_model/hit_result.h"
#include "ui/renderer/main_renderer.h"
#include "ui/view_model/pane_bands.h"
#include "ui/view_model/pane_view.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {
namespace {

// Choosing and drawing are separate steps. ChoosePaneEmptyState turns a PaneView into a
// PaneEmptyStateContent without touching the renderer, and MainRenderer::DrawPaneEmptyState passes
// that content to the drawing helper for its look. The helpers get their rectangles from the
// layout functions, then draw through the renderer's painter and compositor. They dereference the
// compositor without testing it, so they rely on the checks made in DrawPaneEmptyState. Each
// button carries an element and an index, and comparing these with the hover state of the window's
// view model decides its highlight.
constexpr int32_t kTextNoMatches = 1089;
constexpr int32_t kTextNoStarred = 1090;
constexpr int32_t kTextNoRecent = 1091;
constexpr int32_t kTextNoRecentInFilter = 1092;
constexpr int32_t kTextStarHint = 1093;
constexpr int32_t kTextTryAnotherType = 1094;
constexpr int32_t kTextNothingOpenedRecently = 1095;
constexpr int32_t kTextNoContent = 1096;
constexpr int32_t kTextFolderEmpty = 1097;
constexpr int32_t kTextNoFilesHere = 1098;
constexpr int32_t kTextNewFolder = 1099;
constexpr int32_t kTextRecycleBinEmpty = 1318;
constexpr int32_t kTextRecycleBinHint = 1319;
constexpr int32_t kTextNoResultsTry = 2207;
constexpr int32_t kTextSearchContents = 2208;
constexpr int32_t kTextSearchEntireIndex = 2209;
constexpr int32_t kTextClearFilters = 2210;
constexpr int32_t kTextSearchSubfolders = 2242;
constexpr int32_t kTextClearFilter = 2243;
constexpr int32_t kTextNoMatchesInFolderTry = 2244;

// Width over height: a picture 128 pixels wide is 90 high at the first aspect and 96 at the
// second.
constexpr float kFolderPictureAspect = 1.4222223f;
constexpr float kNoContentPictureAspect = 1.3333334f;

// These are private use code points, so they show as pictures only in a font that defines them.
// The arrays have static lifetime, which lets PaneEmptyStateContent hold a tile glyph as a string
// view after ChoosePaneEmptyState has returned.
constexpr wchar_t kGlyphRecycleBin[] = L"\xE75C";
constexpr wchar_t kGlyphStar[] = L"\xE735";
constexpr wchar_t kGlyphHistory[] = L"\xE823";
constexpr wchar_t kGlyphNoContent[] = L"\xE8A5";
constexpr wchar_t kGlyphAdd[] = L"\xE710";

// The filter's suggestions are told apart by action, not by position: a lone "Clear filter" is
// action 1 like the second of the pair.
constexpr int32_t kActionSearchSubfolders = 0;
constexpr int32_t kActionClearFilter = 1;

// EmptyStateAction stores its element as an int32_t, so that the content stays plain data.
int32_t Code(ElementId id) { return static_cast<int32_t>(id); }

// Appends an enabled action, and drops it silently once the array's three places are taken. What
// `index` means depends on the element: a fixed action number for the filter's buttons, the
// position in the list for search suggestions, and the pane's index for New folder.
void AddAction(PaneEmptyStateContent& content, int32_t label, ElementId element, int32_t index) {
    if (content.actionCount >= static_cast<int32_t>(content.actions.size())) return;
    content.actions[static_cast<size_t>(content.actionCount++)] = EmptyStateAction{label, Code(element), index, true};
}

// The label of a search suggestion by the kind of query part it relaxes.
int32_t SearchSuggestionLabel(uint8_t kind) {
    switch (kind) {
        case 0: return kTextClearFilters;
        case 1: return kTextSearchContents;
        // Every kind other than 0 and 1 gets this label, so a further kind needs its own case
        // above.
        default: return kTextSearchEntireIndex;
    }
}

// Returns a fresh content with no tile and no actions. Callers assign it over their own content,
// so they have to set the tile fields and add actions after this call, or they would be lost.
PaneEmptyStateContent PicturePanel(EmptyStatePicture picture, float aspect, int32_t title, int32_t subtitle) {
    PaneEmptyStateContent content;
    content.look = EmptyStateLook::kPicturePanel;
    content.picture = picture;
    content.aspect = aspect;
    content.title = title;
    content.subtitle = subtitle;
    return content;
}

// Lays the text out at its wrapped width, measures it, and places it by hand in the vertical
// middle of the body. If there is no format or the layout fails, nothing is drawn.
void DrawChangesNote(MainRenderer& r, const std::wstring& text, const D2D1_RECT_F& body, const Theme& theme) {
    Compositor& compositor = *r.compositor;
    IDWriteTextFormat* format = compositor.bodyFormat.Get();
    const float s = r.scale;
    const float height = body.bottom - body.top;
    Microsoft::WRL::ComPtr<IDWriteTextLayout> layout;
    // The layout is 32 DIP narrower than the body, which leaves 16 DIP at either side, and is kept
    // at least one pixel wide for a very narrow pane. Its height is far more than a status text
    // needs, so that the measured height is that of the text and not of the box.
    if (!format || text.empty() ||
        FAILED(compositor.dwriteFactory->CreateTextLayout(text.c_str(), static_cast<UINT32>(text.size()), format,
                                                          std::max(body.right - body.left - 32.0f * s, 1.0f),
                                                          10000.0f * s, &layout)) ||
        !layout) {
        return;
    }
    layout->SetWordWrapping(DWRITE_WORD_WRAPPING_WRAP);
    layout->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
    // The text has to start at the top of its tall layout box. Centred there, it would land
    // thousands of pixels below the body.
    layout->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    DWRITE_TEXT_METRICS metrics{};
    if (FAILED(layout->GetMetrics(&metrics))) return;
    if (ID2D1SolidColorBrush* brush = r.painter.SharedBrush(ThemeColour(theme, 2))) {
        // A text of 60 pixels in a body of 400 starts 170 below the top. One taller than the body
        // would give a negative offset, so it starts at the top and its first lines stay in view.
        const float top = body.top + std::max(0.0f, (height - metrics.height) / 2.0f);
        compositor.deviceContext->DrawTextLayout(D2D1::Point2F(body.left + 16.0f * s, top), layout.Get(), brush,
                                                 D2D1_DRAW_TEXT_OPTIONS_CLIP);
    }
}

// Shared by the suggestions and the New folder button. The corner radius follows the DPI scale,
// while the border's width is 1 at every scale.
void DrawButtonFrame(MainRenderer& r, const D2D1_RECT_F& button, bool hovered, const Theme& theme) {
    const float radius = 6.0f * r.scale;
    r.painter.FillRoundedRect(button, radius, ThemeColour(theme, hovered ? 12 : 11));
    r.painter.StrokeRoundedRect(button, radius, ThemeColour(theme, 15), 1.0f);
}

// Draws the title and as many buttons as both the content and the layout provide. The layout may
// leave out the picture, and the title is drawn either way.
void DrawSuggestions(MainRenderer& r, const WindowViewModel& vm, const PaneEmptyStateContent& content,
                     const D2D1_RECT_F& body, int paneIndex, const Theme& theme) {
    const float s = r.scale;
    const EmptyStateButtons layout = LayoutEmptyStateButtons(body, s, content.actionCount);
    if (layout.picture_shown) r.DrawNoSelectionIllustration(layout.picture, EmptyStateIllustrationOpacity(theme));
    r.painter.DrawText(LocalizedString(content.title), layout.text, r.compositor->titleFormat.Get(),
                       ThemeColour(theme, 1), 1);
    for (int32_t i = 0; i < std::min(content.actionCount, layout.count); ++i) {
        const D2D1_RECT_F& button = layout.buttons[static_cast<size_t>(i)];
        // A button narrower than 40 DIP has no room for a label. The loop ends here, so the
        // buttons after it are left out too.
        if (button.right - button.left < 40.0f * s) break;
        const EmptyStateAction& action = content.actions[static_cast<size_t>(i)];
        // The pane has to match as well, because suggestion indices start from 0 in every pane:
        // without it, hovering a button in one pane would also light up its twin in another.
        const bool hovered =
            vm.hover_element == action.element && vm.hover_index == action.index && vm.hover_pane == paneIndex;
        DrawButtonFrame(r, button, hovered, theme);
        // The labels lie on the subtle fill of slot 11, on which the text colour reads in both themes;
        // the text-on-accent colour is white and vanishes on the light theme's fill.
        r.painter.DrawText(LocalizedString(action.label), button, r.compositor->smallFormat.Get(),
                           ThemeColour(theme, 1), 1);
    }
}

// Reads the tile's own text ids and not the panel's title and subtitle. When a tile stands in for
// a picture its words can therefore differ from the panel's: the recent list's tile has the same
// title with and without a type filter.
void DrawTile(MainRenderer& r, const PaneEmptyStateContent& content, const D2D1_RECT_F& body) {
    const std::wstring& title = LocalizedString(content.tileTitle);
    const std::wstring& subtitle = LocalizedString(content.tileSubtitle);
    r.painter.DrawIconTile(fluent::EmptyStateSpec{body, content.tileGlyph, title, subtitle});
}

bool DrawPicture(MainRenderer& r, EmptyStatePicture picture, const D2D1_RECT_F& rect, float opacity) {
    switch (picture) {
        case EmptyStatePicture::kEmptyFolder: return r.DrawEmptyFolderIllustration(rect, opacity);
        case EmptyStatePicture::kRecentItems: return r.DrawCollectionIllustration(0, rect, opacity);
        case EmptyStatePicture::kStarredItems: return r.DrawCollectionIllustration(1, rect, opacity);
        case EmptyStatePicture::kNoSelection: return r.DrawNoSelectionIllustration(rect, opacity);
        case EmptyStatePicture::kNone: break;
    }
    return false;
}

// Tries the picture first, because its failure decides the rest: content with a tile glyph is
// replaced by the icon tile as a whole, while a folder gets the generic icon and keeps its texts
// and button.
void DrawPanel(MainRenderer& r, const WindowViewModel& vm, const PaneEmptyStateContent& content,
               const D2D1_RECT_F& body, const Theme& theme) {
    const float s = r.scale;
    const bool withButton = content.actionCount > 0;
    const EmptyStateLayout layout = LayoutEmptyStatePanel(body, s, withButton, content.aspect);
    const D2D1_RECT_F& picture = layout.picture;
    if (!DrawPicture(r, content.picture, picture, EmptyStateIllustrationOpacity(theme))) {
        // The tile brings its own title and fills the same body, so the panel's texts must not be
        // drawn over it.
        if (!content.tileGlyph.empty()) {
            DrawTile(r, content, body);
            return;
        }
        // A folder keeps a picture: the shell's generic folder icon when its own cannot be drawn.
        const float side = std::min(picture.bottom - picture.top, 72.0f * s);
        // The icon is a square of at most 72 DIP, no taller than the picture's place and centred
        // in it. For a place 200 wide and 50 high at scale 1 the side is 50, starting 75 from the
        // left. A layout without room for a picture gives a side of 0 and no icon.
        if (side > 0.0f) {
            r.DrawGenericFolderIcon((picture.left + picture.right - side) / 2.0f,
                                    (picture.top + picture.bottom - side) / 2.0f, side, 1.0f);
        }
    }

    IDWriteTextFormat* small = r.compositor->smallFormat.Get();
    r.painter.DrawText(LocalizedString(content.title), layout.title, r.compositor->titleFormat.Get(),
                       ThemeColour(theme, 1), 1);
    if (layout.subtitle_shown && content.subtitle != 0) {
        r.painter.DrawText(LocalizedString(content.subtitle), layout.subtitle, small, ThemeColour(theme, 2), 1);
    }
    // Past this line there is at least one action, which makes reading the first one below
    // meaningful.
    if (!withButton || !layout.button_shown) return;

    // New folder as a split button: the label, a divider and the plus sign in the right 32 DIP.
    const EmptyStateAction& action = content.actions[0];
    const D2D1_RECT_F& button = layout.button;
    // The index of this action is the pane's index, so comparing it also tells the panes apart and
    // hover_pane is not needed.
    DrawButtonFrame(r, button,
                    action.enabled && vm.hover_element == action.element && vm.hover_index == action.index, theme);
    const D2D1_COLOR_F& ink = action.enabled ? ThemeColour(theme, 1) : theme.textTertiary;
    const float split = button.right - 32.0f * s;
    r.painter.DrawText(LocalizedString(action.label), D2D1_RECT_F{button.left + 8.0f * s, button.top, split, button.bottom},
                       small, ink, 1);
    // On a pixel's centre, so that the one-pixel line stays sharp.
    const float x = std::floor(split) + 0.5f;
    if (ID2D1SolidColorBrush* brush = r.painter.SharedBrush(ThemeColour(theme, 16))) {
        r.compositor->deviceContext->DrawLine(D2D1::Point2F(x, button.top + 6.0f * s),
                                              D2D1::Point2F(x, button.bottom - 6.0f * s), brush, 1.0f);
    }
    r.DrawIconGlyph(split, button.top, button.right - split, button.bottom - button.top, kGlyphAdd, L"+", ink,
                    0.72f);
}

}  // namespace

// The order of the tests matters, since several can hold for one view. A filter comes before a
// search, so a filtered search without rows offers to clear the filter and not the search's own
// suggestions. A view that fits no earlier case is treated as a folder.
PaneEmptyStateContent ChoosePaneEmptyState(const PaneView& view, int32_t paneIndex) {
    PaneEmptyStateContent content;
    if (IsChangesView(view)) {
        content.look = EmptyStateLook::kChangesNote;
        content.title = kTextNoMatches;
        return content;
    }
    if (!view.filter_text.empty()) {
        content.look = EmptyStateLook::kSuggestions;
        content.picture = EmptyStatePicture::kNoSelection;
        // Searching the subfolders is offered for a real folder only; a virtual location gets the
        // plain title and a single button.
        if (view.is_real_folder) {
            content.title = kTextNoMatchesInFolderTry;
            AddAction(content, kTextSearchSubfolders, ElementId::EmptyStateAction, kActionSearchSubfolders);
        } else {
            content.title = kTextNoMatches;
        }
        AddAction(content, kTextClearFilter, ElementId::EmptyStateAction, kActionClearFilter);
        return content;
    }
    if (view.is_search) {
        content.look = EmptyStateLook::kSuggestions;
        content.picture = EmptyStatePicture::kNoSelection;
        const std::array<uint8_t, 3>& kinds = view.search_facets.suggestion_kinds;
        // The array holds three kinds, so the count is limited to the range 0 to 3 before it is
        // used as a bound for reading them.
        const int32_t count = std::clamp(view.search_facets.suggestion_count, 0, 3);
        content.title = count > 0 ? kTextNoResultsTry : kTextNoMatches;
        for (int32_t i = 0; i < count; ++i) {
            // The label comes from the kind, but the button's index is its position in
            // suggestion_kinds, so whoever handles the click has to look the kind up there.
            AddAction(content, SearchSuggestionLabel(kinds[static_cast<size_t>(i)]), ElementId::SearchSuggestion, i);
        }
        return content;
    }
    if (!view.is_real_folder) {
        if (view.is_recycle_bin) {
            content.look = EmptyStateLook::kIconTile;
            content.tileGlyph = kGlyphRecycleBin;
            content.tileTitle = kTextRecycleBinEmpty;
            content.tileSubtitle = kTextRecycleBinHint;
            return content;
        }
        if (view.is_starred) {
            content = PicturePanel(EmptyStatePicture::kStarredItems, kFolderPictureAspect, kTextNoStarred,
                                   kTextStarHint);
            content.tileGlyph = kGlyphStar;
            content.tileTitle = kTextNoStarred;
            return content;
        }
        if (view.is_recent) {
            // Recent filter 0 shows every kind of item.
            const bool filtered = view.aux_value != 0;
            content = PicturePanel(EmptyStatePicture::kRecentItems, kFolderPictureAspect,
                                   filtered ? kTextNoRecentInFilter : kTextNoRecent,
                                   filtered ? kTextTryAnotherType : kTextNothingOpenedRecently);
            content.tileGlyph = kGlyphHistory;
            content.tileTitle = kTextNoRecent;
            return content;
        }
        // A subtitle of 0 stands for none, and DrawPanel then skips that line.
        content = PicturePanel(EmptyStatePicture::kNoSelection, kNoContentPictureAspect, kTextNoContent, 0);
        content.tileGlyph = kGlyphNoContent;
        content.tileTitle = kTextNoContent;
        return content;
    }
    // Before the folder's first listing arrives its info area already explains the state.
    if (!view.listing && !view.notice_title.empty()) return content;
    content = PicturePanel(EmptyStatePicture::kEmptyFolder, kFolderPictureAspect, kTextFolderEmpty, kTextNoFilesHere);
    // Offering the button and being able to run it are separate: where the command cannot run, the
    // button still appears, dimmed and without hover.
    if (view.offers_new_folder) {
        AddAction(content, kTextNewFolder, ElementId::EmptyStateButton, paneIndex);
        // PicturePanel has just returned a content without actions, so the first place is the one
        // AddAction has filled.
        content.actions[0].enabled = view.new_folder_runs;
    }
    return content;
}

float EmptyStateIllustrationOpacity(const Theme& theme) { return theme.background.r > 0.5f ? 0.68f : 1.0f; }

void MainRenderer::DrawPaneEmptyState(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& body,
                                      int paneIndex, const Theme& theme) {
    // The helpers use these objects unchecked, so without them nothing is drawn.
    if (!compositor || !compositor->deviceContext || !compositor->dwriteFactory) return;
    // Written as negated comparisons so that a NaN size is turned away along with empty and
    // inverted bodies.
    if (!(body.right - body.left > 0.0f) || !(body.bottom - body.top > 0.0f)) return;
    const PaneEmptyStateContent content = ChoosePaneEmptyState(view, paneIndex);
    switch (content.look) {
        case EmptyStateLook::kNothing:
            return;
        case EmptyStateLook::kChangesNote: {
            // The view's own status takes precedence; the chosen title is used only when that
            // status is empty.
            const std::wstring& status = view.changes_texts[1];
            DrawChangesNote(*this, status.empty() ? LocalizedString(content.title) : status, body, theme);
            return;
        }
        case EmptyStateLook::kSuggestions:
            DrawSuggestions(*this, vm, content, body, paneIndex, theme);
            return;
        case EmptyStateLook::kIconTile:
            DrawTile(*this, content, body);
            return;
        case EmptyStateLook::kPicturePanel:
            DrawPanel(*this, vm, content, body, theme);
            return;
    }
}

}  // namespace quorl::ui
