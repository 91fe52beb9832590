/*
 * Turns a press on a sidebar element into a click or a reorder drag. PressSidebarDrag picks the
 * kind of drag, records it in the matching part of state.pointer and captures the mouse;
 * DragSidebarParts then decides when the press has moved far enough and updates the drop place.
 * ReleaseSidebarDrag commits that place or carries out the click, while AbandonSidebarDrags
 * discards it all. The stored orders change at the release, so during a drag FillSidebarDragView
 * has to put the provisional state into the view model. Tag slides outlive their drag:
 * StepSidebarTagAnimations runs them down by elapsed time.
 */
#include "app/input/sidebar_drags.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>

#include "app/window/app_state.h"
#include "app/settings/default_settings.h"
#include "app/panes/window_ops/pane_navigation.h"
#include "app/panes/window_ops/sidebar_tab_input.h"
#include "app/panes/window_ops/tab_commands.h"
#include "app/panes/window_ops/virtual_location.h"
#include "ui/view_model/hit_result.h"
#include "ui/view_model/sidebar_layout.h"
#include "ui/view_model/hit_test/window_hit_test.h"
#include "ui/view_model/window_view_model.h"
#include "ui/view_model/builder/window_view_model_builder.h"

namespace quorl {

namespace {

using E = ui::ElementId;
using Clock = std::chrono::steady_clock;

constexpr wchar_t kTagPrefix[] = L"quorl:tag:";
constexpr int32_t kStarredSectionKind = 7;
constexpr int32_t kQuickAccessSectionKind = 1;
// Compared with raw pointer pixels, unlike the Dip constants below, which are multiplied by the
// scale first.
constexpr int32_t kSectionDragThresholdPx = 4;
constexpr float kTagSlideMs = 180.0f;
constexpr float kTagMarkerGlideMs = 180.0f;
constexpr float kRailWidthDip = 60.0f;
constexpr float kStarredScrollTopDip = 28.0f;
constexpr float kStarredScrollBottomDip = 170.0f;
constexpr float kStarredScrollStepDip = 8.0f;

// GetKeyState sets the high bit of its SHORT while the key is down, which makes the value
// negative.
bool ButtonDown() { return GetKeyState(VK_LBUTTON) < 0; }

void ReleaseOwnCapture(HWND window) {
    // Capture held by another window is left alone.
    if (window != nullptr && GetCapture() == window) ReleaseCapture();
}

void Repaint(HWND window) {
    if (window != nullptr) InvalidateRect(window, nullptr, FALSE);
}

// Pixel size of the client area, or the compositor's size when there is no window or the query
// fails.
D2D1_SIZE_F ClientSizeOf(const AppState& state) {
    RECT client{};
    if (state.hwnd != nullptr && GetClientRect(state.hwnd, &client)) {
        return D2D1_SIZE_F{static_cast<float>(client.right - client.left), static_cast<float>(client.bottom - client.top)};
    }
    return D2D1_SIZE_F{static_cast<float>(state.compositor.width), static_cast<float>(state.compositor.height)};
}

// A scale not yet set counts as 1, so that distances multiplied by it do not collapse to zero.
float Scale(const AppState& state) { return state.renderer.scale > 0.0f ? state.renderer.scale : 1.0f; }

// Counted in nanoseconds first to keep fractions of a millisecond. The result is negative when
// `to` lies before `from`; the animation step clamps that.
double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count()) / 1000000.0;
}

// The prefix is 10 characters long, so the size test demands at least one character of argument
// after it.
bool IsTagLocation(const std::wstring& text) { return text.size() > 10 && text.starts_with(kTagPrefix); }

// The section that lists the tags: the first whose first entry is a tag.
int32_t TagSectionPosition(const ui::WindowViewModel& vm) {
    for (size_t i = 0; i < vm.sidebar_sections.size(); ++i) {
        const ui::SidebarSection& section = vm.sidebar_sections[i];
        // Empty sections are passed over first, because front() on an empty vector is undefined.
        if (!section.entries.empty() && IsTagLocation(section.entries.front().location)) return static_cast<int32_t>(i);
    }
    return -1;
}

bool IsStarredFolder(const AppState& state, const std::wstring& path) {
    const app::StarredItem* item = state.places.FindStarredItem(path);
    return item != nullptr && item->kind == 2;
}

// Position among the starred folders alone, compared by path key so that two spellings with the
// same key match; -1 when the path is not one of them. ReleaseStarred hands this numbering on to
// MoveStarredFolder.
int32_t StarredFolderPosition(const AppState& state, const std::wstring& path) {
    const std::wstring key = app::PathKey(path);
    const std::vector<std::wstring> folders = state.places.StarredFolders();
    for (size_t i = 0; i < folders.size(); ++i) {
        if (app::PathKey(folders[i]) == key) return static_cast<int32_t>(i);
    }
    return -1;
}

