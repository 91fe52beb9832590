#include "core/diag_zip.h"

#include <windows.h>

#include "common/unique_handle.h"
#include "common/utf8.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace quorl::diag {

namespace {

using common::UniqueFile;
using common::UniqueFind;

// Every failure travels as an exception to the one handler in ZipDiagnosticsFolder, which treats
// them all alike; the text only helps when reading a debugger session.
[[noreturn]] void Fail(const char* what) { throw std::runtime_error(what); }

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// ---- Lexical path handling ----------------------------------------------------------------

// An absolute path split into its root ("C:", "\\server\share", "\\?\C:", ...) and its elements,
// with "." and ".." already resolved. Its text form joins them with single backslashes.
struct NormalPath {
    std::wstring root;
    std::vector<std::wstring> elements;

    std::wstring Text() const {
        std::wstring text = root + L'\\';
        for (size_t i = 0; i < elements.size(); ++i) {
            if (i != 0) text += L'\\';
            text += elements[i];
        }
        return text;
    }
};

// Skips one path element starting at pos and returns the position after it.
size_t SkipElement(const std::wstring& path, size_t pos) {
    while (pos < path.size() && !IsSeparator(path[pos])) ++pos;
    return pos;
}

size_t SkipSeparators(const std::wstring& path, size_t pos) {
    while (pos < path.size() && IsSeparator(path[pos])) ++pos;
    return pos;
}

// Length of the root of an absolute path: a drive ("C:"), a share ("\\server\share") or a device
// path ("\\?\C:", "\\?\UNC\server\share", "\\?\Volume{...}", and the same after "\\.\").
size_t RootLength(const std::wstring& path) {
    const size_t n = path.size();
    if (n >= 2 && path[1] == L':') return 2;
    if (n < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1])) return 0;
    if (n >= 4 && (path[2] == L'?' || path[2] == L'.') && IsSeparator(path[3])) {
        if (n >= 6 && path[5] == L':') return 6;
        size_t end = SkipElement(path, 4);
        std::wstring_view first(path.data() + 4, end - 4);
        if (first.size() == 3 && (first[0] | 0x20) == L'u' && (first[1] | 0x20) == L'n' &&
            (first[2] | 0x20) == L'c') {
            end = SkipElement(path, SkipSeparators(path, end));  // server
            end = SkipElement(path, SkipSeparators(path, end));  // share
        }
        return end;
    }
    size_t end = SkipElement(path, 2);                    // server
    return SkipElement(path, SkipSeparators(path, end));  // share
}

std::wstring FullPathName(const std::wstring& path) {
    if (path.empty()) Fail("empty path");
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) Fail("GetFullPathNameW failed");
        if (n < buffer.size()) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(n);  // n includes the terminator when the buffer was too small
    }
}

// Makes a path absolute and resolves ".", ".." and repeated or trailing separators without
// touching the disk. GetFullPathNameW does most of it but leaves device paths ("\\?\...") and a
// trailing separator alone, so the elements are resolved here once more.
NormalPath Normalize(const std::wstring& path) {
    const std::wstring full = FullPathName(path);
    const size_t root_length = RootLength(full);
    if (root_length == 0) Fail("path has no root");
    NormalPath normal;
    normal.root = full.substr(0, root_length);
    std::replace(normal.root.begin(), normal.root.end(), L'/', L'\\');
    for (size_t pos = SkipSeparators(full, root_length); pos < full.size();) {
        const size_t end = SkipElement(full, pos);
        std::wstring element = full.substr(pos, end - pos);
        if (element == L"..") {
            if (!normal.elements.empty()) normal.elements.pop_back();
        } else if (element != L".") {
            normal.elements.push_back(std::move(element));
        }
        pos = SkipSeparators(full, end);
    }
    return normal;
}

