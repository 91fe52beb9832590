// The popup menu's record: its windows, the Popup and DropDown calls, placement on the screen, the
// scrolling model, dismissal from outside and live updates of an open menu.

#include "ui/popups/fluent_menu.h"

#include "ui/graphics/compositor.h"
#include "common/modal_loops.h"
#include "ui/graphics/window_material.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace quorl::ui {
namespace {

// Runs a popup menu as one blocking call: Popup takes the entries, measures, places and renders
// them, then stays in RunModalLoop and returns the chosen number, or 0. DropDown does the same
// below or above an anchor rectangle. Create must come first, since it supplies the owner,
// compositor and scale. The record is reused, so options set for one opening are cleared after it.
// While the menu is open, scrolling, updating and dismissing work on the same layout, highlight
// and submenu fields.
constexpr wchar_t kMenuClass[] = L"QuorlFluentMenu";

// The hook is built on first use and returned by reference, so the setter can replace it. While it
// is empty, Popup shows a real menu.
FluentMenuPopupHook& PopupHook() {
    static FluentMenuPopupHook hook;
    return hook;
}

// Relaxed access is enough, because no other data is published through this flag.
std::atomic<bool> g_translucency{false};

// The registration runs once and its result, failure included, is kept for the life of the
// process. A class that already exists counts as success.
bool RegisterMenuClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = 0;
        wc.lpfnWndProc = &FluentMenu::MenuWindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // Without a class brush the system does not fill the window with a colour before the
        // menu's own content appears.
        wc.hbrBackground = nullptr;
        wc.lpszClassName = kMenuClass;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// A point outside all screens still gets the nearest monitor. If that monitor cannot be queried,
// the primary monitor's work area is used.
RECT WorkAreaNear(POINT point) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    if (monitor && GetMonitorInfoW(monitor, &info)) return info.rcWork;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// Whether two entries look the same on screen, so that an update can keep the shown entry and only take
// the new one's identities.
bool SameAppearance(const FluentMenuItem& a, const FluentMenuItem& b) {
    // A trailing identifier is compared only by presence: a change from 5 to 9 looks the same, one
    // from 0 to 5 does not. The equal submenu sizes checked here make the indexing in the loop
    // below valid.
    if (a.label != b.label || a.enabled != b.enabled || a.toggle != b.toggle || a.dimmed != b.dimmed ||
        a.accentText != b.accentText ||
        a.isChecked != b.isChecked || a.alignDetail != b.alignDetail || a.detail != b.detail ||
        a.separatorAfter != b.separatorAfter || a.tooltip != b.tooltip || (a.trailingId != 0) != (b.trailingId != 0) ||
        a.submenu.size() != b.submenu.size() || a.buttons.size() != b.buttons.size()) {
        return false;
    }
    for (size_t i = 0; i < a.submenu.size(); ++i) {
        if (!SameAppearance(a.submenu[i], b.submenu[i])) return false;
    }
    return true;
}

// Takes over what can change without altering the look. Icon pixels are replaced only when the new
// entry has some, so an icon already shown is not lost to an update without one.
void CopyIdentities(FluentMenuItem& shown, const FluentMenuItem& fresh) {
    shown.id = fresh.id;
    shown.trailingId = fresh.trailingId;
    shown.mnemonic = fresh.mnemonic;
    if (fresh.iconPixels) shown.iconPixels = fresh.iconPixels;
    for (size_t i = 0; i < shown.submenu.size() && i < fresh.submenu.size(); ++i) {
        CopyIdentities(shown.submenu[i], fresh.submenu[i]);
    }
    for (size_t i = 0; i < shown.buttons.size() && i < fresh.buttons.size(); ++i) {
        shown.buttons[i].id = fresh.buttons[i].id;
        shown.buttons[i].mnemonic = fresh.buttons[i].mnemonic;
    }
}

// Searches submenus too, as an icon may arrive at any depth.
bool AnyIconPixels(const std::vector<FluentMenuItem>& items) {
    return std::any_of(items.begin(), items.end(), [](const FluentMenuItem& item) {
        return static_cast<bool>(item.iconPixels) || AnyIconPixels(item.submenu);
    });
}

// The input method is kept off a plain menu, so that letters reach the loop as virtual keys for the
// access keys; the focused window gets its own context back however the loop ends.
class InputMethodScope {
public:
    InputMethodScope(HWND menuWindow, bool plain) : menu_(menuWindow) {
        if (!plain || !menu_) return;
        active_ = true;
        focused_ = GetFocus();
        // ImmAssociateContext returns the context it replaces, which is kept so that the
        // destructor can put back that very one.
        if (focused_ && focused_ != menu_) previous_ = ImmAssociateContext(focused_, nullptr);
        ImmAssociateContext(menu_, nullptr);
    }
    // Either window may have been destroyed during the loop, so each is checked first. The menu
    // window gets the default context, the focused window its earlier one.
    ~InputMethodScope() {
        if (!active_) return;
        if (IsWindow(menu_)) ImmAssociateContextEx(menu_, nullptr, IACE_DEFAULT);
        if (focused_ && focused_ != menu_ && IsWindow(focused_)) ImmAssociateContext(focused_, previous_);
    }
    // A copy would restore the contexts a second time.
    InputMethodScope(const InputMethodScope&) = delete;
    InputMethodScope& operator=(const InputMethodScope&) = delete;

private:
    HWND menu_ = nullptr;
    HWND focused_ = nullptr;
    HIMC previous_ = nullptr;
    bool active_ = false;
};

// The caller's edit drives the search while the menu is open: its subclass is removed however the loop
// ends, and never outlives the popup.
constexpr UINT_PTR kAttachedEditSubclassId = 2;

class AttachedEditSubclass {
public:
    // The menu's address travels as the subclass's reference data, so the menu must outlive this
    // object. A null edit leaves nothing installed.
    AttachedEditSubclass(HWND edit, FluentMenu* menu) : edit_(edit) {
        installed_ = edit_ && SetWindowSubclass(edit_, &FluentMenu::AttachedEditSubclassProc, kAttachedEditSubclassId,
                                                reinterpret_cast<DWORD_PTR>(menu));
    }
    ~AttachedEditSubclass() {
        if (installed_ && IsWindow(edit_)) {
            RemoveWindowSubclass(edit_, &FluentMenu::AttachedEditSubclassProc, kAttachedEditSubclassId);
        }
    }
    AttachedEditSubclass(const AttachedEditSubclass&) = delete;
    AttachedEditSubclass& operator=(const AttachedEditSubclass&) = delete;

private:
    HWND edit_ = nullptr;
    bool installed_ = false;
};

}  // namespace

