#include "ops/launch.h"

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "ops/command_text.h"

namespace quorl::ops {

namespace {

struct LaunchIdListFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// The error of a failed ShellExecuteEx. A type without an application answers SE_ERR_NOASSOC while
// some shells leave a last error that would blame the file's format; without a last error the
// shell's old instance code still tells what went wrong.
uint32_t ShellExecuteError(const SHELLEXECUTEINFOW& info) {
    const INT_PTR instance = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (instance == SE_ERR_NOASSOC) return ERROR_NO_ASSOCIATION;
    const DWORD error = GetLastError();
    if (error != 0) return error;
    switch (instance) {
        case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
        case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
        case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
        case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
        case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
        default: return ERROR_GEN_FAILURE;
    }
}

BOOL WINAPI SystemCreateProcess(wchar_t* commandLine, const wchar_t* folder, STARTUPINFOW* startup,
                                PROCESS_INFORMATION* process) {
    return CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder, startup, process);
}

// ShellExecuteEx of a program with a plain verb; the process handle is closed again.
uint32_t ExecuteProgram(const std::wstring& program, const wchar_t* verb, const std::wstring& parameters,
                        const std::wstring& folder, HWND owner, const LaunchFunctions& functions) {
    if (!functions.shellExecute) return ERROR_INVALID_FUNCTION;
    const std::wstring shownFolder = StripLongPathPrefix(folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = program.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = shownFolder.empty() ? nullptr : shownFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(0);
    const BOOL started = functions.shellExecute(&info);
    const common::UniqueKernelHandle process(info.hProcess);
    return started ? 0 : ShellExecuteError(info);
}

}  // namespace

LaunchFunctions SystemLaunchFunctions() {
    LaunchFunctions functions;
    functions.shellExecute = [](SHELLEXECUTEINFOW* info) { return ShellExecuteExW(info); };
    functions.createProcess = SystemCreateProcess;
    return functions;
}

ShellVerbLaunch LaunchShellVerb(const std::wstring& target, const std::wstring& verb, const std::wstring& parameters,
                                const std::wstring& folder, HWND owner, const LaunchFunctions& functions) {
    ShellVerbLaunch launch;
    // The display form, unless a name ends in a dot or a space: the plain form would name another file.
    const std::wstring file = ShellPathForm(target);
    if (file.empty()) {
        launch.error = ERROR_INVALID_PARAMETER;
        return launch;
    }
    if (!functions.shellExecute) {
        launch.error = ERROR_INVALID_FUNCTION;
        return launch;
    }
    const std::wstring shownFolder = StripLongPathPrefix(folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.hwnd = owner;
    info.lpVerb = verb.empty() ? nullptr : verb.c_str();
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = shownFolder.empty() ? nullptr : shownFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The default verb is the one the shell picks for the item, which only the item's ID list knows;
    // the shell needs that list itself (a mask asking for it without one is refused with "invalid
    // parameter"). The shell parses no long form, so a name that needs it is opened by its file name
    // and class instead.
    std::unique_ptr<ITEMIDLIST, LaunchIdListFree> items;
    if (verb.empty() && !file.starts_with(L"\\\\?\\")) {
        PIDLIST_ABSOLUTE parsed = nullptr;
        if (SUCCEEDED(SHParseDisplayName(file.c_str(), nullptr, &parsed, 0, nullptr))) items.reset(parsed);
    }
    if (items) {
        info.fMask |= SEE_MASK_INVOKEIDLIST;
        info.lpIDList = items.get();
    }
    launch.mask = info.fMask;
    SetLastError(0);
    const BOOL opened = functions.shellExecute(&info);
    const common::UniqueKernelHandle process(info.hProcess);
    if (!opened) {
        launch.error = ShellExecuteError(info);
        return launch;
    }
    if (process) launch.processId = GetProcessId(process.Get());
    return launch;
}

TerminalLaunch LaunchTerminal(const std::wstring& program, const std::wstring& parameters, const std::wstring& folder,
                              HWND owner, const LaunchFunctions& functions, bool asAdministrator) {
    TerminalLaunch launch;
    if (program.empty()) {
        launch.error = launch.firstError = ERROR_INVALID_PARAMETER;
        return launch;
    }
    launch.elevationRequested = asAdministrator;
    launch.error = ExecuteProgram(program, asAdministrator ? L"runas" : L"open", parameters, folder, owner, functions);
    launch.firstError = launch.error;
    return launch;
}

CommandLineLaunch RunCommandLine(const std::wstring& commandLine, const std::wstring& folder, HWND owner,
                                 const LaunchFunctions& functions, bool asAdministrator) {
    CommandLineLaunch launch;
    if (commandLine.empty()) {
        launch.error = launch.createError = ERROR_INVALID_PARAMETER;
        return launch;
    }
    if (asAdministrator) {
        launch.elevationRequested = true;
        std::wstring program;
        std::wstring parameters;
        if (!SplitCommandLine(commandLine, program, parameters)) {
            launch.error = ERROR_BAD_PATHNAME;
            return launch;
        }
        launch.error = ExecuteProgram(program, L"runas", parameters, folder, owner, functions);
        return launch;
    }
    if (!functions.createProcess) {
        launch.error = launch.createError = ERROR_INVALID_FUNCTION;
        return launch;
    }
    // CreateProcess may write into the command line it is given.
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    const std::wstring shownFolder = StripLongPathPrefix(folder);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    SetLastError(0);
    const BOOL created = functions.createProcess(writable.data(), shownFolder.empty() ? nullptr : shownFolder.c_str(),
                                                 &startup, &process);
    const DWORD error = created ? 0 : GetLastError();
    const common::UniqueKernelHandle processHandle(process.hProcess);
    const common::UniqueKernelHandle threadHandle(process.hThread);
    launch.error = launch.createError = created ? 0 : (error != 0 ? error : ERROR_GEN_FAILURE);
    return launch;
}

}  // namespace quorl::ops
