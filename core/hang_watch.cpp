#include "core/hang_watch.h"

#include <windows.h>
#include <tlhelp32.h>

#include "common/unique_handle.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorl::diag {

namespace {

using quorl::common::UniqueFile;
using quorl::common::UniqueKernelHandle;

constexpr UINT kProbeTimeoutMs = 200;
constexpr DWORD kProbeIntervalMs = 100;
constexpr uint64_t kFirstSampleMs = 400;
constexpr uint64_t kSampleSpacingMs = 700;

struct WatchState {
    std::mutex lock;  // Serialises start and stop; the watch thread never takes it.
    UniqueKernelHandle thread;
    std::atomic<uint32_t> threadId{0};
    std::atomic<bool> stop{false};
};

WatchState& State() {
    static WatchState state;
    return state;
}

struct WatchParameters {
    HWND window;
    std::wstring logPath;
};

DWORD WINAPI WatchThreadProc(void* parameter) {
    std::unique_ptr<WatchParameters> parameters(static_cast<WatchParameters*>(parameter));
    try {
        HangWatchThread(parameters->window, parameters->logPath);
    } catch (...) {
        // A diagnostic aid that runs out of memory stops quietly instead of taking the program down.
    }
    return 0;
}

void AppendUnsigned(std::wstring& text, uint64_t value, int minDigits = 1) {
    wchar_t digits[20];
    int count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = count; i < minDigits; ++i) text += L'0';
    while (count > 0) text += digits[--count];
}

void AppendSigned(std::wstring& text, int value) {
    if (value < 0) {
        text += L'-';
        AppendUnsigned(text, static_cast<uint64_t>(-static_cast<int64_t>(value)));
    } else {
        AppendUnsigned(text, static_cast<uint64_t>(value));
    }
}

// The UI thread first, then the other threads of this process in snapshot order, never the calling
// thread (it cannot suspend itself).
std::vector<uint32_t> ThreadsToSample(uint32_t uiThreadId) {
    std::vector<uint32_t> ids;
    ids.reserve(kMaxSampledThreads);
    const uint32_t self = GetCurrentThreadId();
    if (uiThreadId != 0 && uiThreadId != self) ids.push_back(uiThreadId);
    UniqueFile snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot) return ids;
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more && ids.size() < kMaxSampledThreads;
         more = Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != process) continue;
        if (entry.th32ThreadID == self || entry.th32ThreadID == uiThreadId) continue;
        ids.push_back(entry.th32ThreadID);
    }
    return ids;
}

}  // namespace

bool StartHangWatch(HWND mainWindow, const std::wstring& logPath) {
    if (!mainWindow || logPath.empty()) return false;
    WatchState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    if (state.thread) {
        if (WaitForSingleObject(state.thread.Get(), 0) != WAIT_OBJECT_0) return false;
        // The previous watch ended by itself when its window went away.
        state.thread.Reset();
        state.threadId = 0;
    }
    state.stop = false;
    auto parameters = std::make_unique<WatchParameters>(WatchParameters{mainWindow, logPath});
    DWORD id = 0;
    // Created suspended so that its id is known before it runs: StopHangWatch on the watch thread
    // must always recognise it.
    UniqueKernelHandle thread(CreateThread(nullptr, 0, WatchThreadProc, parameters.get(), CREATE_SUSPENDED, &id));
    if (!thread) return false;
    parameters.release();  // Owned by the thread from here on.
    state.threadId = id;
    ResumeThread(thread.Get());
    state.thread = std::move(thread);
    return true;
}

std::error_code StopHangWatch() {
    WatchState& state = State();
    if (GetCurrentThreadId() == state.threadId.load()) {
        return std::make_error_code(std::errc::resource_deadlock_would_occur);
    }
    std::lock_guard<std::mutex> lock(state.lock);
    state.stop = true;
    if (state.thread) {
        WaitForSingleObject(state.thread.Get(), INFINITE);
        state.thread.Reset();
        state.threadId = 0;
    }
    return {};
}

uint32_t HangWatchThreadId() { return State().threadId.load(); }

void HangWatchThread(HWND window, const std::wstring& logPath) {
    WatchState& state = State();
    const bool symbolsStarted = StartSymbolHandler();
    const uint32_t uiThreadId = GetWindowThreadProcessId(window, nullptr);
    AppendHangLog(logPath, L"### hang watch started " + LocalTimeText() + L"\r\n");

    int stallNumber = 0;
    bool inStall = false;
    uint64_t stallStart = 0;
    int samples = 0;
    uint64_t nextSample = 0;
    while (!state.stop) {
        const uint64_t before = GetTickCount64();
        SetLastError(0);
        DWORD_PTR result = 0;
        // WM_NULL does nothing; an answer only proves that the UI thread is pumping messages.
        const LRESULT answered =
            SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kProbeTimeoutMs, &result);
        const DWORD error = GetLastError();
        const uint64_t after = GetTickCount64();
        if (answered) {
            if (inStall && samples > 0) {
                std::wstring line = L"--- stall #";
                AppendSigned(line, stallNumber);
                line += L" ended after ";
                AppendUnsigned(line, after - stallStart);
                line += L" ms (" + LocalTimeText() + L")\r\n\r\n";
                AppendHangLog(logPath, line);
            }
            inStall = false;
            Sleep(kProbeIntervalMs);
        } else if (error == ERROR_TIMEOUT || error == 0) {
            if (!inStall) {
                inStall = true;
                ++stallNumber;
                stallStart = before;
                samples = 0;
                nextSample = stallStart + kFirstSampleMs;
            }
            if (after >= nextSample && samples < kMaxSamplesPerStall) {
                ++samples;
                SampleThreadStacks(uiThreadId, stallNumber, samples, after - stallStart, logPath);
                nextSample = GetTickCount64() + kSampleSpacingMs;
            }
            // No pause: the failed probe itself waited for the whole time-out.
        } else {
            break;  // The window is gone.
        }
    }
    if (symbolsStarted) StopSymbolHandler();
}

void SampleThreadStacks(uint32_t uiThreadId, int stallNumber, int sampleNumber, uint64_t elapsedMs,
                        const std::wstring& logPath) {
    const std::vector<uint32_t> ids = ThreadsToSample(uiThreadId);
    // The records and the copy buffer exist before the first thread is suspended: a suspended
    // thread may hold the heap lock. Each thread is suspended only while its stack is copied.
    std::vector<ThreadStackRecord> records(ids.size());
    auto copy = std::make_unique<StackCopy>();
    for (size_t i = 0; i < ids.size(); ++i) CaptureThreadStack(ids[i], records[i], *copy);
    RefreshSymbolModules();

    std::wstring text = L"=== stall #";
    AppendSigned(text, stallNumber);
    text += L" sample ";
    AppendSigned(text, sampleNumber);
    text += L" at +";
    AppendUnsigned(text, elapsedMs);
    text += L" ms (" + LocalTimeText() + L")\r\n";
    for (const ThreadStackRecord& record : records) {
        if (record.frameCount == 0) continue;
        text += L"-- thread ";
        AppendUnsigned(text, record.threadId);
        if (record.threadId == uiThreadId) text += L" [UI]";
        text += L' ';
        text += ThreadDescription(record.threadId);
        text += L"\r\n";
        for (uint64_t i = 0; i < record.frameCount; ++i) {
            text += L"  #";
            AppendUnsigned(text, i, 2);
            text += L' ';
            text += SymbolizeAddress(record.frames[i]);
            text += L"\r\n";
        }
    }
    AppendHangLog(logPath, text);
}

}  // namespace quorl::diag