void SetFluentMenuPopupHookForTesting(FluentMenuPopupHook hook) { PopupHook() = std::move(hook); }

// Popup reads the flag once as it opens and keeps the outcome in its translucent field.
void SetPopupTranslucency(bool on) {
    g_translucency.store(on, std::memory_order_relaxed);
    SetFrameCopyEnabled(on);
}

bool PopupTranslucency() { return g_translucency.load(std::memory_order_relaxed); }

FluentMenu::~FluentMenu() {
    // The windows' procedure must not reach this record while its members go.
    for (HWND hwnd : {tipWindow.Get(), submenuWindow.Get(), window.Get()}) {
        if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    tipWindow.Destroy();
    // The edit may already be gone, so it is checked before it is touched.
    if (searchEdit && IsWindow(searchEdit)) {
        ShowWindow(searchEdit, SW_HIDE);
        DestroyWindow(searchEdit);
    }
    searchEdit = nullptr;
    submenuWindow.Destroy();
    window.Destroy();
}

// Must run before the first Popup. Scales of 0.25 or less, and also NaN, whose comparison fails,
// end up as 0.25, so sizes never collapse to zero.
bool FluentMenu::Create(HWND ownerWindow, Compositor* ownerCompositor, float ownerScale) {
    owner = ownerWindow;
    compositor = ownerCompositor;
    scale = ownerScale > 0.25f ? ownerScale : 0.25f;
    painter.Attach(compositor);
    painter.SetScale(scale);
    return EnsureWindows();
}

// Can be called again at any time: a live window is kept, and one that has been destroyed is
// created anew.
bool FluentMenu::EnsureWindows() {
    if (window.Get() && IsWindow(window.Get())) return true;
    if (!RegisterMenuClass()) return false;
    // The window starts hidden at a token size of 10 by 10; Place gives it its real bounds. The
    // last argument hands this record to the window procedure through the creation message.
    HWND created = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW, kMenuClass, L"QuorlMenu",
                                   WS_POPUP, 0, 0, 10, 10, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!created) return false;
    window.Adopt(created);
    return true;
}

