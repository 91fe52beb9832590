/*
 * Keeps a file's tags in a named stream attached to the file itself. Reading starts in
 * ReadTagStreamText, which yields the raw text or nothing, and goes on to ParseTagStreamText for
 * records or TagNamesOfStreamText for bare names. Writing renders the records with TagStreamText
 * and replaces the stream, or deletes it when there are none. Both directions ask first whether
 * the volume has named streams, then open the base file and compare its identity with that of the
 * opened stream. The writer reports through the last error, so the order of closing handles and
 * setting that error matters.
 */
#include "app/places/tag_stream.h"

#include <windows.h>

#include <cwchar>
#include <iterator>
#include <vector>

#include "app/places/places_catalog.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// The 13 characters of kTagStreamHeader plus CR LF; it has to change together with that text.
constexpr size_t kHeaderLength = 15;
constexpr LONGLONG kLargestStreamBytes = 65536;

constexpr DWORD kRecallOnOpen = 0x00040000;
constexpr DWORD kRecallOnDataAccess = 0x00400000;

// A name as one field of a record line, with the separators of the stream form replaced.
std::wstring StreamLineField(const std::wstring& text) {
    std::wstring field = text;
    for (wchar_t& unit : field) {
        if (unit == L'\t' || unit == L'\r' || unit == L'\n') unit = L' ';
    }
    return field;
}

// The file or folder itself, opened only to compare identities and to read or restore its times.
common::UniqueFile OpenStreamBase(const std::wstring& file, DWORD access) {
    // Backup semantics are what lets CreateFileW open a folder. Sharing everything keeps this
    // handle from blocking other programs that read, write or delete the file.
    return common::UniqueFile(CreateFileW(file.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Whether the stream handle belongs to the base file: a stream shares its file's index and volume.
// A volume that maps ':' into names hands out a file of its own for "file:Quorl.Tag" instead.
bool IsStreamOfBase(HANDLE base, HANDLE stream) {
    BY_HANDLE_FILE_INFORMATION of_base{};
    BY_HANDLE_FILE_INFORMATION of_stream{};
    // An identity that cannot be read counts as a mismatch, so in doubt the stream is not used.
    if (!GetFileInformationByHandle(base, &of_base) || !GetFileInformationByHandle(stream, &of_stream)) return false;
    return of_base.dwVolumeSerialNumber == of_stream.dwVolumeSerialNumber &&
           of_base.nFileIndexHigh == of_stream.nFileIndexHigh && of_base.nFileIndexLow == of_stream.nFileIndexLow;
}

// Only marks the file or stream; it goes once its handles are closed. The handle must have been
// opened with DELETE access.
bool DeleteThroughHandle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition)) != FALSE;
}

bool IsMissingFileError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Puts the last-write time read before the stream changed back on the file, keeping the last
// error of the stream operation.
void RestoreLastWriteTime(HANDLE base, bool known, const FILETIME& last_write) {
    if (!known) return;
    const DWORD error = GetLastError();
    // The null arguments leave the creation and last-access times as they are.
    SetFileTime(base, nullptr, nullptr, &last_write);
    SetLastError(error);
}

}  // namespace

bool IsRemoteBackedFile(uint32_t attributes) {
    return (attributes & (kRecallOnOpen | kRecallOnDataAccess | FILE_ATTRIBUTE_OFFLINE)) != 0;
}

bool IsReadableStreamSize(int64_t bytes) { return bytes > 0 && bytes <= kLargestStreamBytes && (bytes & 1) == 0; }

