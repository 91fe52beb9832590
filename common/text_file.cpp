/*
 * Moves whole UTF-8 text files between disk and wide strings, holding the full content in memory.
 * Reading fills a byte buffer and then decodes it; writing encodes first, fills a temporary file
 * beside the target and renames it as the last step. Both directions apply the same size limit,
 * and each closes its file handle by leaving an inner block before the next stage begins.
 */
#include "common/text_file.h"

#include <windows.h>

#include <vector>

#include "common/unique_handle.h"
#include "common/utf8.h"

namespace quorl {

using common::UniqueFile;

bool ReadTextFile(const std::wstring& path, std::wstring& out) {
    out.clear();
    std::vector<char> buffer;
    {
        UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        // The size is taken once: bytes appended later are not read, and a file that shrinks
        // meanwhile ends in a read of 0 bytes, which counts as failure.
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 ||
            static_cast<uint64_t>(size.QuadPart) > kMaxTextFileBytes) {
            return false;
        }
        buffer.assign(static_cast<size_t>(size.QuadPart), '\0');
        size_t done = 0;
        while (done < buffer.size()) {
            DWORD got = 0;
            DWORD want = static_cast<DWORD>(buffer.size() - done);
            if (!ReadFile(file.Get(), buffer.data() + done, want, &got, nullptr) || got == 0) return false;
            done += got;
        }
    }
    // Decoding goes into a local string, so a failed conversion leaves out as empty as it was
    // cleared above.
    std::wstring decoded;
    if (!Utf8ToWide(buffer.data(), buffer.size(), decoded)) return false;
    out = std::move(decoded);
    return true;
}

bool WriteFileAtomically(const std::wstring& target, std::wstring_view text) {
    // A cheap refusal before converting: UTF-8 needs at least one byte per UTF-16 unit, so a text
    // with too many units cannot fit.
    if (text.size() > kMaxTextFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }
    std::vector<char> bytes;
    if (!WideToUtf8(text, bytes)) {
        // The conversion leaves its own last error; make sure a caller never sees success here.
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
    }
    // The byte count needs its own check, as one unit can take three bytes: 30 Mi units of such
    // characters pass the first check but make 90 MiB.
    if (bytes.size() > kMaxTextFileBytes) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return false;
    }

    const std::wstring temp = target + L".tmp";
    // Keeps the error of the failed step, which DeleteFileW could otherwise replace.
    auto discard = [&temp]() {
        DWORD error = GetLastError();
        DeleteFileW(temp.c_str());
        SetLastError(error);
    };
    {
        UniqueFile file(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr));
        if (!file) return false;
        size_t done = 0;
        while (done < bytes.size()) {
            DWORD written = 0;
            DWORD want = static_cast<DWORD>(bytes.size() - done);
            if (!WriteFile(file.Get(), bytes.data() + done, want, &written, nullptr) || written == 0) {
                if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_WRITE_FAULT);
                // The file was opened without sharing, so the handle must be closed before discard
                // can delete it.
                file.Reset();
                discard();
                return false;
            }
            done += written;
        }
        if (!FlushFileBuffers(file.Get())) {
            file.Reset();
            discard();
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        discard();
        return false;
    }
    return true;
}

}  // namespace quorl
