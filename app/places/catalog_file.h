#pragma once

// Reading and writing one file of the places catalog ("places.json", "tags.json",
// "tags.pending.json" in the data folder), and keeping a damaged one instead of overwriting it.

#include <windows.h>

#include <string>
#include <string_view>

namespace quorl::app {

// How reading a catalog file went.
enum class CatalogFileRead {
    // Read and one JSON object, or missing (a first start): the text is empty then.
    kRead,
    // It exists but could not be opened or read, or is larger than the text file limit.
    kUnreadable,
    // It was read but is not one JSON object (an empty or blank file included).
    kDamaged,
};

// Reads "<folder><suffix>" (the suffix starts with a backslash) into `out`, accepting colours written
// as bare hexadecimal numbers. `out` is empty unless the result is kRead.
CatalogFileRead ReadCatalogFileChecked(const std::wstring& folder, std::wstring_view suffix, std::wstring& out);
// The same as true for kRead, false otherwise.
bool ReadCatalogFile(const std::wstring& folder, std::wstring_view suffix, std::wstring& out);

// Writes one catalog file through a temporary file when the text is one JSON object (else fails with
// ERROR_INVALID_DATA without writing). A failure records "places_save_failed" with `tags_flag`
// (0 the places file, 1 a tags file), the Win32 error and the text's length, and leaves that error
// as the last error.
bool WriteCatalogJson(const std::wstring& path, std::wstring_view text, uint32_t tags_flag);

// The name a damaged file is kept under: "<name>.unreadable-YYYYMMDD-HHMMSS" of the UTC time.
std::wstring DamagedCatalogFileName(std::wstring_view name, const SYSTEMTIME& utc);

// Renames the damaged "<folder>\<name>" to its kept name for `utc` (with "-2" to "-9" after the
// stamp when that name is taken), so that the next save does not replace what it held. Records
// "catalog_file_set_aside" or, with the Win32 error, "catalog_file_set_aside_failed"; `tags_flag`
// tells the places file (0) from the tags file (1). True when the file is out of the way, also when
// it is gone already.
bool SetAsideDamagedCatalogFile(const std::wstring& folder, std::wstring_view name, uint32_t tags_flag,
                                const SYSTEMTIME& utc);

}  // namespace quorl::app
