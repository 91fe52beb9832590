#pragma once

// The host's message-only window "QuorlIndexHost": it turns the engine's change notifications into
// status broadcasts, checks once a second whether an idle host should end, and ends the host when
// asked to. It runs on the host thread, which also runs the message loop.

#include <windows.h>

#include <cstdint>

#include "index/host/host_end.h"
#include "index/host/host_state.h"
#include "index/host/host_threads.h"

namespace quorl::index {

inline constexpr wchar_t kHostWindowClass[] = L"QuorlIndexHost";
inline constexpr UINT kEngineChangedMessage = WM_APP + 1;
inline constexpr UINT_PTR kIdleTimer = 1;
inline constexpr UINT_PTR kBroadcastTimer = 2;

// The window procedure of the class; it reads the tick from the threads the host bound.
LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The messages the window handles, with the tick count as input: 0 for those it handles, else
// DefWindowProcW's result.
LRESULT HandleHostMessage(HostState& state, const HostThreads& threads, HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam, uint64_t now);

// What the window's broadcasts and tick come from, until it is unbound with null at shutdown; an
// unbound window leaves every message to DefWindowProcW.
void BindHostWindow(const HostThreads* threads);

// The tick count of the threads: their own clock, or GetTickCount64.
uint64_t HostTick(const HostThreads& threads);

// Registers the class (a failed registration, as for a class already registered, is not an error)
// and creates the message-only window; null, with the last error, when it cannot be created.
HWND CreateHostWindow();

}  // namespace quorl::index
