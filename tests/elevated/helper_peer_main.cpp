// The other processes the helper's process tests need, by the first argument:
//   idle                    runs until it is ended: a parent of the wrong name, or one that is gone
//   squat <pipe> <event>    serves a pipe of the given name and sets the event: a foreign server
//   parent <source> <folder> <event> <pid file>
//                           plays the main program as quorl.exe: starts the quorl_elevated.exe
//                           beside it, takes its hello, sends a copy of the source into the folder
//                           (where a file of its name waits, so the copy stops at a question), and
//                           when the question came writes the helper's pid into the file, sets the
//                           event and runs until it is ended.
// Exit codes: 1 wrong arguments, 2 the pipe or the helper could not be made, 3 the helper broke
// the protocol.

#include <windows.h>
#include <shellapi.h>

#include <cwchar>
#include <string>

#include "common/unique_handle.h"
#include "tests/elevated/helper_pipe_harness.h"

namespace {

void SetNamedEvent(const wchar_t* name) {
    const quorl::common::UniqueKernelHandle event(::OpenEventW(EVENT_MODIFY_STATE, FALSE, name));
    if (event) ::SetEvent(event.Get());
}

int Squat(const wchar_t* pipe_name, const wchar_t* event_name) {
    const quorl::common::UniqueFile pipe = quorl::ops::CreateElevatedPipe(pipe_name);
    if (!pipe) return 2;
    SetNamedEvent(event_name);
    ::Sleep(INFINITE);
    return 0;
}

int PlayParent(const wchar_t* source, const wchar_t* folder, const wchar_t* event_name, const wchar_t* pid_file) {
    quorl::test::HelperPipeServer server;
    if (!server.Valid()) return 2;
    std::wstring own(32768, L'\0');
    own.resize(::GetModuleFileNameW(nullptr, own.data(), static_cast<DWORD>(own.size())));
    const std::wstring helper = own.substr(0, own.find_last_of(L'\\') + 1) + L"quorl_elevated.exe";
    std::wstring command = L"\"" + helper + L"\" --parent " + std::to_wstring(::GetCurrentProcessId()) +
                           L" --nonce " + quorl::test::TokenText(server.Token());
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        return 2;
    }
    const quorl::common::UniqueKernelHandle process(info.hProcess);
    const quorl::common::UniqueKernelHandle thread(info.hThread);
    if (!quorl::elevated::WaitForClient(server.Pipe(), process.Get(), 30000)) return 2;
    quorl::test::HelperFrame hello;
    if (!server.Receive(hello) || hello.header.type != quorl::elevated::kHello) return 3;
    if (!server.Send(quorl::elevated::kTransfer, 1, quorl::test::TransferPayload({source}, folder))) return 3;
    quorl::test::HelperReport report;
    if (!server.ReadReport(1, report, 1)) return 3;
    const std::string pid = std::to_string(info.dwProcessId);
    {
        const quorl::common::UniqueFile file(
            ::CreateFileW(pid_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!file || !::WriteFile(file.Get(), pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr)) return 2;
    }
    SetNamedEvent(event_name);
    ::Sleep(INFINITE);
    return 0;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) return 1;
    int code = 1;
    if (argc == 2 && std::wcscmp(argv[1], L"idle") == 0) {
        ::Sleep(INFINITE);
    } else if (argc == 4 && std::wcscmp(argv[1], L"squat") == 0) {
        code = Squat(argv[2], argv[3]);
    } else if (argc == 6 && std::wcscmp(argv[1], L"parent") == 0) {
        code = PlayParent(argv[2], argv[3], argv[4], argv[5]);
    }
    ::LocalFree(argv);
    return code;
}
