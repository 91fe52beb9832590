// A stand-in for the index host that answers only its diagnostics export switch, so that the
// elevated start, the quoting of its arguments and the exit codes can be exercised end to end.
// It reads the data folder to export from QUORL_TEST_EXPORT_SOURCE and, when
// QUORL_TEST_EXPORT_ARGUMENTS names a file, writes the arguments it received there, one a line.

#include <windows.h>
#include <shellapi.h>

#include "common/unique_handle.h"
#include "common/utf8.h"
#include "core/diagnostics_export.h"

#include <memory>
#include <string>
#include <vector>

namespace {

struct LocalFreeDeleter {
    void operator()(LPWSTR* p) const noexcept { LocalFree(p); }
};

std::wstring Environment(const wchar_t* name) {
    std::wstring value(32768, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
    value.resize(length < value.size() ? length : 0);
    return value;
}

}  // namespace

int main() {
    int count = 0;
    std::unique_ptr<LPWSTR, LocalFreeDeleter> argv(CommandLineToArgvW(GetCommandLineW(), &count));
    if (!argv) return 1;
    std::vector<std::wstring> arguments(argv.get() + 1, argv.get() + count);

    const std::wstring record = Environment(L"QUORL_TEST_EXPORT_ARGUMENTS");
    if (!record.empty()) {
        std::wstring text;
        for (const std::wstring& argument : arguments) text += argument + L"\n";
        std::vector<char> bytes;
        quorl::WideToUtf8(text, bytes);
        quorl::common::UniqueFile owned(CreateFileW(record.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (owned) WriteFile(owned.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }
    return quorl::diag::RunExportDiagnosticsSwitchFrom(Environment(L"QUORL_TEST_EXPORT_SOURCE"), arguments);
}
