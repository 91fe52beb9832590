/*
 * Messages enter at HostWindowProc, which looks up the bound threads and the tick and hands both
 * to HandleHostMessage. An engine change either broadcasts at once or arms a one-shot timer, and
 * broadcast_pending keeps further changes quiet until that timer's message sends the broadcast.
 * The idle timer does not end the host itself but posts the end message, whose handler requests
 * the stop and quits the message loop.
 */
#include "index/host/host_window.h"

#include <atomic>

#include "index/host/host_tick_rules.h"

namespace quorl::index {
namespace {

// Only the pointer is kept, so the bound object must stay alive until null is stored here.
std::atomic<const HostThreads*> g_boundThreads{nullptr};

void BroadcastAt(HostState& state, const HostThreads& threads, uint64_t now) {
    state.last_broadcast = now;
    if (threads.broadcast) threads.broadcast();
}

void OnEngineChanged(HostState& state, const HostThreads& threads, HWND window, uint64_t now) {
    const NotifyDecision decision = DecideNotify(now, state.last_broadcast, state.broadcast_pending);
    if (decision.action == NotifyDecision::Action::Nothing) return;
    // The pending flag is set only once SetTimer has succeeded. Set without a timer, it would make
    // DecideNotify answer Nothing to each later change, with no broadcast to carry them.
    if (decision.action == NotifyDecision::Action::Delay &&
        SetTimer(window, kBroadcastTimer, decision.delay_ms, nullptr) != 0) {
        state.broadcast_pending = true;
        return;
    }
    // No recent broadcast, or the delay could not be armed: a change must never go unsent.
    BroadcastAt(state, threads, now);
}

}  // namespace

LRESULT HandleHostMessage(HostState& state, const HostThreads& threads, HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam, uint64_t now) {
    switch (message) {
        case kEngineChangedMessage:
            OnEngineChanged(state, threads, window, now);
            return 0;
        case WM_TIMER:
            if (wparam == kBroadcastTimer) {
                // A window timer repeats until it is killed; left running, it would broadcast
                // again every delay_ms.
                KillTimer(window, kBroadcastTimer);
                state.broadcast_pending = false;
                BroadcastAt(state, threads, now);
                return 0;
            }
            if (wparam == kIdleTimer) {
                if (IdleTickEndsHost(state, now)) PostMessageW(window, kEndHostMessage, 0, 0);
                return 0;
            }
            break;
        case kEndHostMessage:
            state.stop.RequestStop();
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    const HostThreads* threads = g_boundThreads.load();
    // CreateWindowExW already sends messages to this procedure, possibly before anything is bound.
    // WM_NCCREATE needs DefWindowProcW's answer then, since a zero result would make the creation
    // fail.
    if (threads == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    return HandleHostMessage(TheHostState(), *threads, window, message, wparam, lparam, HostTick(*threads));
}

void BindHostWindow(const HostThreads* threads) { g_boundThreads.store(threads); }

uint64_t HostTick(const HostThreads& threads) { return threads.tick ? threads.tick() : GetTickCount64(); }

HWND CreateHostWindow() {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof(window_class);
    window_class.lpfnWndProc = HostWindowProc;
    window_class.hInstance = instance;
    window_class.lpszClassName = kHostWindowClass;
    RegisterClassExW(&window_class);
    return CreateWindowExW(0, kHostWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

}  // namespace quorl::index