void FluentMenu::SetAccent(bool darkTheme, const D2D1_COLOR_F& accentColour) {
    dark = darkTheme;
    accent = accentColour;
}

// A request for 20 becomes 26 and one for 60 becomes 40. Menu and submenu get the same height so
// that their rows match.
void FluentMenu::SetRowHeight(float dip) {
    const float clamped = std::clamp(dip, 26.0f, 40.0f);
    mainLayout.rowHeightDip = clamped;
    submenuLayout.rowHeightDip = clamped;
}

void FluentMenu::MeasureLayout(FluentMenuLayout& layout, float minWidth) {
    IDWriteFactory* factory = compositor ? compositor->dwriteFactory.Get() : nullptr;
    // Labels are measured in the very formats the rows are drawn in, so that a label the layout lets fit
    // is never cut.
    painter.Attach(compositor);
    painter.SetScale(scale);
    painter.EnsureTextFormats();
    // Without a factory the formats are passed as null as well, so the layout receives either all
    // of its text tools or none.
    layout.Measure(factory, scale, minWidth, factory ? painter.BodyFormat() : nullptr,
                   factory ? painter.SmallTextFormat() : nullptr);
}

// Puts the options meant for a single opening back to their defaults. An anchor or edit rectangle
// left behind would otherwise decide where the next menu appears.
void FluentMenu::ResetOneShotOptions() {
    attachedEdit = nullptr;
    HideTip();
    initialQuery.clear();
    widthDip = 0;
    maxRows = 0;
    scrollOffset = 0;
    scrollable = false;
    scrollZoneHover = 0;
    autoScrollLast = {};
    hasEditRect = false;
    hasAnchor = false;
    selectAllOnOpen = true;
    preselectFirst = true;
}

