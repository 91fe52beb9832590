#pragma once

// The drawing object of a main window. It binds the shared renderer services at construction and
// makes its device resources only when it draws.

#include <wrl/client.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ui/view_model/column_view_layout.h"
#include "ui/graphics/compositor.h"
#include "ui/graphics/d2d1_declarations.h"
#include "ui/graphics/drawing_helpers.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/item_layout.h"
#include "ui/fluent/painter.h"
#include "ui/view_model/pane_view.h"
#include "ui/renderer/animators.h"
#include "ui/renderer/badges_and_chips.h"
#include "ui/renderer/body_item_state.h"
#include "ui/renderer/breadcrumbs.h"
#include "ui/renderer/details_columns.h"
#include "ui/renderer/item_motion_tracker.h"
#include "ui/renderer/pane_geometry.h"
#include "ui/popups/popup_list.h"
#include "ui/renderer/primitives.h"
#include "ui/renderer/size_states.h"
#include "ui/renderer/surface_alphas.h"
#include "ui/preview/details_preview_pointer.h"
#include "ui/preview/preview_cache_bundle.h"
#include "ui/preview/preview_handler_host.h"
#include "ui/view_model/row_presentation_cache.h"
#include "ui/graphics/search_highlight.h"
#include "ui/view_model/sidebar_layout.h"
#include "ui/renderer/text_fitting.h"
#include "ui/renderer/title_bar_layout.h"
#include "ui/renderer/toolbar_layout.h"
#include "ui/renderer/window_overview.h"
#include "ui/renderer/window_switcher.h"
#include "ui/renderer/wrapped_name_layouts.h"
#include "ui/renderer/view_transition.h"
#include "ui/graphics/theme.h"
#include "ui/view_model/toolbar_entries.h"
#include "ui/graphics/window_material.h"

namespace quorl::app {
struct VisibleMenuSlot;
}

namespace quorl::ui {

struct WindowViewModel;
struct Theme;
struct BodyFrame;
struct SettingsLayout;
struct TrayCardView;
class RowSelectionPainter;

class MainRenderer {
public:
    // A main window's renderer over the process's shared services, which it does not own.
    explicit MainRenderer(PreviewCacheBundle& services) : MainRenderer(services, nullptr) {}
    // The folder picker's renderer, with icon and preview services of its own.
    MainRenderer() : MainRenderer(std::make_unique<PreviewCacheBundle>()) {}
    MainRenderer(const MainRenderer&) = delete;
    MainRenderer& operator=(const MainRenderer&) = delete;

    ShellIconCache& shellIcons;
    FileTypeIconCache& fileTypeIcons;
    preview::PreviewClient& thumbnails;
    FolderThumbnailClient& folderThumbnails;
    preview::PreviewClient& previews;
    preview::PreviewClient& hoverPreviews;
    // The window's compositor; null until window creation binds it.
    Compositor* compositor = nullptr;

    // The window's background image with the material made from it, drawn behind the content.
    WindowMaterial windowMaterial;

    // ---- Metrics ------------------------------------------------------------------------------------
    // Lengths in pixels at the current scale unless the name says DIP. They start at their DIP values
    // (scale 1) and follow every SetDpiScale and ConfigurePickerLayout.

    // Stores the scale and recomputes the metrics. A scale equal to the current one keeps the text
    // caches; any other scale empties this thread's text caches first, since their widths and layouts
    // were measured at the old size.
    void SetDpiScale(float s);
    // The folder picker's own band heights (DIP). It has no vertical tabs and no details pane.
    void ConfigurePickerLayout(float titleHeightDip, float bottomHeightDip);
    // The settings the renderer mirrors, clamped as the window stores them: the sidebar width to
    // 160..4000 DIP, the details pane width to 300..4000 DIP, the tray icon size to 32..64 DIP, and
    // the row height to 24..48 DIP after raising it for the larger text scales (112 % and 125 %) to
    // the height that their text needs.
    void SetSidebarWidth(float dip);
    void SetDetailsPaneWidthSetting(float dip);
    void SetTrayIconSize(int32_t dip);
    void SetRowHeightSetting(int32_t dip, int32_t uiFontScalePercent);
    void SetVerticalTabs(bool on);

    // The details pane's preview: whether it is shown, and whether it shows an archive or disk-image
    // listing rather than a picture; the pointer's press on it, and the pan that the press became.
    bool detailsPreviewShown = false;
    bool detailsPreviewListing = false;
    DetailsPreviewPointer previewPointer;
    bool PreviewShowsListing() const { return detailsPreviewShown && detailsPreviewListing; }

    float scale = 1.0f;
    float titleBarHeight = 48.0f;
    float toolbarHeight = 88.0f;
    float statusBarHeight = 28.0f;
    float sidebarWidthSettingDip = 224.0f;
    float sidebarWidthPx = 224.0f;
    float paneHeaderHeight = 40.0f;
    float columnHeaderHeight = 32.0f;
    // The height of a pane's notice bar as the last frame measured it; 0 until one was drawn.
    float noticeBarHeight = 0.0f;
    float rowHeightSettingDip = 34.0f;
    float rowHeight = 34.0f;
    // The outer margin between the bands, and the title bar's gap between tabs.
    float outerMargin = 4.0f;
    float tabGap = 4.0f;
    // The details row's name inset.
    float nameInset = 4.0f;
    bool pickerLayout = false;
    float pickerTitleHeightDip = 0.0f;
    float pickerBottomHeightDip = 0.0f;

    // ---- Settings mirror ----------------------------------------------------------------------------
    // Written by the window when it is created and whenever the settings change.
    bool verticalTabs = false;
    bool listSmartDate = true;
    bool listZebraRows = true;
    bool listSizeBar = false;
    bool listTagNameColor = false;
    bool listSelectionOutline = false;
    bool listThumbnailBadges = true;
    uint32_t nameRowButtons = 7;
    uint32_t detailsColumns = 28;
    float trayIconSizeDip = 48.0f;
    bool detailsPaneShown = false;
    float detailsPaneWidthSettingDip = 340.0f;
    bool sidebarCollapsed = false;
    bool sidebarPeekOpen = false;
    // The collapse animation: 0 expanded .. 1 rail.
    float collapseProgress = 0.0f;
    float collapseFrom = 0.0f;
    uint64_t collapseStartMs = 0;
    bool collapseAnimating = false;

    // ---- Frame geometry -----------------------------------------------------------------------------
    // Widths passed in are client widths in pixels; every rectangle is in client pixels.

    // The sidebar's width with the rail below 900 DIP and the collapse animation blended in.
    float SidebarWidth(float width) const;
    // The sidebar's width when expanded, whatever its collapse state.
    float ExpandedSidebarWidth(float width) const;
    // The details pane's width with one outer margin; 0 when it is off or the window is below 1000 DIP.
    float DetailsPaneWidth(float width) const;
    // The widest details pane and sidebar (DIP) that the window allows while their edges are dragged.
    float DetailsPaneWidthLimit(float width) const;
    // For the client width in pixels: the window less 360 DIP, or less the details pane (when it is
    // on and the window is 1000 DIP or wider), two outer margins and 112 DIP, whichever is smaller;
    // never below 160.
    float MaxSidebarWidth(float width) const;
    // Not normalised: too small a window gives an empty or inverted rectangle, which callers treat as
    // empty.
    D2D1_RECT_F PanesRect(float width, float height) const;
    // All zero when the details pane has no width.
    D2D1_RECT_F DetailsPaneRect(float width, float height) const;
    // The rectangle of the sidebar column, the expanded width while it peeks over the panes.
    D2D1_RECT_F SidebarRect(float width, float height) const;
    // A collapsed sidebar shown expanded over the panes.
    bool SidebarPeeking(float width) const;

