#include "app/places/window_ops/shell_tag_window.h"

#include <utility>
#include <vector>

#include "app/commands/tag_palette.h"
#include "app/places/shell_tag_ledger.h"
#include "app/places/shell_tag_registration.h"
#include "app/places/shell_tag_server.h"
#include "app/places/tag_batch.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "core/ui_language.h"

namespace quorl {

void ApplyDueBatches(AppState& state, uint64_t now) {
    std::vector<app::shell_tags::TagJob> jobs = app::shell_tags::TakeQueuedJobs();
    const int32_t failed = app::shell_tags::TakeFailedCount();
    if (jobs.empty() && failed == 0) return;
    const app::shell_tags::AppliedShellTagJobs applied = app::shell_tags::ApplyShellTagJobs(
        state.places, app::shell_tags::ProcessJobLedger(), std::move(jobs), failed, state.settings.shell_tag_menu,
        [&state](std::vector<app::TagAdsUpdate>&& updates) { QueueTagAds(state, std::move(updates)); }, now);
    for (const app::shell_tags::AppliedTagToast& toast : applied.toasts) {
        InvalidateRect(state.hwnd, nullptr, FALSE);
        state.toast.Show(state.hwnd, ui::LocalizedString(2071),
                         FormatLocalized(toast.adding ? 2072 : 2073, toast.tag_name, static_cast<uint64_t>(toast.count)),
                         false, 0);
    }
    if (applied.failures > 0) {
        state.toast.Show(state.hwnd, ui::LocalizedString(2071),
                         ui::PickLocalized(L"未能处理完整选择，标签未完成更新。请检查后重试。",
                                           L"The complete selection could not be processed. Check the tags before "
                                           L"trying again."),
                         false, 0);
    }
    // Explorer is still at work while invocations arrive, also when none of them could be carried
    // out, so a tag-only run waits a while longer for the next.
    if (app::ShellTagRunState& run = app::GetShellTagRunState(); run.tag_only) {
        run.exit_deadline = now + app::kTagOnlyIdleMs;
    }
}

namespace app {

namespace {

// One registration per process, whichever of its windows ticks first.
ShellTagMenuSyncState& ProcessShellTagMenuSync() {
    static ShellTagMenuSyncState sync;
    return sync;
}

}  // namespace

void SyncShellTagMenu(AppState& state, uint64_t now) {
    ShellTagMenuSyncInputs inputs;
    inputs.persist_enabled = state.settings.persistent;
    inputs.shell_tag_menu = state.settings.shell_tag_menu;
    inputs.test_instance = state.testInstance;
    inputs.tags = &state.places.tags;
    inputs.ops = SystemShellTagRegistryOps(HKEY_CURRENT_USER);
    inputs.run_server = &shell_tags::RunServer;
    inputs.stop_server = &shell_tags::StopServer;
    // The texts are read only when the sync is due: the folder and the module path are system calls.
    if (now >= ProcessShellTagMenuSync().next_sync) {
        inputs.exe = ModuleFilePath();
        inputs.label = ui::LocalizedString(2071);
        inputs.icons = TagIconFolder();
    }
    SyncShellTagMenu(ProcessShellTagMenuSync(), inputs, now);
}

}  // namespace app

}  // namespace quorl
