// A program for the check of the relay (windows_exit_check.sh), which runs it through the relay to
// see which processes end with a relay that is killed and which outlive one that ends. A probe that
// holds stays alive, owning a named mutex, until it is released; the others look at a holder from
// outside, through the same named objects, so the shell script never waits a fixed time.
//
//   quorl_relay_probe spawn <name>      starts a holder as its child, waits until it holds, ends with 0
//   quorl_relay_probe hold <name>       holds until released (at most a minute), ends with 0
//   quorl_relay_probe wait-held <name>  ends with 0 once a holder holds, 1 when none does within 30 s
//   quorl_relay_probe release <name>    ends with 0 when a holder was alive, released it and it ended;
//                                       1 when no holder was alive
//   quorl_relay_probe wait-gone <name>  ends with 0 once no holder is alive, 1 when one still is after 30 s
//
// Each prints one line saying what it found.

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "common/unique_handle.h"

namespace {

using quorl::common::UniqueKernelHandle;

struct LocalFreeTraits {
    using Type = LPWSTR*;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

constexpr DWORD kLookMs = 30'000;
constexpr DWORD kHoldMs = 60'000;

std::wstring ObjectName(const std::wstring& name, const wchar_t* what) {
    return L"Local\\quorl-relay-probe-" + name + L"-" + what;
}

// The holder's objects: the mutex it owns while alive, the event it sets once it owns it, and the
// event that releases it. Each side creates what it needs, so the order of start does not matter.
UniqueKernelHandle HeldEvent(const std::wstring& name) {
    return UniqueKernelHandle(CreateEventW(nullptr, TRUE, FALSE, ObjectName(name, L"held").c_str()));
}
UniqueKernelHandle ReleaseEvent(const std::wstring& name) {
    return UniqueKernelHandle(CreateEventW(nullptr, TRUE, FALSE, ObjectName(name, L"release").c_str()));
}
UniqueKernelHandle OpenAliveMutex(const std::wstring& name) {
    return UniqueKernelHandle(OpenMutexW(SYNCHRONIZE, FALSE, ObjectName(name, L"alive").c_str()));
}

int Say(int code, const char* what) {
    std::printf("relay_probe: %s\n", what);
    std::fflush(stdout);
    return code;
}

int Hold(const std::wstring& name) {
    UniqueKernelHandle alive(CreateMutexW(nullptr, TRUE, ObjectName(name, L"alive").c_str()));
    UniqueKernelHandle held = HeldEvent(name);
    UniqueKernelHandle release = ReleaseEvent(name);
    if (!alive || !held || !release) return Say(3, "the holder's objects could not be made");
    SetEvent(held.Get());
    const DWORD woke = WaitForSingleObject(release.Get(), kHoldMs);
    ResetEvent(held.Get());
    return woke == WAIT_OBJECT_0 ? Say(0, "released") : Say(4, "never released");
}

int WaitHeld(const std::wstring& name) {
    UniqueKernelHandle held = HeldEvent(name);
    if (!held) return Say(3, "the held event could not be made");
    return WaitForSingleObject(held.Get(), kLookMs) == WAIT_OBJECT_0 ? Say(0, "held") : Say(1, "not held");
}

int Spawn(const std::wstring& name) {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return Say(3, "own path unknown");
    std::wstring command = L"\"" + std::wstring(self) + L"\" hold " + name;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return Say(3, "the holder did not start");
    }
    const UniqueKernelHandle process(info.hProcess);
    const UniqueKernelHandle thread(info.hThread);
    return WaitHeld(name) == 0 ? Say(0, "spawned a holder") : Say(1, "the spawned holder never held");
}

int Release(const std::wstring& name) {
    UniqueKernelHandle alive = OpenAliveMutex(name);
    if (!alive) return Say(1, "no holder alive");
    UniqueKernelHandle release = ReleaseEvent(name);
    if (!release) return Say(3, "the release event could not be made");
    SetEvent(release.Get());
    // The holder ends without releasing its mutex, which the wait then sees as abandoned.
    const DWORD woke = WaitForSingleObject(alive.Get(), kLookMs);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED) return Say(0, "a holder was alive and ended");
    return Say(3, "the holder did not end when released");
}

int WaitGone(const std::wstring& name) {
    UniqueKernelHandle alive = OpenAliveMutex(name);
    if (!alive) return Say(0, "gone");
    const DWORD woke = WaitForSingleObject(alive.Get(), kLookMs);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED) return Say(0, "gone");
    return Say(1, "still alive");
}

}  // namespace

int main() {
    int count = 0;
    quorl::common::UniqueHandle<LocalFreeTraits> raw(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!raw || count != 3) {
        std::fprintf(stderr, "usage: quorl_relay_probe spawn|hold|wait-held|release|wait-gone <name>\n");
        return 2;
    }
    const std::wstring mode = raw.Get()[1], name = raw.Get()[2];
    if (mode == L"spawn") return Spawn(name);
    if (mode == L"hold") return Hold(name);
    if (mode == L"wait-held") return WaitHeld(name);
    if (mode == L"release") return Release(name);
    if (mode == L"wait-gone") return WaitGone(name);
    std::fprintf(stderr, "quorl_relay_probe: unknown mode\n");
    return 2;
}
