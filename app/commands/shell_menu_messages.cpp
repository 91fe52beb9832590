/*
 * Takes in what the shell-menu loads and the registry watch post to the window. A payload moves
 * into a unique_ptr before any check, so each early return frees it. Live answers, verbs, caches
 * and layouts then go to the session, and layouts it reports as changed go on to the saver. A
 * registry change resets the session and starts the cache and layout loads again, whose results
 * return through this same function.
 */
#include "app/commands/shell_menu_messages.h"

#include <memory>
#include <utility>

#include "app/commands/ctx_layout_saver.h"
#include "app/commands/shell_menu_commands.h"
#include "app/commands/shell_verb_loaders.h"
#include "app/window/app_messages.h"
#include "app/window/app_state.h"
#include "common/owned_payload.h"

namespace quorl {
namespace {

void SaveChangedLayouts(app::ShellMenuSession& session) {
    if (session.TakeLayoutChanges()) CtxLayoutSaver::Instance().Enqueue(session.Generation(), session.LayoutSnapshot());
}

}  // namespace

bool HandleShellMenuMessage(AppState* state, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case AppMessage::ShellMenuReady: {
            std::unique_ptr<app::ShellMenuLiveAnswer> answer =
                TakeOwnedPayload<app::ShellMenuLiveAnswer>(message, lParam);
            if (state == nullptr || !answer) return true;
            state->shellMenu.TakeLiveAnswer(std::move(*answer));
            SaveChangedLayouts(state->shellMenu);
            return true;
        }
        case AppMessage::ShellMenuItemsReady: {
            std::unique_ptr<ShellVerbsLoaded> loaded = TakeOwnedPayload<ShellVerbsLoaded>(message, lParam);
            if (state == nullptr || !loaded) return true;
            // The generation goes along so that the session can tell which state the load was
            // started for; the open popup is merged again just when the session accepts the verbs.
            if (state->shellMenu.ApplyVerbs(loaded->key, std::move(loaded->verbs), loaded->generation)) {
                RefreshOpenContextMenu(*state);
            }
            return true;
        }
        case AppMessage::ShellRegistryChanged:
            if (state == nullptr) return true;
            // This must come before the loads below, because they stamp their jobs with the
            // session's generation as it stands when they start.
            state->shellMenu.RegistryChanged();
            CtxLayoutSaver::Instance().Discard();
            StartShellVerbCacheLoad(*state);
            StartContextLayoutLoad(*state);
            InvalidateRect(window, nullptr, FALSE);
            return true;
        case AppMessage::ShellVerbCacheLoaded: {
            std::unique_ptr<ShellVerbCacheLoaded> cache = TakeOwnedPayload<ShellVerbCacheLoaded>(message, lParam);
            // If two cache loads were started as 1 and 2, the result of load 1 is dropped here
            // even when it arrives last.
            if (state == nullptr || !cache || cache->cacheGeneration != CurrentShellVerbCacheGeneration()) return true;
            state->shellMenu.InstallVerbCache(std::move(cache->verbs));
            return true;
        }
        case AppMessage::ContextLayoutLoaded: {
            std::unique_ptr<ContextLayoutLoaded> loaded = TakeOwnedPayload<ContextLayoutLoaded>(message, lParam);
            // No payload is a valid answer here: the load found no layouts. The empty record takes
            // its generation from wParam, so it passes the same check below and ApplyLayouts still
            // runs.
            if (lParam == 0) {
                loaded = std::make_unique<ContextLayoutLoaded>();
                loaded->generation = static_cast<uint32_t>(wParam);
            }
            if (state == nullptr || !loaded || loaded->generation != state->shellMenu.Generation()) return true;
            state->shellMenu.ApplyLayouts(std::move(loaded->layouts));
            SaveChangedLayouts(state->shellMenu);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace quorl
