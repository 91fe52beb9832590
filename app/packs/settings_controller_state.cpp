// The settings controller's page state and queries: the sliders, the default-file-manager status,
// the task flags, the packs page's state with its worker, the system context-menu model and the
// activation shortcut's text.

#include "app/packs/settings_controller.h"

#include <windows.h>

#include <iterator>
#include <utility>

#include "app/window/app_messages.h"
#include "app/settings/app_settings.h"
#include "app/integration/system_ctx_model.h"
#include "common/worker_thread.h"
#include "core/ui_language.h"

namespace quorl::app {

namespace {

constexpr int32_t kTextIntegrationChanged = 2488;
constexpr uint64_t kPackProbeAgeMs = 2000;
constexpr uint64_t kJustEnabledMs = 4000;

// The targets applied now, as the load probed them.
bool AnyLiveState(const AppSettings& settings) {
    return settings.open_folders_in_quorl || settings.win_e_applied || settings.this_pc_applied ||
           settings.recycle_bin_applied;
}

// The registry still holds entries of the program's integration.
bool AnyLiveEntry(const AppSettings& settings) { return settings.integration_upgrade_pending; }

bool SwitchesDifferFromLiveStates(const AppSettings& settings) {
    return settings.integration_folders != settings.open_folders_in_quorl ||
           settings.integration_win_e != settings.win_e_applied ||
           settings.integration_this_pc != settings.this_pc_applied ||
           settings.integration_recycle_bin != settings.recycle_bin_applied;
}

int32_t Snap(int32_t value, std::initializer_list<int32_t> marks, int32_t distance) {
    for (const int32_t mark : marks) {
        const int32_t away = value > mark ? value - mark : mark - value;
        if (away < distance) return mark;
    }
    return value;
}

}  // namespace

SettingsController::SettingsController()
    : taskState(std::make_shared<TaskState>()), packWork_(std::make_shared<PackWork>()), packProbe_(ProbePackPageState) {}

// A probe still running is not waited for: it reads folders that may sit on a slow or absent
// drive, and it holds what it writes to (the shared work record) itself.
SettingsController::~SettingsController() = default;

void SettingsController::SelectPage(int32_t number) {
    page = number < 0 ? 0 : (number > 6 ? 6 : number);
    std::lock_guard lock(packWork_->mutex);
    packWork_->probed_at = 0;
}

bool SettingsController::SetSliderValue(AppSettings* settings, int32_t slider_number, int32_t value, bool shift_held) {
    if (settings == nullptr || slider_number < 0 || slider_number > 1) return false;
    int32_t* stored = nullptr;
    if (slider_number == 0) {
        value = value < 0 ? 0 : (value > 90 ? 90 : value);
        if (!shift_held) value = Snap(value, {25, 50, 75}, 3);
        stored = &settings->panel_transparency;
    } else {
        value = value < 0 ? 0 : (value > 40 ? 40 : value);
        if (!shift_held) value = Snap(value, {14, 28}, 2);
        stored = &settings->wallpaper_blur_px;
    }
    if (*stored == value) return false;
    *stored = value;
    return true;
}

bool SettingsController::SetSliderValue(AppSettings* settings, int32_t slider_number, int32_t value) {
    return SetSliderValue(settings, slider_number, value, GetKeyState(VK_SHIFT) < 0);
}

bool SettingsController::IntegrationBusyOrFailed() const {
    return integration_running || !integration_failures.empty() || integration_save_failed;
}

int32_t SettingsController::DefaultManagerState(const AppSettings* settings) const {
    if (settings == nullptr) return 0;
    if (IntegrationBusyOrFailed()) return 3;
    if (settings->integration_repair_needed) return 2;
    const bool any = AnyLiveState(*settings) || AnyLiveEntry(*settings);
    if (settings->integration_enabled) {
        if (SwitchesDifferFromLiveStates(*settings)) return 2;
        return any || settings->take_over_explorer_windows ? 1 : 0;
    }
    return any ? 2 : 0;
}

std::wstring SettingsController::DefaultManagerText(const AppSettings* settings) const {
    if (settings == nullptr) return {};
    if (!integration_failures.empty() || integration_save_failed) {
        std::wstring text;
        if (!integration_failures.empty()) {
            text = ui::PickLocalized(L"无法应用：", L"Could not apply: ") + integration_failures +
                   ui::PickLocalized(L"。详情：%LOCALAPPDATA%\\Quorl\\logs\\integration.log。",
                                     L". Details: %LOCALAPPDATA%\\Quorl\\logs\\integration.log.");
        }
        if (integration_save_failed) {
            if (!text.empty()) text += L' ';
            text += ui::PickLocalized(L"你的选择未能保存，重启后可能会恢复。",
                                      L"Your choices could not be saved and may revert after a restart.");
        }
        return text;
    }
    if (integration_running) return {};
    return DefaultManagerState(settings) == 2 ? ui::LocalizedString(kTextIntegrationChanged) : std::wstring();
}

bool SettingsController::DefaultManagerAnyOn(const AppSettings* settings) const {
    if (IntegrationBusyOrFailed()) return true;
    if (settings == nullptr) return false;
    return settings->integration_enabled || AnyLiveState(*settings) || AnyLiveEntry(*settings);
}

bool SettingsController::DefaultManagerJustEnabled(const AppSettings* settings, uint64_t now) const {
    return settings != nullptr && settings->integration_enabled && integration_enabled_at != 0 &&
           now >= integration_enabled_at && now - integration_enabled_at < kJustEnabledMs;
}

bool SettingsController::IsVolumePending(const std::wstring& volume_key) const {
    std::lock_guard lock(taskState->lock);
    return !taskState->volume.empty() && taskState->volume == volume_key;
}

bool SettingsController::DiagnosticsExporting() const {
    std::lock_guard lock(taskState->lock);
    return taskState->export_running;
}

bool SettingsController::IndexMigrating() const {
    std::lock_guard lock(taskState->lock);
    return taskState->index_move_running;
}

void SettingsController::SetPackProbe(PackProbe probe) {
    // Only tests replace the probe; the one they replace must not run on into their next step.
    if (packWorker_) WaitForSingleObject(packWorker_.Get(), INFINITE);
    packProbe_ = std::move(probe);
    std::lock_guard lock(packWork_->mutex);
    packWork_->probed_at = 0;
}

bool SettingsController::PackProbeRunning() const {
    std::lock_guard lock(packWork_->mutex);
    return packWork_->running;
}

app::PackPageState SettingsController::PackPageState(HWND owner, uint64_t now) {
    app::PackPageState snapshot;
    bool start = false;
    {
        std::lock_guard lock(packWork_->mutex);
        snapshot = packWork_->state;
        const bool stale = packWork_->probed_at == 0 || now < packWork_->probed_at ||
                           now - packWork_->probed_at >= kPackProbeAgeMs;
        if (stale && !packWork_->running) {
            packWork_->running = true;
            // Taken when the probe starts, so a slow probe is not started again every frame.
            packWork_->probed_at = now == 0 ? 1 : now;
            start = true;
        }
    }
    if (start) {
        // The previous probe has published its result by the time `running` went false; its thread
        // ends on its own and is not waited for.
        packWorker_ = common::StartWorkerThread([work = packWork_, probe = packProbe_, previous = snapshot, owner]() {
            app::PackPageState next = probe ? probe(previous) : previous;
            {
                std::lock_guard lock(work->mutex);
                // Messages set on the UI thread while the probe ran are kept.
                for (int32_t pack = 0; pack < kPackCount; ++pack) next.packs[pack].message = work->state.packs[pack].message;
                work->state = std::move(next);
                work->running = false;
            }
            if (owner != nullptr) PostMessageW(owner, AppMessage::SettingsSnapshotReady, 0, 0);
        });
        if (!packWorker_) {
            std::lock_guard lock(packWork_->mutex);
            packWork_->running = false;
        }
    }
    // No pack installer runs in this build, so no pack is being installed.
    for (PackStatus& pack : snapshot.packs) {
        pack.installing = false;
        pack.progress = 0.0f;
    }
    return snapshot;
}

std::shared_ptr<app::SystemCtxModel> SettingsController::SystemCtxModel() {
    if (!systemCtxModel_) systemCtxModel_ = std::make_shared<app::SystemCtxModel>();
    return systemCtxModel_;
}

std::wstring FormatActivationHotkey(const AppSettings* settings) {
    if (settings == nullptr) return L"Alt + Space";
    const uint32_t modifiers = settings->global_search_modifiers;
    std::wstring text;
    if ((modifiers & MOD_CONTROL) != 0) text += L"Ctrl + ";
    if ((modifiers & MOD_ALT) != 0) text += L"Alt + ";
    if ((modifiers & MOD_SHIFT) != 0) text += L"Shift + ";
    if ((modifiers & MOD_WIN) != 0) text += L"Win + ";
    const UINT key = settings->global_search_key;
    LONG parameter = static_cast<LONG>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    const bool extended = (key >= 33 && key <= 40) || key == 45 || key == 46 || key == 111 || key == 144;
    if (extended) parameter |= 1 << 24;
    wchar_t name[128] = {};
    if (GetKeyNameTextW(parameter, name, static_cast<int>(std::size(name))) > 0) {
        text += name;
    } else {
        text += L"VK " + std::to_wstring(key);
    }
    return text;
}

}  // namespace quorl::app
