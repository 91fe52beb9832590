#pragma once

// The program's own popup menu: its entries, and the layered popup window that shows them, runs its own
// modal loop and returns the command id the user chose (0 for nothing). A main window owns one on the
// heap; destroying the record destroys the menu's windows.
//
// Every panel (main list, submenu, tooltip) is drawn with Direct2D on the owner's compositor into an
// off-screen bitmap, read back into a DIB section and shown with UpdateLayeredWindow, per-pixel alpha.
// Each picture has a transparent margin of 20 px on every side that holds the shadow; menu points and
// window positions include it. Everything runs on the owner's UI thread.

#include "common/menu_icon_pixels.h"
#include "common/unique_handle.h"
#include "common/owned_window.h"
#include "ui/fluent/painter.h"

#include <windows.h>
#include <d2d1_1.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::ui {

class Compositor;
struct Theme;

// An inline button drawn across a menu row: a colour dot, or an icon-font glyph when `glyph` is set.
struct FluentMenuButton {
    int32_t id = 0;            // reported when clicked or its access key pressed; 0 chooses nothing
    D2D1_COLOR_F color{};
    bool selected = false;
    bool partial = false;
    std::wstring glyph;
    wchar_t mnemonic = 0;      // access key; 0 = none
};

// One entry of a popup menu. A value: copies are deep, a moved-from entry keeps empty strings and lists.
struct FluentMenuItem {
    uint32_t id = 0;           // 0 chooses nothing
    std::wstring label;
    std::wstring icon;         // icon-font glyphs of the icon column
    std::wstring detail;       // secondary text at the row's end (shortcut, path, count)
    std::wstring badge;
    bool enabled = true;
    bool separatorAfter = false;
    bool swatch = false;
    bool isChecked = false;
    bool partial = false;
    bool toggle = false;
    bool dimmed = false;
    // The label is drawn in the accent colour, enabled or not: a hint rather than a command.
    bool accentText = false;
    bool dot = false;
    bool markerColumn = false;
    int32_t layoutIcon = 0;    // pane-layout pictogram 1..5, 0 none
    D2D1_COLOR_F swatchColor{};
    std::vector<FluentMenuButton> buttons;
    std::vector<FluentMenuItem> submenu;
    float iconScale = 1.0f;
    bool alignDetail = false;
    uint32_t trailingId = 0;   // the row's remove button; 0 = none
    std::wstring tooltip;
    wchar_t mnemonic = 0;      // access key; 0 = taken from the label
    std::shared_ptr<const common::MenuIconPixels> iconPixels;
};

// The entries a search menu shows for a query.
using FluentMenuItemProvider = std::function<std::vector<FluentMenuItem>(const std::wstring& query)>;

// The longest query a search menu without an edit takes from typed and pasted characters: as long as
// the longest query the search history keeps. Characters beyond it are dropped.
inline constexpr size_t kMaxMenuQueryLength = 4096;

// The access key of an entry: its mnemonic, else the letter or digit of a label that ends in "(X)" or
// "（X）" (trailing spaces, full stops and ellipses ignored), else 0. Not upper-cased.
wchar_t AccessKeyOf(const FluentMenuItem& item);

// An entry (button −1) or one of its inline buttons whose access key matched.
struct FluentMenuKeyMatch {
    int32_t entry = -1;
    int32_t button = -1;
    bool operator==(const FluentMenuKeyMatch&) const = default;
};
// Every enabled entry (with an id or a submenu) and button (with an id and a mnemonic) of the list whose
// access key equals the key or the character, case-insensitively; 0 never matches. List order, each
// entry before its own buttons.
std::vector<FluentMenuKeyMatch> FindAccessKeys(const std::vector<FluentMenuItem>& items, wchar_t key,
                                               wchar_t character);

// The icon factor an entry's glyphs are drawn at: clamped to 0.6..1.2, and 1 within 0.001 of 1.
float EffectiveIconScale(float iconScale);

// The entries of one menu panel and their geometry in px of the menu window. The layout draws nothing;
// the menu draws, hit-tests and scrolls with it. Window x of the panel's left edge is 20 (the margin).
struct FluentMenuLayout {
    std::vector<FluentMenuItem> items;
    float scale = 1.0f;
    float rowHeightDip = 36;
    float rowHeight = 32;
    float inset = 4;
    float separatorGap = 5;
    float detailColumn = 0;
    int32_t width = 0;
    int32_t fixedWidth = 0;       // used as the width by Measure when at least 1
    std::vector<uint8_t> truncated;  // 1 per entry whose natural width exceeds the panel
    int32_t height = 0;
    // The formats the last Measure measured with, reused when entries are replaced.
    Microsoft::WRL::ComPtr<IDWriteTextFormat> labelFormat;
    Microsoft::WRL::ComPtr<IDWriteTextFormat> detailFormat;

