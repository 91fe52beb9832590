#pragma once

// Starting the index host elevated for its diagnostics export. The host needs administrator
// rights to read the machine-wide diagnostics, so the user is asked through the "runas" verb.

#include <string>
#include <string_view>

#include "core/diagnostics_export.h"

namespace quorl::index {

// The file name of the index host's executable.
inline constexpr wchar_t kIndexHostExecutable[] = L"Quorl.Index.exe";
// The name of the index service.
inline constexpr wchar_t kIndexServiceName[] = L"QuorlIndex";

// "--export-diagnostics <quoted folder>", followed by " --include-dumps" when asked for.
std::wstring BuildIndexHostExportParameters(std::wstring_view folder, bool include_dumps);

// The index host beside the running program, else the one the service "QuorlIndex" is
// configured with; empty when neither names an existing file.
std::wstring LocateIndexHostExecutable();

// The executable path in a service's binary path (quoted, or unquoted up to ".exe").
std::wstring ExecutableFromServiceCommand(std::wstring_view command);

// Starts the executable with the "runas" verb and the export parameters, waits for it without a
// time-out and returns true exactly when it exited with 0. A declined or failed start is false;
// a start without a process handle counts as exit code 31.
bool RunIndexHostExecutable(const std::wstring& executable, const std::wstring& folder, bool include_dumps);

// Locates the index host and runs its diagnostics export into the folder; false when there is no
// index host.
bool RunIndexHostElevated(const std::wstring& folder, bool include_dumps);

// The index host as the diagnostics package takes it: the machine-wide index configuration and
// the elevated export above.
IndexHostExport DiagnosticsIndexHost();

}  // namespace quorl::index
