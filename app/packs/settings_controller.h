#pragma once

// Applies settings and runs the settings tasks, and keeps the transient state of the settings
// pages: the page shown, its scroll offset, the shortcut recording, slider and menu drags, the
// default-file-manager status and the packs page's state. One controller per process; UI thread
// only, apart from the task threads and the pack worker.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/packs/pack_status.h"
#include "common/unique_handle.h"

namespace quorl {
class AppState;
namespace ui {
struct HitResult;
}
}  // namespace quorl

namespace quorl::app {

struct AppSettings;
struct ContextMenuConfig;

class SystemCtxModel;

// What a switch of the context-menu page did.
struct MenuToggleOutcome {
    // The id is one of the page's switches.
    bool handled = false;
    // The configuration changed; it was then saved, and `saved` says whether that worked.
    bool changed = false;
    bool saved = true;
    // The file rows' buttons may have changed: every window takes them again from the configuration.
    bool rowButtons = false;
};

class SettingsController {
public:
    // Shared with the settings tasks running on other threads, so it outlives the controller
    // while one of them still holds it. Every member is guarded by the mutex.
    struct TaskState {
        std::mutex lock;
        // The volume whose indexing a running task switches, empty when none.
        std::wstring volume;
        // A task of the index lane, and one of the network lane, runs.
        bool index_busy = false;
        bool network_busy = false;
        // The running index task exports diagnostics, or moves the index.
        bool export_running = false;
        bool index_move_running = false;
    };

    // Probes the packs; runs on the controller's pack worker.
    using PackProbe = std::function<app::PackPageState(const app::PackPageState& previous)>;

    SettingsController();
    // Joins the pack worker.
    ~SettingsController();
    SettingsController(const SettingsController&) = delete;
    SettingsController& operator=(const SettingsController&) = delete;

    // Shows a settings page: 0 general, 1 index, 2 context menu, 3 about, 4 duplicates, 5 packs,
    // 6 system menu; other numbers are clamped into that range. The next look at the packs probes
    // them again.
    void SelectPage(int32_t number);

    // A wheel turn of `notches` over the settings page: 48 DIP a notch, kept within 0 and `limit`
    // (pixels).
    void ScrollPage(float notches, float scale, float limit) {
        const float moved = scroll - notches * 48.0f * scale;
        scroll = moved > limit ? limit : moved;
        if (scroll < 0.0f) scroll = 0.0f;
    }

    // The switches of the context-menu page, which change the context-menu configuration and save
    // "context_menu.json" in `data_folder` after every change: 60, 61 and 62 give the hidden
    // commands the mask of "Everyday only", "Hide rarely used" and "Show all"; 64 to 66 choose the
    // menu kind the page edits (nothing is saved); 67 shows every command and restores the default
    // order of all three kinds; 68 restores the default order of the kind edited; 100 and up are the
    // page's entry rows, the shell entries first and then the 22 own commands, each flipped
    // between shown and hidden (a shell entry switched on also switches its section on). Any other
    // id, SettingsSwitchBuilt false, and an entry row beyond the configuration's entries are not
    // handled and change nothing.
    MenuToggleOutcome ToggleMenuSetting(ContextMenuConfig& config, int32_t id, const std::wstring& data_folder);
    // The same with the per-user data folder.
    MenuToggleOutcome ToggleMenuSetting(ContextMenuConfig& config, int32_t id);
    // Stores the order of the own commands for the kind edited (an empty order is the kind's
    // default) and saves the configuration.
    MenuToggleOutcome SetMenuItemOrder(ContextMenuConfig& config, const std::vector<uint8_t>& order,
                                       const std::wstring& data_folder);
    MenuToggleOutcome SetMenuItemOrder(ContextMenuConfig& config, const std::vector<uint8_t>& order);
    // The drag of an own command in the context-menu page's preview: started at `position` (window
    // pixels along the preview's axis) with the pointer `grab` pixels into the entry; it counts as
    // moved once the pointer is 3 pixels or more from where it started. UpdateMenuItemDrag is true
    // when the position was taken, false without a drag or before it has moved.
    void BeginMenuItemDrag(int32_t item, float position, float grab);
    bool UpdateMenuItemDrag(float position);

    // The operations of the page's other controls. Each takes the clicked index, maps it through
    // the control's values and writes the setting; true when the setting changed (the caller saves
    // and shows it). An index outside the control's values changes nothing.
    // "Window effect": none, acrylic, Mica, Mica Alt.
    bool SetWindowEffect(AppSettings& settings, int32_t index);
    // A segmented choice of the appearance, behaviour, index and about pages, named by its
    // element code (`ui::ElementId`).
    bool ChooseSegment(AppSettings& settings, int32_t control, int32_t index);
    // The placement of folders among files ("folder_sort_mode"): 0 on top, 1 following the sort
    // order, 2 mixed. Stores and saves it and makes the sorts that start from now on use it; any
    // other value is ignored.
    void SetFolderSortMode(AppSettings& settings, int32_t mode);

