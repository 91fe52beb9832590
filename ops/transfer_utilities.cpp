/*
 * Works on single items of a transfer: it prepares target folders, recreates links without
 * following them, hashes a file, and turns system codes and paths into text for the user. The
 * steps that can fail return false and put the reason into the caller's message; a cancelled hash
 * also returns false but leaves the message as it was.
 */
#include "ops/transfer_utilities.h"

#include <bcrypt.h>
#include <winioctl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "common/unique_handle.h"
#include "core/ui_language.h"

namespace quorl::ops {

namespace {

// The largest reparse data a file can hold.
constexpr DWORD kReparseBufferBytes = 16 * 1024;
constexpr DWORD kHashReadBytes = 1024 * 1024;

struct AlgorithmCloser {
    void operator()(void* algorithm) const { BCryptCloseAlgorithmProvider(static_cast<BCRYPT_ALG_HANDLE>(algorithm), 0); }
};
struct HashDestroyer {
    void operator()(void* hash) const { BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(hash)); }
};
using UniqueAlgorithm = std::unique_ptr<void, AlgorithmCloser>;
using UniqueHash = std::unique_ptr<void, HashDestroyer>;

std::wstring FolderFailure(const std::wstring& path, const std::wstring& reason) {
    return ui::PickLocalized(L"无法创建目标目录：", L"Could not create the destination folder: ") + path + L" | " + reason;
}

// Reads the thread's last error, so it must run before another system call, such as the closing of
// a handle, can replace it.
std::wstring LastErrorText() { return SystemErrorText(static_cast<int32_t>(GetLastError())); }

}  // namespace

