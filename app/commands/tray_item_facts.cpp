/*
 * Reads the facts of a group's pending tray items away from the UI thread and brings them back as
 * a window message. The request copies ids and paths into an answer object, the worker fills in
 * the facts, and the handler applies them to the tray.
 */
#include "app/commands/tray_item_facts.h"

#include <memory>
#include <utility>

#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "app/window/window_registry.h"
#include "common/owned_payload.h"

namespace quorl {

void RequestTrayItemFacts(AppState& state, const app::TrayGroup& group) {
    auto answer = std::make_shared<TrayItemFactsAnswer>();
    for (const app::TrayItem& item : group.items) {
        if (item.facts_pending) answer->read.push_back({item.id, item.path, {}});
    }
    if (answer->read.empty() || state.hwnd == nullptr) return;
    const HWND window = state.hwnd;
    // The task captures the window handle and its own copies, not the state, so the tray may
    // change while it reads.
    state.workerPool.Post([window, answer] {
        for (app::Tray::ReadFacts& item : answer->read) item.facts = app::ReadTrayItemFacts(item.path);
        PostOwnedPayload(window, AppMessage::TrayItemFactsReady, std::make_unique<TrayItemFactsAnswer>(std::move(*answer)));
    });
}

void OnTrayItemFactsReady(AppState& state, const TrayItemFactsAnswer& answer) {
    if (state.tray.ApplyReadFacts(answer.read) == 0) return;
    if (state.hwnd != nullptr) InvalidateRect(state.hwnd, nullptr, FALSE);
    InvalidateOtherWindows(state, &state);
}

}  // namespace quorl