    // A value of the appearance sliders: 0 the interface transparency (0 to 90), 1 the background
    // blur (0 to 40). Clamps it, snaps it to 25, 50 or 75 (less than 3 away) or to 14 or 28 (less
    // than 2 away) unless `shift_held`, stores it and returns whether the stored value changed.
    // Nothing without a settings record or for another slider.
    bool SetSliderValue(AppSettings* settings, int32_t slider, int32_t value, bool shift_held);
    // The same with Shift read from the keyboard.
    bool SetSliderValue(AppSettings* settings, int32_t slider, int32_t value);

    // The default-file-manager switch. Its state: 0 off (also without a settings record), 1 on and
    // in effect, 2 needs repair (entries found altered, or live states that disagree with the
    // switches), 3 an integration task runs or the last one failed.
    int32_t DefaultManagerState(const AppSettings* settings) const;
    // The switch's status line: the failure with its reason, the repair hint, or nothing.
    std::wstring DefaultManagerText(const AppSettings* settings) const;
    // Any saved or live switch on, or a task running or failed.
    bool DefaultManagerAnyOn(const AppSettings* settings) const;
    // "integration_enabled" is on and was switched on less than 4000 ms before `now`.
    bool DefaultManagerJustEnabled(const AppSettings* settings, uint64_t now) const;
    // An integration task runs, or the last one failed.
    bool IntegrationBusyOrFailed() const;

    // Under the task state's lock: whether a running task switches this volume.
    bool IsVolumePending(const std::wstring& volume_key) const;
    bool DiagnosticsExporting() const;
    bool IndexMigrating() const;

    // The packs page's state as the last probe found it, with the install flags and progress of the
    // four packs brought up to date. A state older than 2000 ms (or never probed) starts a new probe
    // on the pack worker, unless one runs; its end is posted to `owner` as
    // AppMessage::SettingsSnapshotReady, and a later call returns its result. Never waits.
    app::PackPageState PackPageState(HWND owner, uint64_t now);
    // Replaces the probe, for tests; the default reads the packs folder and the search path.
    void SetPackProbe(PackProbe probe);
    // Whether a pack probe runs now.
    bool PackProbeRunning() const;

    // The system context-menu model, made on the first call and shared.
    std::shared_ptr<app::SystemCtxModel> SystemCtxModel();

    std::shared_ptr<TaskState> taskState;
    // The page the settings view shows.
    int32_t page = 0;
    // How far the settings page is scrolled, in pixels.
    float scroll = 0.0f;
    // The menu the own context-menu page edits: 0 item menu, 1 background menu, 2 row buttons.
    int32_t menu_kind = 0;
    // The activation shortcut is being recorded, and the hint or error shown under it while it is.
    bool capturing_hotkey = false;
    std::wstring hotkey_message;
    // The index page lists the groups of the built-in exclusions.
    bool system_exclusions_expanded = false;
    // The slider being dragged: -1 none, 0 interface transparency, 1 background blur.
    int32_t slider = -1;
    // The own command being dragged on the context-menu page (-1 none), whether it has moved far
    // enough to count as a drag, the pointer's coordinate along the list where the drag began and
    // where it is now, and the grab offset within the item (window pixels).
    int32_t drag_item = -1;
    bool drag_moved = false;
    float drag_start = 0.0f;
    float drag_current = 0.0f;
    float drag_grab = 0.0f;
    // The full-device index service is installed.
    bool index_service_installed = false;
    // The message about moving the index, in Simplified Chinese; shown translated.
    std::wstring index_move_message;
    // The default-file-manager integration: an integration task runs; the failed targets of the
    // last one with their reasons ("; " between them), empty when all worked; "app.json" could not
    // be saved after it; when the switch was turned on (GetTickCount64, 0 after it was turned off).
    bool integration_running = false;
    std::wstring integration_failures;
    bool integration_save_failed = false;
    uint64_t integration_enabled_at = 0;

private:
    // What the pack worker shares with the controller; kept alive by the worker while it runs.
    struct PackWork {
        mutable std::mutex mutex;
        app::PackPageState state;
        uint64_t probed_at = 0;
        bool running = false;
    };

    std::shared_ptr<PackWork> packWork_;
    PackProbe packProbe_;
    // The last probe's thread, waited for only when a test replaces the probe.
    common::UniqueKernelHandle packWorker_;
    std::shared_ptr<app::SystemCtxModel> systemCtxModel_;
};

// Whether the settings switch `id` does its work: exactly the switches ToggleMenuSetting acts on,
// the presets (60 to 62), the menu kinds (64 to 66), the two restore buttons (67, 68) and, from 100,
// the context-menu page's entry rows (the page lays one out only for an entry the configuration
// holds). Every other switch of the pages would flip an "app.json" setting whose action is not
// built, so its hit test passes over it.
bool SettingsSwitchBuilt(int32_t id);

// The activation shortcut as the page shows it: the modifiers ("Ctrl + ", "Alt + ", "Shift + ",
// "Win + ", in this order) and the key's name, "VK " and the code when the key has none; "Alt +
// Space" without a settings record.
std::wstring FormatActivationHotkey(const AppSettings* settings);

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