    // Computes the geometry from the entries. Labels are measured in `label` and details and badges in
    // `detail` when given (the menu passes the formats its painter draws them in); otherwise, with a
    // factory, a 13 × scale and a 12 × scale UI format are made. Without a factory every width is 0.
    void Measure(IDWriteFactory* factory, float newScale, float minWidth, IDWriteTextFormat* label = nullptr,
                 IDWriteTextFormat* detail = nullptr);
    float RowTop(int32_t n) const;
    int32_t RowAt(float y) const;
    const FluentMenuItem* ItemAt(int32_t i) const;
    int32_t Count() const { return static_cast<int32_t>(items.size()); }
    int32_t FirstEnabled() const;
    int32_t NextEnabled(int32_t from, int32_t direction) const;
    int32_t ButtonAt(int32_t row, float x, float buttonScale) const;
    uint32_t CommandAt(int32_t row, float x, float buttonScale) const;
    // A longer list whose separators agree; the panel never narrows. The list is consumed either way.
    bool ReplaceGrowing(std::vector<FluentMenuItem>&& newItems, IDWriteFactory* factory);
    // A list of the same count and separators at exactly the same width; false also when the height
    // changed. The list is consumed either way.
    bool ReplaceSameShape(std::vector<FluentMenuItem>&& newItems, IDWriteFactory* factory);
    static float TextWidth(IDWriteFactory* factory, IDWriteTextFormat* format, std::wstring_view text);
};

// The picture of one panel: a top-down 32-bit DIB section (premultiplied BGRA) in a memory DC, and the
// panel's cached translucent backdrop.
struct FluentMenuSurface {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    void* bits = nullptr;
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> backdrop;
    RECT backdropRect{};  // left, top, then width and height in right and bottom
    bool backdropDark = false;
    // The Direct2D bitmaps the last picture was drawn into and read back through, kept for the next
    // picture of the same size on the same device context.
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> pictureTarget;
    Microsoft::WRL::ComPtr<ID2D1Bitmap1> pictureReadable;
    uint64_t pictureGeneration = 0;
    UINT32 pictureTargetWidth = 0;
    UINT32 pictureTargetHeight = 0;

    FluentMenuSurface() = default;
    ~FluentMenuSurface() { Release(); }
    FluentMenuSurface(const FluentMenuSurface&) = delete;
    FluentMenuSurface& operator=(const FluentMenuSurface&) = delete;
    void Release();
    void DropBackdrop() { backdrop.Reset(); }
    void DropPictureBitmaps();
};

// Sets the process-wide switch that Popup reads for a translucent backdrop, and the one under which
// every compositor keeps a copy of its last frame for that backdrop.
void SetPopupTranslucency(bool on);
bool PopupTranslucency();

class FluentMenu {
public:
    using Clock = std::chrono::steady_clock;

    FluentMenu() = default;
    ~FluentMenu();
    FluentMenu(const FluentMenu&) = delete;
    FluentMenu& operator=(const FluentMenu&) = delete;

    // Binds the menu to its owner and the owner's compositor and makes its window; may be called again
    // to re-bind. False when the window cannot be created.
    bool Create(HWND owner, Compositor* compositor, float scale);
    bool EnsureWindows();
    void SetAccent(bool dark, const D2D1_COLOR_F& accent);
    void SetRowHeight(float dip);

    // Shows the menu with its window's top-left corner (the 20-px shadow margin included) at `point`
    // and returns the chosen command id, 0 for nothing. The list and the provider are moved from. A menu
    // that is already open answers 0 at once.
    uint32_t Popup(POINT point, std::vector<FluentMenuItem>&& entries, FluentMenuItemProvider provider = {},
                   bool centreUnderCaption = false);
    // Opens under (or, near the screen's bottom, above) the anchor; checked entries show the check mark.
    uint32_t DropDown(const RECT& anchor, std::vector<FluentMenuItem>&& entries);

