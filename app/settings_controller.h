#pragma once

// Applies settings and runs the settings tasks. Built idle; the settings window puts it to work.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace quorl::app {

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
