#include "core/support_report.h"

#include <windows.h>

#include "common/json.h"
#include "common/unique_handle.h"
#include "core/diag_path.h"
#include "core/event_filter.h"
#include "core/version.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <unordered_map>

namespace quorl::diag {

namespace {

using common::UniqueFind;

const char* Bool(bool value) { return value ? "true" : "false"; }

std::string Decimal(uint64_t value) { return std::to_string(value); }

[[noreturn]] void ThrowSystemError(DWORD code, const char* what) {
    throw std::system_error(static_cast<int>(code), std::system_category(), what);
}

// An unsigned decimal; a minus sign reads as 0 and values beyond 64 bits saturate, so a damaged
// count can neither wrap nor shrink a pattern's count.
uint64_t ParseUnsigned(std::string_view text) {
    if (text.empty() || text.front() == '-') return 0;
    uint64_t value = 0;
    for (const char c : text) {
        const uint64_t digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

// Win32 codes of an aborted and of a cancelled operation: what the user or the program chose to
// stop is never a failure.
bool IsFailureCode(const std::string& text) { return text != "0" && text != "995" && text != "1223"; }

class FailureScanner {
public:
    void ScanFile(std::string_view bytes) {
        size_t start = 0;
        while (start <= bytes.size()) {
            const size_t line_feed = bytes.find('\n', start);
            const size_t end = line_feed == std::string_view::npos ? bytes.size() : line_feed;
            ScanLine(bytes.substr(start, end - start));
            if (line_feed == std::string_view::npos) break;
            start = end + 1;
        }
        for (const auto& [position, occurrences] : file_evidence_) patterns_[position].evidence_count += occurrences;
        file_evidence_.clear();
    }

    FailureScan Finish() {
        FailureScan scan;
        scan.pattern_count = patterns_.size();
        scan.runtime_records = records_;
        std::stable_sort(patterns_.begin(), patterns_.end(),
                         [](const FailurePattern& a, const FailurePattern& b) { return a.last_utc > b.last_utc; });
        if (patterns_.size() > kMaxReportedPatterns) patterns_.resize(kMaxReportedPatterns);
        scan.patterns = std::move(patterns_);
        return scan;
    }

private:
    void ScanLine(std::string_view line) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::wstring text = Utf8ToWide(line);
        if (!JsonIsObjectText(text, false)) return;
        ++records_;

        const std::wstring data = JsonFindBracketed(text, L"data", L'{');
        bool failure = JsonGetString(text, L"level", L"") == L"error" || JsonIntegerText(text, L"severity", "0") == "2";
        for (const wchar_t* key : {L"error", L"last_error", L"hresult"}) {
            if (failure) break;
            failure = IsFailureCode(JsonIntegerText(data, key, "0"));
        }
        if (!failure) return;

        const std::string component = NarrowAscii(JsonGetString(text, L"component", L""));
        const std::string event = NarrowAscii(JsonGetString(text, L"event", L""));
        std::string key = component + "|" + event;
        for (const wchar_t* field : {L"error", L"code", L"hr", L"hresult", L"win32_error", L"reason"}) {
            key += '|';
            key += JsonIntegerText(data, field, "");
        }
        const std::string utc = NarrowAscii(JsonGetString(text, L"utc", L""));
        const std::string evidence = NarrowAscii(JsonGetString(text, L"evidence", L""));

        const auto [found, inserted] = index_.try_emplace(std::move(key), patterns_.size());
        if (inserted) {
            FailurePattern pattern;
            pattern.last_utc = utc;
            pattern.last_record = std::string(line);
            pattern.component = component;
            pattern.event = event;
            pattern.error = JsonIntegerText(data, L"error", "");
            if (pattern.error.empty()) pattern.error = JsonIntegerText(data, L"hresult", "");
            patterns_.push_back(std::move(pattern));
        }
        const size_t position = found->second;
        FailurePattern& pattern = patterns_[position];
        if (evidence.empty()) {
            ++pattern.plain_count;
        } else {
            // The critical file repeats a failure's running count in each of its lines, so within
            // one file only the largest count is the truth.
            const uint64_t occurrences = ParseUnsigned(JsonIntegerText(text, L"occurrences", "1"));
            uint64_t& largest = file_evidence_[position];
            largest = std::max(largest, occurrences);
        }
        if (utc > pattern.last_utc) {
            pattern.last_utc = utc;
            pattern.last_record = std::string(line);
        }
    }

    std::vector<FailurePattern> patterns_;
    std::unordered_map<std::string, size_t> index_;
    std::unordered_map<size_t, uint64_t> file_evidence_;
    uint64_t records_ = 0;
};

std::string LoggerJson(const RuntimeLogState& state) {
    std::string json = "{\"enabled\":";
    json += Bool(state.enabled);
    json += ",\"initialization_error\":" + Decimal(state.initialization_error);
    json += ",\"write_errors\":" + Decimal(state.write_errors);
    json += ",\"last_write_error\":" + Decimal(state.last_write_error);
    json += ",\"dropped_events\":" + Decimal(state.dropped_events);
    json += ",\"pending_events\":" + Decimal(state.pending_events);
    json += '}';
    return json;
}

std::string RecentFailuresJson(const FailureScan& scan) {
    std::string json = "[";
    for (size_t i = 0; i < scan.patterns.size(); ++i) {
        if (i != 0) json += ',';
        json += "{\"occurrences\":" + Decimal(scan.patterns[i].Occurrences());
        json += ",\"last\":" + scan.patterns[i].last_record + "}";
    }
    json += ']';
    return json;
}

std::string SupportReportJson(const ExportOptions& options, bool copy_complete, bool flush_completed,
                              const RuntimeLogState& log_state, const FailureScan& scan) {
    std::string json = "{\"schema\":2,\"version\":\"";
    json += kProgramVersionA;
    json += "\",\"copy_complete\":";
    json += Bool(copy_complete);
    json += ",\"live_logger_scope\":\"exporting_process_only\",\"flush_completed\":";
    json += Bool(flush_completed);
    json += ",\"logger\":" + LoggerJson(log_state);
    json += ",\"configuration\":" + IndexConfigurationJson(options.index_config_path);
    json += ",\"service\":";
    json += options.collect_system_info ? IndexServiceStateJson() : std::string("{\"not_collected\":true}");
    json += ",\"fixed_drives\":";
    json += options.collect_system_info ? FixedDrivesJson() : std::string("[]");
    json += ",\"binaries\":" + ProgramFilesJson(options.program_folder);
    json += ",\"recent_failures\":" + RecentFailuresJson(scan);
    json += ",\"failure_patterns\":" + Decimal(scan.pattern_count);
    json += ",\"runtime_records\":" + Decimal(scan.runtime_records);
    json += ",\"evidence_available\":";
    json += Bool(scan.runtime_records != 0);
    json += ",\"limitations\":[\"Missing events do not establish success.\","
            "\"Other processes are not synchronously flushed.\","
            "\"Events are bounded by retention and may be incomplete.\"]}\n";
    return json;
}

}  // namespace

std::string IndexConfigurationJson(const std::wstring& path) {
    uint32_t read_error = 0;
    bool read = false;
    std::string bytes;
    if (!path.empty()) read = ReadFileBytes(path, bytes, read_error);
    std::wstring text;
    bool available = false;
    if (read) {
        text = Utf8ToWide(bytes);
        available = JsonIsObjectText(text, false);
    }
    std::string json = "{\"read_error\":" + Decimal(read_error) + ",\"available\":" + Bool(available);
    if (available) {
        json += ",\"version\":" + JsonIntegerText(text, L"version", "null");
        json += ",\"generation\":" + JsonIntegerText(text, L"generation", "null");
        json += ",\"excluded_volume_count\":" + Decimal(JsonGetStringArray(text, L"excluded_volume_ids").size());
        json += ",\"excluded_path_count\":" + Decimal(JsonGetStringArray(text, L"excluded_paths").size());
        const std::wstring index_path = JsonGetString(text, L"index_path", L"");
        json += ",\"index_path_chars\":" + Decimal(index_path.size());
        json += ",\"index_drive\":";
        if (index_path.size() > 2 && index_path[1] == L':') {
            wchar_t drive = index_path[0];
            if (drive >= L'a' && drive <= L'z') drive = static_cast<wchar_t>(drive - L'a' + L'A');
            json += Decimal(static_cast<uint64_t>(drive));
        } else {
            json += "null";
        }
    }
    json += '}';
    return json;
}

FailureScan ScanFailurePatterns(const std::wstring& runtime_folder) {
    FailureScanner scanner;
    const DWORD attributes = GetFileAttributesW(runtime_folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return scanner.Finish();
        ThrowSystemError(error, "runtime folder");
    }
    // The report reads only the package's own copies, so a link in their place is never read.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        return scanner.Finish();
    }
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(runtime_folder, L"*").c_str(), &data));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return scanner.Finish();
        ThrowSystemError(error, "runtime folder listing");
    }
    for (;;) {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") {
            std::string bytes;
            uint32_t error = 0;
            if (ReadFileBytes(JoinPath(runtime_folder, name), bytes, error)) scanner.ScanFile(bytes);
        }
        if (!FindNextFileW(find.Get(), &data)) {
            const DWORD error = GetLastError();
            if (error != ERROR_NO_MORE_FILES) ThrowSystemError(error, "runtime folder listing");
            break;
        }
    }
    return scanner.Finish();
}

