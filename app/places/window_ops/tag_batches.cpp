#include "app/places/window_ops/tag_batches.h"

#include <string>
#include <utility>
#include <vector>

#include "app/commands/tag_palette.h"
#include "app/places/shell_tag_server.h"
#include "app/places/window_ops/shell_tag_window.h"
#include "app/places/window_ops/tag_ads.h"
#include "app/window/app_state.h"
#include "app/window/instance_endpoint.h"
#include "app/window/launch_path.h"
#include "app/window/main_timer.h"
#include "core/ui_language.h"

namespace quorl {

namespace {

constexpr uint64_t kTagSendDeadlineMs = 5000;
constexpr UINT kTagSendCallMs = 500;
constexpr int32_t kTagToastTitle = 2071;
constexpr int32_t kTagToastAdded = 2072;
constexpr int32_t kTagToastRemoved = 2073;

}  // namespace

namespace app {

bool SendTagBatch(const TagBatch& batch, const std::function<HWND()>& find_primary, LRESULT* answer) {
    if (answer != nullptr) *answer = 0;
    std::wstring normalized;
    if (!NormalizeLaunchPath(batch.path, normalized) || normalized.empty() || normalized.starts_with(L"quorl:") ||
        IsThisPcAlias(normalized)) {
        return false;
    }
    const std::wstring text = BuildTagBatch(batch);
    if (text.empty()) return false;
    COPYDATASTRUCT data{kTagBatchCopyData, static_cast<DWORD>((text.size() + 1) * 2),
                        const_cast<wchar_t*>(text.c_str())};
    const uint64_t deadline = GetTickCount64() + kTagSendDeadlineMs;
    for (;;) {
        if (const HWND window = find_primary(); window != nullptr) {
            DWORD_PTR reply = 0;
            if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                    SMTO_ABORTIFHUNG | SMTO_BLOCK, kTagSendCallMs, &reply) != 0) {
                if (answer != nullptr) *answer = static_cast<LRESULT>(reply);
                return reply == static_cast<DWORD_PTR>(kTagBatchTaken);
            }
        }
        Sleep(25);
        if (GetTickCount64() >= deadline) return false;
    }
}

bool SendTagBatch(const TagBatch& batch, const InstanceEndpoint& endpoint, LRESULT* answer) {
    const std::wstring key = endpoint.InstanceKeyText();
    return SendTagBatch(batch, [&key] { return InstanceEndpoint::FindPrimary(key); }, answer);
}

void QueueTagBatch(AppState&, TagBatch batch, bool enter_tag_only) {
    ShellTagRunState& run = GetShellTagRunState();
    if (enter_tag_only) run.tag_only = true;
    if (run.batches.Add(std::move(batch))) run.exit_deadline = 0;
}

LRESULT TakeTagBatch(AppState& state, TagBatch batch) {
    // The tag is looked up as the batch arrives, so that the sender can tell its caller about a tag
    // that does not exist instead of reporting success.
    const std::wstring id = state.places.ResolveTagId(batch.tag);
    if (id.empty() || state.places.FindTag(id) == nullptr) return kTagBatchUnknownTag;
    QueueTagBatch(state, std::move(batch), false);
    return kTagBatchTaken;
}

}  // namespace app

int ApplyQueuedTagBatches(AppState& state, uint64_t now) {
    app::ShellTagRunState& run = app::GetShellTagRunState();
    if (run.batches.pending.empty()) return 0;
    int toasts = 0;
    for (const app::TagBatchGroup& group : app::MergeTagBatches(std::exchange(run.batches.pending, {}))) {
        const std::wstring id = state.places.ResolveTagId(group.tag);
        if (id.empty()) continue;
        const app::TagEntry* entry = state.places.FindTag(id);
        if (entry == nullptr) continue;
        run.named_known_tag = true;
        const std::wstring name = entry->name;
        std::vector<app::TagAdsUpdate> updates;
        if (!state.places.ApplyTagById(id, group.paths, group.remove == 0, &updates)) continue;
        QueueTagAds(state, std::move(updates));
        if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
        state.toast.Show(state.hwnd, ui::LocalizedString(kTagToastTitle),
                         FormatLocalized(group.remove == 1 ? kTagToastRemoved : kTagToastAdded, name, group.paths.size()), false, 0);
        ++toasts;
    }
    // A tag-only run ends a while after the tick that took its batches, also when they named no tag
    // or changed nothing: it would otherwise wait hidden for ever.
    if (run.tag_only) run.exit_deadline = now + app::kTagOnlyIdleMs;
    return toasts;
}

void TickShellTags(AppState& state, uint64_t now) {
    ApplyDueBatches(state, now);
    ApplyQueuedTagBatches(state, now);
    app::SyncShellTagMenu(state, now);
    app::ShellTagRunState& run = app::GetShellTagRunState();
    if (!run.tag_only) return;
    // Every tick while Explorer's calls are under way moves the end on, as a tick with jobs or
    // failures of the verb already did.
    if (app::shell_tags::IsServerBusy()) run.exit_deadline = now + app::kTagOnlyIdleMs;
    const HWND window = state.hwnd;
    if (window != nullptr && IsWindowVisible(window)) {
        // A later launch showed the window: this is an ordinary instance now.
        run.tag_only = false;
        return;
    }
    if (run.batches.pending.empty() && run.exit_deadline != 0 && now >= run.exit_deadline && window != nullptr) {
        run.exit_deadline = 0;
        DestroyWindow(window);
    }
}

}  // namespace quorl