bool IsVolumeRoot(const std::wstring& given) {
    std::wstring path = given;
    while (path.size() >= 2 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    // After "C:\" has lost its backslash "C:" remains; a lone "\" stays and is no root.
    if (path.size() < 2) return false;
    // At most one separator means a server, or a server with its share: "server\share" passes,
    // "server\share\dir" does not.
    auto atMostOneSeparator = [](std::wstring_view rest) {
        return !rest.empty() && std::count(rest.begin(), rest.end(), L'\\') <= 1;
    };
    // The longest prefix is tested first, since the shorter ones below match it too.
    if (path.starts_with(L"\\\\?\\UNC\\")) return atMostOneSeparator(std::wstring_view(path).substr(8));
    // "\\?\C:" has six characters, with the colon at index 5.
    if (path.starts_with(L"\\\\?\\")) return path.size() == 6 && path[5] == L':';
    if (path.starts_with(L"\\\\")) return atMostOneSeparator(std::wstring_view(path).substr(2));
    return path.size() == 2 && path[1] == L':';
}

bool EnsureFolder(const std::wstring& path, std::wstring& message) {
    // There is nothing to create for a root, so it is accepted without a look at the disk.
    if (path.empty() || IsVolumeRoot(path)) return true;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        std::error_code error;
        // Creates missing parents too. Success is read from `error`, because the return value is
        // also false when the folder already exists.
        std::filesystem::create_directories(std::filesystem::path(path), error);
        if (!error) return true;
        message = FolderFailure(path, SystemErrorText(error.value()));
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return true;
    message = FolderFailure(path, ui::PickLocalized(L"目标已存在且不是文件夹", L"The target exists and is not a folder"));
    return false;
}

// Copies the link itself: reads its reparse data, creates an empty file or folder, writes the data
// into it, then sets times and attributes. When the data cannot be written, the empty item is
// removed again.
bool CopyReparsePoint(const TransferEntry& entry, std::wstring& message) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // FILE_FLAG_OPEN_REPARSE_POINT opens the link instead of what it points to;
    // FILE_FLAG_BACKUP_SEMANTICS is needed to open a folder at all.
    constexpr DWORD kLinkFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
    std::vector<uint8_t> data(kReparseBufferBytes);
    DWORD length = 0;
    {
        common::UniqueFile source(
            CreateFileW(entry.source.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, kLinkFlags, nullptr));
        if (!source) {
            message = LastErrorText() + L" | " + entry.source;
            return false;
        }
        if (!DeviceIoControl(source.Get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data.data(),
                             static_cast<DWORD>(data.size()), &length, nullptr)) {
            message = LastErrorText() + L" | " + entry.source;
            return false;
        }
    }
    // Both ways of creating fail when the target exists, so the cleanup further down removes only
    // an item made here.
    if (entry.isFolder) {
        if (!CreateDirectoryW(entry.target.c_str(), nullptr)) {
            message = LastErrorText() + L" | " + entry.target;
            return false;
        }
    } else {
        common::UniqueFile made(
            CreateFileW(entry.target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made) {
            message = LastErrorText() + L" | " + entry.target;
            return false;
        }
    }
    bool linked = false;
    {
        // The handle that created the file is closed by now; it shared nothing and would have
        // blocked this second open.
        common::UniqueFile target(
            CreateFileW(entry.target.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, kLinkFlags, nullptr));
        DWORD returned = 0;
        // The system expects just the bytes that were read, so `length` is passed and not the
        // buffer's size.
        if (target && DeviceIoControl(target.Get(), FSCTL_SET_REPARSE_POINT, data.data(), length, nullptr, 0,
                                      &returned, nullptr)) {
            SetFileTime(target.Get(), &entry.creationTime, &entry.lastAccessTime, &entry.lastWriteTime);
            linked = true;
        } else {
            message = LastErrorText() + L" | " + entry.target;
        }
    }
    // Done after the handle's block, since a deleted item can linger until its last handle closes.
    if (!linked) {
        if (entry.isFolder) {
            RemoveDirectoryW(entry.target.c_str());
        } else {
            DeleteFileW(entry.target.c_str());
        }
        return false;
    }
    // Attributes go last, because a read-only file could not be opened for writing above.
    // SetFileAttributesW cannot set the folder and reparse bits; when the mask leaves nothing,
    // FILE_ATTRIBUTE_NORMAL stands in.
    const DWORD kept = entry.attributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    SetFileAttributesW(entry.target.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    return true;
}

// Only computes the digest; comparing it is left to the caller, who may use `digest` only when the
// result is true.
bool VerifyCopySha256(const std::wstring& path, const std::atomic<bool>* cancel, const std::function<void()>& pauseHook,
                      std::array<uint8_t, 32>& digest, std::wstring& message) {
    const std::wstring initFailure =
        ui::PickLocalized(L"无法初始化 SHA-256 校验", L"Could not initialize SHA-256 verification");
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        message = initFailure;
        return false;
    }
    // Declaration order matters: on return the hash is destroyed first, then its object buffer,
    // then the provider.
    const UniqueAlgorithm algorithm(opened);
    DWORD objectLength = 0;
    DWORD digestLength = 0;
    ULONG got = 0;
    // The hash object lives in memory supplied here, so its size is asked for first. The digest
    // must be 32 bytes to fill the array.
    if (!BCRYPT_SUCCESS(BCryptGetProperty(opened, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&objectLength),
                                          sizeof(objectLength), &got, 0)) ||
        !BCRYPT_SUCCESS(BCryptGetProperty(opened, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&digestLength),
                                          sizeof(digestLength), &got, 0)) ||
        digestLength != digest.size()) {
        message = initFailure;
        return false;
    }
    std::vector<uint8_t> object(objectLength, 0);
    BCRYPT_HASH_HANDLE created = nullptr;
    if (!BCRYPT_SUCCESS(BCryptCreateHash(opened, &created, object.data(), objectLength, nullptr, 0, 0))) {
        message = initFailure;
        return false;
    }
    const UniqueHash hash(created);

    auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    bool failed = false;
    bool stopped = false;
    DWORD lastError = 0;
    {
        common::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            failed = true;
            lastError = GetLastError();
        }
        std::vector<uint8_t> buffer(file ? kHashReadBytes : 0);
        while (file) {
            if (cancelled()) { stopped = true; break; }
            // The hook may block for a long pause, so cancel is checked both before and after it.
            if (pauseHook) pauseHook();
            if (cancelled()) { stopped = true; break; }
            DWORD read = 0;
            if (!ReadFile(file.Get(), buffer.data(), kHashReadBytes, &read, nullptr)) {
                failed = true;
                lastError = GetLastError();
                break;
            }
            if (read == 0) break;
            if (!BCRYPT_SUCCESS(BCryptHashData(created, buffer.data(), read, 0))) {
                failed = true;
                break;
            }
        }
    }
    if (!failed && !stopped &&
        !BCRYPT_SUCCESS(BCryptFinishHash(created, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        failed = true;
    }
    // A cancel adds no message, which lets a caller that passed an empty one tell it from a
    // failure.
    if (stopped && !failed) return false;
    if (failed) {
        if (message.empty()) message = SystemErrorText(static_cast<int32_t>(lastError)) + L" | " + path;
        return false;
    }
    return true;
}

std::wstring SystemMessageText(uint32_t code) {
    wchar_t* buffer = nullptr;
    // Inserts are ignored because no arguments are passed for placeholders such as %1. An unknown
    // code gives length 0 and so an empty text.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = length != 0 && buffer != nullptr ? std::wstring(buffer, length) : std::wstring();
    // FormatMessageW allocated the buffer, so it is released with LocalFree once the text is
    // copied.
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    return text;
}

std::wstring SystemErrorText(int32_t code) {
    std::wstring text = SystemMessageText(static_cast<uint32_t>(code));
    if (text.empty()) return ui::PickLocalized(L"文件操作失败", L"File operation failed");
    return text;
}

std::wstring DisplayPath(const std::wstring& path) {
    // Tested before the shorter prefix, which would turn "\\?\UNC\server\share" into
    // "UNC\server\share" instead of "\\server\share".
    if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
    if (path.starts_with(L"\\\\?\\")) return path.substr(4);
    return path;
}

}  // namespace quorl::ops
