#pragma once

// The support report of a diagnostics package: "support-report.json", a machine-readable
// summary, and "summary.txt", a short text for a person. It states what the exporting process
// knows about its own event log, reads the index host's configuration, asks about the index
// service, lists the fixed drives, identifies the program files and condenses the package's
// filtered runtime files into distinct failure patterns. Gaps become values in the report
// (error codes, nulls, "available": false), never failures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/export_options.h"
#include "core/runtime_log.h"

namespace quorl::diag {

// At most this many patterns are listed in the JSON, and this many in the text summary.
inline constexpr size_t kMaxReportedPatterns = 128;
inline constexpr size_t kMaxSummaryPatterns = 10;
// Files above this size are not read by the report.
inline constexpr uint64_t kMaxReportFileBytes = 67108864;

inline constexpr wchar_t kReportCollectFailedText[] = L"Could not collect support report.";
inline constexpr wchar_t kReportWriteFailedText[] = L"Could not write support report.";

// One distinct failure found in the runtime files.
struct FailurePattern {
    std::string last_utc;     // "utc" of the newest record seen, empty when records carry none
    std::string last_record;  // that record's whole line, without its line break
    std::string component;    // of the first record
    std::string event;        // of the first record
    std::string error;        // data "error", else data "hresult", as written; empty when neither
    uint64_t plain_count = 0;     // records without "evidence"
    uint64_t evidence_count = 0;  // per file the largest "occurrences" of evidence records, summed

    uint64_t Occurrences() const { return plain_count > evidence_count ? plain_count : evidence_count; }
};

// What the failure scan of one runtime folder found.
struct FailureScan {
    std::vector<FailurePattern> patterns;  // newest first, at most kMaxReportedPatterns
    uint64_t pattern_count = 0;            // distinct patterns before the cut
    uint64_t runtime_records = 0;          // lines that were one JSON object
};

// Writes support-report.json and then summary.txt into options.destination, each created new.
// False with "Could not collect support report." when collecting threw, or "Could not write
// support report." when either file could not be created or fully written.
bool WriteSupportReport(const ExportOptions& options, bool copy_complete, bool flush_completed,
                        const RuntimeLogState& log_state, std::wstring* error_text);

// --- Pieces of the report, also used on their own ------------------------------------------

// The "configuration" object for the index configuration file at path (empty: nothing read).
std::string IndexConfigurationJson(const std::wstring& path);

// Reads every file of the folder (not recursively) and condenses its records into patterns.
// Throws when the folder cannot be tested or listed for a reason other than its absence.
FailureScan ScanFailurePatterns(const std::wstring& runtime_folder);

// The "binaries" array for the program files in folder (empty folder: []).
std::string ProgramFilesJson(const std::wstring& folder);

// The text of summary.txt, CRLF line ends.
std::string SupportSummaryText(bool copy_complete, bool flush_completed, const RuntimeLogState& log_state,
                               const FailureScan& scan);

// The fixed drives as a JSON array of {"drive","space_error","total_bytes","free_bytes","ntfs"}.
std::string FixedDrivesJson();

// The state of the service "QuorlIndex": {"query_error","state","pid","exit_code"}, the last three
// null when the query failed.
std::string IndexServiceStateJson();

// "major.minor.build.revision" of the file's version resource, or empty.
std::string FileVersionText(const std::wstring& path);

// SHA-256 of the bytes as 64 lower-case hexadecimal digits, or empty when hashing fails.
std::string Sha256Hex(const void* data, size_t size);

// Reads a whole regular file of at most 64 MiB without following reparse points. error is 0 on
// success, ERROR_INVALID_DATA for a directory, a reparse point or a larger file, else the
// system's code (ERROR_READ_FAULT for a short read without one).
bool ReadFileBytes(const std::wstring& path, std::string& out, uint32_t& error);

// Creates the file new (never replacing one), without sharing, and writes all bytes at once.
bool WriteNewFile(const std::wstring& path, std::string_view bytes);

}  // namespace quorl::diag