// ---- Presses ------------------------------------------------------------------------------------

void PressSection(AppState& state, HWND window, int32_t section, const std::wstring& location, bool navigate, int x,
                  int y) {
    SectionDrag& drag = state.pointer.section;
    ClearSidebarSectionDrag(state);
    drag.pressed = true;
    drag.section = section;
    drag.location = location;
    drag.navigateOnClick = navigate;
    drag.press = POINT{x, y};
    // With the capture, moves and the release keep coming to this window when the pointer leaves
    // it.
    SetCapture(window);
}

void PressStarred(AppState& state, HWND window, const std::wstring& path, int x, int y) {
    StarredDrag& drag = state.pointer.starred;
    drag = StarredDrag{};
    drag.pressed = true;
    drag.press = POINT{x, y};
    drag.path = path;
    drag.position = StarredFolderPosition(state, path);
    SetCapture(window);
}

void PressQuickAccess(AppState& state, HWND window, const std::wstring& path, int32_t entry, int x, int y) {
    ClearQuickAccessDrag(state);
    QuickAccessDrag& drag = state.pointer.quickAccess;
    drag.pressed = true;
    drag.path = path;
    drag.entry = entry;
    drag.press = POINT{x, y};
    SetCapture(window);
}

// Leaves slides and offsets as they are, so rows still settling from an earlier drop go on moving
// during a mere press.
void PressTag(AppState& state, HWND window, const std::wstring& location, int x, int y) {
    TagDrag& drag = state.pointer.tag;
    drag.pressed = true;
    drag.dragging = false;
    drag.press = POINT{x, y};
    drag.location = location;
    std::wstring argument;
    ParseVirtualLocation(location, nullptr, &argument);
    // An index into state.places.tags as it stands at the press; StartTagDrag checks its range
    // before relying on it.
    drag.tagIndex = state.places.TagIndex(state.places.ResolveTagId(argument));
    SetCapture(window);
}

// ---- Tag drag -----------------------------------------------------------------------------------

void ClearTagPress(TagDrag& drag) {
    // Slides, offsets and the marker's slot values are deliberately not reset here: a drop ends
    // the press while its rows still have to settle.
    drag.pressed = false;
    drag.dragging = false;
    drag.tagIndex = -1;
    drag.location.clear();
    drag.order.clear();
    drag.locations.clear();
    drag.sectionPosition = -1;
    drag.firstTop = drag.lastBottom = drag.rowHeight = drag.pitch = drag.draggedTop = drag.grab = 0.0f;
    drag.lastY = 0;
}

void ClearTagDrag(TagDrag& drag) {
    ClearTagPress(drag);
    drag.slides.clear();
    drag.offsets.clear();
    // Equal base and target also end the marker's glide, so SidebarTagsAnimating turns false at
    // once.
    drag.slotY = drag.slotBase = drag.slotTarget = 0.0f;
}

// The drag starts once the sidebar shows every tag as a row it can measure; otherwise the press is
// dropped.
void StartTagDrag(AppState& state, int y) {
    TagDrag& drag = state.pointer.tag;
    const int32_t n = static_cast<int32_t>(state.places.tags.size());
    // The rows are measured where they rest, not where a slide still shows them.
    drag.slides.clear();
    drag.offsets.clear();
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const D2D1_SIZE_F client = ClientSizeOf(state);
    const D2D1_RECT_F sidebar = state.renderer.SidebarRect(client.width, client.height);
    const int32_t section = TagSectionPosition(vm);
    D2D1_RECT_F first{};
    D2D1_RECT_F last{};
    D2D1_RECT_F pressed{};
    // The order of the tests matters: the section is checked before it indexes the vector, and a
    // valid tagIndex implies n >= 1, so row n - 1 exists. As many entries as tags are required
    // because from here on a row number serves as a tag index too. A sidebar no wider than the
    // rail, 90 pixels at scale 1.5, cannot start a drag.
    const bool measurable =
        drag.tagIndex >= 0 && drag.tagIndex < n && sidebar.right - sidebar.left > kRailWidthDip * Scale(state) &&
        section >= 0 && vm.sidebar_sections[static_cast<size_t>(section)].entries.size() == static_cast<size_t>(n) &&
        state.renderer.SidebarRowRect(vm, client.width, client.height, section, 0, &first) &&
        state.renderer.SidebarRowRect(vm, client.width, client.height, section, n - 1, &last) &&
        state.renderer.SidebarRowRect(vm, client.width, client.height, section, drag.tagIndex, &pressed);
    if (!measurable) {
        // With the press dropped, the release will not navigate to the tag either.
        drag.pressed = false;
        return;
    }
    drag.dragging = true;
    drag.sectionPosition = section;
    drag.firstTop = first.top;
    drag.lastBottom = last.bottom;
    drag.rowHeight = pressed.bottom - pressed.top;
    // Distance between row tops, any gap included: tops at 100 and 196 with four tags give 96 / 3
    // = 32. A single tag has no second top to measure from and uses its height.
    drag.pitch = n > 1 ? (last.top - first.top) / static_cast<float>(n - 1) : drag.rowHeight;
    drag.draggedTop = pressed.top;
    // Where on the row the pointer holds it; MoveTag subtracts this so that the row does not jump
    // to the pointer.
    drag.grab = static_cast<float>(y) - pressed.top;
    drag.lastY = y;
    drag.order.resize(static_cast<size_t>(n));
    // order[position] is a tag index and starts as 0, 1, 2 and so on. state.places.tags itself
    // stays untouched until the release, which keeps these indices valid during the drag.
    std::iota(drag.order.begin(), drag.order.end(), 0);
    drag.locations.clear();
    for (const ui::SidebarEntry& entry : vm.sidebar_sections[static_cast<size_t>(section)].entries) {
        // Indexed by tag index. Slides are keyed by location rather than index, since the indices
        // change when the release reorders the tags and the slides must still find their rows.
        drag.locations.push_back(entry.location);
    }
    // All three equal means the marker starts at rest on the pressed row.
    drag.slotY = drag.slotBase = drag.slotTarget = pressed.top;
    drag.slotStart = Clock::now();
}

