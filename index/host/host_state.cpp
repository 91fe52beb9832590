/*
 * Holds the process's single host state, records its role and names, and joins its threads at
 * shutdown.
 */
#include "index/host/host_state.h"

#include <utility>

namespace quorl::index {

HostState& TheHostState() {
    static HostState state;
    return state;
}

bool ReadTestCallerFilter() {
    wchar_t value[4] = {};
    // The returned length tells the cases apart: "1" gives 1, an unset variable 0, and a value too
    // long for the buffer the size it needs, so "true" gives 5.
    const DWORD length = GetEnvironmentVariableW(L"QUORL_INDEX_TEST_CALLER_FILTER", value, 4);
    return length == 1 && value[0] == L'1';
}

void ConfigureHostRole(HostState& state, bool service, bool test, std::wstring pipe_name, std::wstring mutex_name) {
    state.service = service;
    state.test = test;
    state.caller_filter = test && ReadTestCallerFilter();
    state.pipe_name = std::move(pipe_name);
    state.mutex_name = std::move(mutex_name);
}

bool TestCallerFilterOn(const HostState& state) { return state.test && state.caller_filter; }

void JoinThread(common::UniqueKernelHandle& thread) noexcept {
    if (!thread) return;
    WaitForSingleObject(thread.Get(), INFINITE);
    thread.Reset();
}

void JoinReaderThreads(HostState& state) noexcept {
    for (ReaderThread& reader : state.reader_threads) JoinThread(reader.thread);
    state.reader_threads.clear();
}

}  // namespace quorl::index
