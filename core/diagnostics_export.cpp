/*
 * Carries diagnostics from a data folder into a destination folder and deletes crash captures on
 * request. ExportDiagnostics pins both folder chains, requires an empty destination, runs
 * CopyDiagnosticsFolder per subfolder, then writes the manifest and the support report in that
 * order, since the report takes the manifest's completeness. One ExportManifest is shared by the
 * copies: it gathers their outcomes and also serves as the running count against the file and byte
 * limits. Helpers return 0 or a Win32 code, which becomes a manifest entry, a localized message or
 * an exit code. The command-line entry checks arguments, then elevation, then the destination's
 * final path before it starts the same export.
 */
#include "core/diagnostics_export.h"

#include <windows.h>

#include "core/diag_path.h"
#include "core/event_filter.h"
#include "core/runtime_log.h"
#include "core/support_report.h"
#include "core/ui_language.h"
#include "core/version.h"

#include <cstdio>

namespace quorl::diag {

namespace detail {

// Tells which text was picked by comparing pointers, not contents, so both arguments must be
// passed on unchanged. The Chinese text takes one more pass through LocalizeChineseText; the
// English one is returned as it is.
std::wstring LocalizedPair(const wchar_t* chinese, const wchar_t* english) {
    const wchar_t* picked = ui::PickLocalized(chinese, english);
    if (picked == chinese) return ui::LocalizeChineseText(chinese);
    return picked;
}

}  // namespace detail

namespace {

using common::UniqueFile;
using common::UniqueFind;
using common::UniqueKernelHandle;
using detail::EndsWith;
using detail::LocalizedPair;

// The messages come in pairs, Chinese first, because SetError and LocalizedPair take them in that
// order.
constexpr wchar_t kUnavailableChinese[] = L"诊断源目录或目标目录不可用，或包含重解析点。";
constexpr wchar_t kUnavailableEnglish[] =
    L"The diagnostics source or destination folder is unavailable or contains a reparse point.";
constexpr wchar_t kNotEmptyChinese[] = L"诊断导出目标必须为空目录。";
constexpr wchar_t kNotEmptyEnglish[] = L"The diagnostics export destination must be an empty folder.";
constexpr wchar_t kManifestChinese[] = L"无法写入诊断清单。";
constexpr wchar_t kManifestEnglish[] = L"Could not write the diagnostics manifest.";
// Both partial texts name the manifest file, so they must change together with the name used in
// WriteDiagnosticsManifest.
constexpr wchar_t kPartialChinese[] = L"部分诊断文件未能导出；详情见目标目录中的 diagnostics-manifest.json。";
constexpr wchar_t kPartialEnglish[] =
    L"Some diagnostics files could not be exported; see diagnostics-manifest.json in the destination.";
constexpr wchar_t kDeleteChinese[] = L"部分诊断文件无法删除。";
constexpr wchar_t kDeleteEnglish[] = L"Some diagnostics files could not be deleted.";

constexpr DWORD kPinShare = FILE_SHARE_READ | FILE_SHARE_WRITE;
// CreateFileW opens a directory only with backup semantics. The reparse flag opens a link itself
// instead of its target, which is what lets the attribute check in OpenPinnedDirectory see it.
constexpr DWORD kPinFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;

void SetError(std::wstring* error_text, const wchar_t* chinese, const wchar_t* english) {
    if (error_text) *error_text = LocalizedPair(chinese, english);
}

// INVALID_FILE_ATTRIBUTES has all bits set, the reparse bit included, so a failed attribute query
// also yields false here.
bool IsPlainDirectory(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The sizing call counts the terminating null and the second call does not: "C:\a" gives 5, then
// 4. A second result that does not fit means the answer changed between the calls, for instance
// with the current directory, and is refused. On failure full is left untouched.
uint32_t FullPathName(const std::wstring& path, std::wstring& full) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return GetLastError();
    std::wstring buffer(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, buffer.data(), nullptr);
    if (length == 0 || length >= size) return ERROR_INVALID_NAME;
    buffer.resize(length);
    full = std::move(buffer);
    return 0;
}

// Length of the part of an absolute path that is never opened: the drive ("C:", "\\?\C:") or
// the share ("\\server\share", "\\?\UNC\server\share").
size_t ChainRootLength(std::wstring_view path) {
    // Index at which the server name begins, once the path is known to be a share.
    size_t server = 0;
    if (path.starts_with(L"\\\\?\\UNC\\")) {
        server = 8;
    } else if (path.starts_with(L"\\\\") && !path.starts_with(L"\\\\?\\")) {
        server = 2;
    } else {
        // "C:\a" has the root length 2 and "\\?\C:\a" has 6, so the root ends just before the
        // first backslash of the folder part.
        return path.starts_with(L"\\\\?\\") ? 6 : 2;
    }
    // For "\\server\share\a" the server ends at 8 and the share at 14, so the root is
    // "\\server\share". A path that stops earlier is all root.
    const size_t server_end = path.find(L'\\', server);
    if (server_end == std::wstring_view::npos) return path.size();
    const size_t share_end = path.find(L'\\', server_end + 1);
    return share_end == std::wstring_view::npos ? path.size() : share_end;
}

// Keeps one backslash after the root: "C:\a\" becomes "C:\a", but "C:\" stays, because "C:" alone
// would mean the current directory of that drive.
void TrimTrailingBackslashes(std::wstring& path, size_t root) {
    while (path.size() > root + 1 && path.back() == L'\\') path.pop_back();
}

// The attributes are read from the opened handle, so the object judged is the one held. Any
// failure returns an empty handle and a nonzero error; callers test the error.
UniqueFile OpenPinnedDirectory(const std::wstring& path, uint32_t& error) {
    UniqueFile handle(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kPinShare, nullptr, OPEN_EXISTING, kPinFlags,
                                  nullptr));
    if (!handle) {
        error = GetLastError();
        return handle;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle.Get(), &info)) {
        error = GetLastError();
        return UniqueFile();
    }
    if (!IsPlainDirectory(info.dwFileAttributes)) {
        error = ERROR_ACCESS_DENIED;
        return UniqueFile();
    }
    error = 0;
    return handle;
}

