#pragma once

// Applies settings and runs the settings tasks. Built idle; the settings window puts it to work.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorl {
class AppState;
namespace ui {
struct HitResult;
}
}  // namespace quorl

namespace quorl::app {

struct AppSettings;

class SettingsController {
public:
    // Shared with the settings tasks running on other threads, so it outlives the controller
    // while one of them still holds it.
    struct TaskState {
        std::mutex lock;
        std::wstring text;
    };

    SettingsController() : taskState(std::make_shared<TaskState>()) {}
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // Shows a settings page: 0 general, 1 index, 2 context menu, 3 about, 4 duplicates, 5 packs,
    // 6 system menu; other numbers are clamped into that range.
    void SelectPage(int32_t number) { page = number < 0 ? 0 : (number > 6 ? 6 : number); }

    // A wheel turn of `notches` over the settings page: 48 DIP a notch, kept within 0 and `limit`
    // (pixels).
    void ScrollPage(float notches, float scale, float limit) {
        const float moved = scroll - notches * 48.0f * scale;
        scroll = moved > limit ? limit : moved;
        if (scroll < 0.0f) scroll = 0.0f;
    }

    // The operations of the page's controls. Each takes the clicked index, maps it through the
    // control's values and writes the setting; true when the setting changed (the caller saves
    // and shows it). An index outside the control's values changes nothing.
    // The toggle switch of setting `index`.
    bool Toggle(AppSettings& settings, int32_t index);
    // "Window effect": none, acrylic, Mica, Mica Alt.
    bool SetWindowEffect(AppSettings& settings, int32_t index);
    // A segmented choice of the appearance, behaviour, index and about pages, named by its
    // element code (`ui::ElementId`).
    bool ChooseSegment(AppSettings& settings, int32_t control, int32_t index);
    // The placement of folders among files ("folder_sort_mode"): 0 on top, 1 following the sort
    // order, 2 mixed. Stores and saves it and makes the sorts that start from now on use it; any
    // other value is ignored.
    void SetFolderSortMode(AppSettings& settings, int32_t mode);

    std::shared_ptr<TaskState> taskState;
    // The page the settings view shows.
    int32_t page = 0;
    // How far the settings page is scrolled, in pixels.
    float scroll = 0.0f;
    // Status of the global search shortcut registration; empty while it is fine.
    std::wstring shortcutStatusText;
};

// The page that a "quorl:settings:" argument names: "index" 1, "context" 2, "about" 3,
// "duplicates" 4, "packs" 5, "system-menu" 6, anything else 0 (general).
inline constexpr const wchar_t* kSettingsPageNames[] = {L"general",    L"index", L"context",    L"about",
                                                         L"duplicates", L"packs", L"system-menu"};
inline int32_t ParseSettingsPage(std::wstring_view name) {
    for (int32_t page = 1; page < 7; ++page) {
        if (name == kSettingsPageNames[page]) return page;
    }
    return 0;
}
// The argument that names a page; "general" for 0 and every number without a page.
inline const wchar_t* SettingsPageName(int32_t page) { return page >= 1 && page < 7 ? kSettingsPageNames[page] : L"general"; }

}  // namespace quorl::app

namespace quorl {

// The settings page's own handling of a press, before the common element actions; true when it
// took the press.
bool HandleSettingsPageClick(AppState& state, const ui::HitResult& hit);

// Starts the downloaded update's install, or cancels one that runs.
void StartOrCancelUpdateInstall(AppState& state);

}  // namespace quorl
