#pragma once

// Ejecting a drive and disconnecting a mapped network drive, each on a detached thread of its own
// so that a slow device or server never holds up the window, and the system dialog that maps a
// network drive. The outcome of an eject or a disconnect goes straight to the window that started
// it as a DriveActionResult owned payload (common/owned_payload.h) with the message it gave; the
// handler that takes it owns it.

#include <windows.h>

#include <cstdint>
#include <string>

namespace quorl {

inline constexpr uint8_t kDriveActionEject = 0;
inline constexpr uint8_t kDriveActionDisconnect = 1;

// The answer of an eject or a network-drive disconnect.
struct DriveActionResult {
    // kDriveActionEject or kDriveActionDisconnect.
    uint8_t kind = kDriveActionEject;
    // The drive path the action was started with.
    std::wstring drive;
    // 0 when the action succeeded, else a Windows error code (2401 open files, 2404 device in use).
    uint32_t error = 0;
    // Eject only: the device or program that kept the device from being removed; may be empty.
    std::wstring veto_name;
    // Disconnect only: files on the drive are open and the disconnect was not forced; forcing it
    // may succeed.
    bool open_files = false;
};

// The system calls behind the actions, replaceable so that vetoes, open files and a cancelled
// dialog can be produced where no such device or server exists.
struct DriveActionCalls {
    // The device instance of the disk that holds the drive; 0 when none is found.
    DWORD (*find_disk)(const std::wstring& drive) = nullptr;
    // The parent node of a device node; false at the root or when it cannot be read.
    bool (*parent_of)(DWORD node, DWORD& parent) = nullptr;
    // The device node reports itself removable (CM_DEVCAP_REMOVABLE).
    bool (*removable)(DWORD node) = nullptr;
    // CM_Request_Device_EjectW on the node: its CONFIGRET, the veto type and the veto name (at most
    // 260 characters).
    DWORD (*request_eject)(DWORD node, int& veto_type, std::wstring& veto_name) = nullptr;
    // Ejects the media of an optical drive; a Windows error code.
    DWORD (*eject_media)(const std::wstring& drive) = nullptr;
    // WNetCancelConnection2W of the local name ("E:") with the profile updated; its error code.
    DWORD (*cancel_connection)(const std::wstring& local_name, bool force) = nullptr;
    // The system's map dialog for the remote path (empty for the plain one); its raw return value.
    DWORD (*connection_dialog)(HWND owner, const std::wstring& remote_path) = nullptr;
};

DriveActionCalls SystemDriveActionCalls();
// Installs calls for the whole process and returns the ones they replaced; a set with any call
// missing installs the system's calls. Actions already running keep theirs.
DriveActionCalls ReplaceDriveActionCalls(const DriveActionCalls& calls);

// "\\.\E:" for a path whose second character is ':', else empty.
std::wstring DriveDevicePath(const std::wstring& drive);

// The disk's device instance behind the drive (0 when not found).
DWORD FindDiskDeviceInstance(const std::wstring& drive);
// Removes the device that holds the drive: the nearest removable node from the disk up, else the
// disk's parent. 0, or 2 without a disk, 50 when no node can be asked, 2404 with the blocker in
// `veto_name` when the removal was vetoed, else the system's error.
uint32_t EjectDiskDevice(const std::wstring& drive, std::wstring& veto_name);
// Ejects the media (an optical drive's tray); a Windows error code.
uint32_t EjectMedia(const std::wstring& drive);

// Starts ejecting the drive of this GetDriveTypeW type on its own thread; the result is posted to
// `window` with `message`. False when no thread can start.
bool StartEjectDrive(HWND window, UINT message, const std::wstring& drive, uint8_t drive_type);
// Starts disconnecting the mapped drive ("E:" or "E:\") on its own thread, forced or not. False,
// and nothing starts, for a path without a drive letter (a UNC path) or when no thread can start.
bool StartDisconnectDrive(HWND window, UINT message, const std::wstring& drive, bool force);

// Opens the system dialog that maps a network drive, with the remote path filled in and read-only
// when one is given. 0 when a drive was mapped, 1223 (ERROR_CANCELLED) when the dialog was closed,
// else an error code.
uint32_t ShowMapDriveDialog(HWND owner, const std::wstring& remote_path);

}  // namespace quorl