// The UNC form is tested first because it also begins with the shorter prefix.
// "\\?\UNC\server\share" becomes "\\server\share", and "\\?\C:\a" becomes "C:\a".
std::wstring WithoutDevicePrefix(std::wstring_view path) {
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + std::wstring(path.substr(8));
    if (path.starts_with(L"\\\\?\\")) return std::wstring(path.substr(4));
    return std::wstring(path);
}

// Returns an empty string on failure and leaves the reason in GetLastError for the caller.
std::wstring FinalPathOf(HANDLE handle) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, buffer.data(), static_cast<DWORD>(buffer.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        // When the buffer is too small, the call returns the needed size with the null. A path of
        // 300 units gives 301 first; the second pass then returns 300, which is below the buffer
        // size and ends the loop.
        buffer.resize(length);
    }
}

// The long form of a path, so that an 8.3 name (a temporary folder often has one) compares
// equal to the final path, which always spells names out.
std::wstring LongPathName(const std::wstring& path) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetLongPathNameW(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
        // The unchanged path is still a usable answer: if it was a short name, the later
        // comparison fails and the folder is refused.
        if (length == 0) return path;
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(length);
    }
}

bool IsDestinationEmpty(const std::wstring& destination) {
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(destination, L"*").c_str(), &data));
    // A drive root has no "." entry, so an empty one reports that no file was found. Other errors
    // count as not empty, which stops the export.
    if (!find) return GetLastError() == ERROR_FILE_NOT_FOUND;
    for (;;) {
        const std::wstring_view name = data.cFileName;
        if (name != L"." && name != L"..") return false;
        // The folder is empty only if the listing ran to its regular end; a listing that breaks
        // off proves nothing.
        if (!FindNextFileW(find.Get(), &data)) return GetLastError() == ERROR_NO_MORE_FILES;
    }
}

// Reads exactly size bytes in chunks, handing each to sink; 0 or the error that ended it.
template <typename Sink>
uint32_t ReadChunks(HANDLE file, uint64_t size, Sink&& sink) {
    // Reads no further than the size measured by the caller, so a log that grows meanwhile cannot
    // exceed the limits. 150,000 bytes are read as 65,536, 65,536 and 18,928 when the reads are
    // full; a size of 0 calls neither ReadFile nor the sink.
    std::vector<char> chunk(kExportChunkBytes);
    uint64_t done = 0;
    while (done < size) {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(size - done, kExportChunkBytes));
        DWORD read = 0;
        if (!ReadFile(file, chunk.data(), wanted, &read, nullptr)) return GetLastError();
        // The file shrank after its size was read.
        if (read == 0) return ERROR_HANDLE_EOF;
        done += read;
        // An error from the sink, such as a failed write, ends the reading and is returned as the
        // result.
        if (const uint32_t error = sink(chunk.data(), read); error != 0) return error;
    }
    return 0;
}

