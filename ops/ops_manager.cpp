#include "ops/ops_manager.h"

#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <memory>
#include <utility>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "core/bounded_join.h"
#include "core/runtime_log.h"
#include "common/command_line.h"
#include "ops/program_lookup.h"

namespace quorl::ops {

namespace {

// Leaves the apartment that the thread entered, when it entered one.
class ThreadApartment {
public:
    ThreadApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ThreadApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ThreadApartment(const ThreadApartment&) = delete;
    ThreadApartment& operator=(const ThreadApartment&) = delete;

private:
    HRESULT result_;
};

struct CoTaskMemIdList {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

wchar_t FoldAscii(wchar_t ch) { return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

// Whether the program's file name (after any folder) is wt.exe, in any letter case.
bool IsWindowsTerminal(const std::wstring& program) {
    const size_t slash = program.find_last_of(L"\\/");
    const std::wstring_view name = std::wstring_view(program).substr(slash == std::wstring::npos ? 0 : slash + 1);
    constexpr std::wstring_view kTerminal = L"wt.exe";
    if (name.size() != kTerminal.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        if (FoldAscii(name[i]) != kTerminal[i]) return false;
    }
    return true;
}

}  // namespace

std::wstring ShellOpenWorkingFolder(const std::wstring& path) {
    const std::wstring shown = DisplayPath(path);
    if (shown.size() < 3 || shown.compare(0, 2, L"::") == 0) return {};
    const size_t slash = shown.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return {};
    std::wstring folder = shown.substr(0, slash);
    if (folder.size() == 2 && folder[1] == L':') folder += L'\\';
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return {};
    return folder;
}

std::wstring OpenFailureText(uint32_t error) {
    return L"Could not open this file with its default application.\n" + SystemErrorText(static_cast<int32_t>(error)) + L" (" +
           std::to_wstring(error) + L")";
}

std::wstring StartFailureText(const std::wstring& program, uint32_t error) {
    return L"Could not start " + program + L".\n" + SystemErrorText(static_cast<int32_t>(error)) + L" (" + std::to_wstring(error) + L")";
}

uint32_t ShellOpenDefault(const std::wstring& path, HWND owner, ShellExecuteCall execute) {
    const std::wstring target = ShellPathForm(path);
    if (target.empty() || execute == nullptr) return ERROR_INVALID_PARAMETER;
    const std::wstring folder = ShellOpenWorkingFolder(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = nullptr;
    info.lpFile = target.c_str();
    info.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The default verb is the one the shell picks for the item, which only the item's ID list
    // knows; the shell needs that list itself (a mask asking for it without one is refused with
    // "invalid parameter"). The shell parses no long form, so a name that needs it is opened by
    // its file name and class instead.
    std::unique_ptr<ITEMIDLIST, CoTaskMemIdList> items;
    if (!target.starts_with(L"\\\\?\\")) {
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (SUCCEEDED(SHParseDisplayName(target.c_str(), nullptr, &parsed, 0, nullptr))) items.reset(parsed);
    }
    if (items) {
        info.fMask |= SEE_MASK_INVOKEIDLIST;
        info.lpIDList = items.get();
    }
    SetLastError(0);
    const BOOL opened = execute(&info);
    const common::UniqueKernelHandle process(info.hProcess);
    if (opened) return 0;
    // A type without an application answers SE_ERR_NOASSOC; some shells leave a last error that
    // would blame the file's format instead.
    if (reinterpret_cast<INT_PTR>(info.hInstApp) == SE_ERR_NOASSOC) return ERROR_NO_ASSOCIATION;
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_FILE_NOT_FOUND;
}

ProgramStart ProgramStartFor(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments) {
    ProgramStart start{program, arguments, folder};
    if (!folder.empty() && IsWindowsTerminal(program)) {
        // Windows Terminal reads ";" as the start of its next command; "\;" is a plain semicolon.
        std::wstring escaped;
        for (const wchar_t ch : folder) {
            if (ch == L';') escaped += L'\\';
            escaped += ch;
        }
        start.arguments = L"-d " + CommandLineArgument(escaped);
        if (!arguments.empty()) start.arguments += L" " + arguments;
    }
    return start;
}

uint32_t StartProgram(const ProgramStart& start, HWND owner) {
    if (start.program.empty()) return ERROR_INVALID_PARAMETER;
    // A program named without its folder would be looked for in the working folder first, which
    // may be a folder the user browses.
    if (!IsFullProgramPath(start.program)) return ERROR_BAD_PATHNAME;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = L"open";
    info.lpFile = start.program.c_str();
    info.lpParameters = start.arguments.empty() ? nullptr : start.arguments.c_str();
    info.lpDirectory = start.folder.empty() ? nullptr : start.folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        return error != 0 ? error : ERROR_FILE_NOT_FOUND;
    }
    const common::UniqueKernelHandle process(info.hProcess);
    return 0;
}

OpsManager::~OpsManager() { Stop(); }

void OpsManager::Start(NotifyCallback notify, bool full) {
    {
        std::lock_guard lock(statusMutex_);
        if (running_) return;
        full_ = full;
        notify_ = std::move(notify);
        running_ = true;
    }
    stopRequested_ = false;
    std::lock_guard lock(shellMutex_);
    // A thread left running by a bounded stop still owns the queue; no second one starts beside it.
    if (!full || shellAccepting_ || shellThread_.joinable()) return;
    shellAccepting_ = true;
    shellThread_ = std::thread([this] { ShellOpenThread(); });
}

void OpsManager::Stop() { StopWithin(INFINITE); }

bool OpsManager::StopWithin(DWORD milliseconds) {
    {
        std::lock_guard lock(statusMutex_);
        if (!running_ && !shellThread_.joinable()) return true;
    }
    stopRequested_ = true;
    {
        std::lock_guard lock(shellMutex_);
        shellAccepting_ = false;
    }
    shellWake_.notify_all();
    const bool joined = diag::JoinWithin(shellThread_, milliseconds, "shell_open_thread_left_running");
    if (!joined) {
        size_t queued = 0;
        {
            std::lock_guard lock(shellMutex_);
            queued = shellQueue_.size();
        }
        diag::RecordEvent("shell_opens_left_queued", {{"count", queued}}, diag::kSeverityFailure);
    }
    std::lock_guard lock(statusMutex_);
    running_ = false;
    notify_ = nullptr;
    return joined;
}

uint64_t OpsManager::NextSequence() { return sequence_.fetch_add(1); }

void OpsManager::QueueShellTask(ShellOpenTask task) {
    {
        std::lock_guard lock(shellMutex_);
        if (!shellAccepting_) return;
        task.sequence = NextSequence();
        shellQueue_.push_back(std::move(task));
    }
    shellWake_.notify_one();
}

void OpsManager::QueueOpen(const std::wstring& path) { QueueShellTask(ShellOpenTask{0, path, std::nullopt}); }

void OpsManager::QueueOpenTerminal(const std::wstring& folder) { QueueOpenWith(L"wt.exe", folder, std::wstring()); }

void OpsManager::QueueOpenWith(const std::wstring& program, const std::wstring& folder, const std::wstring& arguments) {
    if (program.empty()) return;
    QueueShellTask(ShellOpenTask{0, std::wstring(), ProgramStartFor(program, folder, arguments)});
}

void OpsManager::SetShellOpenFunction(ShellOpenFunction function) {
    std::lock_guard lock(shellMutex_);
    shellOpen_ = std::move(function);
}

void OpsManager::SetProgramStartFunction(ProgramStartFunction function) {
    std::lock_guard lock(shellMutex_);
    programStart_ = std::move(function);
}

void OpsManager::SetProgramLookupFunction(ProgramLookupFunction function) {
    std::lock_guard lock(shellMutex_);
    programLookup_ = std::move(function);
}

std::vector<std::wstring> OpsManager::TakeShellFailures() {
    std::lock_guard lock(statusMutex_);
    return std::exchange(shellFailures_, {});
}

void OpsManager::ReportShellFailure(const std::wstring& text) {
    bool queued = false;
    {
        std::lock_guard lock(statusMutex_);
        if (notify_) {
            shellFailures_.push_back(text);
            queued = true;
        }
    }
    if (queued) {
        Notify();
        return;
    }
    // No window takes reports: the box stands alone, so that it belongs to no other thread's window.
    MessageBoxW(nullptr, text.c_str(), L"Quorl", MB_OK | MB_ICONERROR);
}

void OpsManager::ShellOpenThread() {
    // Shell extensions that the open loads expect an apartment of their own.
    const ThreadApartment apartment;
    for (;;) {
        ShellOpenTask task;
        ShellOpenFunction open;
        ProgramStartFunction start;
        ProgramLookupFunction lookup;
        {
            std::unique_lock lock(shellMutex_);
            shellWake_.wait(lock, [this] { return !shellQueue_.empty() || !shellAccepting_; });
            // What was queued before the stop is still opened; the user asked for it.
            if (shellQueue_.empty()) return;
            task = std::move(shellQueue_.front());
            shellQueue_.pop_front();
            open = shellOpen_;
            start = programStart_;
            lookup = programLookup_;
        }
        HWND owner = ownerWindow.load();
        if (owner == nullptr || !IsWindow(owner)) owner = GetForegroundWindow();
        if (task.start) {
            ProgramStart program = *task.start;
            uint32_t error = 0;
            if (IsBareProgramName(program.program)) {
                // A program named by its file name alone is looked for only where the system keeps
                // it, never in the working folder.
                const std::wstring found = lookup ? lookup(program.program) : FindSystemProgram(program.program);
                if (found.empty()) error = ERROR_FILE_NOT_FOUND;
                program.program = found;
            }
            if (error == 0) error = start ? start(program, owner) : StartProgram(program, owner);
            if (error != 0 && error != ERROR_CANCELLED) ReportShellFailure(StartFailureText(task.start->program, error));
            continue;
        }
        const uint32_t error = open ? open(task.path, owner) : ShellOpenDefault(task.path, owner);
        if (error != 0 && error != ERROR_CANCELLED) ReportShellFailure(OpenFailureText(error));
    }
}

}  // namespace quorl::ops