void MoveTag(AppState& state, int y) {
    TagDrag& drag = state.pointer.tag;
    // lastY stays put for an ignored move, so slow motion adds up: from 100, a move to 101 is
    // skipped and one to 102 is handled.
    if (std::abs(y - drag.lastY) <= 1) return;
    drag.lastY = y;
    const int32_t n = static_cast<int32_t>(drag.order.size());
    // The tag list changed under the drag: the move does nothing.
    if (n == 0 || n != static_cast<int32_t>(state.places.tags.size()) || drag.pitch <= 0.0f) return;
    // Keeps the lifted row between the top of the first row and the bottom of the last, however
    // far the pointer goes.
    drag.draggedTop = std::clamp(static_cast<float>(y) - drag.grab, drag.firstTop, drag.lastBottom - drag.rowHeight);
    // The middle of the lifted row chooses the slot. With firstTop 100 and both pitch and row
    // height 32, a draggedTop of 120 gives (120 + 16 - 100) / 32 = 1.125, hence slot 1; the change
    // from slot 0 comes at a draggedTop of 116.
    const int32_t slot = std::clamp(
        static_cast<int32_t>(std::floor((drag.draggedTop + drag.rowHeight / 2.0f - drag.firstTop) / drag.pitch)), 0,
        n - 1);
    const auto at = std::find(drag.order.begin(), drag.order.end(), drag.tagIndex);
    if (at == drag.order.end()) return;
    const int32_t current = static_cast<int32_t>(at - drag.order.begin());
    if (slot == current) return;
    // The old positions are needed below to find how far each displaced row has to slide.
    const std::vector<int32_t> before = drag.order;
    drag.order.erase(at);
    // After the erase `at` is no longer valid and n - 1 entries remain, so slot n - 1 is the end
    // and still a legal place to insert.
    drag.order.insert(drag.order.begin() + slot, drag.tagIndex);
    const Clock::time_point now = Clock::now();
    for (int32_t position = 0; position < n; ++position) {
        const int32_t tag = drag.order[static_cast<size_t>(position)];
        // The lifted tag follows the pointer and needs no slide.
        if (tag == drag.tagIndex || static_cast<size_t>(tag) >= drag.locations.size()) continue;
        const int32_t old = static_cast<int32_t>(std::find(before.begin(), before.end(), tag) - before.begin());
        if (old == position) continue;
        const std::wstring& location = drag.locations[static_cast<size_t>(tag)];
        const auto offset = drag.offsets.find(location);
        // Measured in rows, positive meaning below the new place. A tag going from position 2 to 1
        // starts at +1, exactly where it was drawn; if an unfinished slide still held it at 0.4,
        // it starts at 1.4, so it does not jump.
        const float moved = static_cast<float>(old - position) + (offset != drag.offsets.end() ? offset->second : 0.0f);
        if (std::fabs(moved) < 0.01f) continue;
        drag.slides[location] = TagSlide{moved, static_cast<int32_t>(kTagSlideMs), now};
        // Set along with the slide so that a frame drawn before the next animation step already
        // shows the row at its starting offset.
        drag.offsets[location] = moved;
    }
    // The drop marker glides from where it is drawn now to the new slot.
    drag.slotBase = drag.slotY;
    drag.slotTarget = static_cast<float>(slot) * drag.pitch + drag.firstTop;
    drag.slotStart = now;
}

