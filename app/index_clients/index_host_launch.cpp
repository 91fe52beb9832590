/*
 * Finds the index host executable, starts it elevated for an export and reduces its exit code to a
 * bool. The lookup tries the program's own folder first and then the command line registered for
 * the service. A failed lookup travels on as an empty path, which the launch refuses before the
 * user sees an elevation prompt. DiagnosticsIndexHost hands out the whole chain as a function
 * pointer together with the configuration path.
 */
#include "app/index_clients/index_host_launch.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "common/command_line.h"
#include "common/path_text.h"
#include "common/unique_handle.h"
#include "index/host/program_data.h"

#include <vector>

namespace quorl::index {

namespace {

using common::UniqueHandle;
using common::UniqueKernelHandle;

using common::UniqueServiceHandle;

// ShellExecuteExW may hand a verb to shell extensions, which expect COM on the calling thread.
class ComScope {
public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComScope() {
        // S_FALSE, returned when the thread already had COM initialised, counts as success and
        // needs its own CoUninitialize. A failure such as RPC_E_CHANGED_MODE must not be balanced,
        // or it would undo another caller's initialisation.
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT result_;
};

// The exit code that stands for a start that gave no process to wait for.
constexpr DWORD kNoProcessExitCode = 31;

bool IsExistingFile(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // A folder that bears the executable's name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring ServiceExecutable() {
    UniqueServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager) return {};
    UniqueServiceHandle service(OpenServiceW(manager.Get(), kIndexServiceName, SERVICE_QUERY_CONFIG));
    if (!service) return {};
    DWORD needed = 0;
    // Without a buffer this call is expected to fail; it is made for the size, which covers the
    // structure and the strings stored behind it.
    QueryServiceConfigW(service.Get(), nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<unsigned char> buffer(needed);
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer.data());
    if (!QueryServiceConfigW(service.Get(), config, needed, &needed) || config->lpBinaryPathName == nullptr) return {};
    // The command text lies inside the local buffer, so the path leaves as a string of its own.
    return ExecutableFromServiceCommand(config->lpBinaryPathName);
}

}  // namespace

std::wstring BuildIndexHostExportParameters(std::wstring_view folder, bool include_dumps) {
    std::wstring parameters = L"--export-diagnostics " + QuoteCommandLineArgument(folder);
    if (include_dumps) parameters += L" --include-dumps";
    return parameters;
}

std::wstring ExecutableFromServiceCommand(std::wstring_view command) {
    while (!command.empty() && command.front() == L' ') command.remove_prefix(1);
    if (!command.empty() && command.front() == L'"') {
        command.remove_prefix(1);
        // When the closing quote is missing, find gives npos and the whole remaining text is
        // taken.
        return std::wstring(command.substr(0, command.find(L'"')));
    }
    // An unquoted path may hold blanks; the executable ends with its extension.
    for (size_t i = 0; i + 4 <= command.size(); ++i) {
        // The extension counts only before a blank or the end of the text. In C:\a.exec\host.exe
        // -s the first match is followed by "c" and passed over, so the result is
        // C:\a.exec\host.exe.
        if (CompareStringOrdinal(command.data() + i, 4, L".exe", 4, TRUE) == CSTR_EQUAL &&
            (i + 4 == command.size() || command[i + 4] == L' ')) {
            return std::wstring(command.substr(0, i + 4));
        }
    }
    // With no .exe found, the first word is taken: "host -s" gives "host".
    return std::wstring(command.substr(0, command.find(L' ')));
}

std::wstring LocateIndexHostExecutable() {
    const std::wstring folder = ExecutableFolder();
    if (!folder.empty()) {
        const std::wstring beside = folder + L"\\" + kIndexHostExecutable;
        if (IsExistingFile(beside)) return beside;
    }
    const std::wstring configured = ServiceExecutable();
    // A service entry can outlive its file, so the registered path is checked too.
    return IsExistingFile(configured) ? configured : std::wstring();
}

bool RunIndexHostExecutable(const std::wstring& executable, const std::wstring& folder, bool include_dumps) {
    if (!IsExistingFile(executable)) return false;
    const std::wstring parameters = BuildIndexHostExportParameters(folder, include_dumps);
    ComScope com;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // The first flag makes the shell return the process handle that the wait below needs; the
    // second keeps it from showing error boxes of its own.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = executable.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) return false;
    UniqueKernelHandle process(info.hProcess);
    DWORD exit_code = kNoProcessExitCode;
    if (process) {
        WaitForSingleObject(process.Get(), INFINITE);
        if (!GetExitCodeProcess(process.Get(), &exit_code)) exit_code = kNoProcessExitCode;
    }
    return exit_code == 0;
}

bool RunIndexHostElevated(const std::wstring& folder, bool include_dumps) {
    return RunIndexHostExecutable(LocateIndexHostExecutable(), folder, include_dumps);
}

IndexHostExport DiagnosticsIndexHost() {
    return {IndexConfigPath(), &RunIndexHostElevated};
}

}  // namespace quorl::index