std::string Decimal(uint64_t value) { return std::to_string(value); }

// The component prefixes of the runtime files, in the order in which they are tried.
constexpr std::wstring_view kRuntimePrefixes[] = {
    L"app-",           L"index-",         L"index-service-", L"index-helper-", L"network-agent-",
    L"content-agent-", L"preview-",       L"shell-",         L"test-",         L"unknown-",
};

// Accepts ASCII digits alone, whatever the locale.
bool IsDecimalDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

}  // namespace

DiagnosticsFileApi SystemDiagnosticsFileApi() { return {&GetFileAttributesW, &FindFirstFileW, &FindNextFileW}; }

uint32_t PinDirectoryChain(PinnedHandles& handles, const std::wstring& path) {
    std::wstring full;
    if (const uint32_t error = FullPathName(path, full); error != 0) return error;
    const size_t root = ChainRootLength(full);
    TrimTrailingBackslashes(full, root);

    std::vector<std::wstring> chain;
    // A bare root, such as "C:\" or a share, leaves the chain empty: the function then succeeds
    // without a handle. PinVerifiedDirectory opens the folder itself for that reason too.
    if (full.size() > root + 1) {
        chain.push_back(full);
        // Collects from the folder upwards: "C:\a\b" gives "C:\a\b" and "C:\a", and the next cut,
        // at 2, reaches the root and ends the loop.
        for (;;) {
            const size_t cut = chain.back().find_last_of(L"\\/");
            if (cut == std::wstring::npos || cut <= root) break;
            chain.push_back(chain.back().substr(0, cut));
        }
    }
    // Runs backwards so that a parent is checked and held before its child is opened through it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        uint32_t error = 0;
        UniqueFile handle = OpenPinnedDirectory(*it, error);
        if (error != 0) return error;
        handles.push_back(std::move(handle));
    }
    return 0;
}