// The path order of the archive: UTF-16 code units compared one by one, except that a run of
// separators counts as one separator that sorts before every other character. A path that is a
// prefix of another therefore sorts first, and "a\z" comes before "a b".
int ComparePaths(std::wstring_view a, std::wstring_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool sep_a = IsSeparator(a[i]);
        const bool sep_b = IsSeparator(b[j]);
        if (sep_a && sep_b) {
            while (i < a.size() && IsSeparator(a[i])) ++i;
            while (j < b.size() && IsSeparator(b[j])) ++j;
            continue;
        }
        if (sep_a) return -1;
        if (sep_b) return 1;
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

// Unlike diag::JoinPath, a trailing forward slash counts as a separator here, as it does in the
// rest of this file's lexical path handling.
std::wstring DiagZipJoinPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + L'\\' + name;
}

// ---- Collecting the files -----------------------------------------------------------------

struct SourceFile {
    std::wstring path;      // full path, for reading
    std::wstring relative;  // path below the source folder with backslashes, for the entry name
};

// Collects every file below root. Directories are walked into; an entry whose attributes cannot
// be read or that is a reparse point (junction, symbolic link, cloud placeholder, ...) fails the
// walk, so nothing outside the folder can reach the archive. The walk stops as soon as there
// are more files than an archive may hold.
std::vector<SourceFile> CollectFiles(const std::wstring& root) {
    std::vector<SourceFile> files;
    std::vector<std::pair<std::wstring, std::wstring>> pending{{root, std::wstring()}};
    while (!pending.empty()) {
        auto [folder, relative_folder] = std::move(pending.back());
        pending.pop_back();

        WIN32_FIND_DATAW data;
        UniqueFind find(FindFirstFileExW(DiagZipJoinPath(folder, L"*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH));
        if (!find) {
            if (GetLastError() == ERROR_FILE_NOT_FOUND) continue;  // nothing at all, not even "."
            Fail("folder listing failed");
        }
        for (;;) {
            const std::wstring name = data.cFileName;
            if (name != L"." && name != L"..") {
                std::wstring path = DiagZipJoinPath(folder, name);
                std::wstring relative = relative_folder.empty() ? name : relative_folder + L'\\' + name;
                const DWORD attributes = GetFileAttributesW(path.c_str());
                if (attributes == INVALID_FILE_ATTRIBUTES) Fail("attributes unreadable");
                if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) Fail("reparse point below the folder");
                if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
                    pending.emplace_back(std::move(path), std::move(relative));
                } else {
                    files.push_back({std::move(path), std::move(relative)});
                    if (files.size() > kZipMaxFiles) Fail("too many files");
                }
            }
            if (!FindNextFileW(find.Get(), &data)) {
                if (GetLastError() != ERROR_NO_MORE_FILES) Fail("folder listing failed");
                break;
            }
        }
    }
    return files;
}

// ---- Writing ------------------------------------------------------------------------------

// A buffered, binary output stream over the archive's handle. It counts its own position, which
// is what the headers record as offsets.
class ArchiveStream {
public:
    explicit ArchiveStream(UniqueFile file) : file_(std::move(file)) { buffer_.reserve(kBufferBytes); }

    uint64_t Position() const { return position_; }

    void Write(const void* data, size_t size) {
        const char* bytes = static_cast<const char*>(data);
        if (buffer_.size() + size > kBufferBytes) {
            Flush();
            if (size >= kBufferBytes) {
                WriteThrough(bytes, size);
                position_ += size;
                return;
            }
        }
        buffer_.insert(buffer_.end(), bytes, bytes + size);
        position_ += size;
    }

    // Writes what is buffered and closes the handle; a failure of either fails the archive.
    void Close() {
        Flush();
        if (!CloseHandle(file_.Release())) Fail("closing the archive failed");
    }

private:
    static constexpr size_t kBufferBytes = 1 << 16;

    void Flush() {
        WriteThrough(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void WriteThrough(const char* data, size_t size) {
        while (size > 0) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
            DWORD written = 0;
            if (!WriteFile(file_.Get(), data, chunk, &written, nullptr) || written != chunk) {
                Fail("writing the archive failed");
            }
            data += chunk;
            size -= chunk;
        }
    }

    UniqueFile file_;
    std::vector<char> buffer_;
    uint64_t position_ = 0;
};

// Little-endian header fields.
class HeaderBytes {
public:
    void U16(uint16_t v) {
        bytes_.push_back(static_cast<char>(v & 0xFF));
        bytes_.push_back(static_cast<char>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v & 0xFFFF));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const std::string& s) { bytes_.insert(bytes_.end(), s.begin(), s.end()); }
    const std::vector<char>& Get() const { return bytes_; }

private:
    std::vector<char> bytes_;
};

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint16_t kVersion = 20;
constexpr uint16_t kFlagUtf8Name = 0x0800;
constexpr uint16_t kMethodStored = 0;
// DOS time 00:00:00 and date 1980-01-01: archives of the same files are identical whenever
// they are made, and the time says nothing about the user.
constexpr uint16_t kDosTime = 0;
constexpr uint16_t kDosDate = 0x0021;

// The ZIP CRC-32 (reflected polynomial 0xEDB88320, initial value and final complement all ones),
// bit by bit: an archive is made once per export, so no table is worth building and keeping.
uint32_t Crc32(const unsigned char* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

uint32_t ToU32(uint64_t value) {
    if (value > 0xFFFFFFFFu) Fail("value does not fit a 32-bit field");
    return static_cast<uint32_t>(value);
}

std::string EntryName(const std::wstring& relative) {
    std::vector<char> utf8;
    if (!WideToUtf8(relative, utf8)) Fail("name is not valid UTF-16");
    std::string name(utf8.begin(), utf8.end());
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.size() > kZipMaxNameBytes) Fail("name length out of range");
    // A name with ".." could climb out of the folder it is unpacked into.
    if (name.size() >= 2 && name.find("..") != std::string::npos) Fail("name contains ..");
    return name;
}

uint64_t DiagZipFileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) Fail("file size unreadable");
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Reads exactly size bytes. The handle does not follow a link that replaced the file after the
// walk, and the reparse check repeats on what was opened. A file that shrank since its size was
// taken fails; one that grew contributes only the bytes counted.
std::vector<unsigned char> ReadWholeFile(const std::wstring& path, uint32_t size) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) Fail("file cannot be opened");
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.Get(), &info)) Fail("file information unreadable");
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) Fail("file is a reparse point");
    std::vector<unsigned char> bytes(size);
    unsigned char none = 0;
    DWORD got = 0;
    if (!ReadFile(file.Get(), size != 0 ? bytes.data() : &none, size, &got, nullptr) || got != size) {
        Fail("file read short");
    }
    return bytes;
}

