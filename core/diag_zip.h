#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorl::diag {

// One archived file as the central directory needs to repeat it after the file's data.
struct ZipEntry {
    std::string name;  // UTF-8, "/" between folders
    uint32_t crc32 = 0;
    uint32_t size = 0;  // stored, so compressed and uncompressed sizes are equal
    uint32_t offset = 0;  // of the local file header from the start of the archive
};

// Bounds of one archive. They keep every size and offset inside the classic 32-bit fields, so
// the writer never needs ZIP64 records.
inline constexpr size_t kZipMaxFiles = 1024;
inline constexpr uint64_t kZipMaxFileBytes = 67108864;    // 64 MiB
inline constexpr uint64_t kZipMaxTotalBytes = 268435456;  // 256 MiB
inline constexpr size_t kZipMaxNameBytes = 65535;

// The one reason given for every failure; the caller keeps the exported folder in any case.
inline constexpr wchar_t kZipFailedText[] = L"Could not create diagnostics ZIP; the exported folder is still available.";

// Packs every file below source_folder into a new, uncompressed ZIP archive at archive_path,
// which must lie directly in source_folder and must not exist yet. Links, reparse points, names
// containing "..", and folders with no file, more than 1,024 files or too much data are refused.
// Returns true when the archive was written completely. On false no archive is left behind (one
// this call created is deleted) and *error_text, when error_text is not null, is kZipFailedText.
bool ZipDiagnosticsFolder(const std::wstring& source_folder, const std::wstring& archive_path,
                          std::wstring* error_text);

}  // namespace quorl::diag