    // ---- Title bar ----------------------------------------------------------------------------------

    // The tab strip for the view model's tabs at the window width. Only the kFrame pass (the frame
    // being drawn, the wheel and the arrow buttons) stores the strip's scroll and the active tab it
    // brought into view; a hit test sees the same layout without changing either.
    TitleBarLayout LayoutTitleBar(const WindowViewModel& vm, float width, TitleBarPass pass = TitleBarPass::kHitTest);
    // Holds the present tab widths while tabs are closed with the mouse, so that the next close button
    // stays under the pointer.
    void FreezeTabWidths(const WindowViewModel& vm, float width);
    // Ends a freeze; false when none was in force.
    bool UnfreezeTabWidths();
    // A wheel turn of `notches` (delta / 120) at (x, y); true when it scrolled an overflowing strip.
    bool ScrollTabStripByWheel(const WindowViewModel& vm, float width, float x, float y, float notches);
    // One step of the left (-1) or right (+1) arrow.
    void ScrollTabStrip(const WindowViewModel& vm, float width, int direction);
    // A 32 DIP square in the title band; all zero below 900 DIP.
    D2D1_RECT_F SidebarToggleRect(float width) const;
    IdentityBadgeLayout LayoutIdentityBadge(const WindowViewModel& vm, float width) const;
    TitleBarButtons LayoutTitleBarButtons(float width) const;
    // The chip of tab group `group` (its position in `tab_groups`), 4 DIP inside the strip at its
    // top and bottom; false when the strip shows no chip of that group or `out` is null.
    bool TabGroupChipRect(const WindowViewModel& vm, float width, int32_t group, D2D1_RECT_F* out);
    // The distance between the left edges of two neighbouring ordinary tabs.
    float TabPitch(const WindowViewModel& vm, float width);

    float tabStripScroll = 0.0f;
    int32_t lastActiveTab = -1;
    float frozenTabWidth = 0.0f;
    float frozenActiveWidth = 0.0f;
    uint64_t frozenTabCount = 0;
    bool frozenCompressed = false;

    // ---- Title bar drawing --------------------------------------------------------------------------
    // The title bar and the status bar of a main window, drawn from the view model; hover comes from
    // its hovered element. Drawing the title bar stores the strip's scroll like the wheel and arrows do.

    void DrawTitleBar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // One strip entry of the DrawTitleBar call that is running, its left edge at x.
    void DrawTab(int32_t index, float x, bool dragged);
    // The program's icon 101 for the current device and scale, made on first need; null when the icon
    // cannot be loaded or converted.
    ID2D1Bitmap* ProgramIconBitmap();
    void DrawStatusBar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The pill of the running file operations in `area`: a spinner while they run, a check mark for a
    // moment after they end.
    void DrawOperationIndicator(const WindowViewModel& vm, const D2D1_RECT_F& area, const Theme& theme);

    // The outline of a tab of that size and corners at the origin, made on first need; null when it
    // cannot be made. Geometries belong to the compositor's factory, so they go with the device.
    ID2D1Geometry* TabOutline(float width, float height, const CornerRadii& radii);

    struct TabOutlineShape {
        float width = 0.0f;
        float height = 0.0f;
        CornerRadii radii;
        Microsoft::WRL::ComPtr<ID2D1Geometry> shape;
    };
    static constexpr size_t kTabOutlineLimit = 16;
    std::vector<TabOutlineShape> tabOutlines;
    // The opacity ramp of an overflowing strip, with the stops (f, a0, a1) it was made with.
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> stripFade;
    std::array<float, 3> stripFadeStops{};

    Microsoft::WRL::ComPtr<ID2D1Bitmap> programIcon;
    uint64_t programIconDevice = 0;
    float programIconScale = 0.0f;
    // The program letter drawn in place of a missing icon, made for `programLetterScale`.
    Microsoft::WRL::ComPtr<IDWriteTextFormat> programLetterFormat;
    float programLetterScale = 0.0f;

private:
    // What DrawTab reads of the DrawTitleBar call that runs it; null outside one.
    struct TitleBarPaint {
        const WindowViewModel* vm = nullptr;
        const Theme* theme = nullptr;
        const TitleBarLayout* layout = nullptr;
    };
    TitleBarPaint titlePaint;
    // Pushes the layer that fades the sides of an overflowing strip beyond which tabs are hidden; false
    // when nothing was pushed.
    bool PushStripFade(const TitleBarLayout& layout, float height);

public:

    // ---- Toolbar ------------------------------------------------------------------------------------
    // Pixels; `filterExpansion` is the filter box's opening progress, 0 closed to 1 open.

    void LayoutToolbar(ToolbarLayout& out, float width, float newButtonWidth, float filterExpansion);
    // 60 DIP when compact (less than 600 DIP right of the sidebar), else the New button's label,
    // glyph and chevron plus 12 DIP.
    float NewButtonWidth(bool compact);
    std::wstring NewButtonLabel() const;
    std::wstring_view NewButtonGlyph() const;
    // "Group: {g}" with the name of the grouping.
    std::wstring GroupButtonLabel() const;
    // The ceiling of the count text's width in the small format; 0 without a count, below 700 DIP
    // right of the sidebar, or without the format.
    float SelectedCountTextWidth(float width, int32_t count) const;
    D2D1_RECT_F AddressBarRect(float width);
    // Below 480 DIP right of the sidebar the whole navigation row, which the box covers while edited.
    D2D1_RECT_F SearchBoxRect(float width);
    D2D1_RECT_F NewButtonRect(float width);
    D2D1_RECT_F LayoutButtonRect(float width);
    D2D1_RECT_F FilterBoxRect(const D2D1_RECT_F& client, float expansion);
    D2D1_RECT_F FilterClearButtonRect(const D2D1_RECT_F& client, float expansion);
    D2D1_RECT_F FilterEditRect(const D2D1_RECT_F& client, float expansion, bool clearShown);
    // The drop-down part of the New split button; the whole button in the "New" only mode.
    D2D1_RECT_F NewButtonMenuRect(const D2D1_RECT_F& button, bool compact) const;
    void LayoutSelectionBar(SelectionBarLayout& out, const ToolbarLayout& toolbar, float width, int32_t count,
                            int32_t commandCount) const;

    // ---- Breadcrumbs --------------------------------------------------------------------------------
    std::vector<BreadcrumbSegment> BreadcrumbSegments(const std::wstring& location,
                                                      const ProgramLocation& program) const;
    // The crumbs in the address box, dropping leading ones that do not fit.
    void LayoutBreadcrumbs(const BreadcrumbLocation& location, float width, std::vector<BreadcrumbItem>& out);

    // Stored by the view-model builder for each frame.
    float wideSearchWidthDip = 0.0f;
    // -1 no grouping offered, 0 not grouped, 1-6 the grouping.
    int32_t groupMode = -1;
    int32_t newPrimaryMode = 0;
    bool lastNewIsText = false;
    int32_t toolbarItemCount = 0;
    int32_t pinnedCommandCount = 0;
    bool appDropActive = false;
    std::wstring appDropText;
    int32_t selectedCount = 0;
    int32_t selectionCommandCount = 0;