// Both sides lose their device prefix and trailing backslashes first, so "\\?\C:\Data" matches
// "c:\data\". An empty final path matches nothing.
bool FinalPathMatches(std::wstring_view final_path, std::wstring_view expected_path) {
    std::wstring actual = WithoutDevicePrefix(final_path);
    std::wstring expected = WithoutDevicePrefix(expected_path);
    TrimTrailingBackslashes(actual, ChainRootLength(actual));
    TrimTrailingBackslashes(expected, ChainRootLength(expected));
    if (actual.empty() || actual.size() != expected.size()) return false;
    return CompareStringOrdinal(actual.data(), static_cast<int>(actual.size()), expected.data(),
                                static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

// The chain is pinned before the final path is asked for. A drive letter mapped to another folder
// or to a share fails here, because its final path begins with the real drive or the share name.
// The chain's handles stay in the vector even when this check fails.
uint32_t PinVerifiedDirectory(PinnedHandles& handles, const std::wstring& path) {
    if (const uint32_t error = PinDirectoryChain(handles, path); error != 0) return error;
    std::wstring full;
    if (const uint32_t error = FullPathName(path, full); error != 0) return error;
    TrimTrailingBackslashes(full, ChainRootLength(full));
    uint32_t error = 0;
    UniqueFile handle = OpenPinnedDirectory(full, error);
    if (error != 0) return error;
    const std::wstring final_path = FinalPathOf(handle.Get());
    if (final_path.empty()) {
        const DWORD last = GetLastError();
        return last != 0 ? last : ERROR_ACCESS_DENIED;
    }
    // The final path has long names, so the expected side is expanded before comparing; otherwise
    // an 8.3 name would be refused although it is the same folder.
    if (!FinalPathMatches(final_path, LongPathName(full))) return ERROR_ACCESS_DENIED;
    handles.push_back(std::move(handle));
    return 0;
}

void CloseHandles(PinnedHandles& handles) { handles.clear(); }

void RecordCopyFailure(ExportManifest& manifest, const std::wstring& name, uint32_t error_code, bool optional) {
    ManifestEntry entry;
    entry.name = name;
    entry.error_code = error_code;
    // Missing needs both an optional item and a not-found code. An optional item that fails with
    // access denied is an ordinary error and makes the manifest incomplete.
    entry.missing = optional && (error_code == ERROR_FILE_NOT_FOUND || error_code == ERROR_PATH_NOT_FOUND);
    if (!entry.missing) manifest.complete = false;
    manifest.entries.push_back(std::move(entry));
}

void CopyDiagnosticsFile(const std::wstring& source, const std::wstring& destination, const std::wstring& name,
                         ExportManifest& manifest, bool optional, bool filtered) {
    // The wide sharing lets a log be copied while another process still has it open for writing.
    // With the reparse flag a link is opened as itself and is then refused by its attributes.
    UniqueFile input(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT,
                                 nullptr));
    if (!input) {
        RecordCopyFailure(manifest, name, GetLastError(), optional);
        return;
    }
    uint32_t error = 0;
    uint64_t bytes = 0;
    uint64_t rejected_lines = 0;
    BY_HANDLE_FILE_INFORMATION info{};
    LARGE_INTEGER size{};
    // Type, link count and size come from the open handle, so they describe the same file that is
    // read below, even if its name is reused meanwhile.
    if (!GetFileInformationByHandle(input.Get(), &info) || !GetFileSizeEx(input.Get(), &size)) {
        error = GetLastError();
    } else if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = ERROR_ACCESS_DENIED;
    } else if (info.nNumberOfLinks > 1) {
        // A second name makes the file reachable from outside the diagnostics folder: it may be a
        // link that a less trusted user placed there to a file only the exporting process can read,
        // which the elevated export of the index host would otherwise carry into the package.
        // Capture and log files are always created new and have exactly one name.
        error = ERROR_ACCESS_DENIED;
    } else {
        // The total limit also covers what earlier copies wrote. After 200 MiB, 56 MiB remain, so
        // a file of 60 MiB is refused although it is below the limit for one file. A size equal to
        // a limit still passes.
        const uint64_t remaining =
            manifest.copied_bytes < kMaxExportTotalBytes ? kMaxExportTotalBytes - manifest.copied_bytes : 0;
        if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxExportFileBytes ||
            static_cast<uint64_t>(size.QuadPart) > remaining) {
            error = ERROR_FILE_TOO_LARGE;
        }
    }

    UniqueFile output;
    // The destination file is created only after the source passed its checks, so a refused source
    // leaves no empty file behind.
    if (error == 0) {
        output.Reset(CreateFileW(destination.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!output) error = GetLastError();
    }
    if (error == 0) {
        const uint64_t length = static_cast<uint64_t>(size.QuadPart);
        if (!filtered) {
            error = ReadChunks(input.Get(), length, [&](const char* data, DWORD count) -> uint32_t {
                DWORD written = 0;
                if (!WriteFile(output.Get(), data, count, &written, nullptr)) return GetLastError();
                // Counts as it writes, so a copy that fails halfway still reports the bytes that
                // reached the destination.
                bytes += written;
                return written == count ? 0 : ERROR_WRITE_FAULT;
            });
        } else {
            // The filter gets the content as one block, so the whole file is held in memory; the
            // size check above bounds it at 64 MiB. Nothing is written if reading fails.
            std::string content;
            content.reserve(static_cast<size_t>(length));
            error = ReadChunks(input.Get(), length, [&](const char* data, DWORD count) -> uint32_t {
                content.append(data, count);
                return 0;
            });
            if (error == 0) {
                const std::string kept = ParseEventLine(content.data(), content.size(), rejected_lines);
                DWORD written = 0;
                // A write can succeed but fall short without setting an error. Clearing the old
                // code first keeps a stale one from being reported, and the write fault is used
                // instead.
                SetLastError(0);
                const BOOL ok = WriteFile(output.Get(), kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr);
                bytes = written;
                if (!ok || written != kept.size()) {
                    const DWORD last = GetLastError();
                    error = last != 0 ? last : ERROR_WRITE_FAULT;
                }
            }
        }
    }
    output.Reset();
    input.Reset();

    // Bytes of failed copies count too, as they take up space in the package; copied_files counts
    // successes alone.
    manifest.copied_bytes += bytes;
    if (error != 0) {
        manifest.complete = false;
    } else {
        ++manifest.copied_files;
    }
    ManifestEntry entry;
    entry.name = name;
    entry.bytes = bytes;
    entry.error_code = error;
    entry.rejected_lines = rejected_lines;
    manifest.entries.push_back(std::move(entry));
}

