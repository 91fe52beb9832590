#pragma once

// The destination folders of the staging tray and whether each still exists. A frame must never
// wait on the file system for them: a destination on a server that does not answer would stall
// the window. So the existence of a local destination is probed on a thread of its own and cached;
// until a probe has answered, a destination counts as present. Network destinations (network
// paths and drive letters mapped to shares) are never probed and always count as present.

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quorl {

class AppState;

// The "tray_dests" setting split at '|' into folder paths; empty parts are left out.
std::vector<std::wstring> TrayDestinations(const AppState& state);
std::vector<std::wstring> SplitTrayDestinations(const std::wstring& setting);
// Puts the folder first among the tray destinations in display form, drops another spelling of it
// (case ignored) and keeps kRememberedTrayDestinations; saves the settings when the text changed.
// Empty folders and "quorl:" locations are not remembered.
inline constexpr size_t kRememberedTrayDestinations = 3;
void RememberTrayDestination(AppState& state, const std::wstring& folder);

// How long a probe's answer stands before the next build asks again.
inline constexpr uint64_t kTrayDestinationProbeMs = 2000;

class TrayDestinationProbe {
public:
    // Whether the folder exists (GetFileAttributesW in the product); tests put in their own.
    using ExistsFunction = std::function<bool(const std::wstring& path)>;

    TrayDestinationProbe();
    TrayDestinationProbe(const TrayDestinationProbe&) = delete;
    TrayDestinationProbe& operator=(const TrayDestinationProbe&) = delete;

    void SetExistsFunction(ExistsFunction exists);

    // Whether the destination is known to be missing. Never waits: an unknown or stale answer
    // starts one probe thread (at most one per path at a time) and the last answer, or false,
    // is returned. When the answer arrives the window is repainted.
    bool IsMissing(const std::wstring& path, HWND window, uint64_t now) const;

    // Waits until no probe runs any more or the time-out passes; true when none runs (tests).
    bool WaitIdle(DWORD timeout_ms);

private:
    struct Answer {
        bool known = false;
        bool missing = false;
        bool probing = false;
        uint64_t tick = 0;
    };
    struct Core {
        std::mutex mutex;
        std::condition_variable changed;
        std::unordered_map<std::wstring, Answer> answers;
        int32_t running = 0;
        ExistsFunction exists;
    };
    std::shared_ptr<Core> core_;
};

}  // namespace quorl