    // ---- Sidebar ------------------------------------------------------------------------------------

    // Collapses or expands the sidebar; animated over 200 ms when asked and the system's client-area
    // animations are on. Collapsing closes a peek.
    void SetSidebarCollapsed(bool collapsed, bool animate);
    // Moves the collapse animation to `nowMs` (QpcMilliseconds), eased out; called as a frame starts.
    void AdvanceSidebarCollapse(uint64_t nowMs);
    // Lays the sidebar out in SidebarRect for the extents alone.
    void SidebarElements(const WindowViewModel& vm, float width, float height,
                         std::vector<SidebarSectionExtent>* extents) const;
    // The largest sidebar scroll offset, 0 in the rail; `viewport` receives the visible extent.
    float SidebarScrollRange(const WindowViewModel& vm, float width, float height, float* viewport = nullptr) const;
    // True when the sidebar can scroll, with its track, thumb and largest offset.
    bool SidebarScrollbar(const WindowViewModel& vm, float width, float height, D2D1_RECT_F& track,
                          D2D1_RECT_F& thumb, float& maxOffset) const;
    // The staging-tray block; all zero when the tray is hidden.
    D2D1_RECT_F TrayPanelRect(const WindowViewModel& vm, float width, float height) const;
    // The inside of the staging-tray block: its empty state, its card stack or the comparison.
    void DrawTrayPanel(const WindowViewModel& vm, const D2D1_RECT_F& panel, const Theme& theme);