// Strips the endings from the outside in. "index-service-412.critical.jsonl.1" loses ".1",
// ".jsonl" and ".critical", and "index-service-412" remains for the prefix test.
bool IsRuntimeFileName(std::wstring_view name) {
    if (EndsWith(name, L".1")) name.remove_suffix(2);
    if (!EndsWith(name, L".jsonl")) return false;
    name.remove_suffix(6);
    if (EndsWith(name, L".critical")) name.remove_suffix(9);
    for (const std::wstring_view prefix : kRuntimePrefixes) {
        // The digit required after the prefix makes the order harmless: "index-" is skipped for
        // "index-service-412" because "s" follows it. The length test comes first so that a bare
        // "app-" is not read past its end.
        if (!name.starts_with(prefix) || name.size() == prefix.size() || !IsDecimalDigit(name[prefix.size()])) continue;
        for (const wchar_t unit : name.substr(prefix.size())) {
            if (!IsDecimalDigit(unit)) return false;
        }
        return true;
    }
    return false;
}

bool IsCrashFileName(std::wstring_view name, bool include_dumps) {
    return EndsWith(name, L".json") || EndsWith(name, L".log") || (include_dumps && EndsWith(name, L".dmp"));
}

void CopyDiagnosticsFolder(const ExportOptions& options, std::wstring_view subfolder, bool runtime,
                           ExportManifest& manifest, PinnedHandles& handles) {
    const std::wstring folder_entry = std::wstring(subfolder) + L"/";
    const std::wstring source = JoinPath(JoinPath(options.source_root, L"Diagnostics"), subfolder);
    // The source is pinned before the target is created, so a missing source adds no empty folder
    // to the package. It is recorded as optional, and its absence leaves the export complete.
    if (const uint32_t error = PinDirectoryChain(handles, source); error != 0) {
        RecordCopyFailure(manifest, folder_entry, error, true);
        return;
    }
    const std::wstring target = JoinPath(options.destination, subfolder);
    if (!EnsureDirectory(target)) {
        RecordCopyFailure(manifest, folder_entry, GetLastError(), false);
        return;
    }
    // The target is checked after EnsureDirectory, and its handles go into the caller's vector, so
    // they stay open beyond this call.
    if (const uint32_t error = PinDirectoryChain(handles, target); error != 0) {
        RecordCopyFailure(manifest, folder_entry, error, false);
        return;
    }

    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(source, L"*").c_str(), &data));
    if (!find) {
        const DWORD error = GetLastError();
        // A listing without any match is an empty folder and needs no entry.
        if (error != ERROR_FILE_NOT_FOUND) RecordCopyFailure(manifest, folder_entry, error, false);
        return;
    }
    for (;;) {
        const std::wstring name = data.cFileName;
        const bool exported = runtime ? IsRuntimeFileName(name) : IsCrashFileName(name, options.include_dumps);
        if (exported) {
            // The limit covers both subfolders, since they share the manifest, and failed entries
            // count. With 256 entries present, the next matching file adds one folder-level error
            // and ends this folder, so the list can slightly exceed the limit.
            if (manifest.entries.size() >= kMaxExportFiles) {
                RecordCopyFailure(manifest, folder_entry, ERROR_TOO_MANY_OPEN_FILES, false);
                return;
            }
            CopyDiagnosticsFile(JoinPath(source, name), JoinPath(target, name), std::wstring(subfolder) + L"/" + name,
                                manifest, false, runtime);
        }
        if (!FindNextFileW(find.Get(), &data)) {
            const DWORD error = GetLastError();
            // Once the list is past the limit the manifest is already incomplete, so a listing
            // error adds no further entry.
            if (error != ERROR_NO_MORE_FILES && manifest.entries.size() <= kMaxExportFiles) {
                RecordCopyFailure(manifest, folder_entry, error, false);
            }
            return;
        }
    }
}

std::string JsonQuoteAscii(std::wstring_view text) {
    std::string quoted = "\"";
    for (const wchar_t unit : text) {
        if (unit >= 0x20 && unit <= 0x7E && unit != L'"' && unit != L'\\') {
            quoted += static_cast<char>(unit);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof(escape), "\\u%04x", static_cast<unsigned>(unit));
            quoted += escape;
        }
    }
    quoted += '"';
    return quoted;
}

