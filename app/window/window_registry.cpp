/*
 * Keeps an ordered list of window handles paired with their states, and lets free functions reach
 * one such list through a process-wide pointer. Registering or activating a window moves its entry
 * to the front, and the lookups and broadcasts read the list in that order. The free functions
 * need a registry attached first; without one they change nothing and answer as an empty list
 * would. Broadcasts and HasSeveralWindows instead use the registry in the state's own shared
 * record.
 */
#include "app/window/window_registry.h"

#include <algorithm>

#include "app/window/app_state.h"

namespace quorl {

void WindowRegistry::Register(HWND window, AppState* state) {
    // Dropping an older entry first keeps each handle unique, so the searches may stop at their
    // first match.
    Unregister(window);
    entries_.insert(entries_.begin(), Entry{window, state});
}

void WindowRegistry::MoveToFront(HWND window) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == window; });
    // Rotating only the range up to the entry keeps the others in order: [A, B, C] with C
    // activated becomes [C, A, B]. An unknown handle changes nothing.
    if (it != entries_.end() && it != entries_.begin()) std::rotate(entries_.begin(), it, it + 1);
}

bool WindowRegistry::Unregister(HWND window) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == window; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

AppState* WindowRegistry::Front() const { return entries_.empty() ? nullptr : entries_.front().second; }

AppState* WindowRegistry::FirstOther(HWND window) const {
    for (const Entry& entry : entries_) {
        if (entry.first != window) return entry.second;
    }
    return nullptr;
}

bool WindowRegistry::IsOnly(HWND window) const {
    // An empty list gives true; a handle that is not registered gives false as soon as another
    // window is.
    return std::all_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == window; });
}

std::vector<HWND> WindowRegistry::HandlesBackToFront() const {
    std::vector<HWND> handles;
    handles.reserve(entries_.size());
    // Walking in reverse means that registering the handles again in the returned order would
    // rebuild the same list.
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) handles.push_back(it->first);
    return handles;
}

AppState* WindowRegistry::Find(HWND window) const {
    for (const Entry& entry : entries_) {
        if (entry.first == window) return entry.second;
    }
    return nullptr;
}

namespace {

WindowRegistry* g_process_registry = nullptr;

}  // namespace

void AttachProcessWindowRegistry(WindowRegistry& registry) {
    // The first registry attached stays until it is detached; later ones are ignored meanwhile.
    if (g_process_registry == nullptr) g_process_registry = &registry;
}

void DetachProcessWindowRegistry(WindowRegistry& registry) {
    // The comparison keeps a registry that was never attached from clearing the one in use.
    if (g_process_registry == &registry) g_process_registry = nullptr;
}

void RegisterWindow(HWND window, AppState* state) {
    if (g_process_registry) g_process_registry->Register(window, state);
}

void MoveWindowToFront(HWND window) {
    if (g_process_registry) g_process_registry->MoveToFront(window);
}

bool UnregisterWindow(HWND window) { return g_process_registry && g_process_registry->Unregister(window); }

AppState* FrontWindow() { return g_process_registry ? g_process_registry->Front() : nullptr; }

AppState* FirstOtherWindow(HWND window) {
    return g_process_registry ? g_process_registry->FirstOther(window) : nullptr;
}

bool IsOnlyRegisteredWindow(HWND window) { return !g_process_registry || g_process_registry->IsOnly(window); }

std::vector<HWND> RegisteredHandlesBackToFront() {
    return g_process_registry ? g_process_registry->HandlesBackToFront() : std::vector<HWND>();
}

bool HasSeveralWindows(const AppState& state) { return state.shared.windows.HasSeveral(); }

AppState* FindRegisteredWindow(HWND window) {
    return g_process_registry ? g_process_registry->Find(window) : nullptr;
}

void ForEachWindow(AppState& state, const std::function<void(AppState&)>& operation) {
    // The state's own shared record decides, so a self-test's private state never reaches the
    // windows of the process.
    if (state.hwnd == nullptr || state.shared.windows.Find(state.hwnd) != &state) {
        operation(state);
        return;
    }
    // A copy: the operation may activate, create or destroy windows and so change the registry.
    const std::vector<WindowRegistry::Entry> entries = state.shared.windows.Entries();
    for (const WindowRegistry::Entry& entry : entries) {
        if (entry.second) operation(*entry.second);
    }
}

void InvalidateOtherWindows(AppState& state, const AppState* excluded) {
    ForEachWindow(state, [excluded](AppState& window) {
        // A null `excluded` matches no window, so every window reached is invalidated.
        if (&window != excluded && window.hwnd != nullptr) InvalidateRect(window.hwnd, nullptr, FALSE);
    });
}

}  // namespace quorl