    // ---- Staging tray panel: its card drawer and its two text formats ---------------------------------
    // One card of the stack of the DrawTrayPanel call that runs it; `interactive` for the front card when
    // it is not departing (its remove button, pill outline and hover room).
    void DrawTrayCard(const TrayCardView& card, bool interactive);
    // The card titles (13 DIP, weight 600) and details (11 DIP), made for `trayFormatScale`; the
    // compositor's body and small formats stand in while they cannot be made.
    Microsoft::WRL::ComPtr<IDWriteTextFormat> trayTitleFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> trayDetailFormat;
    float trayFormatScale = 0.0f;

private:
    // What DrawTrayCard and the comparison read of the DrawTrayPanel call that runs them.
    struct TrayPaint {
        const WindowViewModel* vm = nullptr;
        const Theme* theme = nullptr;
        // The panel's own brush for this call, recoloured before every use.
        ID2D1SolidColorBrush* brush = nullptr;
        // The card rectangle at rest and the transform current when the panel began.
        D2D1_RECT_F card{};
        D2D1_MATRIX_3X2_F saved{1, 0, 0, 1, 0, 0};
        bool dark = false;
        bool highContrast = false;
    };
    TrayPaint trayPaint;
    // Makes the two tray formats when the scale changed or one is missing.
    void EnsureTrayFormats();
    IDWriteTextFormat* TrayTitleFormat() const;
    IDWriteTextFormat* TrayDetailFormat() const;
    // The two-file comparison in place of the cards, and the footer under them.
    void DrawTrayCompare(const D2D1_RECT_F& panel);
    void DrawTrayFooter(const D2D1_RECT_F& panel);

public:
    // The largest scroll offset of the settings page for the client size, in pixels.
    float SettingsScrollLimit(const WindowViewModel& vm, float width, float height) const;
    // The height of what the details pane shows below its preview, in DIP.
    float DetailsContentHeight(const WindowViewModel& vm, float width, float height) const;
    // A wheel turn of `notches` over the details pane's preview at the client point; true when the
    // preview took it.
    bool ZoomPreview(float notches, float x, float y, bool horizontal);
    // The row `row` of the first section of kind `sectionKind` (any row form), and the tag row `row`
    // of the section at position `section`, as the sidebar lays them out in SidebarRect; false, with
    // `out` untouched, when the row is not laid out, an index is negative or `out` is null.
    bool SidebarEntryRect(const WindowViewModel& vm, float width, float height, int32_t sectionKind, int32_t row,
                          D2D1_RECT_F* out) const;
    bool SidebarRowRect(const WindowViewModel& vm, float width, float height, int32_t section, int32_t row,
                        D2D1_RECT_F* out) const;
    // The sidebar's drawing: the column before the panes, or the same on a floating card over them
    // while it peeks (SidebarPeeking); and the highlight of the row that holds the active location,
    // which slides from row to row.
    void DrawSidebar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    void DrawSidebarOverlay(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    RectAnimator sidebarHighlight;

    // ---- Panes --------------------------------------------------------------------------------------
    // `pane` is a pane's rectangle; indices are displayed positions unless the name says source.

    // The body rectangle below its header, the bands and, in details view, the column header.
    D2D1_RECT_F ContentRectFromBody(const D2D1_RECT_F& body, float barsHeight, ViewMode mode) const;
    D2D1_RECT_F PaneContentRect(const PaneView& view, const D2D1_RECT_F& pane) const;
    // The row height setting; in details view at least 36 DIP for content results or rows with
    // a second line.
    float PaneRowHeightDip(const PaneView& view) const;
    // PaneRowHeightDip, and at least 42 DIP in a details view of many folders whose columns had no
    // room for the Path column (the folder then shows under the name).
    float PaneRowHeight(const PaneView& view, const D2D1_RECT_F& content) const;
    // The item layout of the pane's content rectangle, from which every query below is answered, and
    // which the drawing and the hit test build the same way.
    ItemLayout PaneItemLayout(const PaneView& view, const D2D1_RECT_F& pane) const;
    // The source index of the item under the point, -1 for none.
    int32_t PaneItemAt(const PaneView& view, const D2D1_RECT_F& pane, float x, float y) const;
    // All zero outside the items.
    D2D1_RECT_F PaneItemRect(const PaneView& view, const D2D1_RECT_F& pane, int32_t index) const;
    // The items to draw, with one line of margin; (-1, -1) without items.
    std::pair<int32_t, int32_t> PaneVisibleRange(const PaneView& view, const D2D1_RECT_F& pane) const;
    double PaneMaxScrollY(const PaneView& view, const D2D1_RECT_F& pane) const;
    // Only the list view scrolls sideways.
    double PaneMaxScrollX(const PaneView& view, const D2D1_RECT_F& pane) const;
    // The vertical bar along the content's right edge; false, with the rectangles untouched, when the
    // content fits. `maximum` receives the largest offset in every case.
    bool PaneScrollbar(const PaneView& view, const D2D1_RECT_F& pane, D2D1_RECT_F& track, D2D1_RECT_F& thumb,
                       double& maximum) const;
    // The source indices of the items that touch `rect`, in display order; nothing for an empty
    // rectangle or while a filter waits for its rows.
    void PaneItemsInRect(const PaneView& view, const D2D1_RECT_F& pane, const D2D1_RECT_F& rect,
                         std::vector<int32_t>& out) const;
    // The position next to position `index` in direction (dx, dy) in the item layout (arrow keys):
    // dx items and dy rows of items in row-major views, dx columns of items and dy items in the
    // column-major list view; clamped to the first and last item, collapsed groups skipped; -1
    // without items.
    int32_t PaneNeighbourItem(const PaneView& view, const D2D1_RECT_F& pane, int32_t index, int32_t dx, int32_t dy) const;
    // The items one Page Up or Page Down moves.
    int32_t PanePageSize(const PaneView& view, const D2D1_RECT_F& pane) const;
    // The box of item `index`'s name in body `body` with bands `barsHeight` high above the items; in
    // details view from the saved widths and a row `rowHeightPx` high (0 or less: the setting).
    D2D1_RECT_F PaneNameRect(const D2D1_RECT_F& body, int32_t index, double scrollY, float barsHeight, ViewMode mode,
                             double scrollX, uint64_t count, const std::array<float, 5>& saved, bool multiFolder,
                             const std::array<float, 4>& multiFolderSaved, float rowHeightPx) const;
    // Whether the point lies on the drawn name text of the row with listing index `source`, with
    // 2 DIP of slack on either side.
    bool PointOnItemName(const PaneView& view, const D2D1_RECT_F& pane, int32_t source, float x, float y) const;
    // The pane header's three view buttons, from its right end.
    D2D1_RECT_F PaneHeaderEndButtonRect(const D2D1_RECT_F& pane) const;
    D2D1_RECT_F PaneHeaderSecondButtonRect(const D2D1_RECT_F& pane) const;
    D2D1_RECT_F PaneHeaderThirdButtonRect(const D2D1_RECT_F& pane) const;
    // The change badge beside the pane's title, where the header draws it and the hit test finds
    // it: the badge's width and the header's height, left of the view buttons. All zero when the pane
    // has no badge that shows, or its header no room for one.
    D2D1_RECT_F PaneHeaderChipRect(const PaneView& view, const D2D1_RECT_F& pane) const;

    // ---- Details columns ----------------------------------------------------------------------------
    // `rect` is a pane's item rectangle; the saved widths are DIP, 1 or less meaning automatic.

    // The columns that fit, their order and widths, from the visible-columns mask, the saved widths
    // and the natural widths; Name (and, for many folders, Path) takes the rest.
    DetailsColumns ComputeDetailsColumns(const D2D1_RECT_F& rect, const std::array<float, 5>& saved, bool multiFolder,
                                         const std::array<float, 4>& multiFolderSaved) const;
    // The columns of a pane as drawn and hit-tested, from its saved widths and its kind of view; with
    // no width saved in the array that applies, the date, Type and Size columns are fitted to the
    // texts of up to 128 rows from the first one in view.
    DetailsColumns LayoutDetailsColumns(const D2D1_RECT_F& rect, const PaneView& view) const;
    // What the date, Type, Size, Date created and Date accessed columns need (DIP) for their header
    // texts and widest sample values; measured once per scale and UI language, the constant widths
    // without a compositor or its formats.
    std::array<float, 5> DetailsNaturalWidths() const;
    // Measures the natural widths again on the next layout (after the settings changed).
    void InvalidateDetailsNaturalWidths() const { detailsNaturalScale = -1.0f; }
    // Sets the saved widths of the two columns beside divider `divider` (between column `divider` and
    // the next) back to automatic, in the array that applies to the kind of view.
    void ResetDetailsColumnPair(const D2D1_RECT_F& rect, std::array<float, 5>& saved,
                                std::array<float, 4>& multiFolderSaved, bool multiFolder, int32_t divider) const;
    // The saved widths that result from dragging divider `divider` of the pane's columns to x; the
    // input code stores them into the pane.
    std::array<float, 5> ResizeDetailsColumn(const D2D1_RECT_F& rect, const std::array<float, 5>& saved,
                                             int32_t divider, float x) const;
    std::array<float, 4> ResizeMultiFolderDetailsColumn(const D2D1_RECT_F& rect, const std::array<float, 4>& saved,
                                                        int32_t divider, float x) const;

    // The natural widths (DIP) with the scale and the language key ("Folder" followed by "Today" in
    // the UI language) they were measured for; a scale of -1 measures again.
    mutable std::array<float, 5> detailsNaturalDip{};
    mutable float detailsNaturalScale = -1.0f;
    mutable std::wstring detailsNaturalKey;

    // ---- Column view --------------------------------------------------------------------------------

    // The column layout of a pane that shows its column view (switched on and built for its folder);
    // else an invalid layout whose list is the whole pane.
    ColumnViewLayout LayoutColumnView(const PaneView& view, const D2D1_RECT_F& pane) const;
    // The ancestor strip's scroll bar; false for an invalid layout, one with nothing to scroll or a
    // strip too narrow for a track.
    bool ColumnStripScrollbar(const ColumnViewLayout& layout, D2D1_RECT_F& track, D2D1_RECT_F& thumb) const;
    // The height of a column's list below its title and above its bottom padding.
    float ColumnListViewport(const D2D1_RECT_F& column) const;
    float ColumnMaxScroll(const ColumnView& column, float viewport) const;
    // The column's vertical offset in pixels: its selected row centred while it follows the selection,
    // else its own scroll; within 0 .. ColumnMaxScroll.
    float ColumnScrollOffset(const ColumnView& column, float viewport) const;
    // The strip's scroll bar (150), a divider (148), a row (147) or the rest of a column (149) under
    // the point; false, with `out` untouched, when the pane shows no column view or no column is hit.
    bool HitTestColumnView(const PaneView& view, const D2D1_RECT_F& pane, float x, float y, HitResult& out) const;

    // ---- Pane drawing pass --------------------------------------------------------------------------
    // Every visible pane with its header, strips, body and border, then the splitters.

    void DrawPanes(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    void DrawPane(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect, int paneIndex,
                  bool active, bool second, const Theme& theme);
    // The thin scroll thumb of an item area; returns 0.
    float DrawPaneScrollIndicator(const PaneView& view, float x, float y, float width, float height);
    // A row's status chip: a bar, a clock and the text, with a dash when its flag is set.
    void DrawStatusChip(const Theme& theme, const PathChip& chip, const D2D1_RECT_F& rect, float s);
    // The inline rename box of the row with listing index `source` in the content rectangle; all zero
    // when there is none.
    D2D1_RECT_F RenameBoxRect(const PaneView& view, const D2D1_RECT_F& content, int32_t source) const;
    // One view button of the pane header of the DrawPane call that runs it: its fill when checked or
    // hovered, then its glyph; hover shows only on the active pane.
    void DrawHeaderToggle(const D2D1_RECT_F& rect, int elementKind, int glyphKind, bool checked, bool enabled);
    // What a pane with no rows shows in its body instead of rows.
    void DrawPaneEmptyState(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& body, int paneIndex,
                            const Theme& theme);

    // The empty states' pictures (RCDATA 102 to 106), also drawn by the details pane and the settings
    // window: each Draw centres its picture in `rect` at `opacity` and is false when it drew nothing
    // (no room, no SVG documents on this Direct2D, a missing or unreadable resource), and the caller
    // then draws its fallback. k is 0 for the recent items, 1 for the starred ones. A picture is made
    // once per device; one that could not be made is not tried again before the device changes.
    bool LoadEmptyFolderIllustration();
    bool LoadNoSelectionIllustration();
    bool LoadCollectionIllustration(int k);
    bool LoadExcludedFoldersIllustration();
    bool DrawEmptyFolderIllustration(const D2D1_RECT_F& rect, float opacity);
    bool DrawNoSelectionIllustration(const D2D1_RECT_F& rect, float opacity);
    bool DrawCollectionIllustration(int k, const D2D1_RECT_F& rect, float opacity);
    bool DrawExcludedFoldersIllustration(const D2D1_RECT_F& rect, float opacity);
    static constexpr int kIllustrationEmptyFolder = 0;
    static constexpr int kIllustrationNoSelection = 1;
    static constexpr int kIllustrationRecentItems = 2;
    static constexpr int kIllustrationStarredItems = 3;
    static constexpr int kIllustrationExcludedFolders = 4;
    static constexpr int kIllustrationCount = 5;
    // Asks the device context for its SVG-capable interface (the real QueryInterface), for the empty
    // states' pictures and the sidebar's colour icons alike; a test puts a counting function in its place.
    static HRESULT QuerySvgContext(ID2D1DeviceContext* context, ID2D1DeviceContext5** out);
    HRESULT (*svgContextQuery)(ID2D1DeviceContext*, ID2D1DeviceContext5**) = &QuerySvgContext;
    // Whether the SVG-capable context is at hand, asking the device for it on first need. A device
    // that has none is remembered (svgUnavailableDevice) and not asked again until another device.
    bool AcquireSvgContext();
    // The pictures made on the current device, by slot, and a bit per slot whose picture failed on it.
    // Both go with the other device resources.
    std::array<Microsoft::WRL::ComPtr<ID2D1SvgDocument>, kIllustrationCount> illustrations;
    uint32_t failedIllustrations = 0;

private:
    bool LoadIllustration(int slot);
    bool DrawIllustration(int slot, const D2D1_RECT_F& rect, float opacity);

public:
    // The ancestor columns (and the trailing column) of a pane that shows its column view.
    void DrawColumnView(const WindowViewModel& vm, const PaneView& view, const D2D1_RECT_F& paneRect, int paneIndex,
                        const Theme& theme);
    // One column of the column view in its rectangle: its title, then its visible rows with the
    // selection, the hovered row and the scroll thumb, or the text of an empty or failed column.
    void DrawColumn(const WindowViewModel& vm, const PaneView& view, const ColumnView& column, int32_t columnIndex,
                    const D2D1_RECT_F& columnRect, int paneIndex, const Theme& theme);

    // ---- Pane strips --------------------------------------------------------------------------------
    // Between the header band and the body, each from y over the current list (left, width); each
    // returns the height it takes, which the hit test's bands give as well.

    float DrawInfoArea(const WindowViewModel& vm, const PaneView& view, int paneIndex, bool active, const Theme& theme,
                       float left, float width, float y);
    float DrawRecentFilterRow(const WindowViewModel& vm, const PaneView& view, int paneIndex, float left, float width,
                              float y);
    float DrawSearchFacetStrip(const WindowViewModel& vm, const PaneView& view, int paneIndex, float left, float y);
    float DrawChangeViewControls(const PaneView& view, float left, float width, float y);
    // The details column header; stores the pane's column mask for panes 0 to 7.
    float DrawDetailsColumnHeader(const WindowViewModel& vm, const PaneView& view, int paneIndex, const Theme& theme,
                                  float left, float width, float y, float bottom);
    // One header cell of the DrawDetailsColumnHeader call that runs it, at its running x, which it
    // advances by `width`.
    void DrawColumnHeaderCell(const std::wstring& text, int sortKey, float width, bool rightAligned);

    // The active pane's info-area height is `noticeBarHeight`. Per shown pane (the first eight): the
    // details columns its header showed (bit k for column kind k, bit 8 for two-line rows).
    static constexpr uint32_t kColumnMaskTwoLine = 1u << 8;

    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> paneBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> chipBrush;

private:
    // What DrawHeaderToggle and DrawColumnHeaderCell read of the DrawPane call that runs them.
    struct PanePaint {
        const WindowViewModel* vm = nullptr;
        const PaneView* view = nullptr;
        const Theme* theme = nullptr;
        int paneIndex = 0;
        bool active = false;
        // The header buttons' fade: their colours' alpha is multiplied by it.
        float buttonFade = 1.0f;
        // The running x and the top of the details column header.
        float headerX = 0.0f;
        float headerTop = 0.0f;
    };
    PanePaint panePaint;

public:

    // ---- Pane body ----------------------------------------------------------------------------------

    // The rows or items of one pane in its body rectangle, with the states of this frame; `slot` is
    // the pane's position among the visible panes (the first eight keep animation records).
    void DrawPaneBody(const PaneView& view, float x, float y, float width, float height, const Theme& theme,
                      int hoverElement, int hoverRow, bool active, int slot);

    // The panes from the ninth on are drawn without records.
    static constexpr int kBodySlots = 8;
    // Per pane slot: the hover highlight that slides from row to row, the reveal of link targets,
    // the tick at which the loading placeholder started (0 none) and when each of the pane's folders
    // being sized entered that set.
    std::array<RectAnimator, kBodySlots> hoverRectangles{};
    std::array<FadeTracker, kBodySlots> linkReveals{};
    std::array<uint64_t, kBodySlots> loadingStartTicks{};
    std::array<FolderSizeClock, kBodySlots> sizeCalculationClocks{};
    // The clock of the folder-size states (GetTickCount64); read once per pane body.
    uint64_t (*sizeStateClock)() = &SizeStateTicks;
    // Per pane slot, the body's motion: the crossfade after a change of view mode and the slide of
    // items after a small change of rows, with the light on rows that arrived.
    std::array<ViewTransition, kBodySlots> viewTransitions{};
    std::array<ItemMotionTracker, kBodySlots> itemMotions{};
    // Whether the system's client-area animations are on; asked once per pane body.
    bool (*animationsQuery)() = &AnimationsEnabled;

    // The backgrounds of one item in the order they stack: zebra stripe, colour label, selection,
    // arrival glow, focus ring and the first item's focus cue.
    void DrawItemBackgrounds(const BodyFrame& frame, const BodyItemState& item, RowSelectionPainter& selection);
    // The header band of group `group` of the pane in `rect`, pinned at the top when `sticky`; hover
    // comes from the element (165 the header, 166 its Select group button) and its index, which the
    // caller passes only for a pane under the mouse.
    void DrawGroupHeader(const PaneView& view, const std::vector<ListGroup>& groups, int32_t group,
                         const D2D1_RECT_F& rect, bool sticky, const Theme& theme, int32_t hoverElement,
                         int32_t hoverIndex);
    // One cell's text between x and x + width in the row `row` (inset by 1 DIP at the top and bottom),
    // in the row format and the colour of the body's secondary brush, which the caller sets.
    void DrawCellText(std::wstring_view text, float x, float width, DWRITE_TEXT_ALIGNMENT alignment,
                      const D2D1_RECT_F& row);
    // A row's action button: a hover fill when hot, then its glyph; nothing for an empty rectangle.
    void DrawRowButton(const D2D1_RECT_F& rect, bool hovered, std::wstring_view glyph, std::wstring_view fallback,
                       const D2D1_COLOR_F& colour, float factor, const Theme& theme);
    // An item name wrapped into the rectangle on at most `maxLines` lines, centred, with its search
    // marks; true when it had to be shortened. `height` receives the height of the shown text.
    bool DrawWrappedName(const std::wstring& name, const D2D1_RECT_F& rect, const D2D1_COLOR_F& colour,
                         const Theme& theme, const std::vector<HighlightRange>& ranges, int32_t maxLines,
                         bool* shortened, float* height);
    // The texts of one item: its name line, and in details view its cells and buttons.
    void DrawRowTexts(BodyFrame& frame, const BodyItemState& item);
    void DrawDetailsCells(BodyFrame& frame, const BodyItemState& item);
    // The pill of a type label in the Type cell starting at x, `labelWidth` pixels with its gap.
    void DrawTypePill(const std::wstring& label, float x, float labelWidth, const D2D1_RECT_F& row,
                      const D2D1_COLOR_F& secondaryColour, bool dimmed, const Theme& theme, bool dark);
    // The Size cell: the number right-aligned before the last 28 DIP, the unit in them, dimmer; a
    // folder's size states; the size bar of files.
    void DrawSizeCell(BodyFrame& frame, const BodyItemState& item, float x, float width);
    // The pill at the right end of a Size cell under a calculation that takes long, `fade` of its
    // strength, with a highlight sweeping over it while animations run.
    void DrawCalculatingBar(const BodyFrame& frame, const D2D1_RECT_F& item, float x, float width, float fade);
    // The logarithmic bar of a file's size along the bottom of its Size cell.
    void DrawSizeBar(const D2D1_RECT_F& item, float x, float width, uint64_t bytes, const Theme& theme);
    // "Loading..." in the row of a content-search result whose page has not arrived.
    void DrawLoadingRow(const D2D1_RECT_F& item, const Theme& theme);
    // The placeholder of a pane whose first listing is still read, over its whole body: skeleton rows
    // that fade in from 150 ms after the loading began and shimmer while animations are on.
    void DrawLoadingSkeleton(int slot, const D2D1_RECT_F& body, const Theme& theme);
    // The name of an item of the large-icon views without tags, wrapped under its picture in `colour`
    // (on one line for a folder that shows its size below it), noted for the expanded full name and
    // the hovered-name report.
    void DrawWrappedItemName(BodyFrame& frame, const BodyItemState& item, const D2D1_COLOR_F& colour,
                             const std::vector<HighlightRange>& ranges);
    // A folder's size, or "Click to calculate", centred under its large icon's name.
    void DrawLargeIconFolderSize(BodyFrame& frame, const BodyItemState& item);
    // A drive tile's usage bar with its free space, or the detail line of tiles and content view.
    void DrawItemDetailLine(BodyFrame& frame, const BodyItemState& item);
    // While a view-mode transition runs: the previous view's names, details cells and the icons of
    // items that lost their place, fading out over the items in `itemRect` (the body).
    void DrawOutgoingViewLayer(const PaneView& view, const ViewTransition& transition, const D2D1_RECT_F& itemRect,
                               const Theme& theme);
    // The icon of an item in flight during a view-mode transition: sliding and resizing between its
    // old and new squares and crossfading between thumbnail and type icon. The morph's rectangles
    // are moved back by (offsetX, offsetY), the translation the item is drawn under; `iconRect` is
    // its icon in the new layout.
    void DrawMorphingIcon(const RowPresentation& row, const PaneView& view, const ItemTransitionSample& morph,
                          float offsetX, float offsetY, const D2D1_RECT_F& iconRect, ViewMode previousMode,
                          const Theme& theme);
    // The skeleton's clock (GetTickCount64; a test sets its own time), whether animations were on when
    // the current loading period began, whether a skeleton was asked for in this frame and whether
    // one of them still changes (both cleared as every frame starts; the window keeps frames coming
    // only while a skeleton changes: until it appears, while it fades in or shimmers). The shimmer
    // brush keeps the colour its stops were made with.
    ULONGLONG (WINAPI* skeletonClock)() = &GetTickCount64;
    bool skeletonAnimations = true;
    bool loadingPlaceholderDrawn = false;
    bool loadingPlaceholderMoving = false;
    Microsoft::WRL::ComPtr<ID2D1LinearGradientBrush> skeletonShimmer;
    D2D1_COLOR_F skeletonShimmerColour{};

    // The body's brushes, recoloured before every use.
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodyNameBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodySecondaryBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodyHoverBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodySelectionBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodyFillBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodyAccentBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> bodyTagBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> listThumbBrush;
    // The text layouts of the names wrapped under large icons, kept across frames.
    WrappedNameLayouts wrappedNameLayouts;

    // ---- Item icons and thumbnails ------------------------------------------------------------------
    // Pixels; `side` is the side of the icon's square at (x, y).

    void DrawItemIcon(const RowPresentation& row, float x, float y, float side, const Theme& theme, float opacity);
    void DrawGenericFolderIcon(float x, float y, float side, float opacity);
    void DrawGenericFileIcon(float x, float y, float side, float opacity);
    // 1 drawn (`covered` then holds the image's rectangle), 2 pending, 4 not applicable, other values
    // the preview clients' failure and notice states.
    int DrawItemThumbnail(ID2D1DeviceContext* dc, const D2D1_RECT_F& rect, const RowPresentation& row, ViewMode mode,
                          uint32_t thumbnailSource, int pixelSize, float opacity, bool flag, D2D1_RECT_F* covered,
                          uint32_t* mediaInfo);
    void DrawLinkBadge(float x, float y, float side, const Theme& theme, float opacity, std::wstring_view text,
                       float reveal, float textLimit, const D2D1_RECT_F* box);
    // The full name of the single selected item over the items below it; `area` gives left, top and
    // right of the name's place under its picture.
    void DrawExpandedItemName(const std::wstring& name, const D2D1_RECT_F& area, const D2D1_COLOR_F& colour,
                              const Theme& theme, const std::vector<HighlightRange>& ranges, bool activePane);
    // The picture of one body item in the background pass: empty-folder glyph, thumbnail, shell icon
    // or its placeholder, link overlay and shield.
    void DrawItemPicture(const BodyItemState& item, const PaneView& view, const Theme& theme);
    // The program's two-tone folder in the square of side `size` at (x, y): the finer design from
    // 47.5 DIP on, outlines in the text colour in high contrast.
    void DrawFolderGlyph(float x, float y, float size, const Theme& theme, float opacity);
    // The link badge's arrow in a 16-unit box, made on first need; null when it cannot be made.
    ID2D1PathGeometry* LinkArrow();
    // The back and front of the folder glyph's two designs, made together on first need; false, with
    // none kept, when one cannot be made.
    bool MakeFolderGlyphs();

    // Folders get thumbnails of their contents in the large-icon views.
    bool folderThumbnailsEnabled = true;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> linkArrow;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> removedGlyphBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> folderGlyphBrush;
    // Back and front of the 24-unit design, then of the 96-unit design.
    std::array<Microsoft::WRL::ComPtr<ID2D1PathGeometry>, 4> folderGlyphs;


    // ---- Text measuring and item texts -------------------------------------------------------------
    // Pixels; `theme` is the frame's theme unless the name says otherwise.

    // The width of the text in the row format (kRowTextRole) or the small format (kSmallTextRole),
    // remembered until the scale changes or more than MeasuredTextCache::kLimit texts were measured;
    // the larger of the text engine's and DirectWrite's widths. 0 for an empty text, without a
    // compositor or without the role's format.
    float MeasureText(std::wstring_view text, int role) const;
    mutable MeasuredTextCache measuredTexts;

    // The overlays of the thumbnail of `row` (its name alone decides) whose image covers `image` in
    // a thumbnail box of side `boxSide`, with the media duration the preview client reported (0 when
    // not known): the application icon on its plate when one is given, and the video or GIF badge.
    void DrawTypeBadge(const RowPresentation& row, const D2D1_RECT_F& image, float boxSide, uint32_t durationMs,
                       const Theme& theme);
    void DrawTypeBadge(const RowPresentation& row, const D2D1_RECT_F& image, float boxSide, uint32_t durationMs,
                       const Theme& theme, const AppIconPlate& appIcon);
    // The name in one line of the box in theme colour 1 of `theme`, shortened so that its highlighted
    // matches fit, the matches marked, and with `dimExtension` a short extension in a lighter shade.
    // True when the name is not shown whole (shortened, or not drawn for a width of 1 or less, or
    // without a device); false for an empty name.
    bool DrawItemName(const std::wstring& name, float x, float y, float width, float height, const Theme& theme,
                      const std::vector<HighlightRange>& ranges, bool dimExtension);
    // The width in DIP of a type chip holding `text`: at least that of one holding "XLSX", plus 16;
    // 8 DIP a character (at least four) and 16 without the small format; 0 for an empty text.
    float TypeChipWidth(std::wstring_view text) const;
    // The chip's label centred in the rectangle in the small format.
    void DrawChipText(ID2D1DeviceContext* dc, std::wstring_view text, const D2D1_RECT_F& rect,
                      const D2D1_COLOR_F& colour, const Theme& theme);
    // The unit-square play triangle of the video badge, made once per device; null when it cannot be.
    ID2D1PathGeometry* PlayGlyph();

    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> badgeBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> chipTextBrush;
    Microsoft::WRL::ComPtr<ID2D1SolidColorBrush> nameDimBrush;
    Microsoft::WRL::ComPtr<ID2D1PathGeometry> playGlyph;

    // ---- Toolbar drawing ----------------------------------------------------------------------------
    // Inside the frame: the painter has begun it on the compositor's device context.

    // Both rows of the toolbar (the navigation row only in the folder picker), in every width and in
    // both forms.
    void DrawToolbar(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The search box in its three looks: the narrow button, the collapsed field and the editing form.
    void DrawSearchBox(const WindowViewModel& vm, float width, const Theme& theme);
    // The pinned applications with the drag hint.
    void DrawToolbarApps(const WindowViewModel& vm, const ToolbarLayout& layout, const Theme& theme);
    // The icon as a bitmap of the device context being drawn on; null without one, for pixels that
    // are not a whole 1..64 square-or-oblong BGRA image, or when creation failed.
    ID2D1Bitmap* AppIconBitmap(const std::shared_ptr<const common::MenuIconPixels>& pixels);
    // Releases the application icon bitmaps with the other device resources.
    void DropAppIconBitmaps();

    // The application icons made for `appIconContext`, emptied when it changes and at 32 entries.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext> appIconContext;
    std::vector<std::pair<std::shared_ptr<const common::MenuIconPixels>, Microsoft::WRL::ComPtr<ID2D1Bitmap>>> appIcons;

private:
    // The address box with its breadcrumbs.
    void DrawAddressBox(const WindowViewModel& vm, const D2D1_RECT_F& box, float width, const Theme& theme);
    void DrawSelectionBar(const WindowViewModel& vm, const ToolbarLayout& layout, float width, const Theme& theme);
public:

    // The window's painter, bound to the same compositor; layouts measure through it.
    fluent::Painter painter;


    // The sidebar's colour icons (ui/graphics/themed_svg.h): the compositor's device context as an SVG-capable
    // one, taken on first need; the documents made so far by resource id; the ids for which no document
    // could be made, not tried again. Discarding the device resources empties all three.
    Microsoft::WRL::ComPtr<ID2D1DeviceContext5> svgContext;
    std::unordered_map<uint32_t, Microsoft::WRL::ComPtr<ID2D1SvgDocument>> svgDocuments;
    std::unordered_set<uint32_t> failedSvgIcons;
    // The device (its compositor's device generation) whose context turned out to have no SVG-capable
    // form, not asked again; 0 for none. A new device is asked again.
    uint64_t svgUnavailableDevice = 0;

    // ---- Frame ----------------------------------------------------------------------------------------
    // One frame: the clock, the window background and its tints, then title bar, content, status bar,
    // overlays and popups in that order. Nothing without a compositor or its device context.
    void DrawFrame(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // Binds the renderer (and its material and painter) to a compositor, or detaches it with null. Every
    // device object and cached text object is released first; brushes made on another device are made
    // again on their next use.
    void AttachCompositor(Compositor* target);
    // The window that the icon and preview services invalidate when a result arrives; null before the
    // window goes.
    void SetNotifyWindow(HWND window);
    // After a font, text-scale or language change.
    void DropTextCaches();
    // The settings page, which replaces toolbar, sidebar, panes and details pane.
    void DrawSettingsPage(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The context-menu settings page (page 2), laid out as the hit test lays it out.
    void DrawSettingsOwnMenu(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The card of the program's own menu on that page: its presets, the tabs of the menu kind
    // edited and the kind's entry rows; nothing when the layout has no card.
    void DrawOwnMenuCard(const WindowViewModel& vm, const SettingsLayout& layout, const Theme& theme);
    // The live preview beside the entry rows, when the layout has room for it: the menu of the kind
    // edited as its saved order and hidden commands leave it, or a file row with its buttons.
    void DrawOwnMenuPreview(const WindowViewModel& vm, const SettingsLayout& layout, const Theme& theme);
    // One entry of that preview in its rectangle.
    void DrawOwnMenuPreviewEntry(const app::VisibleMenuSlot& entry, const D2D1_RECT_F& rect, const Theme& theme);
    // The two cards that open both context-menu pages, the own menu's first; `current` 0 marks the
    // own menu's as the page shown, 1 the system menu's, and the other card is drawn hovered when
    // `otherHovered`.
    void DrawContextMenuPageSwitch(const D2D1_RECT_F& first, const D2D1_RECT_F& second, int current, bool otherHovered,
                                   const Theme& theme);
    // One of those cards: nothing for a rectangle without width. `tint` fills the glyph's tile.
    void DrawContextMenuPageCard(const D2D1_RECT_F& rect, std::wstring_view glyph, std::wstring_view title,
                                 std::wstring_view description, std::wstring_view label, bool selected, bool hovered,
                                 const D2D1_COLOR_F& tint, const Theme& theme);
    // The link from the context-menu page to the system context-menu page.
    void DrawSystemMenuLink(const WindowViewModel& vm, const D2D1_RECT_F& link, const Theme& theme);
    // The painter that the settings layouts measure with: the window's painter once it is bound to a
    // compositor's text factory, else null, so that the layouts take their fallback sizes.
    const fluent::Painter* SettingsPainter() const;
    // The value of a slider of the general settings page for a pointer at client x, from the page
    // laid out as the frame lays it out: slider 0 is the interface transparency (0..90), any other
    // the background blur (0..40). While the page shows no such track the value stays as it is.
    int32_t SettingsSliderValue(const WindowViewModel& vm, const D2D1_RECT_F& client, int32_t slider, float x) const;
    // The details pane right of the panes.
    void DrawDetailsPane(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The twenty brushes of theme colours 0-6, 11, 15, 16, 23, 24, 26, 27, 28, 33 and 38-41, made on first
    // use and recoloured afterwards.
    void BindThemeBrushes(const Theme& theme);
    // The brush bound to a theme colour in this frame; null for a colour without one or before the first
    // frame.
    ID2D1SolidColorBrush* ThemeBrush(int themeColour) const;
    // A brush of the renderer's own recoloured to `colour`, for fills that no theme brush shows (a colour
    // at another alpha). Borrowed; null without a device or for an index outside the spare brushes.
    ID2D1SolidColorBrush* SpareBrush(int index, const D2D1_COLOR_F& colour);
    // The round stroke of the glyphs and the dashed stroke of the second pane's border, made once per
    // device.
    ID2D1StrokeStyle* RoundStrokeStyle();
    ID2D1StrokeStyle* DashedStrokeStyle();

    // One icon glyph centred in the box: its built-in vector geometry, else the icon font's glyph (at
    // 16 DIP times `factor`), else the fallback text when the icon font is missing.
    void DrawIconGlyph(float x, float y, float width, float height, std::wstring_view glyph,
                       std::wstring_view fallback, const D2D1_COLOR_F& colour, float factor = 1.0f);
    // The button's fill (when it has alpha) with the theme's control radius, then its glyph.
    void DrawIconButton(const D2D1_RECT_F& rect, const Theme& theme, const D2D1_COLOR_F& fill, std::wstring_view glyph,
                        std::wstring_view fallback, const D2D1_COLOR_F& colour, float factor = 1.0f);
    // Text clipped to the box: a vector replacement of an icon glyph, else the text engine over the
    // frame's text background, else DirectWrite.
    void DrawIconText(ID2D1DeviceContext* dc, IDWriteTextFormat* format, ID2D1SolidColorBrush* brush,
                      std::wstring_view text, float x, float y, float width, float height,
                      D2D1_DRAW_TEXT_OPTIONS options);
    // A pane glyph kind 0-14 (arrows, view kinds, funnel, more, pane layouts, swaps) centred in the
    // rectangle in a square of at most 18 DIP; any other kind draws nothing.
    void DrawPaneGlyph(const D2D1_RECT_F& rect, int kind, const D2D1_COLOR_F& colour);

    static constexpr int kThemeBrushCount = 20;
    static constexpr int kSpareBrushCount = 4;
    // The spare brushes the frame itself recolours.
    static constexpr int kSpareFrameTint = 0;
    static constexpr int kSpareContentTint = 1;
    static constexpr int kSpareButtonFill = 2;

    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, kThemeBrushCount> themeBrushes;
    std::array<Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>, kSpareBrushCount> spareBrushes;
    // The compositor device generation the brushes, strokes and bitmaps were made for.
    uint64_t brushGeneration = 0;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> roundStroke;
    Microsoft::WRL::ComPtr<ID2D1StrokeStyle> dashedStroke;
    // Icon-font formats by round(size factor x 1000).
    std::unordered_map<int, Microsoft::WRL::ComPtr<IDWriteTextFormat>> glyphFormats;
    // Theme colour 0 at the start of every frame; a drawer that puts text on a card sets the card's
    // colour for that text and restores it.
    D2D1_COLOR_F textBackground{1, 1, 1, 1};
    bool highContrast = false;
    // Of the current frame; tabs fill with the content tint, panes with the pane surface alpha.
    float contentTintAlpha = 1.0f;
    float paneSurfaceAlpha = 1.0f;

    // The frame clock: counted and timed (QpcMilliseconds) at the start of every drawn frame.
    uint64_t frameId = 0;
    uint64_t frameTimeMs = 0;
    // Set by drawers that need another frame without input; cleared as every frame starts.
    bool keepAnimating = false;
    bool keepAnimatingBody = false;
    // The earliest tick (GetTickCount64) at which a picture that does not move changes all the same
    // (a folder's size calculation given up on with animations off); 0 for none. Cleared as every
    // frame starts; the window's main timer repaints once it has passed, instead of frames until then.
    uint64_t stillChangeDueMs = 0;
    // The status bar's operation indicator.
    bool statusWasBusy = false;
    bool statusSpinnerRunning = false;
    bool statusAnimationsEnabled = true;
    uint64_t statusCompletionMs = 0;
    // Starts the press feedback of an element: the click flash shows on it for 1200 ms, timed on
    // the clock that the frames read (QpcMilliseconds).
    void NotePressFeedback(int32_t element, int32_t index);
    // The click flash of the details pane and the settings pages (element -1: none).
    int32_t clickFlashElement = -1;
    int32_t clickFlashIndex = -1;
    uint64_t clickFlashMs = 0;
    // Written by the pane pass.
    int32_t hoveredPaneSlot = -1;
    // Per shown pane (the first eight), written by the pane pass for the item tooltip: the details
    // columns it shows (bit k for column kind k, kColumnMaskTwoLine for two-line rows; 0 until a pass
    // wrote it), and the hovered row whose name it drew with whether the name was cut (row -1: none).
    struct DrawnRowName {
        int32_t row = -1;
        bool cut = true;
    };
    std::array<uint32_t, 8> paneColumnMasks{};
    std::array<DrawnRowName, 8> drawnHoverNames{};

    HWND notifyWindow = nullptr;
    PreviewHandlerHost previewHost;
    PopupList popupList;

    // ---- Frame overlays, window overview and window switcher ----------------------------------------
    // The floating cards of a frame over its content, in this order: the drop zones, the pill and drop
    // hint of a dragged tab, the hover tooltip, the recent-changes card, the tip card (not while a
    // tooltip shows) and the info tip (not while a tooltip, the recent-changes card, the popup list,
    // the overview or the switcher shows).
    void DrawFrameOverlays(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The tip card over the lower right corner, laid out as the hit test lays it out (LayoutTipCard).
    void DrawTipCard(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);
    // The overlays over everything else while they are open, in formats of their own made in the
    // family and locale of `reference`.
    void DrawWindowOverview(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* reference,
                            const Theme& theme);
    void DrawWindowSwitcher(ID2D1DeviceContext* dc, IDWriteFactory* factory, IDWriteTextFormat* reference,
                            const Theme& theme);
    WindowOverviewView windowOverview;
    WindowSwitcherView windowSwitcher;

private:
    MainRenderer(PreviewCacheBundle& services, std::unique_ptr<PreviewCacheBundle>&& owned)
        : shellIcons(services.shellIcons),
          fileTypeIcons(services.fileTypeIcons),
          thumbnails(services.thumbnails),
          folderThumbnails(services.folderThumbnails),
          previews(services.previews),
          hoverPreviews(services.hoverPreviews),
          ownedServices(std::move(owned)) {}
    explicit MainRenderer(std::unique_ptr<PreviewCacheBundle>&& owned) : MainRenderer(*owned, std::move(owned)) {}
    // Recolours the brush in the slot, making it on the current device when it has none.
    ID2D1SolidColorBrush* SolidBrush(Microsoft::WRL::ComPtr<ID2D1SolidColorBrush>& slot, const D2D1_COLOR_F& colour);
    // The stroke style in the slot, made on the current device when it has none.
    ID2D1StrokeStyle* StrokeStyle(Microsoft::WRL::ComPtr<ID2D1StrokeStyle>& slot,
                                  const D2D1_STROKE_STYLE_PROPERTIES& properties);
    // The theme colour 1 brush, which the glyph drawers recolour to their glyph's colour.
    ID2D1SolidColorBrush* TextBrush(const D2D1_COLOR_F& colour);
    // Releases the brushes, strokes and bitmaps when the compositor's device is not theirs.
    void FollowDevice();
    void DropDeviceResources();
    // The window background with its tints (the material, the image or theme colour 0).
    void DrawWindowBackground(const WindowViewModel& vm, const D2D1_RECT_F& client, const Theme& theme);

    // The picker's own services; null in a main window. Declared last so that it goes first.
    std::unique_ptr<PreviewCacheBundle> ownedServices;

public:
};

}  // namespace quorl::ui
