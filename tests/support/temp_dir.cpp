/*
 * Gives tests scratch folders and raw file access through Win32. A TempDir claims a new folder
 * under the system temporary path in its constructor, and its destructor hands that path to
 * RemoveTree, which empties it from the leaves up. The byte and junction functions keep no state
 * and report failure by returning false, while the constructor throws.
 */
#include "tests/support/temp_dir.h"

#include <windows.h>
#include <winioctl.h>

#include "common/unique_handle.h"

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace quorl::test {

namespace {

// Works depth first because RemoveDirectoryW only removes an empty folder. Results are ignored, so
// an entry that cannot be deleted stays behind together with its parent folders.
void RemoveTree(const std::wstring& dir) {
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileW((dir + L"\\*").c_str(), &data));
    if (find) {
        do {
            std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            std::wstring child = dir + L"\\" + name;
            // DeleteFileW refuses a read-only file, so the attributes are reset first; `data`
            // still holds the old ones for the branch below.
            SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    RemoveDirectoryW(dir.c_str());
}

using quorl::common::UniqueFile;

}  // namespace

TempDir::TempDir() {
    // Shared by every TempDir of the process, while the process id separates programs running side
    // by side. A folder left by an earlier process with the same id only costs an attempt.
    static std::atomic<unsigned> counter{0};
    wchar_t base[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, base);
    if (n == 0 || n > MAX_PATH) throw std::runtime_error("GetTempPathW failed");
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::wstring candidate = std::wstring(base) + L"quorl-test-" + std::to_wstring(GetCurrentProcessId()) +
                                 L"-" + std::to_wstring(counter.fetch_add(1));
        if (CreateDirectoryW(candidate.c_str(), nullptr)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // With an empty path RemoveTree would search "\*", the root of the current drive.
    if (!path_.empty()) RemoveTree(path_);
}

bool WriteBytes(const std::wstring& path, const std::string& bytes) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        // Zero bytes written counts as failure, since the loop would otherwise never advance.
        if (!WriteFile(file.Get(), bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

bool ReadBytes(const std::wstring& path, std::string& bytes) {
    bytes.clear();
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid()) return false;
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) return false;
        // A successful read of zero bytes is the end of the file. After a failed read, `bytes`
        // keeps what came before it.
        if (got == 0) return true;
        bytes.append(buffer, got);
    }
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool MakeJunction(const std::wstring& link, const std::wstring& target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    common::UniqueFile handle(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle) return false;
    const std::wstring substitute = L"\\??\\" + target;
    const USHORT substitute_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
    const USHORT print_bytes = static_cast<USHORT>(target.size() * sizeof(wchar_t));
    // Mount-point reparse data: tag, lengths, then both names with their NULs.
    std::vector<BYTE> buffer(8 + 8 + substitute_bytes + 2 + print_bytes + 2, 0);
    const auto put16 = [&](size_t at, USHORT v) { std::memcpy(buffer.data() + at, &v, 2); };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    put16(4, static_cast<USHORT>(buffer.size() - 8));
    put16(8, 0);
    put16(10, substitute_bytes);
    put16(12, static_cast<USHORT>(substitute_bytes + 2));
    put16(14, print_bytes);
    std::memcpy(buffer.data() + 16, substitute.c_str(), substitute_bytes);
    std::memcpy(buffer.data() + 16 + substitute_bytes + 2, target.c_str(), print_bytes);
    DWORD returned = 0;
    return DeviceIoControl(handle.Get(), FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                           nullptr, 0, &returned, nullptr) != FALSE;
}

}  // namespace quorl::test
