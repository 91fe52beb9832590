#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quorl::test {

// Sets an environment variable (a null value removes it) for the scope, and puts back what was
// there before: the old value, an empty value, or no variable at all.
class ScopedEnvironment {
public:
    ScopedEnvironment(const wchar_t* name, const wchar_t* value) : name_(name) {
        SetLastError(ERROR_SUCCESS);
        const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
        if (needed > 0) {
            std::wstring old(needed, L'\0');
            const DWORD length = GetEnvironmentVariableW(name, old.data(), needed);
            old.resize(length < needed ? length : 0);
            previous_ = std::move(old);
        } else if (GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            previous_ = std::wstring();
        }
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironment() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

}  // namespace quorl::test