// Returns 0 when nothing is chosen or the menu cannot be shown. The caller's vector is emptied on
// every path, even when an open menu turns the call away.
uint32_t FluentMenu::Popup(POINT point, std::vector<FluentMenuItem>&& entries, FluentMenuItemProvider provider,
                           bool centre) {
    std::vector<FluentMenuItem> shown = std::move(entries);
    entries.clear();
    // A key chord handed to the owner from the loop can come back here while the menu is open.
    if (isOpen) return 0;

    // With a hook set, no window is created and no loop runs; the hook's return value is the
    // choice. The options are still used up, as in a real opening.
    if (PopupHook()) {
        itemProvider = std::move(provider);
        query = initialQuery;
        enterWithoutChoice = false;
        popupPoint = point;
        centreUnderCaption = centre;
        const uint32_t chosen = PopupHook()(*this, point, shown);
        ResetOneShotOptions();
        return chosen;
    }

    if (!EnsureWindows()) {
        hasAnchor = false;
        attachedEdit = nullptr;
        maxRows = 0;
        return 0;
    }
    // Leftovers of the previous opening go first: its submenu, the captured backdrops and the
    // cached icons.
    HideSubmenu();
    translucent = PopupTranslucency() && compositor && compositor->frameCopy && IsTransparencyAllowed();
    mainSurface.DropBackdrop();
    submenuSurface.DropBackdrop();
    iconCache.clear();

    itemProvider = std::move(provider);
    query = initialQuery;
    enterWithoutChoice = false;
    imeComposing = false;
    ctrlTabPressed = false;
    pendingHighSurrogate_ = 0;
    popupPoint = point;
    centreUnderCaption = centre;
    scrollOffset = 0;
    viewportHeight = 0;
    scrollable = false;
    scrollZoneHover = 0;
    autoScrollLast = {};

    // An empty list is accepted when there is a provider, since that can still supply rows.
    // Without one there is nothing to show.
    if (shown.empty() && !itemProvider) {
        hasAnchor = false;
        attachedEdit = nullptr;
        maxRows = 0;
        return 0;
    }
    float minWidth = 0;
    // A menu with a provider is 440 DIPs wide by default, 660 pixels at scale 1.5. An anchored
    // menu is at least as wide as its anchor, which is in pixels already and is not scaled.
    if (itemProvider) {
        minWidth = (widthDip > 0 ? widthDip : 440) * scale;
    } else if (hasAnchor) {
        minWidth = static_cast<float>(anchorRect.right - anchorRect.left);
    }
    // The order is fixed: Place needs the measured width and height, and RenderMain needs the
    // viewport that Place works out.
    mainLayout.items = std::move(shown);
    MeasureLayout(mainLayout, minWidth);
    highlight = preselectFirst ? mainLayout.FirstEnabled() : -1;
    highlightButton = -1;
    result = 0;
    closing = false;

    Place(point);
    // Place has already made the window visible, so a failed first render has to hide it again
    // before giving up.
    if (!RenderMain()) {
        attachedEdit = nullptr;
        maxRows = 0;
        ShowWindow(window.Get(), SW_HIDE);
        hasEditRect = false;
        hasAnchor = false;
        selectAllOnOpen = true;
        preselectFirst = true;
        mainLayout.items.clear();
        return 0;
    }
    // Set only after Place, which chooses the slide direction while the menu still counts as
    // closed.
    isOpen = true;
    transitionStart = Clock::now();
    const bool noSlide = hasEditRect && itemProvider;
    // The first frame is shifted by 8 DIPs, 12 pixels at scale 1.5, up or down by the slide
    // direction. A search menu laid over an edit rectangle starts in place.
    Present(0, noSlide ? 0 : static_cast<int32_t>(std::lround(static_cast<float>(slideDirection) * 8 * scale)));

    uint32_t chosen = 0;
    {
        // Text typed into the caller's edit drives the search; otherwise a search menu types into its
        // own edit, and a plain menu keeps the keyboard focus in its owner.
        const AttachedEditSubclass attached(attachedEdit, this);
        SetUpSearchEdit();
        // The scope objects unwind in reverse order at the closing brace, before the options are
        // reset and before the key below is posted.
        const InputMethodScope inputMethod(window.Get(), !itemProvider && !attachedEdit);
        const ModalLoopScope modal(owner);
        chosen = RunModalLoop();
    }
    ResetOneShotOptions();
    // Posted only now, so that the owner gets the Tab key after the menu's loop has ended.
    if (ctrlTabPressed && owner) PostMessageW(owner, WM_KEYDOWN, VK_TAB, 0);
    return chosen;
}

// The anchor set here is read by Popup and cleared again on its way out. Checked entries have
// their icon replaced by a check mark glyph.
uint32_t FluentMenu::DropDown(const RECT& anchor, std::vector<FluentMenuItem>&& entries) {
    anchorRect = anchor;
    hasAnchor = true;
    for (FluentMenuItem& entry : entries) {
        if (entry.isChecked) entry.icon = L"\xE73E";
    }
    return Popup(POINT{anchor.left, anchor.bottom}, std::move(entries), {}, false);
}