void WriteArchive(const std::wstring& source_folder, const std::wstring& archive_path, bool& created) {
    const NormalPath source = Normalize(source_folder);
    NormalPath parent = Normalize(archive_path);
    if (parent.elements.empty()) Fail("archive path is a root");
    parent.elements.pop_back();
    const std::wstring source_text = source.Text();
    if (ComparePaths(parent.Text(), source_text) != 0) Fail("archive is not directly in the folder");

    // The archive is always new: whatever is at its path, even a dangling link, stays untouched.
    if (GetFileAttributesW(archive_path.c_str()) != INVALID_FILE_ATTRIBUTES) Fail("archive exists");
    const DWORD status_error = GetLastError();
    if (status_error != ERROR_FILE_NOT_FOUND && status_error != ERROR_PATH_NOT_FOUND) Fail("archive status unknown");

    const DWORD source_attributes = GetFileAttributesW(source_text.c_str());
    if (source_attributes == INVALID_FILE_ATTRIBUTES) Fail("folder attributes unreadable");
    if (source_attributes & FILE_ATTRIBUTE_REPARSE_POINT) Fail("folder is a reparse point");

    std::vector<SourceFile> files = CollectFiles(source_text);
    if (files.empty() || files.size() > kZipMaxFiles) Fail("file count out of range");
    std::sort(files.begin(), files.end(),
              [](const SourceFile& a, const SourceFile& b) { return ComparePaths(a.path, b.path) < 0; });

    // The creating handle is kept as the archive's stream, so nothing can take the new file's
    // place between its creation and the writing.
    UniqueFile handle(CreateFileW(archive_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) Fail("archive cannot be created");
    created = true;
    ArchiveStream stream(std::move(handle));

    std::vector<ZipEntry> entries;
    entries.reserve(files.size());
    uint64_t total = 0;
    for (const SourceFile& file : files) {
        const uint64_t size = DiagZipFileSize(file.path);
        if (size > kZipMaxFileBytes) Fail("file too large");
        if (total + size > kZipMaxTotalBytes) Fail("files too large together");
        total += size;

        ZipEntry entry;
        entry.name = EntryName(file.relative);
        entry.size = static_cast<uint32_t>(size);
        const std::vector<unsigned char> bytes = ReadWholeFile(file.path, entry.size);
        entry.crc32 = Crc32(bytes.data(), bytes.size());
        entry.offset = ToU32(stream.Position());

        HeaderBytes header;
        header.U32(kLocalHeaderSignature);
        header.U16(kVersion);
        header.U16(kFlagUtf8Name);
        header.U16(kMethodStored);
        header.U16(kDosTime);
        header.U16(kDosDate);
        header.U32(entry.crc32);
        header.U32(entry.size);
        header.U32(entry.size);
        header.U16(static_cast<uint16_t>(entry.name.size()));
        header.U16(0);  // extra field length
        header.Bytes(entry.name);
        stream.Write(header.Get().data(), header.Get().size());
        stream.Write(bytes.data(), bytes.size());
        entries.push_back(std::move(entry));
    }

    const uint64_t start = stream.Position();
    for (const ZipEntry& entry : entries) {
        HeaderBytes header;
        header.U32(kCentralHeaderSignature);
        header.U16(kVersion);  // made by
        header.U16(kVersion);  // needed to extract
        header.U16(kFlagUtf8Name);
        header.U16(kMethodStored);
        header.U16(kDosTime);
        header.U16(kDosDate);
        header.U32(entry.crc32);
        header.U32(entry.size);
        header.U32(entry.size);
        header.U16(static_cast<uint16_t>(entry.name.size()));
        header.U16(0);  // extra field length
        header.U16(0);  // file comment length
        header.U16(0);  // disk number start
        header.U16(0);  // internal attributes
        header.U32(0);  // external attributes
        header.U32(entry.offset);
        header.Bytes(entry.name);
        stream.Write(header.Get().data(), header.Get().size());
    }
    const uint64_t end = stream.Position();

    HeaderBytes record;
    record.U32(kEndRecordSignature);
    record.U16(0);  // this disk
    record.U16(0);  // disk of the central directory
    record.U16(static_cast<uint16_t>(entries.size()));
    record.U16(static_cast<uint16_t>(entries.size()));
    record.U32(ToU32(end - start));
    record.U32(ToU32(start));
    record.U16(0);  // comment length
    stream.Write(record.Get().data(), record.Get().size());
    stream.Close();
}

}  // namespace

bool ZipDiagnosticsFolder(const std::wstring& source_folder, const std::wstring& archive_path,
                          std::wstring* error_text) {
    bool created = false;
    try {
        WriteArchive(source_folder, archive_path, created);
        return true;
    } catch (...) {
        // The stream was closed while the exception left WriteArchive, so the delete can succeed.
        if (created) DeleteFileW(archive_path.c_str());
        if (error_text) *error_text = kZipFailedText;
        return false;
    }
}

}  // namespace quorl::diag