    // ---- Options of a search menu (a Popup with a provider) -----------------------------------------
    // The cue text of the search field while it is empty; it stays until set again (empty: "Search
    // commands, folders…").
    void SetPlaceholder(std::wstring text) { placeholder = std::move(text); }
    const std::wstring& Placeholder() const { return placeholder; }
    // One-shot options, dropped when the next Popup returns: the text the search field starts with,
    // whether it starts selected (else the caret follows it), the panel's width in DIP, and the
    // rectangle (screen px) the menu opens under.
    void SetInitialQuery(std::wstring text) { initialQuery = std::move(text); }
    void SetSelectAllOnOpen(bool on) { selectAllOnOpen = on; }
    bool SelectAllOnOpen() const { return selectAllOnOpen; }
    void SetWidthDip(float dip) { widthDip = dip; }
    float WidthDip() const { return widthDip; }
    void SetAnchor(const RECT& anchor) {
        anchorRect = anchor;
        hasAnchor = true;
    }
    // What the last search menu ended with: the search field's text, and whether Enter was pressed
    // there without an entry to choose.
    const std::wstring& Query() const { return query; }
    bool EnterWithoutChoice() const { return enterWithoutChoice; }
    // The provider of the open search menu, so that a test's stand-in can type into it.
    const FluentMenuItemProvider& Provider() const { return itemProvider; }
    // A test's stand-in ends the search menu as a user would: with this text, with or without Enter.
    void SetSearchOutcomeForTesting(std::wstring finalQuery, bool enter) {
        query = std::move(finalQuery);
        enterWithoutChoice = enter;
    }
    void Dismiss();
    bool UpdateItems(std::vector<FluentMenuItem>&& entries);
    void RequestRefresh();
    // Renders the entries as the menu would show them and writes the picture, margins included, as PNG.
    bool RenderToPng(const std::wstring& path, std::vector<FluentMenuItem>&& entries, int32_t highlightRow);

    // ---- Drawing ---------------------------------------------------------------------------------------
    bool Render(FluentMenuLayout& layout, int32_t highlightRow, int32_t highlightButton, float searchBoxHeight,
                bool searchMode, FluentMenuSurface& surface);
    bool RenderMain();
    bool RenderSubmenu();
    bool RenderTip(const std::wstring& text);
    float SearchBoxHeight() const;
    void Present(uint8_t alpha, int32_t yOffset);
    void PresentSubmenu(uint8_t alpha);
    bool BuildBackdrop(FluentMenuSurface& surface, const D2D1_RECT_F& panel, POINT windowPosition,
                       ID2D1Image* target);
    ID2D1Bitmap* IconBitmapFor(const std::shared_ptr<const common::MenuIconPixels>& pixels);

    // ---- Placement and scrolling -------------------------------------------------------------------
    void Place(POINT point);
    float ScrollZoneHeight() const;
    float VisibleListHeight() const;
    float ListViewportHeight() const;
    bool ScrollByRows(int32_t rows);

    // ---- Input and the modal loop ------------------------------------------------------------------
    uint32_t RunModalLoop();
    static LRESULT CALLBACK MenuWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void SetHighlight(int32_t row, int32_t button);
    void OpenSubmenu(int32_t row);
    void CloseSubmenu();
    void HideSubmenu();
    void ShowTip(int32_t row);
    void HandleMainPointer(POINT client, bool buttonUp);
    void HandleSubmenuPointer(POINT client, bool buttonUp);