// Zero when the list does not scroll, so callers can subtract the zones without testing for that.
float FluentMenu::ScrollZoneHeight() const { return scrollable ? std::round(20 * scale) : 0.0f; }

float FluentMenu::VisibleListHeight() const {
    if (scrollable) return viewportHeight;
    if (maxRows <= 0) return static_cast<float>(mainLayout.height);
    // The top of the row after the last visible one is where that row ends; 4 DIPs of padding
    // follow.
    const float limited = mainLayout.RowTop(std::min(mainLayout.Count(), maxRows)) + 4 * scale;
    return std::min(limited, viewportHeight > 0 ? viewportHeight : static_cast<float>(mainLayout.height));
}

float FluentMenu::ListViewportHeight() const {
    return std::max(0.0f, VisibleListHeight() - 2 * ScrollZoneHeight());
}

// The window is 40 pixels larger than its content in each direction, 20 on each side and not
// scaled. The offsets of 20 below line up the content, not the window's edge, with the anchor or
// edit.
void FluentMenu::Place(POINT point) {
    const FluentMenuLayout& layout = mainLayout;
    const int32_t W = layout.width + 40;
    const RECT work = WorkAreaNear(point);
    const float S = SearchBoxHeight();
    const float Z = std::round(20 * scale);
    scrollable = false;
    const float avail = static_cast<float>(work.bottom - work.top - 40) - S;
    float visible = 0;
    // Without a row limit, a list too tall for the work area gets scroll zones and keeps room for
    // at least one row between them.
    if (maxRows < 1) {
        if (avail < static_cast<float>(layout.height)) {
            scrollable = true;
            viewportHeight = std::max(2 * Z + layout.rowHeight, avail);
            visible = viewportHeight;
        } else {
            viewportHeight = 0;
            visible = static_cast<float>(layout.height);
        }
    } else {
        // With a row limit there are no scroll zones; the list shows that many rows, or as much as
        // the screen allows.
        viewportHeight = std::max(avail, layout.rowHeight);
        visible = std::min(layout.RowTop(std::min(layout.Count(), maxRows)) + 4 * scale, viewportHeight);
    }
    const float zone = scrollable ? Z : 0;
    // With a list of 1200, 1000 visible and zones of 20, the offset may reach 1200 - 960 = 240. If
    // everything fits, the upper bound is 0.
    scrollOffset = std::clamp(scrollOffset, 0.0f,
                              std::max(0.0f, static_cast<float>(layout.height) - std::max(0.0f, visible - 2 * zone)));
    const int32_t H = static_cast<int32_t>(S) + 40 + static_cast<int32_t>(std::ceil(visible));

    int32_t x = 0;
    int32_t y = 0;
    int32_t preferredY = 0;
    // The left edge wins: a popup wider than the work area starts at its left and overflows on the
    // right.
    const auto clampLikeEdit = [&] {
        if (x + W > work.right) x = std::max<int32_t>(work.left, work.right - W);
        x = std::max<int32_t>(x, work.left);
    };
    // Prefers the place below the anchor: with its bottom at 500 and scale 1 the window starts at
    // 500 - 20 + 4 = 484. If it would pass the bottom of the work area it flips above, and the
    // final clamps keep its top and left on screen.
    if (hasAnchor) {
        const auto gap = static_cast<int32_t>(std::lround(4 * scale));
        preferredY = anchorRect.bottom - 20 + gap;
        y = preferredY;
        if (preferredY + H > work.bottom) y = anchorRect.top - gap - H + 20;
        x = anchorRect.left - 20;
        x = std::max<int32_t>(work.left, std::min<int32_t>(x, work.right - W));
        y = std::max<int32_t>(work.top, std::min<int32_t>(y, work.bottom - H));
    } else if (hasEditRect) {
        x = editRect.left - 20;
        // With an attached edit the list opens below it, so the text stays readable; otherwise the
        // popup covers the edit rectangle from its top.
        preferredY = (attachedEdit ? editRect.bottom + static_cast<int32_t>(4 * scale) : editRect.top) - 20;
        y = preferredY;
        clampLikeEdit();
        if (y + H > work.bottom) y = std::max<int32_t>(work.top, work.bottom - H);
    } else {
        if (centreUnderCaption && owner) {
            RECT ownerRect{};
            GetWindowRect(owner, &ownerRect);
            x = ownerRect.left + (ownerRect.right - ownerRect.left - W) / 2;
            POINT caption{0, static_cast<LONG>(std::lround(48 * scale))};
            ClientToScreen(owner, &caption);
            preferredY = caption.y - 20;
        } else {
            x = point.x;
            preferredY = point.y;
        }
        y = preferredY;
        clampLikeEdit();
        if (y + H > work.bottom) y = std::max<int32_t>(work.top, work.bottom - H);
        y = std::max<int32_t>(y, work.top);
    }
    windowX = x;
    windowY = y;
    // Chosen once per opening. UpdateItems places the menu again while it is open, and that must
    // not turn a running slide around.
    if (!isOpen) slideDirection = y < preferredY ? 1 : -1;

    HWND hwnd = window.Get();
    if (!hwnd) return;
    // Only a menu that types into its own search edit may take activation; the others leave the
    // keyboard where it is.
    const bool noActivate = !itemProvider || attachedEdit;
    LONG_PTR exStyle = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
    exStyle = noActivate ? (exStyle | WS_EX_NOACTIVATE) : (exStyle & ~static_cast<LONG_PTR>(WS_EX_NOACTIVATE));
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, exStyle);
    // While open, the current slide offset is added so that a new placement does not make the
    // window jump.
    SetWindowPos(hwnd, topmost ? HWND_TOPMOST : HWND_TOP, x, y + (isOpen ? slideOffset : 0), W, H,
                 SWP_SHOWWINDOW | (noActivate ? SWP_NOACTIVATE : 0));
}