std::string FormatDiagnosticsManifest(const ExportOptions& options, const ExportManifest& manifest,
                                      std::string_view utc) {
    std::string text = "{\n  \"schema\":2,\n  \"version\":";
    text += JsonQuoteAscii(kProgramVersion);
    text += ",\n  \"build_id\":";
    text += JsonQuoteAscii(kBuildId);
    text += ",\n  \"utc\":\"";
    // The time is inserted without escaping, so the caller must pass plain text that needs none.
    text += utc;
    text += "\",\n  \"includes_dumps\":";
    text += options.include_dumps ? "true" : "false";
    text += ",\n  \"complete\":";
    text += manifest.complete ? "true" : "false";
    text += ",\n  \"copied_files\":" + Decimal(manifest.copied_files);
    text += ",\n  \"copied_bytes\":" + Decimal(manifest.copied_bytes);
    text += ",\n  \"max_files\":" + Decimal(kMaxExportFiles);
    text += ",\n  \"max_file_bytes\":" + Decimal(kMaxExportFileBytes);
    text += ",\n  \"max_total_bytes\":" + Decimal(kMaxExportTotalBytes);
    text += ",\n  \"files\":[";
    for (size_t i = 0; i < manifest.entries.size(); ++i) {
        const ManifestEntry& entry = manifest.entries[i];
        if (i != 0) text += ',';
        text += "\n    {\"name\":" + JsonQuoteAscii(entry.name);
        text += ",\"bytes\":" + Decimal(entry.bytes);
        text += ",\"error_code\":" + Decimal(entry.error_code);
        text += ",\"rejected_lines\":" + Decimal(entry.rejected_lines);
        text += ",\"status\":\"";
        // Missing is tested first because such an entry also carries a nonzero error code.
        text += entry.missing ? "missing" : (entry.error_code != 0 ? "error" : "copied");
        text += "\"}";
    }
    text += "\n  ]\n}\n";
    return text;
}

