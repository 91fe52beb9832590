#pragma once

// The client of the index host's pipe, one per process. Built idle: no pipe, no threads; it
// connects only when the first main window starts it.

#include <windows.h>

#include <string>
#include <thread>

#include "common/unique_handle.h"

namespace quorl::index {

inline constexpr wchar_t kIndexHostPipeName[] = L"\\\\.\\pipe\\QuorlIndex";
// Shown until the connection reports a state of its own.
inline constexpr wchar_t kIndexNotConnectedText[] = L"索引未连接";

class IndexHostConnection {
public:
    IndexHostConnection() = default;
    // Stops: the reader and writer must not outlive the record they read.
    ~IndexHostConnection();
    IndexHostConnection(const IndexHostConnection&) = delete;
    IndexHostConnection& operator=(const IndexHostConnection&) = delete;

    // Cancels pending I/O, closes the pipe and joins the reader and writer. Safe when idle.
    void Stop();

    std::wstring pipeName = kIndexHostPipeName;
    std::wstring statusText = kIndexNotConnectedText;
    common::UniqueFile pipe;
    std::thread reader;
    std::thread writer;
};

}  // namespace quorl::index
