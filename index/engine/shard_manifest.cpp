/*
 * Turns a shard manifest into a small JSON text and back. Reading looks up each member on its own
 * and puts a default or a clamped value where one is missing or out of range, so a failure means
 * the file could not be opened or its text is implausible. Saving refuses a manifest without a
 * source, flushes the text to a temporary file beside the target and renames that over the target.
 * A failed save leaves the Win32 last error set for the caller as well as the optional message.
 */
#include "index/engine/shard_manifest.h"

#include <windows.h>

#include <limits>

#include "common/json.h"
#include "common/unique_handle.h"

namespace quorl::index {

namespace {

void SetManifestError(std::wstring* error, const wchar_t* text) {
    if (error) *error = text;
}

// Folds any number into a valid slot index: 7 becomes 1 and -3 becomes 0.
uint8_t ClampManifestSlot(int32_t value) { return value <= 0 ? 0 : 1; }

// The whole file as text when its size is plausible for a manifest; empty otherwise.
std::wstring ReadManifestText(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return {};
    const uint64_t bytes = static_cast<uint64_t>(size.QuadPart);
    if (bytes == 0 || bytes > kMaxShardManifestBytes || bytes % 2 != 0) return {};
    std::wstring text(static_cast<size_t>(bytes / 2), L'\0');
    DWORD read = 0;
    if (!ReadFile(file, text.data(), static_cast<DWORD>(bytes), &read, nullptr) || read != bytes) return {};
    return text;
}

// The value goes in as it stands, so a string must arrive already quoted and escaped; numbers need
// neither.
void AppendManifestLine(std::wstring& text, const wchar_t* name, const std::wstring& value, bool last) {
    text += L"  \"";
    text += name;
    text += L"\":";
    text += value;
    if (!last) text += L',';
    text += L'\n';
}

}  // namespace

uint64_t JsonGetUInt64(std::wstring_view text, std::wstring_view key) {
    JsonCursor cursor(text);
    const int64_t offset = JsonFindMember(cursor, key);
    if (offset < 0) return 0;
    uint64_t value = 0;
    constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
    for (size_t i = static_cast<size_t>(offset); i < text.size(); ++i) {
        const wchar_t unit = text[i];
        // The first non-digit ends the number, so 12 followed by a comma gives 12, and -5 gives 0.
        if (unit < L'0' || unit > L'9') break;
        const uint64_t digit = static_cast<uint64_t>(unit - L'0');
        // Tested before multiplying, because the product itself could wrap. With value at
        // 1844674407370955161 a digit 5 still fits and gives the largest 64-bit number, while a
        // digit 6 returns all ones.
        if (value > (kAllOnes - digit) / 10) return kAllOnes;
        value = value * 10 + digit;
    }
    return value;
}

bool ReadShardManifest(const std::wstring& path, ShardManifest& out, std::wstring* error) {
    common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        // Asks again so that the error code is a fresh one. Only a missing file counts as a shard
        // without a manifest; a missing folder reports ERROR_PATH_NOT_FOUND and is a failure.
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
            out = ShardManifest{};
            return true;
        }
        SetManifestError(error, L"无法读取分片清单");
        return false;
    }
    const std::wstring text = ReadManifestText(file.Get());
    if (text.empty() || text.find(L'{') == std::wstring::npos) {
        SetManifestError(error, L"分片清单损坏");
        return false;
    }
    ShardManifest manifest;
    const int32_t version = JsonGetInt(text, L"version", 1);
    manifest.version = version < 1 ? 1u : static_cast<uint32_t>(version);
    manifest.generation = JsonGetUInt64(text, L"generation");
    manifest.active_built = JsonGetUInt64(text, L"active_built");
    manifest.active_wal_bytes = JsonGetUInt64(text, L"active_wal_bytes");
    manifest.active_slot = ClampManifestSlot(JsonGetInt(text, L"active_slot", 0));
    manifest.previous_slot = ClampManifestSlot(JsonGetInt(text, L"previous_slot", 1));
    manifest.active_bytes = JsonGetUInt64(text, L"active_bytes");
    manifest.active_crc64 = JsonGetUInt64(text, L"active_crc64");
    manifest.source_id = JsonGetString(text, L"source_id");
    // Assigned only here and in the missing-file case, so a failed read leaves the caller's
    // manifest as it was.
    out = std::move(manifest);
    return true;
}

std::wstring WriteShardManifest(const ShardManifest& manifest) {
    std::wstring text = L"{\n";
    // Writes the current layout version whatever manifest.version holds, so saving a manifest that
    // was read with an older number raises it.
    AppendManifestLine(text, L"version", std::to_wstring(kShardLayoutVersion), false);
    AppendManifestLine(text, L"generation", std::to_wstring(manifest.generation), false);
    AppendManifestLine(text, L"active_built", std::to_wstring(manifest.active_built), false);
    AppendManifestLine(text, L"active_wal_bytes", std::to_wstring(manifest.active_wal_bytes), false);
    AppendManifestLine(text, L"active_slot", std::to_wstring(static_cast<int>(manifest.active_slot)), false);
    AppendManifestLine(text, L"previous_slot", std::to_wstring(static_cast<int>(manifest.previous_slot)), false);
    AppendManifestLine(text, L"active_bytes", std::to_wstring(manifest.active_bytes), false);
    AppendManifestLine(text, L"active_crc64", std::to_wstring(manifest.active_crc64), false);
    std::wstring source = L"\"";
    JsonAppendEscaped(manifest.source_id, source);
    source += L'"';
    AppendManifestLine(text, L"source_id", source, true);
    text += L"}\n";
    return text;
}

bool SaveShardManifest(const std::wstring& path, const ShardManifest& manifest, std::wstring* error) {
    if (path.empty() || manifest.source_id.empty()) {
        SetManifestError(error, L"分片清单参数无效");
        // Set after the message, since assigning the string may allocate and disturb the last
        // error.
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const std::wstring temporary = path + L".tmp";
    const std::wstring text = WriteShardManifest(manifest);
    {
        // Readers are let in but a rename is not, so this handle has to be closed before the move
        // below; the inner block sees to that.
        common::UniqueFile file(CreateFileW(temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
        bool written = false;
        if (file) {
            const uint64_t bytes = static_cast<uint64_t>(text.size()) * sizeof(wchar_t);
            if (bytes >= (1ull << 32)) {
                SetLastError(ERROR_FILE_TOO_LARGE);
            } else {
                DWORD done = 0;
                // CREATE_ALWAYS leaves ERROR_ALREADY_EXISTS behind when it overwrites an old
                // temporary file. Clearing it lets a short write that reports no error show up as
                // 0, which becomes ERROR_WRITE_FAULT below.
                SetLastError(0);
                written = WriteFile(file.Get(), text.data(), static_cast<DWORD>(bytes), &done, nullptr) &&
                          done == bytes && FlushFileBuffers(file.Get());
            }
        }
        if (!written) {
            // Taken before the handle is closed and the message assigned, as either may change it.
            DWORD code = GetLastError();
            if (code == 0) code = ERROR_WRITE_FAULT;
            file.Reset();
            SetManifestError(error, L"无法创建分片清单临时文件");
            SetLastError(code);
            return false;
        }
    }
    // The data was flushed before this point, so the manifest's name does not come to refer to
    // text still waiting to be written.
    if (!MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD code = GetLastError();
        DeleteFileW(temporary.c_str());
        SetManifestError(error, L"无法发布分片清单");
        SetLastError(code);
        return false;
    }
    return true;
}

}  // namespace quorl::index