bool WriteDiagnosticsManifest(const ExportOptions& options, const ExportManifest& manifest) {
    SYSTEMTIME now{};
    GetSystemTime(&now);
    char utc[32];
    std::snprintf(utc, sizeof(utc), "%04u-%02u-%02uT%02u:%02u:%02uZ", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    const std::string text = FormatDiagnosticsManifest(options, manifest, utc);
    // The file must not exist yet; an existing one makes the call fail instead of being replaced.
    // A short write counts as failure as well.
    UniqueFile file(CreateFileW(JoinPath(options.destination, L"diagnostics-manifest.json").c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

bool ExportDiagnostics(const ExportOptions& options, std::wstring* error_text) {
    if (error_text) error_text->clear();
    // Flushing comes before the copies so that recent events can reach the files. Its result and
    // the log state do not stop the export; they are handed to the support report.
    const bool flush_completed = FlushRuntimeLog(2000);
    const RuntimeLogState log_state = RuntimeLogStatus();

    PinnedHandles handles;
    if (PinDirectoryChain(handles, options.source_root) != 0 || PinDirectoryChain(handles, options.destination) != 0) {
        SetError(error_text, kUnavailableChinese, kUnavailableEnglish);
        return false;
    }
    // Checked before anything is created, as the export's own files would make the folder
    // non-empty.
    if (!IsDestinationEmpty(options.destination)) {
        SetError(error_text, kNotEmptyChinese, kNotEmptyEnglish);
        return false;
    }

    ExportManifest manifest;
    CopyDiagnosticsFolder(options, L"Runtime", true, manifest, handles);
    // Without include_dumps the crash folder is left out as a whole, its ".json" and ".log"
    // records included.
    if (options.include_dumps) CopyDiagnosticsFolder(options, L"Crashes", false, manifest, handles);

    if (!WriteDiagnosticsManifest(options, manifest)) {
        SetError(error_text, kManifestChinese, kManifestEnglish);
        return false;
    }
    // Written even when some copies failed, so a partial package still has its report. The partial
    // message is set afterwards and the return value is false, though the files stay in place.
    if (!WriteSupportReport(options, manifest.complete, flush_completed, log_state, error_text)) return false;
    if (!manifest.complete) SetError(error_text, kPartialChinese, kPartialEnglish);
    CloseHandles(handles);
    return manifest.complete;
}

bool DeleteDiagnosticsWith(const std::wstring& data_folder, std::wstring* error_text, const DiagnosticsFileApi& api) {
    if (error_text) error_text->clear();
    // Appends the Win32 code to the text, such as " (5)" for access denied, and returns false so
    // that callers can return its result directly.
    const auto fail = [error_text](DWORD code) {
        if (error_text) {
            *error_text = LocalizedPair(kDeleteChinese, kDeleteEnglish) + L" (" + std::to_wstring(code) + L")";
        }
        return false;
    };
    const std::wstring crashes = JoinPath(JoinPath(data_folder, L"Diagnostics"), L"Crashes");
    const DWORD attributes = api.get_file_attributes(crashes.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A folder that does not exist has nothing to delete, which counts as success. The same
        // holds if it vanishes before the pinning or has no entries.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        return fail(error);
    }
    if (!IsPlainDirectory(attributes)) return fail(ERROR_ACCESS_DENIED);

    PinnedHandles handles;
    if (const uint32_t error = PinDirectoryChain(handles, crashes); error != 0) {
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return true;
        return fail(error);
    }
    WIN32_FIND_DATAW data;
    UniqueFind find(api.find_first_file(JoinPath(crashes, L"*").c_str(), &data));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES) return true;
        return fail(error);
    }
    // Keeps the first real deletion error while the loop goes on, so one locked file does not save
    // the others. A file that is already gone is no error.
    DWORD delete_error = 0;
    for (;;) {
        const std::wstring_view name = data.cFileName;
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            (EndsWith(name, L".json") || EndsWith(name, L".log") || EndsWith(name, L".dmp"))) {
            if (!DeleteFileW(JoinPath(crashes, name).c_str())) {
                const DWORD error = GetLastError();
                if (delete_error == 0 && error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                    delete_error = error;
                }
            }
        }
        if (!api.find_next_file(find.Get(), &data)) {
            const DWORD error = GetLastError();
            // A broken listing is reported ahead of an earlier deletion error, since captures not
            // yet seen may remain.
            if (error != ERROR_NO_MORE_FILES) return fail(error);
            break;
        }
    }
    if (delete_error != 0) return fail(delete_error);
    return true;
}

bool DeleteDiagnostics(const std::wstring& data_folder, std::wstring* error_text) {
    return DeleteDiagnosticsWith(data_folder, error_text, SystemDiagnosticsFileApi());
}

// A failed query counts as not elevated, so the switch then answers that it needs elevation and
// exports nothing.
bool IsProcessElevated() {
    UniqueKernelHandle token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.Put())) return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) return false;
    return elevation.TokenIsElevated != 0;
}

int RunExportDiagnosticsSwitchFrom(const std::wstring& source_root, const std::vector<std::wstring>& arguments) {
    return RunExportDiagnosticsSwitchAs(source_root, arguments, IsProcessElevated());
}

int RunExportDiagnosticsSwitchAs(const std::wstring& source_root, const std::vector<std::wstring>& arguments,
                                 bool elevated) {
    // A malformed command line is the caller's mistake whatever the rights of the process, so it
    // is answered first; only a well-formed request is told that it needs elevation.
    if (arguments.size() < 2 || arguments.size() > 3 || arguments[0] != L"--export-diagnostics" ||
        (arguments.size() == 3 && arguments[2] != L"--include-dumps")) {
        return kExportSwitchBadArguments;
    }
    if (!elevated) return kExportSwitchNeedsElevation;
    try {
        // Held for the whole export, so the folder that was verified is the one written to.
        PinnedHandles destination;
        // ExportDiagnostics pins the destination again, but without comparing its final path, so
        // this check must come before it.
        if (PinVerifiedDirectory(destination, arguments[1]) != 0) return kExportSwitchFailed;
        ExportOptions options;
        options.source_root = source_root;
        options.destination = arguments[1];
        // The third argument was already checked by value, so the count alone decides.
        options.include_dumps = arguments.size() == 3;
        options.collect_system_info = false;
        options.index_config_path = source_root.empty() ? std::wstring() : JoinPath(source_root, L"index-config.json");
        return ExportDiagnostics(options, nullptr) ? kExportSwitchSucceeded : kExportSwitchFailed;
    } catch (...) {
        // Turns an exception, such as a failed allocation, into the ordinary failure code, so the
        // caller gets an exit code in that case too.
        return kExportSwitchFailed;
    }
}

}  // namespace quorl::diag
