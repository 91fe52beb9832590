#include "index/host/search_trace.h"

#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "common/search_trace_line.h"

namespace quorl::index {
namespace {

// The variable's value, or nothing when it is absent, empty or longer than an environment value can
// be; the trace is then off for the life of the process.
std::wstring ReadTracePath() {
    constexpr DWORD kBufferChars = 32768;
    std::vector<wchar_t> buffer(kBufferChars);
    const DWORD length = GetEnvironmentVariableW(L"QUORL_SEARCH_TRACE", buffer.data(), kBufferChars);
    if (length == 0 || length >= kBufferChars) return {};
    return std::wstring(buffer.data(), length);
}

const std::wstring& TracePath() {
    static const std::wstring path = [] {
        try {
            return ReadTracePath();
        } catch (const std::bad_alloc&) {
            return std::wstring();
        }
    }();
    return path;
}

}  // namespace

void TraceSearchEvent(const char* event, uint64_t number, std::wstring_view text) noexcept {
    const std::wstring& path = TracePath();
    if (path.empty()) return;
    LARGE_INTEGER counter = {};
    LARGE_INTEGER frequency = {};
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    SearchTraceFields fields;
    fields.counter = counter.QuadPart;
    fields.frequency = frequency.QuadPart;
    fields.process_id = GetCurrentProcessId();
    fields.event = event;
    fields.number = number;
    fields.text = text;
    try {
        AppendSearchTraceLine(path, FormatSearchTraceLine(fields));
    } catch (const std::bad_alloc&) {
        // An event that finds no memory for its line is lost; the traced work goes on.
    }
}

}  // namespace quorl::index
