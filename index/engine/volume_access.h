#pragma once

// What the engine's update paths ask of the live file system, the machine's drives and the
// configuration file, and its clocks, behind one interface. The engine is given one when it is
// made; the Windows one answers from the disk, a test's answers from a table, so change handling
// and the volume list are tested without touching a volume or the machine's configuration.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "app/index_clients/index_volumes.h"
#include "index/engine/clocks.h"
#include "index/engine/volume_device.h"

namespace quorl::index {

class VolumeAccess : public Clocks {
public:
    // GetFileAttributesExW with GetFileExInfoStandard: false, with the thread's last error set,
    // when the path cannot be read.
    virtual bool GetAttributesEx(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) const = 0;
    // GetFileAttributesW: INVALID_FILE_ATTRIBUTES, with the last error set, on failure.
    virtual DWORD GetAttributes(const std::wstring& path) const = 0;
    // The file reference of what the path names now (the link itself for a reparse point); 0
    // when the path is empty or cannot be opened.
    virtual uint64_t FileReferenceOfPath(const std::wstring& path) const = 0;
    // The path Windows gives the file of that reference on the volume of the drive letter, in
    // its "\\?\" form; empty when the volume or the file cannot be opened or the path is longer
    // than 32767 units.
    virtual std::wstring FinalPathOfFileId(wchar_t drive_letter, uint64_t file_reference) const = 0;
    // Replaces `out` with the folder's entries ("." and ".." left out), as quorl::fs::ListDirectory
    // lists them; false, with `out` to be discarded, when the folder cannot be listed.
    virtual bool ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const = 0;
    // The saved index configuration (LoadIndexConfig): false, with the record marked as failed and
    // the thread's last error set, when the file exists but cannot be read or parsed; the text
    // shown for the failure goes to `error` when it is not null.
    virtual bool LoadConfiguration(IndexConfig& config, std::wstring* error = nullptr) const = 0;
    // Writes the configuration back (SaveIndexConfig): false, with the thread's last error set and
    // the text shown for the failure in `error` when it is not null, when the file was not written;
    // it then holds what it held before.
    virtual bool SaveConfiguration(const IndexConfig& config, std::wstring* error = nullptr) const = 0;
    // The present fixed and removable drives with the state the configuration gives each
    // (ListIndexVolumes); empty when the drives cannot be enumerated.
    virtual std::vector<VolumeInfo> ListVolumes(const IndexConfig& config) const = 0;

    // --- The volumes themselves -----------------------------------------------------------------

    // Whether the process is a member of BUILTIN\Administrators, without which no volume device
    // opens.
    virtual bool IsUserAdmin() const = 0;
    // The user's profile folder (CSIDL_PROFILE); empty when the shell cannot name it.
    virtual std::wstring ProfileFolder() const = 0;
    // The file reference of the volume's root folder ("C:\"); 0 when it cannot be opened or read.
    virtual uint64_t RootReference(wchar_t drive_letter) const = 0;
    // The file reference of the index directory, the folder itself even when it is a reparse
    // point; 0 when the path is empty or cannot be opened.
    virtual uint64_t IndexDirReference(const std::wstring& path) const = 0;
    // Opens the volume device "\\.\X:". Null, with the open's error in `error`, when it cannot be
    // opened.
    virtual std::unique_ptr<VolumeDevice> Open(wchar_t drive_letter, VolumeOpenMode mode, uint32_t& error) const = 0;

    // --- The worker's wait ----------------------------------------------------------------------

    // WaitForMultipleObjects for any one of at most MAXIMUM_WAIT_OBJECTS handles, for at most
    // `timeout_ms`: WAIT_OBJECT_0 plus the index of the handle that was set, WAIT_TIMEOUT, or
    // WAIT_FAILED with the thread's last error set.
    virtual DWORD WaitForAny(std::span<const HANDLE> handles, DWORD timeout_ms) const = 0;
};

// The live file system and the system clocks; one object for the process, safe from every thread.
const VolumeAccess& WindowsVolumeAccess();

}  // namespace quorl::index