    // ---- Search mode -------------------------------------------------------------------------------
    // Asks the item provider again for `query` and shows the answer; an empty answer shows one
    // disabled row.
    void Requery();
    // Takes the text of the attached edit, else of the own search edit, into `query` and asks again
    // when it changed.
    void SyncQueryFromEdit();
    // The keys and characters of search mode (WM_KEYDOWN, WM_SYSKEYDOWN, WM_CHAR, WM_SYSCHAR); true
    // when the key was used up.
    bool HandleSearchKey(UINT message, WPARAM key);
    // Lays the own search edit over the drawn search field of the picture presented at yOffset.
    void PlaceSearchEdit(int32_t yOffset);
    static LRESULT CALLBACK SearchEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                                   DWORD_PTR data);
    static LRESULT CALLBACK AttachedEditSubclassProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam,
                                                     UINT_PTR id, DWORD_PTR data);

    HWND owner = nullptr;
    OwnedWindow window;
    Compositor* compositor = nullptr;
    fluent::Painter painter;
    float scale = 1.0f;
    bool dark = false;
    D2D1_COLOR_F accent{};
    FluentMenuLayout mainLayout;
    FluentMenuItemProvider itemProvider;
    std::wstring query;
    std::wstring placeholder;
    // One-shot options, restored when Popup returns.
    std::wstring initialQuery;
    float widthDip = 0;
    bool selectAllOnOpen = true;
    bool preselectFirst = true;
    // Results.
    bool enterWithoutChoice = false;
    bool imeComposing = false;
    bool ctrlTabPressed = false;
    // One-shot placement.
    RECT editRect{};
    bool hasEditRect = false;
    RECT anchorRect{};
    bool hasAnchor = false;
    POINT popupPoint{};
    bool centreUnderCaption = false;
    // Persistent.
    bool topmost = false;
    bool translucent = false;
    HWND attachedEdit = nullptr;
    // A child of the menu window, kept hidden between popups and destroyed with the menu.
    HWND searchEdit = nullptr;
    common::UniqueHandle<common::GdiObjectTraits<HFONT>> editFont;
    uint64_t editFontGeneration = 0;
    float editFontScale = 0;
    common::UniqueHandle<common::GdiObjectTraits<HBRUSH>> editBrush;
    int32_t slideOffset = 0;
    uint8_t alpha = 0;
    int32_t slideDirection = -1;
    int32_t highlight = -1;
    int32_t highlightButton = -1;
    int32_t maxRows = 0;
    float scrollOffset = 0;
    float viewportHeight = 0;
    bool scrollable = false;
    int32_t scrollZoneHover = 0;
    Clock::time_point autoScrollLast{};
    float autoScrollCarry = 0;
    OwnedWindow tipWindow;
    std::wstring tipText;
    bool isOpen = false;
    bool closing = false;
    uint32_t result = 0;
    int32_t windowX = 0;
    int32_t windowY = 0;
    Clock::time_point transitionStart{};
    FluentMenuSurface mainSurface;
    std::vector<std::pair<std::shared_ptr<const common::MenuIconPixels>, Microsoft::WRL::ComPtr<ID2D1Bitmap>>>
        iconCache;
    OwnedWindow submenuWindow;
    FluentMenuSurface submenuSurface;
    FluentMenuSurface tipSurface;
    FluentMenuLayout submenuLayout;
    int32_t submenuIndex = -1;
    int32_t submenuHighlight = -1;
    int32_t submenuHighlightButton = -1;
    int32_t pendingSubmenu = -1;
    Clock::time_point pendingSince{};
    int32_t submenuX = 0;
    int32_t submenuY = 0;

private:
    // Watches the owner's activation while the loop runs: WM_ACTIVATE is sent, never queued.
    static LRESULT CALLBACK OwnerSubclassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR data);
    void Cancel();
    void Choose(uint32_t id);
    void FadeOut();
    void HideTip();
    void ResetOneShotOptions();
    // The keyboard of a plain menu; true when the key was used up.
    bool HandlePlainKey(const MSG& message);
    bool HandleAccessKey(const MSG& message);
    void MoveSubmenuHighlight(int32_t direction);
    void OpenSubmenuWithFirst(int32_t row);
    bool IsMenuWindow(HWND candidate) const;
    // Prepares the own search edit of a search menu as it opens (font, brush, text, place, focus), or
    // hides it for a plain menu and for a search through the caller's edit.
    void SetUpSearchEdit();
    void EnsureSearchEditFont();
    bool CreateSearchEdit();
    // Whether typed text goes through an edit (attached or own) rather than through the loop.
    bool SearchHasEdit() const { return attachedEdit != nullptr || searchEdit != nullptr; }
    // The loop's part of search mode for one message of the thread: true when it was used up; a
    // message that belongs to the menu rather than to its target is re-addressed to the menu window.
    bool HandleSearchLoopMessage(MSG& message);
    // Appends typed or pasted text to the query, without control characters and up to the longest
    // query; true when the query changed.
    bool AppendToQuery(std::wstring_view text);
    bool PasteIntoQuery();
    LRESULT AnswerSearchEditColours(HDC dc);
    // Text height of the edit's font, measured once per font.
    int32_t SearchEditTextHeight();
    HFONT measuredFont_ = nullptr;
    int32_t measuredTextHeight_ = 0;
    // The first half of a character outside the basic plane typed without an edit, until its second
    // half arrives.
    wchar_t pendingHighSurrogate_ = 0;
    // Measures the layout in the formats the painter draws its labels and details in.
    void MeasureLayout(FluentMenuLayout& layout, float minWidth);
    // The rows, their buttons and the scroll arrows of a panel, inside the painter's frame.
    void DrawRows(FluentMenuLayout& layout, int32_t highlightRow, int32_t highlightButtonIndex, float searchBoxHeight,
                  const Theme& theme);
    bool PresentSurface(HWND target, const FluentMenuSurface& surface, int32_t x, int32_t y, uint8_t constantAlpha);
};

// A test's stand-in for the menu's window and loop: when set, Popup hands it the entries it would show
// (after the same preparation DropDown makes) and returns what it answers, without any window.
using FluentMenuPopupHook =
    std::function<uint32_t(FluentMenu& menu, POINT point, const std::vector<FluentMenuItem>& entries)>;
void SetFluentMenuPopupHookForTesting(FluentMenuPopupHook hook);

}  // namespace quorl::ui
