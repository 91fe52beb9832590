/*
 * Builds the texts and cards of the window overview and turns pointer input into calls on the
 * renderer's view. A press on a tab row is remembered as a window and tab pair, later moves feed
 * that pair to the view's drag, and the release ends the drag and reports what lies under the
 * point. Whether the overlay is open or a tab is being carried is read from the view, not stored
 * here.
 */
#include "app/window_overview.h"

#include <utility>

#include "common/fill_text.h"
#include "core/ui_language.h"
#include "ui/main_renderer.h"

namespace quorl {
namespace {

constexpr int32_t kTextTabsCount = 2607;
constexpr int32_t kTextOneTab = 2608;
constexpr int32_t kTextMinimized = 2616;
constexpr int32_t kTextMoreTabs = 2618;
constexpr size_t kCountTextCapacity = 64;

std::wstring CountText(int32_t id, size_t count) {
    return FillText(ui::LocalizedString(id), {std::to_wstring(count)}, kCountTextCapacity);
}

}  // namespace

std::array<std::wstring, kOverviewTextCount> WindowOverviewTexts(const std::wstring& status) {
    std::array<std::wstring, kOverviewTextCount> texts;
    texts[kOverviewTitle] = ui::LocalizedString(2609);
    texts[kOverviewHint] = ui::LocalizedString(2610);
    texts[kOverviewStatus] = status;
    texts[kOverviewMerge] = ui::LocalizedString(2611);
    texts[kOverviewDone] = ui::LocalizedString(2612);
    texts[kOverviewSwitch] = ui::LocalizedString(2613);
    // The ids do not follow the enum order here: the current-window text is 2615 and the
    // new-window text 2614.
    texts[kOverviewCurrent] = ui::LocalizedString(2615);
    texts[kOverviewNewWindow] = ui::LocalizedString(2614);
    return texts;
}

WindowOverviewCard MakeWindowOverviewCard(std::wstring name, uint32_t colour, std::vector<WindowOverviewTab> tabs,
                                          bool minimized, bool current) {
    WindowOverviewCard card;
    card.window_name = std::move(name);
    card.window_color = colour;
    // Taken before the list is cut, so 13 tabs give a subtitle counting 13, 10 listed rows and a
    // more-tabs line counting 3.
    const size_t count = tabs.size();
    card.subtitle = count == 1 ? ui::LocalizedString(kTextOneTab) : CountText(kTextTabsCount, count);
    if (minimized) card.subtitle += L" \u00B7 " + ui::LocalizedString(kTextMinimized);
    if (count > kOverviewListedTabs) {
        card.more_text = CountText(kTextMoreTabs, count - kOverviewListedTabs);
        tabs.resize(kOverviewListedTabs);
    }
    card.tabs = std::move(tabs);
    card.current = current;
    return card;
}

void WindowOverview::Show(WindowOverviewContent content, float width, float height, float scale) {
    renderer_.windowOverview.SetContent(std::move(content), D2D1_RECT_F{0.0f, 0.0f, width, height}, scale);
}

bool WindowOverview::IsOpen() const { return renderer_.windowOverview.open; }

bool WindowOverview::PointerDown(float x, float y) {
    const ui::OverviewHit hit = renderer_.windowOverview.HitTest(x, y);
    if (hit.kind != ui::kOverviewTabRow) return false;
    pressedWindow_ = hit.window;
    pressedTab_ = hit.tab;
    return true;
}

bool WindowOverview::PointerMoved(float x, float y) {
    ui::WindowOverviewView& view = renderer_.windowOverview;
    if (!view.open) return false;
    const ui::OverviewHit hit = view.HitTest(x, y);
    // A remembered press takes precedence over hovering, so each move goes to the drag until the
    // release or Close clears the pair.
    if (pressedWindow_ >= 0) {
        view.UpdateDrag(pressedWindow_, pressedTab_, x, y, hit);
        return true;
    }
    return view.SetHover(hit);
}

ui::OverviewHit WindowOverview::PointerUp(float x, float y) {
    ui::WindowOverviewView& view = renderer_.windowOverview;
    // Read before EndDrag, because it separates a carried tab from a plain press; the press is
    // forgotten in both cases.
    const bool carried = view.dragging;
    pressedWindow_ = -1;
    pressedTab_ = -1;
    if (!carried) return ui::OverviewHit{};
    view.EndDrag();
    return view.HitTest(x, y);
}

bool WindowOverview::Wheel(int32_t delta) {
    // A delta of -120 scrolls by +64 and 120 by -64; the float division keeps partial notches, so
    // -60 gives +32.
    return renderer_.windowOverview.ScrollBy(static_cast<float>(delta) / -120.0f * 64.0f);
}

void WindowOverview::Close() {
    // Without this reset, the first pointer move after reopening would drag a tab remembered from
    // the previous content.
    pressedWindow_ = -1;
    pressedTab_ = -1;
    renderer_.windowOverview.Close();
}

}  // namespace quorl