std::wstring ReadTagStreamText(const std::wstring& path) {
    const std::wstring file = CatalogPath(path);
    if (file.empty() || fs::IsVirtualPath(file)) return std::wstring();
    if (!VolumeHasNamedStreams(file)) return std::wstring();
    const common::UniqueFile base = OpenStreamBase(file, FILE_READ_ATTRIBUTES);
    if (!base) return std::wstring();
    const std::wstring stream = file + kTagStreamSuffix;
    // Sharing leaves out deletion, so WriteTagStream, which asks for DELETE access, cannot open
    // the stream while this handle is open.
    common::UniqueFile handle(CreateFileW(stream.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle || !IsStreamOfBase(base.Get(), handle.Get())) return std::wstring();
    LARGE_INTEGER size{};
    // Checked before the buffer is made, which therefore never exceeds 32768 units.
    if (!GetFileSizeEx(handle.Get(), &size) || !IsReadableStreamSize(size.QuadPart)) return std::wstring();
    std::wstring text(static_cast<size_t>(size.QuadPart / 2), L'\0');
    DWORD read = 0;
    if (!ReadFile(handle.Get(), text.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr)) return std::wstring();
    // Fewer bytes may arrive than the size promised; the cut drops the unread zeros and half of a
    // split unit.
    text.resize(read / 2);
    return text;
}

std::vector<TagStreamRecord> ParseTagStreamText(const std::wstring& text) {
    std::vector<TagStreamRecord> records;
    if (text.size() < kHeaderLength || text.compare(0, kHeaderLength, kTagStreamHeader) != 0) return records;
    size_t position = kHeaderLength;
    while (position < text.size()) {
        const size_t end_of_line = text.find(L"\r\n", position);
        // A last line without CR LF is still read as a record.
        const size_t end = end_of_line == std::wstring::npos ? text.size() : end_of_line;
        const std::wstring line = text.substr(position, end - position);
        const size_t first_tab = line.find(L'\t');
        // A missing first tab is passed on as npos, so the one test below covers both tabs.
        const size_t second_tab = first_tab == std::wstring::npos ? first_tab : line.find(L'\t', first_tab + 1);
        if (second_tab != std::wstring::npos) {
            TagStreamRecord record;
            record.id = line.substr(0, first_tab);
            const std::wstring colour = line.substr(first_tab + 1, second_tab - first_tab - 1);
            // "FF8000" gives 0xFF8000; a field without hex digits gives 0, which is black.
            record.rgb = static_cast<uint32_t>(std::wcstoul(colour.c_str(), nullptr, 16));
            // The name is the rest of the line, further tabs included.
            record.name = line.substr(second_tab + 1);
            // A line without an id is skipped, and the lines after it are still read.
            if (!record.id.empty()) records.push_back(std::move(record));
        }
        if (end_of_line == std::wstring::npos) break;
        position = end_of_line + 2;
    }
    return records;
}

std::vector<std::wstring> TagNamesOfStreamText(const std::wstring& text) {
    std::vector<std::wstring> names;
    const std::vector<TagStreamRecord> records = ParseTagStreamText(text);
    if (!records.empty()) {
        for (const TagStreamRecord& record : records) names.push_back(record.name);
        return names;
    }
    std::wstring piece;
    for (const wchar_t unit : text) {
        if (unit == L'\0') continue;
        if (unit == L',') {
            if (!piece.empty()) names.push_back(std::move(piece));
            // A moved-from string has no guaranteed content, so it is emptied before the next
            // piece is collected.
            piece.clear();
        } else {
            piece += unit;
        }
    }
    if (!piece.empty()) names.push_back(std::move(piece));
    return names;
}

std::vector<TagStreamRecord> ParseTagStream(const std::wstring& path) {
    return ParseTagStreamText(ReadTagStreamText(path));
}

std::vector<std::wstring> ReadFileTags(const std::wstring& path) { return TagNamesOfStreamText(ReadTagStreamText(path)); }

std::wstring TagStreamText(const std::vector<TagStreamRecord>& records) {
    std::wstring text = kTagStreamHeader;
    for (const TagStreamRecord& record : records) {
        wchar_t colour[8] = {};
        // The mask limits the number to six digits, which fit the buffer with their NUL; 0xFF80
        // becomes "00FF80".
        std::swprintf(colour, std::size(colour), L"%06X", static_cast<unsigned>(record.rgb & 0xFFFFFF));
        text += record.id;
        text += L'\t';
        text += colour;
        text += L'\t';
        text += StreamLineField(record.name);
        text += L"\r\n";
    }
    return text;
}

bool WriteTagStream(const std::wstring& path, const std::vector<TagStreamRecord>& records) {
    const std::wstring file = CatalogPath(path);
    if (file.empty() || fs::IsVirtualPath(file)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    // Asked before anything is opened: on such a volume even a failed attempt could leave a file
    // named "file:Quorl.Tag" behind.
    if (!VolumeHasNamedStreams(file)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    bool can_restore_time = true;
    common::UniqueFile base = OpenStreamBase(file, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    // Without the right to change attributes the tags can still be written; only the last-write
    // time is then not put back.
    if (!base && GetLastError() == ERROR_ACCESS_DENIED) {
        can_restore_time = false;
        base = OpenStreamBase(file, FILE_READ_ATTRIBUTES);
    }
    // With no records to write, a missing file already is the wanted result; any other failure to
    // open it is reported.
    if (!base) return records.empty() && IsMissingFileError(GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(base.Get(), &information)) return false;
    // Judged from the base handle, before the stream is opened.
    if (IsRemoteBackedFile(information.dwFileAttributes)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    FILETIME last_write{};
    // Has to be read before the stream is opened for writing, because creating or emptying it can
    // already move the time.
    const bool time_known = can_restore_time && GetFileTime(base.Get(), nullptr, nullptr, &last_write) != FALSE;
    const std::wstring stream = file + kTagStreamSuffix;
    if (records.empty()) {
        common::UniqueFile handle(CreateFileW(stream.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle) return IsMissingFileError(GetLastError());
        const bool own = IsStreamOfBase(base.Get(), handle.Get());
        // Runs for a stray file too, so that it goes away; the result is then still false.
        const bool deleted = DeleteThroughHandle(handle.Get());
        // Saved before the handle is closed, as closing may replace the last error. The deletion
        // takes effect with that closing, so the time is restored only afterwards.
        const DWORD error = deleted ? ERROR_SUCCESS : GetLastError();
        handle.Reset();
        SetLastError(own ? error : ERROR_NOT_SUPPORTED);
        RestoreLastWriteTime(base.Get(), time_known, last_write);
        return own && deleted;
    }
    const std::wstring text = TagStreamText(records);
    // CREATE_ALWAYS empties an existing stream, so a shorter text leaves no old tail. DELETE
    // access is there for the case below, where a stray file is removed through this same handle.
    common::UniqueFile handle(CreateFileW(stream.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return false;
    // Compared before the first byte is written, so no tags end up in a file of their own.
    if (!IsStreamOfBase(base.Get(), handle.Get())) {
        DeleteThroughHandle(handle.Get());
        handle.Reset();
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    const bool wrote = WriteFile(handle.Get(), text.data(), bytes, &written, nullptr) != FALSE;
    DWORD error = wrote ? ERROR_SUCCESS : GetLastError();
    // WriteFile can succeed with a short count; from here on the error value alone decides the
    // result.
    if (wrote && written != bytes) error = ERROR_WRITE_FAULT;
    // Closed first: the file system may stamp the time when the stream's handle goes.
    handle.Reset();
    // Set after closing and kept by RestoreLastWriteTime, so the caller sees the outcome of the
    // write and not that of a later call.
    SetLastError(error);
    RestoreLastWriteTime(base.Get(), time_known, last_write);
    return error == ERROR_SUCCESS;
}

}  // namespace quorl::app
