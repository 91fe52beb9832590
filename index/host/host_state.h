#pragma once

// The index host's process-wide state: its role, its names, how it stops, its window, its clients
// and the threads and handles it holds until shutdown. The host run loop fills it at start-up and
// tears it down at shutdown; the service control handler, the pipe server and the visibility filter
// read it and change only the stop and the client list. The role's flags and the names are written
// once before any worker thread starts.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "index/host/client_list.h"
#include "index/host/host_stop.h"

namespace quorl::index {

struct Client;  // one pipe connection, kept by the pipe server
class Engine;   // the file-name index the host serves

inline constexpr wchar_t kIndexPipeName[] = L"\\\\.\\pipe\\QuorlIndex";

// The single-instance mutex, created owned by the host thread: released and closed together.
struct OwnedMutexTraits {
    using Type = HANDLE;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type h) noexcept { return h != nullptr; }
    static void Close(Type h) noexcept {
        ReleaseMutex(h);
        CloseHandle(h);
    }
};
using UniqueOwnedMutex = common::UniqueHandle<OwnedMutexTraits>;

// A client's reader thread as the listener keeps it, to join it once the client has finished.
struct ReaderThread {
    std::shared_ptr<Client> client;
    common::UniqueKernelHandle thread;
};

struct HostState {
    bool service = false;
    bool test = false;
    bool caller_filter = false;  // the test host filters what each caller sees, as the service does
    std::wstring pipe_name = kIndexPipeName;
    std::wstring mutex_name;

    HostStop stop;
    Engine* engine = nullptr;  // set before the pipe threads start, lives until they are joined
    HWND window = nullptr;  // the message-only window; lives until the process ends
    UniqueOwnedMutex single_instance;

    ClientList<Client> clients;
    std::vector<ReaderThread> reader_threads;  // the listener's alone until shutdown joins them

    // The host window's, read and written on the host thread only.
    uint64_t last_broadcast = 0;
    bool broadcast_pending = false;

    std::vector<common::UniqueFile> pinned_folders;  // the service's folders from the root to the index
    common::UniqueKernelHandle search_worker;
    common::UniqueKernelHandle listener;
};

// The one state of the process.
HostState& TheHostState();

// True when QUORL_INDEX_TEST_CALLER_FILTER holds exactly the one character '1'.
bool ReadTestCallerFilter();

// Stores the role and takes over the names. The caller filter is read here for the test host only;
// every other role ignores the variable.
void ConfigureHostRole(HostState& state, bool service, bool test, std::wstring pipe_name, std::wstring mutex_name);

// Whether the test host filters what each caller sees; false in every other role.
bool TestCallerFilterOn(const HostState& state);

// Waits for the thread to end and closes its handle; an empty handle is left as it is.
void JoinThread(common::UniqueKernelHandle& thread) noexcept;

// Joins every reader thread of the listener's list, then empties the list.
void JoinReaderThreads(HostState& state) noexcept;

}  // namespace quorl::index
