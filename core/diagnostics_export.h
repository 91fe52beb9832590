#pragma once

// Moves the diagnostics that the program keeps on disk (runtime event files and crash captures)
// into a folder the user chose, with a manifest of every file's outcome and the support report,
// and deletes the crash captures on request.
//
// Rules that every operation here keeps: no path is followed or written through a reparse
// point (every folder on the way is opened and held without delete sharing while the operation
// runs), no file is overwritten (every file is created new), a package is bounded (256 entries,
// 64 MiB per file, 256 MiB in all), runtime files are copied through the event filter, and a
// file that cannot be copied becomes a manifest entry instead of ending the export.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_handle.h"
#include "core/export_options.h"

namespace quorl::diag {

inline constexpr uint64_t kMaxExportFiles = 256;
inline constexpr uint64_t kMaxExportFileBytes = 67108864;    // 64 MiB
inline constexpr uint64_t kMaxExportTotalBytes = 268435456;  // 256 MiB
inline constexpr DWORD kExportChunkBytes = 65536;

// One line of the manifest.
struct ManifestEntry {
    std::wstring name;  // "Runtime/<file>" or "Crashes/<file>"; a folder-level entry is "Runtime/"
    uint64_t bytes = 0;          // bytes written to the destination file
    uint32_t error_code = 0;     // Win32 code; 0 when copied
    bool missing = false;        // an optional item did not exist
    uint64_t rejected_lines = 0; // lines dropped by the event filter
};

struct ExportManifest {
    std::vector<ManifestEntry> entries;  // in the order of the copies
    uint64_t copied_files = 0;           // files copied without error
    uint64_t copied_bytes = 0;           // over all entries, failed ones included
    bool complete = true;                // false after any entry neither copied nor missing
};

// Directory handles held while an operation runs; while they are open no folder on their paths
// can be moved, deleted or replaced by a link. Dropping them closes them.
using PinnedHandles = std::vector<common::UniqueFile>;

// How deletion queries the crash folder, so that tests can make each query fail.
struct DiagnosticsFileApi {
    DWORD(WINAPI* get_file_attributes)(LPCWSTR path);
    HANDLE(WINAPI* find_first_file)(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
    BOOL(WINAPI* find_next_file)(HANDLE find, LPWIN32_FIND_DATAW data);
};

// The system functions.
DiagnosticsFileApi SystemDiagnosticsFileApi();

// Exports <source_root>\Diagnostics\Runtime (filtered) and, with include_dumps,
// <source_root>\Diagnostics\Crashes into the empty destination, then writes
// diagnostics-manifest.json and the support report there. True when every item was copied or is
// optional and missing. On false *error_text (when given) holds the localized reason; it is
// emptied first.
bool ExportDiagnostics(const ExportOptions& options, std::wstring* error_text);

// Deletes the crash captures (".json", ".log", ".dmp") of <data_folder>\Diagnostics\Crashes.
// True when no capture is left that could not be deleted.
bool DeleteDiagnostics(const std::wstring& data_folder, std::wstring* error_text);
bool DeleteDiagnosticsWith(const std::wstring& data_folder, std::wstring* error_text, const DiagnosticsFileApi& api);

// --- Pieces of the export -------------------------------------------------------------------

// Opens the path and each of its parents below the root, shortest first, as directories that
// are not reparse points, and appends their handles. 0 or a Win32 code (5 for a file or a
// reparse point on the way). Handles of a chain that fails part-way stay in the vector.
uint32_t PinDirectoryChain(PinnedHandles& handles, const std::wstring& path);

// PinDirectoryChain, and then the folder itself once more: its final path as the system
// resolves it (GetFinalPathNameByHandleW) must name the same folder as the path given, so that
// no drive redirection, mount or link anywhere on the way, the root included, can send the
// writes elsewhere. 5 when the final path differs. Used where an elevated process writes into a
// folder that a less trusted one chose.
uint32_t PinVerifiedDirectory(PinnedHandles& handles, const std::wstring& path);

// True when a final path (with or without its "\\?\" or "\\?\UNC\" prefix) names the same
// folder as the expected absolute path, ignoring case.
bool FinalPathMatches(std::wstring_view final_path, std::wstring_view expected_path);

void CloseHandles(PinnedHandles& handles);

// Copies the subfolder "Runtime" (runtime true: through the event filter) or "Crashes" of
// <source_root>\Diagnostics into <destination>; every outcome becomes a manifest entry.
void CopyDiagnosticsFolder(const ExportOptions& options, std::wstring_view subfolder, bool runtime,
                           ExportManifest& manifest, PinnedHandles& handles);

// Copies one file into a newly created destination file and appends its entry. A directory, a
// reparse point or a file with more than one hard link in place of the file is not copied (error 5).
void CopyDiagnosticsFile(const std::wstring& source, const std::wstring& destination, const std::wstring& name,
                         ExportManifest& manifest, bool optional, bool filtered);

// Appends the entry of an item that was not copied.
void RecordCopyFailure(ExportManifest& manifest, const std::wstring& name, uint32_t error_code, bool optional);

// The runtime event log's files: "<component>-<pid>.jsonl", its rotated ".jsonl.1"
// and the ".critical.jsonl" file, for the known process kinds.
bool IsRuntimeFileName(std::wstring_view name);

// Crash records (".json", ".log") and, with include_dumps, minidumps (".dmp").
bool IsCrashFileName(std::wstring_view name, bool include_dumps);

// Creates <destination>\diagnostics-manifest.json new and writes it whole.
bool WriteDiagnosticsManifest(const ExportOptions& options, const ExportManifest& manifest);

// The manifest text with the given UTC time ("2026-01-02T03:04:05Z").
std::string FormatDiagnosticsManifest(const ExportOptions& options, const ExportManifest& manifest,
                                      std::string_view utc);

// A JSON string literal, quotes included, with every unit outside printable ASCII (and the
// quote and the backslash) written as a \u escape.
std::string JsonQuoteAscii(std::wstring_view text);

// --- The index host's side ------------------------------------------------------------------

// Exit codes of the index host's "--export-diagnostics" switch.
inline constexpr int kExportSwitchSucceeded = 0;
inline constexpr int kExportSwitchFailed = 29;
inline constexpr int kExportSwitchBadArguments = 87;
inline constexpr int kExportSwitchNeedsElevation = 740;

// The index host's answer to "--export-diagnostics <destination> [--include-dumps]" (arguments
// without the program name) over its machine-wide data folder: exports that folder without system
// information and without program files. Minidumps of the service can hold every user's file
// names, so they are exported only when "--include-dumps" is given, and the destination, which a
// non-elevated process chose, is pinned and its final path verified before anything is written.
int RunExportDiagnosticsSwitchFrom(const std::wstring& source_root, const std::vector<std::wstring>& arguments);
// The same for a process whose elevation is given: arguments are checked first (87), then the
// elevation (740), then the export runs.
int RunExportDiagnosticsSwitchAs(const std::wstring& source_root, const std::vector<std::wstring>& arguments,
                                 bool elevated);

// True when the process token is elevated.
bool IsProcessElevated();

}  // namespace quorl::diag

namespace quorl {

// What the package takes of the index host: where its configuration lies and how its export runs
// elevated. The index host's client hands both in, so the core services never reach into it.
struct IndexHostExport {
    std::wstring config_path;  // %ProgramData%\Quorl\index-config.json
    // Runs the index host's export elevated into the folder; true when it succeeded.
    std::function<bool(const std::wstring& folder, bool include_dumps)> run;
};

// What the package command takes from its surroundings; the program uses
// DefaultPackageEnvironment, tests put in their own folders and index host.
struct PackageEnvironment {
    std::wstring source_root;        // the per-user data folder
    std::wstring program_folder;     // the folder of the running executable
    std::wstring index_config_path;  // %ProgramData%\Quorl\index-config.json
    // Runs the index host's export elevated into the folder; true when it succeeded.
    std::function<bool(const std::wstring& folder, bool include_dumps)> run_index_host;
    // Runs after the chosen folder passed its checks, before anything is created in it.
    std::function<void(const std::wstring& folder)> after_folder_check;
};

// The per-user data folder, the running executable's folder and the given index host.
PackageEnvironment DefaultPackageEnvironment(const IndexHostExport& index_host);

// The main program's export command: builds the package in the chosen empty folder (User\,
// optionally IndexService\, feedback-summary.txt) and archives it as Quorl-diagnostics.zip.
// True when the archive was written; then error_text is empty even if the user export was
// partial (the summary and the manifest say so).
bool ExportDiagnosticsPackage(const std::wstring& folder, bool include_index_service, bool include_dumps,
                              std::wstring& error_text, const IndexHostExport& index_host);
bool ExportDiagnosticsPackageWith(const std::wstring& folder, bool include_index_service, bool include_dumps,
                                  std::wstring& error_text, const PackageEnvironment& environment);

}  // namespace quorl
