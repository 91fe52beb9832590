// Start at sign-in: the value "Quorl" under the current user's Run key.

#include <windows.h>

#include "app/settings/settings_store.h"
#include "common/unique_handle.h"

namespace quorl {

std::wstring SignInCommandLine(std::wstring_view program) {
    if (program.empty()) return {};
    std::wstring command;
    command.reserve(program.size() + 12);
    command += L'"';
    command += program;
    command += L"\" --startup";
    return command;
}

bool IsLegacySignInValue(std::wstring_view value, std::wstring_view program) {
    if (value.empty() || program.empty()) return false;
    if (value.size() != program.size() + 2 || value.front() != L'"' || value.back() != L'"') return false;
    const std::wstring_view inner = value.substr(1, program.size());
    return CompareStringOrdinal(inner.data(), static_cast<int>(inner.size()), program.data(),
                                static_cast<int>(program.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace quorl

namespace quorl::app {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t kRunValue[] = L"Quorl";
constexpr DWORD kRunBufferBytes = 2048;

}  // namespace

std::wstring ReadRunValue() {
    common::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS) return {};
    // The buffer keeps two zero bytes beyond what the registry may fill, so the text is always
    // terminated even when the stored value is not.
    std::wstring buffer(kRunBufferBytes / sizeof(wchar_t), L'\0');
    DWORD type = 0;
    DWORD bytes = kRunBufferBytes - sizeof(wchar_t);
    const LONG status = RegQueryValueExW(key.Get(), kRunValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                                         &bytes);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

bool IsLaunchOnStartupRegistered() { return !ReadRunValue().empty(); }

bool SetLaunchOnStartup(AppSettings& settings, bool enable) {
    settings.launch_on_startup = enable;
    if (!settings.persistent) return true;
    common::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS) return false;
    if (!enable) {
        const LONG status = RegDeleteValueW(key.Get(), kRunValue);
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    const std::wstring program = GetExecutablePath();
    if (program.empty()) return false;
    const std::wstring command = SignInCommandLine(program);
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key.Get(), kRunValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), bytes) ==
           ERROR_SUCCESS;
}

}  // namespace quorl::app