// Moves by whole rows and returns whether anything moved. The first row at or below the current
// offset is the starting point, with half a pixel of tolerance for rounding: from the top of row
// 2, a step of 3 leads to row 5.
bool FluentMenu::ScrollByRows(int32_t rows) {
    const int32_t count = mainLayout.Count();
    if (rows == 0 || count == 0) return false;
    int32_t first = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        if (mainLayout.RowTop(i) >= scrollOffset - 0.5f) {
            first = i;
            break;
        }
    }
    const int32_t target = std::clamp(first + rows, 0, count - 1);
    // The first row scrolls to 0 and not to its own top, so that any padding above it shows again.
    float offset = target == 0 ? 0.0f : mainLayout.RowTop(target);
    offset = std::clamp(offset, 0.0f, std::max(0.0f, static_cast<float>(mainLayout.height) - ListViewportHeight()));
    // At either end nothing moves, and the highlight and an open submenu are left alone.
    if (std::fabs(offset - scrollOffset) < 0.01f) return false;
    scrollOffset = offset;
    // The rows have shifted, so a submenu, highlight or tip tied to the old position no longer
    // fits.
    CloseSubmenu();
    highlight = -1;
    highlightButton = -1;
    HideTip();
    return true;
}

// Only starts the closing transition; isOpen stays set. A second call returns at once and so does
// not restart the clock.
void FluentMenu::Dismiss() {
    if (!isOpen || closing) return;
    HideTip();
    if (searchEdit) ShowWindow(searchEdit, SW_HIDE);
    CloseSubmenu();
    closing = true;
    transitionStart = Clock::now();
}

