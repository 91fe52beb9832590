// The helper's command line: exactly "--parent <pid> --nonce <32 lower-case hex digits>".

#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cwchar>

#include "common/unique_handle.h"
#include "elevated/helper_state.h"

namespace quorl::elevated {

namespace {

// CommandLineToArgvW returns the pointer array and its strings in one block, so a single LocalFree
// releases both.
struct ArgvTraits {
    using Type = wchar_t**;
    static Type Invalid() noexcept { return nullptr; }
    static bool IsValid(Type p) noexcept { return p != nullptr; }
    static void Close(Type p) noexcept { ::LocalFree(p); }
};

int HexDigitValue(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    // Only lower case: the main program writes the nonce so, and one spelling keeps it one name.
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

}  // namespace

// The outputs are written only after every check has passed; on false the caller's values are
// unchanged.
bool ParseHelperArguments(int argc, wchar_t** argv, DWORD& parent_pid, Token& token) {
    if (argc != 5 || argv == nullptr) return false;
    if (std::wcscmp(argv[1], L"--parent") != 0 || std::wcscmp(argv[3], L"--nonce") != 0) return false;

    const wchar_t* pid_text = argv[2];
    wchar_t* end = nullptr;
    // wcstoul sets errno on overflow but never clears it, so a stale ERANGE would refuse a good
    // pid.
    errno = 0;
    const unsigned long pid = std::wcstoul(pid_text, &end, 10);
    if (end == pid_text || *end != L'\0' || errno == ERANGE || pid == 0) return false;

    const wchar_t* nonce = argv[4];
    // The exact length keeps both reads of each pair below inside the string.
    if (std::wcslen(nonce) != kTokenBytes * 2) return false;
    Token parsed{};
    for (size_t i = 0; i < parsed.size(); ++i) {
        const int high = HexDigitValue(nonce[i * 2]);
        const int low = HexDigitValue(nonce[i * 2 + 1]);
        if (high < 0 || low < 0) return false;
        // The first digit of a pair is the high half: "a7" gives 10 << 4 | 7 = 167.
        parsed[i] = static_cast<uint8_t>(high << 4 | low);
    }
    parent_pid = static_cast<DWORD>(pid);
    token = parsed;
    return true;
}

int HostMain() {
    DWORD parent_pid = 0;
    Token token{};
    {
        // This scope frees the argument array before Run, which needs only the parsed copies.
        int argc = 0;
        const common::UniqueHandle<ArgvTraits> argv(::CommandLineToArgvW(::GetCommandLineW(), &argc));
        if (!argv || !ParseHelperArguments(argc, argv.Get(), parent_pid, token)) return kExitArguments;
    }
    // An exception that left here would terminate the process without this exit code.
    try {
        return Run(parent_pid, token);
    } catch (...) {
        return kExitException;
    }
}

}  // namespace quorl::elevated
