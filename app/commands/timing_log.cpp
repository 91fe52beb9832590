#include "app/commands/timing_log.h"

#include "common/unique_handle.h"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <utility>

namespace quorl {

namespace {

std::atomic<TimingLog::WriterHook> g_timingWriterHook{nullptr};
std::atomic<void*> g_timingWriterHookContext{nullptr};

// Makes the folder and every missing folder above it; true when it exists as a folder afterwards.
bool CreateTimingFolder(std::wstring folder) {
    while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/') &&
           folder[folder.size() - 2] != L':') {
        folder.pop_back();
    }
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const size_t cut = folder.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut > 0) {
        std::wstring parent = folder.substr(0, cut);
        // "C:" alone names the current folder of drive C; its root is meant.
        if (parent.back() == L':') parent.push_back(L'\\');
        if (parent.size() < folder.size() && !CreateTimingFolder(std::move(parent))) return false;
    }
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD made = GetFileAttributesW(folder.c_str());
    return made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The log's file: the variable's folder, else %LOCALAPPDATA%\Quorl\logs, made when missing; empty
// when there is no folder or it cannot be made.
std::wstring TimingLogFilePath(const std::wstring& prefix, const std::wstring& variable) {
    std::wstring folder = ReadEnvironmentVariable(variable.c_str());
    if (folder.empty()) {
        folder = ReadEnvironmentVariable(L"LOCALAPPDATA");
        if (folder.empty()) return std::wstring();
        folder += L"\\Quorl\\logs";
    }
    if (!CreateTimingFolder(folder)) return std::wstring();
    if (folder.back() != L'\\' && folder.back() != L'/') folder.push_back(L'\\');
    return folder + prefix + std::to_wstring(GetCurrentProcessId()) + L".jsonl";
}

common::UniqueFile OpenTimingFile(const std::wstring& path, DWORD disposition) {
    // Opened per line and shared for reading and deletion, so the log can be read, moved or
    // removed while the program runs.
    return common::UniqueFile(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                          disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

}  // namespace

std::wstring ReadEnvironmentVariable(const wchar_t* name) {
    constexpr DWORD kCapacity = 32768;
    std::wstring value(kCapacity, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), kCapacity);
    // A value that does not fit reports the size it needs, which is more than the capacity.
    if (length == 0 || length >= kCapacity) return std::wstring();
    value.resize(length);
    return value;
}

TimingLog::TimingLog(std::wstring prefix, std::wstring directoryVariable)
    : prefix_(std::move(prefix)), directoryVariable_(std::move(directoryVariable)) {
    try {
        writer_ = std::thread(&TimingLog::WriterLoop, this);
    } catch (const std::system_error&) {
        // Without a writer the lines stay queued, at most 128 of them, and nothing is written.
    }
}

TimingLog::~TimingLog() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (writer_.joinable()) writer_.join();
}

void TimingLog::Push(std::string line) {
    {
        std::lock_guard lock(mutex_);
        if (queue_.size() >= kTimingLogQueueLimit) queue_.pop_front();
        queue_.push_back(std::move(line));
    }
    wake_.notify_one();
}

void TimingLog::SetWriterHookForTesting(WriterHook hook, void* context) noexcept {
    g_timingWriterHookContext.store(context);
    g_timingWriterHook.store(hook);
}

void TimingLog::WriterLoop() {
    const std::wstring path = TimingLogFilePath(prefix_, directoryVariable_);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || stop_; });
        if (queue_.empty()) return;
        std::string line = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        if (const WriterHook hook = g_timingWriterHook.load()) hook(g_timingWriterHookContext.load());
        AppendLine(path, line);
        lock.lock();
    }
}

void TimingLog::AppendLine(const std::wstring& path, const std::string& line) {
    if (path.empty()) return;
    common::UniqueFile file = OpenTimingFile(path, OPEN_ALWAYS);
    if (!file) return;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size)) return;
    if (static_cast<uint64_t>(size.QuadPart) + line.size() > kTimingLogRollBytes) {
        file.Reset();
        const std::wstring rolled = path + L".1";
        if (!MoveFileExW(path.c_str(), rolled.c_str(), MOVEFILE_REPLACE_EXISTING)) return;
        file = OpenTimingFile(path, CREATE_ALWAYS);
        if (!file) return;
    }
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &end, FILE_END)) return;
    DWORD written = 0;
    WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace quorl