void ReleaseTag(AppState& state) {
    TagDrag& drag = state.pointer.tag;
    // Copied because ClearTagPress empties the field before the navigation uses it.
    const std::wstring location = drag.location;
    if (!drag.dragging) {
        ClearTagPress(drag);
        if (!location.empty()) NavigateTo(state, location);
        return;
    }
    const int32_t n = static_cast<int32_t>(drag.order.size());
    const auto at = std::find(drag.order.begin(), drag.order.end(), drag.tagIndex);
    // A tagIndex of -1 turns into a huge size_t and fails the last test.
    if (at != drag.order.end() && drag.pitch > 0.0f && static_cast<size_t>(drag.tagIndex) < drag.locations.size()) {
        // The dropped tag settles from where it was let go into its slot.
        const int32_t slot = static_cast<int32_t>(at - drag.order.begin());
        const float offset = drag.draggedTop - (static_cast<float>(slot) * drag.pitch + drag.firstTop);
        // 250 ms for each row height of distance, and no slide below 120 ms. With rows of 32, an
        // offset of 16 gives 125 ms, which the clamp raises to 160; an offset of 10 gives about 78
        // ms and the row simply appears in its slot.
        const float duration = std::fabs(offset) * 250.0f / std::max(drag.rowHeight, 1.0f);
        if (duration >= 120.0f) {
            const std::wstring& dropped = drag.locations[static_cast<size_t>(drag.tagIndex)];
            drag.slides[dropped] = TagSlide{offset / drag.pitch, static_cast<int32_t>(std::clamp(duration, 160.0f, 320.0f)),
                                            Clock::now()};
            drag.offsets[dropped] = offset / drag.pitch;
        }
    }
    bool moved = false;
    // The order began as the identity, so a position that does not hold its own index means
    // something moved. A tag dragged away and back again causes no save.
    for (int32_t i = 0; i < n; ++i) moved |= drag.order[static_cast<size_t>(i)] != i;
    // The indices in `order` refer to the list as it was at the start; with a different number of
    // tags they could point past its end, so the reorder is discarded.
    if (moved && n == static_cast<int32_t>(state.places.tags.size())) {
        std::vector<app::TagEntry> ordered;
        ordered.reserve(state.places.tags.size());
        for (const int32_t tag : drag.order) ordered.push_back(state.places.tags[static_cast<size_t>(tag)]);
        state.places.tags = std::move(ordered);
        state.places.RebuildAndSaveTags();
    }
    // The press alone is cleared, which lets the slide set above and those of the neighbours run
    // to their end.
    ClearTagPress(drag);
}

// ---- Starred drag -------------------------------------------------------------------------------

void MoveStarred(AppState& state, HWND window, int x, int y) {
    StarredDrag& drag = state.pointer.starred;
    if (!drag.dragging) {
        // Both distances must be under the system's drag size for the press to remain a click;
        // reaching it on either axis starts the drag.
        if (std::abs(x - drag.press.x) < GetSystemMetrics(SM_CXDRAG) &&
            std::abs(y - drag.press.y) < GetSystemMetrics(SM_CYDRAG)) {
            return;
        }
        drag.dragging = true;
    }
    const float s = Scale(state);
    const D2D1_SIZE_F client = ClientSizeOf(state);
    const D2D1_RECT_F sidebar = state.renderer.SidebarRect(client.width, client.height);
    const float py = static_cast<float>(y);
    ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    // Near the sidebar's ends the list scrolls under the pointer.
    if (py < sidebar.top + kStarredScrollTopDip * s) {
        // One step for each handled move, 12 pixels at scale 1.5, stopping at the top of the list.
        state.sidebarScroll = std::max(0.0f, state.sidebarScroll - kStarredScrollStepDip * s);
        // Built again after the scroll so that the hit test below sees the rows where they now
        // are.
        vm = BuildWindowViewModel(state, false);
    } else if (py > sidebar.bottom - kStarredScrollBottomDip * s) {
        const float largest = state.renderer.SidebarScrollRange(vm, client.width, client.height);
        state.sidebarScroll = std::min(largest, state.sidebarScroll + kStarredScrollStepDip * s);
        vm = BuildWindowViewModel(state, false);
    }
    const ui::HitResult hit = ui::HitTestWindow(state.renderer, vm, D2D1_RECT_F{0.0f, 0.0f, client.width, client.height},
                                                static_cast<float>(x), py);
    // Reset on each move, so leaving a valid target withdraws it and a release there changes
    // nothing.
    drag.dropRow = -1;
    drag.dropPosition = -1;
    // A target must be another starred folder. The dragged one is excluded by path key, so
    // dropping it on itself has no effect.
    if (hit.element == E::SidebarItem && app::PathKey(hit.text) != app::PathKey(drag.path) &&
        IsStarredFolder(state, hit.text)) {
        drag.dropRow = hit.index;
        drag.dropPosition = StarredFolderPosition(state, hit.text);
    }
    Repaint(window);
}