std::string ProgramFilesJson(const std::wstring& folder) {
    std::string json = "[";
    if (!folder.empty()) {
        static constexpr const wchar_t* kProgramFiles[] = {L"quorl.exe", L"Quorl.Index.exe", L"Quorl.Preview.exe",
                                                            L"Quorl.Document.exe", L"quorl_shell.exe"};
        bool first = true;
        for (const wchar_t* name : kProgramFiles) {
            const std::wstring path = JoinPath(folder, name);
            std::string bytes;
            uint32_t read_error = 0;
            std::string version;
            std::string sha256;
            if (ReadFileBytes(path, bytes, read_error)) {
                version = FileVersionText(path);
                sha256 = Sha256Hex(bytes.data(), bytes.size());
            }
            if (!first) json += ',';
            first = false;
            json += "{\"name\":\"" + NarrowAscii(name, wcslen(name)) + "\"";
            json += ",\"read_error\":" + Decimal(read_error);
            json += ",\"sha256\":\"" + sha256 + "\"";
            json += ",\"file_version\":\"" + version + "\"}";
        }
    }
    json += ']';
    return json;
}

std::string SupportSummaryText(bool copy_complete, bool flush_completed, const RuntimeLogState& log_state,
                               const FailureScan& scan) {
    std::string text = "Quorl support report\r\n\r\n";
    text += "Files copied: ";
    text += copy_complete ? "yes" : "partial";
    text += "\r\nRuntime records: " + Decimal(scan.runtime_records);
    text += "\r\nFailure patterns: " + Decimal(scan.pattern_count);
    text += "\r\nExporter logger enabled: ";
    text += log_state.enabled ? "yes" : "no";
    text += "\r\nExporter flush completed: ";
    text += flush_completed ? "yes" : "no";
    text += "\r\nDropped events: " + Decimal(log_state.dropped_events);
    text += "\r\nWrite errors: " + Decimal(log_state.write_errors);
    text += "\r\n\r\nSee support-report.json and diagnostics-manifest.json for phases, error codes, binary hashes "
            "and missing files.\r\n"
            "A successful copy does not mean complete diagnostic coverage. Other processes may have pending "
            "events.\r\n";
    if (scan.runtime_records == 0) {
        text += "WARNING: no readable runtime events were exported. Reproduce after checking logging availability.\r\n";
    }
    if (!scan.patterns.empty()) {
        text += "\r\nNewest failure patterns (UTC, component/event, error, occurrences):\r\n";
        const size_t shown = std::min(scan.patterns.size(), kMaxSummaryPatterns);
        for (size_t i = 0; i < shown; ++i) {
            const FailurePattern& pattern = scan.patterns[i];
            text += "  " + (pattern.last_utc.empty() ? std::string("?") : pattern.last_utc);
            text += "  " + pattern.component + "/" + pattern.event;
            text += "  error=" + (pattern.error.empty() ? std::string("-") : pattern.error);
            text += "  x" + Decimal(pattern.Occurrences()) + "\r\n";
        }
    }
    return text;
}

bool WriteSupportReport(const ExportOptions& options, bool copy_complete, bool flush_completed,
                        const RuntimeLogState& log_state, std::wstring* error_text) {
    std::string json;
    std::string summary;
    try {
        const FailureScan scan = ScanFailurePatterns(JoinPath(options.destination, L"Runtime"));
        json = SupportReportJson(options, copy_complete, flush_completed, log_state, scan);
        summary = SupportSummaryText(copy_complete, flush_completed, log_state, scan);
    } catch (...) {
        if (error_text) *error_text = kReportCollectFailedText;
        return false;
    }
    if (!WriteNewFile(JoinPath(options.destination, L"support-report.json"), json) ||
        !WriteNewFile(JoinPath(options.destination, L"summary.txt"), summary)) {
        if (error_text) *error_text = kReportWriteFailedText;
        return false;
    }
    return true;
}

}  // namespace quorl::diag