// Returns true only when the open menu now stands for the new entries. The caller's vector is
// emptied either way. Menus with a provider, closing menus and empty updates are refused.
bool FluentMenu::UpdateItems(std::vector<FluentMenuItem>&& entries) {
    std::vector<FluentMenuItem> fresh = std::move(entries);
    entries.clear();
    if (!isOpen || closing || itemProvider || !compositor || fresh.empty()) return false;
    std::vector<FluentMenuItem>& items = mainLayout.items;
    // An open submenu is tied to its parent's index, so that row and its children must keep their
    // identifiers, labels and enabled states; otherwise the update is refused before anything
    // changes.
    if (submenuIndex >= 0) {
        const auto index = static_cast<size_t>(submenuIndex);
        if (index >= fresh.size() || index >= items.size()) return false;
        const FluentMenuItem& now = items[index];
        const FluentMenuItem& next = fresh[index];
        if (now.label != next.label || now.enabled != next.enabled || now.submenu.size() != next.submenu.size()) {
            return false;
        }
        for (size_t i = 0; i < now.submenu.size(); ++i) {
            if (now.submenu[i].id != next.submenu[i].id || now.submenu[i].label != next.submenu[i].label ||
                now.submenu[i].enabled != next.submenu[i].enabled) {
                return false;
            }
        }
    }
    // When the rows look the same, only their identities are exchanged: highlight, scroll offset
    // and submenu stay as they are, and a redraw happens only if new icon pixels came along.
    if (fresh.size() == items.size()) {
        bool same = true;
        for (size_t i = 0; i < items.size() && same; ++i) same = SameAppearance(items[i], fresh[i]);
        if (same) {
            const bool icons = AnyIconPixels(fresh);
            for (size_t i = 0; i < items.size(); ++i) CopyIdentities(items[i], fresh[i]);
            if (icons) RenderMain();
            return true;
        }
    }
    IDWriteFactory* factory = compositor->dwriteFactory.Get();
    if (fresh.size() != items.size()) {
        if (!mainLayout.ReplaceGrowing(std::move(fresh), factory)) return false;
        const int32_t oldX = windowX;
        const int32_t oldY = windowY;
        // The size changes with the row count, so the menu is placed again from its original
        // point. If that moves the window, the submenu would be left beside the old position and
        // is closed.
        Place(popupPoint);
        if (windowX != oldX || windowY != oldY) CloseSubmenu();
    } else {
        const int32_t oldHeight = mainLayout.height;
        // The window is not resized on this path, so a changed height cannot be accepted.
        if (!mainLayout.ReplaceSameShape(std::move(fresh), factory) || mainLayout.height != oldHeight) return false;
    }
    const FluentMenuItem* lit = mainLayout.ItemAt(highlight);
    // A highlighted row that has become disabled loses the highlight, unless its submenu is open.
    if (lit && !lit->enabled && highlight != submenuIndex) {
        highlight = -1;
        highlightButton = -1;
    }
    const FluentMenuItem* pending = mainLayout.ItemAt(pendingSubmenu);
    // A submenu still waiting to open is dropped if its row is gone, disabled or no longer has
    // children.
    if (pendingSubmenu >= 0 && (!pending || !pending->enabled || pending->submenu.empty())) pendingSubmenu = -1;
    // Looked up again because the highlight may just have been cleared. If the lit row has a
    // submenu that is neither open nor waiting, its delay starts now.
    lit = mainLayout.ItemAt(highlight);
    if (lit && lit->enabled && !lit->submenu.empty() && submenuIndex < 0 && pendingSubmenu != highlight) {
        pendingSubmenu = highlight;
        pendingSince = Clock::now();
    }
    HideTip();
    RenderMain();
    return true;
}

// The message is posted, not sent, so the refresh runs later from the message loop and not inside
// the caller. When the menu is not open, nothing is queued.
void FluentMenu::RequestRefresh() {
    if (window.Get() && isOpen) PostMessageW(window.Get(), WM_APP, 0, 0);
}

}  // namespace quorl::ui