void ReleaseStarred(AppState& state) {
    // Taken out and reset before anything acts on it, so the navigation or the move runs with no
    // starred press left in the state.
    StarredDrag drag = std::move(state.pointer.starred);
    state.pointer.starred = StarredDrag{};
    if (!drag.dragging) {
        if (!drag.path.empty()) NavigateTo(state, drag.path);
        return;
    }
    // Both stay -1 unless the last move ended over a valid target.
    if (drag.dropRow >= 0 && drag.dropPosition >= 0) state.places.MoveStarredFolder(drag.path, drag.dropPosition);
}

// ---- Sections -----------------------------------------------------------------------------------

std::vector<SectionHeaderRecord> SectionHeaders(const AppState& state, const ui::WindowViewModel& vm) {
    const D2D1_SIZE_F client = ClientSizeOf(state);
    std::vector<ui::SidebarElement> elements;
    vm.LayoutSidebar(state.renderer.SidebarRect(client.width, client.height), Scale(state), elements);
    std::vector<SectionHeaderRecord> headers;
    for (const ui::SidebarElement& element : elements) {
        if (element.kind != static_cast<uint32_t>(ui::SidebarElementKind::kSectionHeader)) continue;
        // element.section is an index into the view model's sections, while the record stores that
        // section's kind, the id which sidebarOrder and drag.section use.
        if (element.section < 0 || static_cast<size_t>(element.section) >= vm.sidebar_sections.size()) continue;
        headers.push_back(SectionHeaderRecord{vm.sidebar_sections[static_cast<size_t>(element.section)].kind,
                                              element.rect.top, element.rect.bottom});
    }
    return headers;
}

void ReleaseSection(AppState& state) {
    SectionDrag& drag = state.pointer.section;
    if (drag.dragging) {
        // Must come before the clear, which resets the section and the insertion that the drop
        // reads.
        DropSidebarSection(state);
        ClearSidebarSectionDrag(state);
        return;
    }
    const std::wstring location = drag.location;
    const int32_t section = drag.section;
    const bool navigate = drag.navigateOnClick;
    ClearSidebarSectionDrag(state);
    // A linked title opens its location; the drive list's is the empty one.
    if (navigate) {
        NavigateTo(state, location);
    } else if (section >= 0 && section < 31) {
        // One bit for each section id: section 3 flips the bit of value 8. Ids from 31 up are kept
        // out because the shift is done on a signed int.
        state.sidebarCollapsed ^= 1 << section;
    }
}

// ---- Quick access -------------------------------------------------------------------------------

void ReleaseQuickAccess(AppState& state) {
    // A copy, since the clear below empties the path and the insertion that the rest of the
    // function needs.
    const QuickAccessDrag drag = state.pointer.quickAccess;
    ClearQuickAccessDrag(state);
    uint64_t number = 0;
    // The same drag state carries tabs and Quick access paths; the form of the path tells which
    // list the drop reorders.
    const bool tab = ParseTabItemId(drag.path, &number);
    if (drag.dragging) {
        if (drag.insertion < 0) return;
        if (tab) {
            MoveTabByItemId(state, drag.path, drag.insertion);
        } else {
            state.places.MoveQuickAccessPath(drag.path, drag.insertion);
        }
        return;
    }
    // A tab released without a drag needs nothing more, as its own press has already activated it.
    if (!tab && !drag.path.empty()) NavigateTo(state, drag.path);
}

}  // namespace

// ---- Public -------------------------------------------------------------------------------------

bool PressSidebarDrag(AppState& state, HWND window, const ui::HitResult& hit, int x, int y) {
    // The first match below wins, so the order of the tests decides which drag an entry gets when
    // it would fit several.
    if (hit.element == E::SidebarSectionHeader) {
        // The title part of a section that has a place of its own goes there on a click.
        const bool link = hit.sub_index == 1;
        PressSection(state, window, hit.section, link ? hit.text : std::wstring(), link, x, y);
        return true;
    }
    if (hit.element != E::SidebarItem || hit.text.empty()) return false;
    uint64_t number = 0;
    if (ParseTabItemId(hit.text, &number)) {
        // The tab's own press has activated it; the press may still become a move in the list.
        PressQuickAccess(state, window, hit.text, hit.item, x, y);
        return true;
    }
    if (hit.section == 6 || (hit.section == kStarredSectionKind && hit.text == L"quorl:starred")) {
        // The entry acts for its whole section: a drag moves the section and a click opens the
        // entry's location.
        PressSection(state, window, hit.section, hit.text, true, x, y);
        return true;
    }
    if (hit.section == kStarredSectionKind && IsStarredFolder(state, hit.text)) {
        PressStarred(state, window, hit.text, x, y);
        return true;
    }
    if (hit.section == kQuickAccessSectionKind && state.places.IsQuickAccessPath(hit.text)) {
        PressQuickAccess(state, window, hit.text, hit.item, x, y);
        return true;
    }
    // Tested without regard to the section and last, so a tag location that IsQuickAccessPath
    // accepts in the Quick access section is dragged as an entry of that list.
    if (IsTagLocation(hit.text)) {
        PressTag(state, window, hit.text, x, y);
        return true;
    }
    return false;
}

