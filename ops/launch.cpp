#include "ops/launch.h"

#include <objbase.h>
#include <shlobj.h>

#include <memory>
#include <vector>

#include "common/path_text.h"
#include "common/unique_handle.h"
#include "ops/command_text.h"
#include "ops/program_lookup.h"

namespace quorl::ops {

namespace {

struct LaunchIdListFree {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

constexpr ULONG kLaunchShellMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;

// The error of a failed ShellExecuteEx. A type without an application answers SE_ERR_NOASSOC while
// some shells leave a last error that would blame the file's format; without a last error the
// shell's old instance code still tells what went wrong, and a failure never reads as success.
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

// ShellExecuteEx of a program file given by its full path with a plain verb in the (display-form)
// folder; the process handle is closed again. Returns 0 or the error.
uint32_t ExecuteProgramFile(const std::wstring& program, const wchar_t* verb, const std::wstring& parameters,
                            const std::wstring& shownFolder, HWND owner, const ProcessLaunchApi& api) {
    if (api.shellExecute == nullptr) return ERROR_INVALID_FUNCTION;
    // The display form, unless a name ends in a dot or a space: the plain form would name another file.
    const std::wstring file = ShellPathForm(program);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = kLaunchShellMask;
    info.hwnd = owner;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    info.lpDirectory = shownFolder.empty() ? nullptr : shownFolder.c_str();
    info.nShow = SW_SHOWNORMAL;
    SetLastError(0);
    const BOOL started = api.shellExecute(&info);
    const common::UniqueKernelHandle process(info.hProcess);
    return started ? 0 : ShellExecuteError(info);
}

// The second start of a program that Windows says needs administrator rights.
LaunchResult ExecuteAsAdministrator(const std::wstring& program, const std::wstring& parameters,
                                    const std::wstring& shownFolder, HWND owner, const ProcessLaunchApi& api) {
    LaunchResult result;
    result.firstError = kErrorElevationRequired;
    result.elevationRequested = true;
    result.error = ExecuteProgramFile(program, L"runas", parameters, shownFolder, owner, api);
    return result;
}

}  // namespace

ProcessLaunchApi SystemProcessLaunchApi() {
    ProcessLaunchApi api;
    api.createProcess = CreateProcessW;
    api.shellExecute = ShellExecuteExW;
    return api;
}

ShellExecuteResult ShellExecuteVerb(const std::wstring& path, const std::wstring& verb, const std::wstring& parameters,
                                    const std::wstring& folder, HWND owner, const ProcessLaunchApi& api) {
    ShellExecuteResult result;
    // The display form, unless a name ends in a dot or a space: the plain form would name another file.
    const std::wstring file = ShellPathForm(path);
    if (file.empty()) {
        result.error = ERROR_INVALID_PARAMETER;
        return result;
    }
    if (api.shellExecute == nullptr) {
        result.error = ERROR_INVALID_FUNCTION;
        return result;
    }
    const std::wstring shownFolder = StripLongPathPrefix(folder);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = kLaunchShellMask;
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
    result.mask = info.fMask;
    SetLastError(0);
    const BOOL opened = api.shellExecute(&info);
    const common::UniqueKernelHandle process(info.hProcess);
    if (!opened) {
        result.error = ShellExecuteError(info);
        return result;
    }
    if (process) result.processId = GetProcessId(process.Get());
    return result;
}

LaunchResult LaunchCommandLine(const std::wstring& commandLine, const std::wstring& folder, HWND owner,
                               const ProcessLaunchApi& api) {
    LaunchResult result;
    if (commandLine.empty()) {
        result.error = result.firstError = ERROR_INVALID_PARAMETER;
        return result;
    }
    if (api.createProcess == nullptr) {
        result.error = result.firstError = ERROR_INVALID_FUNCTION;
        return result;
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
    const BOOL created = api.createProcess(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                           shownFolder.empty() ? nullptr : shownFolder.c_str(), &startup, &process);
    const DWORD error = created ? 0 : GetLastError();
    const common::UniqueKernelHandle processHandle(process.hProcess);
    const common::UniqueKernelHandle threadHandle(process.hThread);
    if (created) return result;
    if (error == kErrorElevationRequired) {
        // The shell needs the program apart from its arguments; only a line whose program is one
        // file found by its full path goes to it, never a guess at where an unquoted name ends.
        std::wstring program;
        std::wstring arguments;
        if (!SplitCommandLine(commandLine, program, arguments)) {
            result.error = ERROR_BAD_PATHNAME;
            result.firstError = kErrorElevationRequired;
            return result;
        }
        return ExecuteAsAdministrator(program, arguments, shownFolder, owner, api);
    }
    result.error = result.firstError = error != 0 ? error : ERROR_GEN_FAILURE;
    return result;
}

LaunchResult LaunchProgram(const std::wstring& program, const std::wstring& parameters, const std::wstring& folder,
                           HWND owner, const ProcessLaunchApi& api) {
    LaunchResult result;
    if (program.empty()) {
        result.error = result.firstError = ERROR_INVALID_PARAMETER;
        return result;
    }
    // A program named without its folder would be looked for in the working folder first, which may
    // be a folder the user browses; the caller finds it where the system keeps it.
    if (!IsFullProgramPath(program)) {
        result.error = result.firstError = ERROR_BAD_PATHNAME;
        return result;
    }
    const std::wstring shownFolder = StripLongPathPrefix(folder);
    const uint32_t error = ExecuteProgramFile(program, L"open", parameters, shownFolder, owner, api);
    if (error == kErrorElevationRequired) return ExecuteAsAdministrator(program, parameters, shownFolder, owner, api);
    result.error = result.firstError = error;
    return result;
}

}  // namespace quorl::ops
