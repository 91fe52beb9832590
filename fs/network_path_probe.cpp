#include "fs/network_path_probe.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "common/owned_payload.h"

namespace quorl::fs {

namespace {

// Each probe holds two threads, one of which may be stuck in the network redirector for a long
// time; the cap keeps a flaky network from piling up threads.
std::atomic<int> g_running_probes{0};

using Clock = std::chrono::steady_clock;

// Timed with the performance counter: the tick count moves in steps of 10 to 16 ms and, under Wine, can
// lag behind by more when the machine is busy, which would make a slow answer look faster than it was.
uint32_t ElapsedMs(Clock::time_point since) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
    return elapsed < 0 ? 0u : (elapsed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(elapsed));
}

void PostResult(const NetworkPathProbe& probe, uint32_t state, uint32_t duration_ms, bool final) {
    auto result = std::make_unique<NetworkPathProbeResult>();
    result->token = probe.token;
    result->path = probe.path;
    result->state = state;
    result->duration_ms = duration_ms;
    result->final = final;
    result->final_copy = final;
    // The window's handler owns the record once it is posted; a failed post frees it here.
    PostOwnedPayload(probe.window, probe.message, std::move(result));
}

}  // namespace

NetworkPathProbe::~NetworkPathProbe() { ReleasePlace(); }

void NetworkPathProbe::ReleasePlace() {
    if (counted) {
        counted = false;
        g_running_probes.fetch_sub(1);
    }
}

NetworkPathProbeCalls SystemNetworkPathProbeCalls() {
    NetworkPathProbeCalls calls;
    calls.query = [](const std::wstring& path) {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data);
    };
    calls.start_query_thread = [](LPTHREAD_START_ROUTINE routine, void* parameter) {
        return CreateThread(nullptr, 0, routine, parameter, 0, nullptr);
    };
    return calls;
}

DWORD WINAPI ProbeAttributesThread(void* parameter) {
    auto* probe = static_cast<NetworkPathProbe*>(parameter);
    const Clock::time_point start = Clock::now();
    probe->query_result = probe->calls.query(probe->path);
    probe->query_duration_ms = ElapsedMs(start);
    SetEvent(probe->done_event.Get());
    return 0;
}

DWORD WINAPI NetworkPathProbeThread(void* parameter) {
    std::unique_ptr<NetworkPathProbe> probe(static_cast<NetworkPathProbe*>(parameter));

    probe->query_thread.Reset(probe->calls.start_query_thread(&ProbeAttributesThread, probe.get()));
    const bool queried = probe->query_thread.IsValid();
    if (queried) {
        const Clock::time_point start = Clock::now();
        if (WaitForSingleObject(probe->done_event.Get(), kProbeEarlyResultMs) != WAIT_OBJECT_0) {
            // The window learns within 1.5 s that the path does not answer, however long the
            // system call goes on to hang.
            PostResult(*probe, kProbeUnreachable, ElapsedMs(start), false);
        }
        // The query thread uses the record, so it must end before the record goes.
        WaitForSingleObject(probe->query_thread.Get(), INFINITE);
    }
    probe->ReleasePlace();

    uint32_t state = kProbeUnreachable;
    if (queried && probe->query_result) {
        state = probe->query_duration_ms <= kProbeSlowAnswerMs ? kProbeReachable : kProbeReachableSlow;
    }
    PostResult(*probe, state, queried ? probe->query_duration_ms : 0, true);
    return 0;
}

bool StartNetworkPathProbeWith(const NetworkPathProbeCalls& calls, HWND window, UINT message, std::wstring path,
                               uint64_t token) {
    if (window == nullptr || path.empty() || token == 0) return false;
    // Built before a place is taken, so that a failed allocation cannot keep a place forever.
    auto probe = std::make_unique<NetworkPathProbe>();
    probe->calls = calls;
    if (g_running_probes.fetch_add(1) >= kMaxNetworkPathProbes) {
        g_running_probes.fetch_sub(1);
        return false;
    }
    probe->counted = true;  // from here on the record gives the place back when it goes
    probe->path = std::move(path);
    probe->token = token;
    probe->window = window;
    probe->message = message;
    probe->done_event.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!probe->done_event) return false;

    common::UniqueKernelHandle thread(CreateThread(nullptr, 0, &NetworkPathProbeThread, probe.get(), 0, nullptr));
    if (!thread) return false;
    probe.release();  // the probe thread owns the record now
    return true;
}

bool StartNetworkPathProbe(HWND window, UINT message, std::wstring path, uint64_t token) {
    return StartNetworkPathProbeWith(SystemNetworkPathProbeCalls(), window, message, std::move(path), token);
}

}  // namespace quorl::fs