bool DragSidebarParts(AppState& state, HWND window, int x, int y) {
    PointerState& pointer = state.pointer;
    const bool any = pointer.starred.pressed || pointer.tag.pressed || pointer.section.pressed ||
                     pointer.quickAccess.pressed;
    if (!any) return false;
    if (!ButtonDown()) {
        // The release was lost outside the window.
        pointer.starred = StarredDrag{};
        // Unlike AbandonSidebarDrags, this lets rows already sliding finish their way.
        ClearTagPress(pointer.tag);
        ClearSidebarSectionDrag(state);
        ClearQuickAccessDrag(state);
        // Comes after the clears, so a capture loss reported during the call finds no press to
        // abandon.
        ReleaseOwnCapture(window);
        Repaint(window);
        return true;
    }
    if (pointer.starred.pressed) {
        MoveStarred(state, window, x, y);
        return true;
    }
    if (pointer.tag.pressed) {
        if (!pointer.tag.dragging) {
            // Sideways motion does not count for tags: a drag starts at two pixels of vertical
            // travel.
            if (std::abs(y - pointer.tag.press.y) <= 1) return true;
            // This move just measures the rows and lifts the tag; reordering begins with the next
            // one.
            StartTagDrag(state, y);
        } else {
            MoveTag(state, y);
        }
        Repaint(window);
        return true;
    }
    if (pointer.section.pressed) {
        SectionDrag& drag = pointer.section;
        // Falls through to the update below, so the move that reaches the fourth pixel already
        // places the insertion line.
        if (!drag.dragging && std::abs(y - drag.press.y) >= kSectionDragThresholdPx) drag.dragging = true;
        if (drag.dragging) {
            DragSidebarSection(state, static_cast<float>(y));
            Repaint(window);
        }
        return true;
    }
    QuickAccessDrag& drag = pointer.quickAccess;
    if (!drag.dragging && std::abs(y - drag.press.y) >= kSectionDragThresholdPx) drag.dragging = true;
    if (drag.dragging) {
        DragQuickAccessItem(state, static_cast<float>(y));
        Repaint(window);
    }
    return true;
}

bool ReleaseSidebarDrag(AppState& state, HWND window) {
    PointerState& pointer = state.pointer;
    // Each state is cleared before the capture goes, so that the capture loss finds nothing of it
    // and the tag slides it started run on.
    bool taken = true;
    if (pointer.section.pressed) {
        ReleaseSection(state);
    } else if (pointer.quickAccess.pressed) {
        ReleaseQuickAccess(state);
    } else if (pointer.starred.pressed) {
        ReleaseStarred(state);
    } else if (pointer.tag.pressed) {
        ReleaseTag(state);
    } else {
        taken = false;
    }
    // Without a press of its own, it leaves the capture and the window untouched.
    if (!taken) return false;
    ReleaseOwnCapture(window);
    Repaint(window);
    return true;
}

void AbandonSidebarDrags(AppState& state, HWND window) {
    PointerState& pointer = state.pointer;
    bool any = false;
    if (pointer.starred.pressed || pointer.starred.dragging) {
        pointer.starred = StarredDrag{};
        any = true;
    }
    if (pointer.section.pressed || pointer.section.dragging) {
        ClearSidebarSectionDrag(state);
        any = true;
    }
    if (pointer.quickAccess.pressed || pointer.quickAccess.dragging) {
        ClearQuickAccessDrag(state);
        any = true;
    }
    if (pointer.tag.pressed || pointer.tag.dragging) {
        // Drops the slides too, so the rows stand in their stored order at once. Slides left by a
        // finished drop are not affected, as that press is already cleared.
        ClearTagDrag(pointer.tag);
        any = true;
    }
    if (any) Repaint(window);
}

