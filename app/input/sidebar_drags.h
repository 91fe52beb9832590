#pragma once

// The reorder drags of the sidebar: its tags, its starred folders, its sections and its Quick access
// entries, with the insertion lines they show and the slides of the tags toward their new places.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace quorl {

class AppState;
namespace ui {
struct HitResult;
struct WindowViewModel;
}  // namespace ui

// Starts the press of a sidebar element that can be dragged (a section header or an entry that
// stands for its section, a starred folder, a Quick access entry, a tag, or a tab of the sidebar's
// tab list after its own press); true when one started.
bool PressSidebarDrag(AppState& state, HWND window, const ui::HitResult& hit, int x, int y);

// Advances the starred, tag, section or Quick access press in progress, or ends it when the left
// button is found up; true when one took the move.
bool DragSidebarParts(AppState& state, HWND window, int x, int y);

// Ends the press in progress at the release: commits a drag, or navigates (or collapses a section)
// for a press without one; true when there was a press.
bool ReleaseSidebarDrag(AppState& state, HWND window);

// The capture was lost: every press and drag of the sidebar ends without effect, the tag slides
// with them.
void AbandonSidebarDrags(AppState& state, HWND window);

// One section header of the sidebar in display order: its section id and its extent.
struct SectionHeaderRecord {
    int32_t id = -1;
    float top = 0.0f;
    float bottom = 0.0f;
};

// Where a dragged section lands for pointer y: the insertion index into the order without it and
// the y of the insertion line (0 for none).
struct SectionInsertion {
    int32_t index = 0;
    float lineY = 0.0f;
};
SectionInsertion SectionInsertionAt(const std::vector<int32_t>& order, int32_t dragged,
                                    const std::vector<SectionHeaderRecord>& headers, float y);

// The section order with `dragged` inserted at `insertion` of the order without it; an insertion
// below 0 or past the end becomes the end and is written back.
std::vector<int32_t> OrderWithSectionAt(const std::vector<int32_t>& order, int32_t dragged, int32_t& insertion);

void DragSidebarSection(AppState& state, float y);
void DropSidebarSection(AppState& state);
void ClearSidebarSectionDrag(AppState& state);
void DragQuickAccessItem(AppState& state, float y);
void ClearQuickAccessDrag(AppState& state);

// Whether a tag slide runs or the dragged tag's drop marker has not reached its place.
bool SidebarTagsAnimating(const AppState& state);
// One step of the tag slides and of the drop marker at `now`.
void StepSidebarTagAnimations(AppState& state, std::chrono::steady_clock::time_point now);

// The drag feedback of the sidebar in the view model: the tags in drag order with the lifted tag,
// its drop marker and the slides, and the insertion lines of section and Quick access drags.
void FillSidebarDragView(const AppState& state, ui::WindowViewModel& vm);

}  // namespace quorl
