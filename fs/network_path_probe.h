#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/unique_handle.h"

namespace quorl::fs {

// Reachability states of a probed path.
inline constexpr uint32_t kProbeReachable = 1;      // answered within 800 ms
inline constexpr uint32_t kProbeReachableSlow = 2;  // answered, but took longer than 800 ms
inline constexpr uint32_t kProbeUnreachable = 3;    // failed, or no answer yet

inline constexpr uint32_t kProbeEarlyResultMs = 1500;
inline constexpr uint32_t kProbeSlowAnswerMs = 800;
inline constexpr int kMaxNetworkPathProbes = 8;

// Posted to the probing window with the probe's message, wParam 0 and this record as an owned
// payload (common/owned_payload.h): the handler takes it with
// TakeOwnedPayload<NetworkPathProbeResult>(message, lParam) and owns it; the sender frees it when
// the post fails.
struct NetworkPathProbeResult {
    uint64_t token = 0;
    std::wstring path;
    uint32_t state = kProbeUnreachable;
    // Final result: how long the attribute query took. Early result: how long the probe waited.
    uint32_t duration_ms = 0;
    bool final = false;
    bool final_copy = false;
};

// Asks in the background whether a path answers (GetFileAttributesExW) and posts the answer to
// `window`: an early "no answer yet" after 1.5 s when the query hangs, and always a final result
// once the query returns. False, and nothing is posted, for a null window, an empty path, token 0,
// when 8 probes are running already or the probe cannot start.
bool StartNetworkPathProbe(HWND window, UINT message, std::wstring path, uint64_t token);

// The system calls a probe makes, replaceable so that slow, hanging and failing answers can be
// produced on demand.
struct NetworkPathProbeCalls {
    // The attribute query; GetFileAttributesExW with GetFileExInfoStandard.
    std::function<BOOL(const std::wstring& path)> query;
    // Starts the query thread; CreateThread.
    std::function<HANDLE(LPTHREAD_START_ROUTINE routine, void* parameter)> start_query_thread;
};
NetworkPathProbeCalls SystemNetworkPathProbeCalls();
bool StartNetworkPathProbeWith(const NetworkPathProbeCalls& calls, HWND window, UINT message, std::wstring path,
                               uint64_t token);

// The record of one running probe, shared by its probe thread and its query thread.
struct NetworkPathProbe {
    std::wstring path;
    uint64_t token = 0;
    HWND window = nullptr;
    UINT message = 0;
    common::UniqueKernelHandle done_event;
    common::UniqueKernelHandle query_thread;
    BOOL query_result = FALSE;
    uint32_t query_duration_ms = 0;
    bool counted = false;  // the probe still holds one of the 8 places
    NetworkPathProbeCalls calls;

    ~NetworkPathProbe();
    // Gives the probe's place back, once.
    void ReleasePlace();
};

DWORD WINAPI NetworkPathProbeThread(void* parameter);
DWORD WINAPI ProbeAttributesThread(void* parameter);

}  // namespace quorl::fs