// The first header whose middle lies below y marks the place. With order {1, 4, 7}, section 1
// dragged and headers 4 at 100 to 120 and 7 at 200 to 220, y = 150 gives index 1 with the line at
// 200, and y = 300 gives index 2 with the line at 220.
SectionInsertion SectionInsertionAt(const std::vector<int32_t>& order, int32_t dragged,
                                    const std::vector<SectionHeaderRecord>& headers, float y) {
    std::vector<int32_t> rest;
    for (const int32_t id : order) {
        if (id != dragged) rest.push_back(id);
    }
    const float lastBottom = headers.empty() ? 0.0f : headers.back().bottom;
    for (const SectionHeaderRecord& header : headers) {
        if (header.id == dragged) continue;
        // The index is looked up in the order instead of counted along the headers, so sections
        // that have no header on display still count. A header missing from the order has no index
        // and is skipped.
        const auto at = std::find(rest.begin(), rest.end(), header.id);
        if (at == rest.end()) continue;
        if (y < (header.top + header.bottom) / 2.0f) {
            // A header scrolled out at the top leaves the line at the end of the list.
            return SectionInsertion{static_cast<int32_t>(at - rest.begin()), header.top > 0.0f ? header.top : lastBottom};
        }
    }
    return SectionInsertion{static_cast<int32_t>(rest.size()), lastBottom};
}

std::vector<int32_t> OrderWithSectionAt(const std::vector<int32_t>& order, int32_t dragged, int32_t& insertion) {
    std::vector<int32_t> rest;
    for (const int32_t id : order) {
        if (id != dragged) rest.push_back(id);
    }
    // From {1, 4, 7} with 1 dragged, insertion 1 gives {4, 1, 7}; an insertion of -1 becomes 2 and
    // gives {4, 7, 1}.
    if (insertion < 0 || insertion > static_cast<int32_t>(rest.size())) insertion = static_cast<int32_t>(rest.size());
    rest.insert(rest.begin() + insertion, dragged);
    return rest;
}

void DragSidebarSection(AppState& state, float y) {
    SectionDrag& drag = state.pointer.section;
    if (!drag.dragging || drag.section < 0) return;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    // The headers are laid out afresh on each move, so the line follows their current positions.
    const SectionInsertion insertion = SectionInsertionAt(state.sidebarOrder, drag.section, SectionHeaders(state, vm), y);
    drag.insertion = insertion.index;
    drag.lineY = insertion.lineY;
    drag.lineShown = insertion.lineY > 0.0f;
}

void DropSidebarSection(AppState& state) {
    SectionDrag& drag = state.pointer.section;
    if (!drag.dragging || drag.section < 0) return;
    // drag.insertion is passed by reference and may come back corrected; the new order goes
    // through the normalization before it is stored.
    state.sidebarOrder = app::NormalizeSidebarOrder(OrderWithSectionAt(state.sidebarOrder, drag.section, drag.insertion));
}

void ClearSidebarSectionDrag(AppState& state) {
    SectionDrag& drag = state.pointer.section;
    drag.pressed = false;
    drag.dragging = false;
    drag.section = -1;
    drag.insertion = -1;
    drag.lineShown = false;
    drag.lineY = 0.0f;
    drag.location.clear();
    drag.navigateOnClick = false;
}

void DragQuickAccessItem(AppState& state, float y) {
    QuickAccessDrag& drag = state.pointer.quickAccess;
    if (!drag.dragging || drag.path.empty()) return;
    uint64_t number = 0;
    // A tab is offered to TrackSidebarTabDrag first; when that returns false, the tab is placed
    // among the Quick access rows below.
    if (ParseTabItemId(drag.path, &number) && TrackSidebarTabDrag(state, y)) return;
    const ui::WindowViewModel vm = BuildWindowViewModel(state, false);
    const D2D1_SIZE_F client = ClientSizeOf(state);
    std::vector<D2D1_RECT_F> rects;
    const int32_t section = vm.SidebarSectionIndex(kQuickAccessSectionKind);
    if (section >= 0) {
        const auto& entries = vm.sidebar_sections[static_cast<size_t>(section)].entries;
        for (size_t row = 0; row < entries.size(); ++row) {
            // Other rows of the section are left out, so the insertion counts Quick access paths
            // and not rows of the section.
            if (!state.places.IsQuickAccessPath(entries[row].location)) continue;
            D2D1_RECT_F rect{};
            if (state.renderer.SidebarEntryRect(vm, client.width, client.height, kQuickAccessSectionKind,
                                                static_cast<int32_t>(row), &rect)) {
                rects.push_back(rect);
            }
        }
    }
    // The end is the default. With rows at 100 to 130, 130 to 160 and 160 to 190, y = 140 lies
    // above the second middle, 145, and gives insertion 1 with the line at 130; y = 180 is past
    // them all and gives 3 at 190. The dragged entry's own row is counted here, unlike in
    // SectionInsertionAt.
    drag.insertion = static_cast<int32_t>(rects.size());
    drag.lineY = rects.empty() ? 0.0f : rects.back().bottom;
    for (size_t i = 0; i < rects.size(); ++i) {
        if ((rects[i].top + rects[i].bottom) / 2.0f > y) {
            drag.insertion = static_cast<int32_t>(i);
            drag.lineY = rects[i].top;
            break;
        }
    }
    drag.lineShown = drag.lineY > 0.0f;
}

