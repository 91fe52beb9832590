#pragma once

// The window overview: a modal overlay over a main window that shows every window of the program
// as a card with its tabs. This side owns what the overlay shows and routes the pointer to the
// renderer's view of it, which lays it out, hit-tests and draws it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorl {

namespace ui {
class MainRenderer;
struct OverviewHit;
}  // namespace ui

struct WindowOverviewTab {
    std::wstring title;
    std::wstring path;
    // The tab's position in its window.
    int32_t tab_index = -1;
    bool active = false;
};

// One window of the overview.
struct WindowOverviewCard {
    std::wstring window_name;
    // 0x00RRGGBB.
    uint32_t window_color = 0;
    // "1 tab" or "3 tabs", with " · Minimized" for a minimized window.
    std::wstring subtitle;
    // At most kOverviewListedTabs of the window's tabs.
    std::vector<WindowOverviewTab> tabs;
    // "2 more tabs" for the tabs not listed; empty when all are.
    std::wstring more_text;
    // The window the overview is shown over.
    bool current = false;
};

// The indices of WindowOverviewContent::texts.
enum OverviewText : size_t {
    kOverviewTitle = 0,
    kOverviewHint,
    kOverviewStatus,
    kOverviewMerge,
    kOverviewDone,
    kOverviewSwitch,
    kOverviewCurrent,
    kOverviewNewWindow,
    kOverviewTextCount,
};

struct WindowOverviewContent {
    std::array<std::wstring, kOverviewTextCount> texts;
    // There are at least two windows to merge.
    bool merge_enabled = false;
    // One per window, in window order.
    std::vector<WindowOverviewCard> cards;
};

// A card lists at most this many tabs; the others are counted in its more-tabs line.
inline constexpr size_t kOverviewListedTabs = 10;

// The overlay's texts in the UI language, with the status message (which may be empty).
std::array<std::wstring, kOverviewTextCount> WindowOverviewTexts(const std::wstring& status);

// The card of a window with these tabs: the first kOverviewListedTabs listed, the rest counted in
// the more-tabs line, and the subtitle counting them all.
WindowOverviewCard MakeWindowOverviewCard(std::wstring name, uint32_t colour, std::vector<WindowOverviewTab> tabs,
                                          bool minimized, bool current);

// The owner of one window's overview. It hands content to the renderer's view and passes the
// pointer on; what a click or a drop does is its caller's.
class WindowOverview {
public:
    explicit WindowOverview(ui::MainRenderer& renderer) : renderer_(renderer) {}

    // Opens the overlay over a client area of the size (pixels) at the window's scale, or gives the
    // open overlay new content (after the windows or the size changed; its scroll stays).
    void Show(WindowOverviewContent content, float width, float height, float scale);
    bool IsOpen() const;
    // A press on a tab row picks that tab up; true when it did.
    bool PointerDown(float x, float y);
    // The hover, or while a tab is carried its place and what lies under it; true when the overlay
    // must be drawn again.
    bool PointerMoved(float x, float y);
    // Ends a carried tab, returning what it was dropped on (kind 0 when nothing was carried).
    ui::OverviewHit PointerUp(float x, float y);
    // One wheel turn of `delta` (WM_MOUSEWHEEL units): a notch towards the user scrolls the cards
    // down by 64 DIP. True when they moved.
    bool Wheel(int32_t delta);
    void Close();

private:
    ui::MainRenderer& renderer_;
    // The tab pressed and not yet carried or released (-1 none).
    int32_t pressedWindow_ = -1;
    int32_t pressedTab_ = -1;
};

}  // namespace quorl
