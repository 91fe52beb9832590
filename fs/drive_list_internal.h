#pragma once

// The drive list's system calls sit behind one small interface so that the logic above them (probe
// threads, the two-second bound, the in-flight flags, labels of mapped drives, locked volumes) runs
// against a fake; the real calls live in drive_list.cpp only.

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/enumerate.h"

namespace quorl::fs::internal {

// FVE_E_LOCKED_VOLUME, the last error of a volume query on a drive that BitLocker keeps locked.
constexpr DWORD kLockedVolumeError = 0x80310000;

// How long a drive list waits for its probes.
constexpr std::chrono::milliseconds kDriveProbeBound{2000};

class DriveSystem {
public:
    virtual ~DriveSystem() = default;
    // GetLogicalDrives: bit 0 is A:.
    virtual DWORD LogicalDrives() = 0;
    // GetDriveTypeW of a root such as "C:\".
    virtual UINT DriveType(const std::wstring& root) = 0;
    // GetVolumeInformationW: true with the label, or false with the last error.
    virtual bool VolumeLabel(const std::wstring& root, std::wstring& label, DWORD& error) = 0;
    // GetDiskFreeSpaceExW: the total bytes and the bytes free to the caller.
    virtual bool DiskSpace(const std::wstring& root, uint64_t& total, uint64_t& free_to_caller) = 0;
    // WNetGetConnectionW of a device such as "Z:": its result code and whatever remote name it gave.
    virtual DWORD RemoteName(const std::wstring& device, std::wstring& remote) = 0;
    // The REG_SZ value "_LabelFromReg" under HKEY_CURRENT_USER\key, empty when absent.
    virtual std::wstring RegistryLabel(const std::wstring& key) = 0;
    // Runs `body` on a detached thread; false when no thread could be started.
    virtual bool StartProbe(std::function<void()> body) = 0;
};

// One flag per drive letter, set while a probe of that drive is running.
using ProbeInFlightFlags = std::array<std::atomic<bool>, 26>;

// The real system calls, and the process-wide flags shared by every window's drive lists.
DriveSystem& SystemDrives();
ProbeInFlightFlags& ProcessProbeFlags();

// ListDrives against a given system, flag set, wait bound and default label.
void ListDrivesUsing(DriveSystem& system, ProbeInFlightFlags& flags, std::chrono::milliseconds bound,
                     const std::wstring& default_text, std::vector<DirEntry>& out, const std::atomic<bool>* cancel);

// ProbeDriveMedia against a given system and flag set. Both must outlive the probe.
void ProbeDriveMediaUsing(DriveSystem& system, ProbeInFlightFlags& flags, std::shared_ptr<DriveMediaProbe> state,
                          int drive_index);

// DriveDisplayLabel against a given system.
std::wstring DriveDisplayLabelUsing(DriveSystem& system, wchar_t letter, const std::wstring& volume_label,
                                    const std::wstring& default_text);

// The key under HKEY_CURRENT_USER that holds the label of a mapped share ("\\srv\docs").
std::wstring MountPointKey(const std::wstring& remote_name);

}  // namespace quorl::fs::internal