void ClearQuickAccessDrag(AppState& state) {
    QuickAccessDrag& drag = state.pointer.quickAccess;
    drag.pressed = false;
    drag.dragging = false;
    drag.path.clear();
    drag.entry = -1;
    drag.insertion = -1;
    drag.lineShown = false;
    drag.lineY = 0.0f;
}

bool SidebarTagsAnimating(const AppState& state) {
    const TagDrag& drag = state.pointer.tag;
    // The exact float comparison works because the last step of the glide assigns the target to
    // the base.
    return !drag.slides.empty() || drag.slotTarget != drag.slotBase;
}

void StepSidebarTagAnimations(AppState& state, Clock::time_point now) {
    TagDrag& drag = state.pointer.tag;
    for (auto it = drag.slides.begin(); it != drag.slides.end();) {
        const TagSlide& slide = it->second;
        // The lower bound of 1 guards against dividing by a zero duration.
        const double t = MillisecondsBetween(slide.start, now) / std::max(slide.durationMs, 1);
        if (t >= 1.0) {
            // The offset goes first, because its key is read from the slide that the next line
            // destroys.
            drag.offsets.erase(it->first);
            it = drag.slides.erase(it);
            continue;
        }
        // A `now` earlier than the slide's start counts as its beginning, so the offset never
        // exceeds the starting one.
        const double rest = 1.0 - std::max(t, 0.0);
        // Cubic easing, fast at first and slow at the end: a start offset of 1 row is down to
        // 0.125 at half time. It is worked out from the fixed start offset, so the frame rate does
        // not alter the path.
        drag.offsets[it->first] = static_cast<float>(slide.startOffset * rest * rest * rest);
        ++it;
    }
    if (drag.slotTarget == drag.slotBase) return;
    const double r = MillisecondsBetween(drag.slotStart, now) / kTagMarkerGlideMs;
    if (r >= 1.0) {
        drag.slotY = drag.slotTarget;
        drag.slotBase = drag.slotTarget;
        return;
    }
    const double rest = 1.0 - std::max(r, 0.0);
    // The same easing seen from the other end: from 100 to 132, at 90 of the 180 ms, 87.5% of the
    // way is done and the marker stands at 128.
    drag.slotY = drag.slotBase + (drag.slotTarget - drag.slotBase) * static_cast<float>(1.0 - rest * rest * rest);
}

void FillSidebarDragView(const AppState& state, ui::WindowViewModel& vm) {
    const PointerState& pointer = state.pointer;
    if (pointer.section.dragging && pointer.section.lineShown) vm.sidebar_drop_section_y = pointer.section.lineY;
    if (pointer.quickAccess.dragging && pointer.quickAccess.lineShown) vm.sidebar_drop_row_y = pointer.quickAccess.lineY;

    const TagDrag& drag = pointer.tag;
    // After a drop the remaining offsets alone keep this going until the slides are over.
    if (!drag.dragging && drag.offsets.empty()) return;
    const int32_t position = TagSectionPosition(vm);
    if (position < 0) return;
    ui::SidebarSection& section = vm.sidebar_sections[static_cast<size_t>(position)];
    // Indices in the drag order match entries of the section only while both have the same length;
    // otherwise the entries stay in stored order.
    if (drag.dragging && drag.order.size() == section.entries.size()) {
        std::vector<ui::SidebarEntry> ordered;
        ordered.reserve(section.entries.size());
        for (const int32_t tag : drag.order) {
            // Returns before section.entries is replaced, so the view model keeps its complete
            // list.
            if (tag < 0 || static_cast<size_t>(tag) >= section.entries.size()) return;
            ordered.push_back(section.entries[static_cast<size_t>(tag)]);
        }
        section.entries = std::move(ordered);
        vm.sidebar_drag_section = position;
        vm.sidebar_drag_position =
            static_cast<int32_t>(std::find(drag.order.begin(), drag.order.end(), drag.tagIndex) - drag.order.begin());
        // The middle of the lifted row, not its top.
        vm.sidebar_drag_offset = drag.draggedTop + drag.rowHeight / 2.0f;
        vm.sidebar_drag_target = drag.slotY > 0.0f ? drag.slotY : 0.0f;
    }
    for (ui::SidebarEntry& entry : section.entries) {
        // Found by location, so it works for the provisional order during a drag and for the
        // stored one after it.
        const auto offset = drag.offsets.find(entry.location);
        if (offset != drag.offsets.end()) entry.slide_offset = offset->second;
    }
}

}  // namespace quorl
