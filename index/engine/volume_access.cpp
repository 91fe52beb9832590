/*
 * Puts the engine's calls to the system behind one interface: clocks, file attributes and
 * references, directory listings, configuration, volumes, rights and waits. One stateless object,
 * handed out by reference, serves every caller. Failures come back as plain values such as 0, an
 * empty string or false, and handles opened here are closed before the method returns. File
 * references are built the same way for folders and files, so they can be compared with each other
 * on one volume.
 */
#include "index/engine/volume_access.h"

#include <shlobj.h>

#include <exception>
#include <vector>

#include "common/unique_handle.h"
#include "fs/enumerate.h"
#include "index/engine/windows_volume_device.h"
#include "index/host/index_config.h"

namespace quorl::index {

namespace {

using FileHandle = quorl::common::UniqueHandle<quorl::common::FileHandleTraits>;

// A path of 259 units still fits with its terminator; from 260 on the extended form is needed.
constexpr size_t kLongPathUnits = 260;
// Counted in wide characters, so the buffer takes 64 KiB and is put on the heap.
constexpr DWORD kFinalPathBufferUnits = 32768;

// The file index of a folder, opened with no access rights so that neither sharing nor the
// folder's own permissions stand in the way; 0 when it cannot be opened or read.
uint64_t FolderReference(const std::wstring& path) {
    if (path.empty()) return 0;
    FileHandle folder(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!folder) return 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(folder.Get(), &info)) return 0;
    // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 2 and low
    // 5 give 0x200000005.
    return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
}

class WindowsVolumes final : public VolumeAccess {
public:
    uint64_t GetTickCount64() const override { return SystemClocks().GetTickCount64(); }
    uint64_t UnixTimeNow() const override { return SystemClocks().UnixTimeNow(); }

    bool GetAttributesEx(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) const override {
        return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != FALSE;
    }

    DWORD GetAttributes(const std::wstring& path) const override { return GetFileAttributesW(path.c_str()); }

    uint64_t FileReferenceOfPath(const std::wstring& path) const override {
        // The extended prefix turns off path normalization, so a long path must arrive absolute
        // and with backslashes. One that already starts with two backslashes, extended or network,
        // is left alone.
        if (path.empty()) return 0;
        // Long paths open only in their extended form; network paths keep theirs.
        const std::wstring open_path =
            path.size() >= kLongPathUnits && path.compare(0, 2, L"\\\\") != 0 ? L"\\\\?\\" + path : path;
        // Backup semantics are needed to open a directory at all. The reparse flag makes a
        // symbolic link or junction answer with its own reference, not its target's;
        // FolderReference, without that flag, follows it.
        FileHandle file(CreateFileW(open_path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (!file) return 0;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!GetFileInformationByHandle(file.Get(), &info)) return 0;
        return (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    }

    std::wstring FinalPathOfFileId(wchar_t drive_letter, uint64_t file_reference) const override {
        wchar_t device[] = L"\\\\.\\?:";
        // Index 4 is the question mark, so drive C gives \\.\C: with no trailing backslash, which
        // names the volume and not its root folder.
        device[4] = drive_letter;
        FileHandle volume(CreateFileW(device, FILE_READ_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
        if (!volume) return {};
        FILE_ID_DESCRIPTOR id{};
        id.dwSize = sizeof(id);
        id.Type = FileIdType;
        id.FileId.QuadPart = static_cast<LONGLONG>(file_reference);
        // The volume handle only tells the system which volume the id belongs to. No access rights
        // are asked for, as a handle without them is enough to query the path.
        FileHandle file(OpenFileById(volume.Get(), &id, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, FILE_FLAG_BACKUP_SEMANTICS));
        if (!file) return {};
        std::vector<wchar_t> buffer(kFinalPathBufferUnits);
        const DWORD length = GetFinalPathNameByHandleW(file.Get(), buffer.data(), kFinalPathBufferUnits, 0);
        if (length == 0 || length >= kFinalPathBufferUnits) return {};
        return std::wstring(buffer.data(), length);
    }

    bool ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const override {
        // The listing reports a folder it cannot read by throwing; to the engine such a folder
        // simply has no children, whatever the reason.
        try {
            fs::ListDirectory(path, out, nullptr);
            return true;
        } catch (const std::exception&) {
            // Drops entries added before the failure, so that a caller never sees half a listing.
            out.clear();
            return false;
        }
    }

    bool LoadConfiguration(IndexConfig& config, std::wstring* error = nullptr) const override {
        return LoadIndexConfig(config, error);
    }

    bool SaveConfiguration(const IndexConfig& config, std::wstring* error = nullptr) const override {
        return SaveIndexConfig(config, error);
    }

    std::vector<VolumeInfo> ListVolumes(const IndexConfig& config) const override {
        return ListIndexVolumes(config);
    }

    bool IsUserAdmin() const override {
        // A SID in a buffer of its own: nothing to free afterwards.
        alignas(SID) BYTE administrators[SECURITY_MAX_SID_SIZE];
        DWORD size = sizeof(administrators);
        if (!CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size)) return false;
        BOOL member = FALSE;
        // The null token stands for the calling thread's own identity. Only an enabled group
        // counts, so an administrator running without elevation gets false.
        return CheckTokenMembership(nullptr, administrators, &member) != FALSE && member != FALSE;
    }

    std::wstring ProfileFolder() const override {
        wchar_t path[MAX_PATH] = {};
        if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROFILE, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
        return path;
    }

    uint64_t RootReference(wchar_t drive_letter) const override {
        // The trailing backslash matters: C: alone would mean the current directory on that drive.
        wchar_t root[] = L"?:\\";
        root[0] = drive_letter;
        return FolderReference(root);
    }

    uint64_t IndexDirReference(const std::wstring& path) const override { return FolderReference(path); }

    std::unique_ptr<VolumeDevice> Open(wchar_t drive_letter, VolumeOpenMode mode, uint32_t& error) const override {
        return OpenWindowsVolume(drive_letter, mode, error);
    }

    DWORD WaitForAny(std::span<const HANDLE> handles, DWORD timeout_ms) const override {
        // The system accepts 1 to 64 handles in one wait. The error is set here so that callers
        // can read GetLastError after either kind of failure.
        if (handles.empty() || handles.size() > MAXIMUM_WAIT_OBJECTS) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        // FALSE ends the wait at the first signaled handle; if several are signaled, the lowest
        // index is reported, so earlier handles take precedence.
        return WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout_ms);
    }
};

}  // namespace

const VolumeAccess& WindowsVolumeAccess() {
    // Built on the first call, which the language makes safe across threads, and the reference
    // stays valid until the process exits.
    static const WindowsVolumes access;
    return access;
}

}  // namespace quorl::index
