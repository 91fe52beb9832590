// The drive list shown for the empty path. Every drive is probed on its own short-lived thread, so
// a hung network drive or an empty optical drive delays the list by at most the probe bound.

#include <windows.h>
#include <winnetwk.h>

#include <algorithm>

#include "common/worker_thread.h"
#include "core/ui_language.h"
#include "fs/drive_list_internal.h"
#include "fs/enumerate.h"

namespace quorl::fs {

namespace {

// Turns the mask of logical drives into directory rows in two passes. The first starts probes,
// which read label, sizes and lock state into a shared DriveMediaProbe, and waits for them. The
// second builds a row for every drive in the mask, with or without a probe result. A probe and the
// list build meet only in the slots guarded by the probe state's mutex, while the in-flight flags
// carry over from one build to the next. System calls for drives go through DriveSystem, and the
// public functions at the end plug in the real one.
constexpr std::chrono::milliseconds kWaitStep{25};
constexpr DWORD kLabelChars = 261;
constexpr DWORD kRemoteNameChars = 520;
constexpr DWORD kRegistryLabelBytes = 520;

std::wstring DriveRoot(wchar_t letter) { return std::wstring{letter, L':', L'\\'}; }

wchar_t DriveLetter(int index) { return static_cast<wchar_t>(L'A' + index); }

std::wstring LocalDiskText() { return ui::PickLocalized(L"本地磁盘", L"Local Disk"); }

class RealDriveSystem final : public internal::DriveSystem {
public:
    DWORD LogicalDrives() override { return GetLogicalDrives(); }

    UINT DriveType(const std::wstring& root) override { return GetDriveTypeW(root.c_str()); }

    bool VolumeLabel(const std::wstring& root, std::wstring& label, DWORD& error) override {
        wchar_t buffer[kLabelChars] = {};
        if (!GetVolumeInformationW(root.c_str(), buffer, kLabelChars - 1, nullptr, nullptr, nullptr, nullptr, 0)) {
            // Read at once, because a later system call on this thread could overwrite the error
            // that tells a locked volume from other failures.
            error = GetLastError();
            return false;
        }
        label = buffer;
        return true;
    }

    bool DiskSpace(const std::wstring& root, uint64_t& total, uint64_t& free_to_caller) override {
        ULARGE_INTEGER available{};
        ULARGE_INTEGER bytes{};
        if (!GetDiskFreeSpaceExW(root.c_str(), &available, &bytes, nullptr)) return false;
        total = bytes.QuadPart;
        free_to_caller = available.QuadPart;
        return true;
    }

    DWORD RemoteName(const std::wstring& device, std::wstring& remote) override {
        // Zeroed so that a call that writes nothing leaves an empty name; the caller decides from
        // the result code whether to use it.
        wchar_t buffer[kRemoteNameChars] = {};
        DWORD length = kRemoteNameChars;
        const DWORD result = WNetGetConnectionW(device.c_str(), buffer, &length);
        remote = buffer;
        return result;
    }

    std::wstring RegistryLabel(const std::wstring& key) override {
        wchar_t buffer[kRegistryLabelBytes / sizeof(wchar_t)] = {};
        // The size is in bytes, not characters: 520 bytes hold 260 wide characters. A value that
        // is missing, too long or not REG_SZ gives an empty label.
        DWORD bytes = kRegistryLabelBytes;
        if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), L"_LabelFromReg", RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
            ERROR_SUCCESS) {
            return {};
        }
        return buffer;
    }

    bool StartProbe(std::function<void()> body) override { return common::StartDetachedThread(std::move(body)); }
};

}  // namespace

namespace internal {

DriveSystem& SystemDrives() {
    // A static, because detached probes keep a reference to it after the list build that started
    // them has returned.
    static RealDriveSystem system;
    return system;
}

ProbeInFlightFlags& ProcessProbeFlags() {
    static ProbeInFlightFlags flags{};
    return flags;
}

std::wstring MountPointKey(const std::wstring& remote_name) {
    std::wstring key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MountPoints2\\" + remote_name;
    // Only the appended name is rewritten, so the key path keeps its own backslashes: "\\srv\docs"
    // ends the key as "##srv#docs".
    std::replace(key.end() - static_cast<std::ptrdiff_t>(remote_name.size()), key.end(), L'\\', L'#');
    return key;
}

std::wstring DriveDisplayLabelUsing(DriveSystem& system, wchar_t letter, const std::wstring& volume_label,
                                    const std::wstring& default_text) {
    if (system.DriveType(DriveRoot(letter)) == DRIVE_REMOTE) {
        std::wstring remote;
        const DWORD result = system.RemoteName(std::wstring{letter, L':'}, remote);
        // A remembered connection that is unavailable right now still knows where it points.
        if (result != NO_ERROR && result != ERROR_CONNECTION_UNAVAIL) remote.clear();
        while (remote.size() > 2 && remote.back() == L'\\') remote.pop_back();
        const size_t last = remote.rfind(L'\\');
        // Requires a server and a share. "\\srv" has its last backslash at index 1 and is turned
        // down; "\\srv\docs" has it at index 5 and gives "docs (\\srv)" when the registry holds no
        // label.
        if (remote.starts_with(L"\\\\") && last != std::wstring::npos && last >= 3 && last + 1 < remote.size()) {
            std::wstring label = system.RegistryLabel(MountPointKey(remote));
            if (!label.empty()) return label;
            return remote.substr(last + 1) + L" (" + remote.substr(0, last) + L")";
        }
    }
    // A remote drive without a usable share name ends up here too.
    return volume_label.empty() ? default_text : volume_label;
}

void ProbeDriveMediaUsing(DriveSystem& system, ProbeInFlightFlags& flags, std::shared_ptr<DriveMediaProbe> state,
                          int drive_index) {
    const std::wstring root = DriveRoot(DriveLetter(drive_index));
    // An empty removable drive must fail its query instead of asking the user for a disk.
    DWORD previous_mode = 0;
    const bool mode_set = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previous_mode) != 0;

    std::wstring label;
    DWORD error = 0;
    bool locked = false;
    if (!system.VolumeLabel(root, label, error)) {
        label.clear();
        // Only this error marks the drive as locked; after any other failure the label is just
        // empty.
        locked = error == kLockedVolumeError;
    }
    uint64_t total = 0;
    uint64_t free_to_caller = 0;
    if (!system.DiskSpace(root, total, free_to_caller)) {
        total = 0;
        free_to_caller = 0;
    }

    // Restored only if it was changed, since otherwise previous_mode is still 0 and not the
    // thread's real mode.
    if (mode_set) SetThreadErrorMode(previous_mode, nullptr);
    // The drive may be probed again as soon as its queries are done, even before the result is in.
    flags[drive_index].store(false);

    {
        std::lock_guard<std::mutex> lock(state->mutex);
        DriveMediaSlot& slot = state->slots[drive_index];
        slot.label = std::move(label);
        slot.total_bytes = total;
        slot.free_bytes = free_to_caller;
        slot.bitlocker_locked = locked;
        // Means that the probe has answered, not that its queries succeeded. A drive that failed
        // both still sets it, so the list stops waiting for it.
        slot.valid = true;
    }
    state->changed.notify_all();
}

void ListDrivesUsing(DriveSystem& system, ProbeInFlightFlags& flags, std::chrono::milliseconds bound,
                     const std::wstring& default_text, std::vector<DirEntry>& out, const std::atomic<bool>* cancel) {
    // Read once, so that probes and rows cover the same drives. A mask of 0x0C, bits 2 and 3,
    // gives C: and D:.
    const DWORD mask = system.LogicalDrives();
    auto state = std::make_shared<DriveMediaProbe>();

    std::array<bool, 26> started{};
    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        // A drive whose earlier probe still hangs costs that one parked thread, never a second.
        if (flags[i].exchange(true)) continue;
        // The shared pointer is captured by value, which keeps the state alive for a probe that
        // outlasts this call; system and flags are only referenced.
        if (!system.StartProbe([&system, &flags, state, i] { ProbeDriveMediaUsing(system, flags, state, i); })) {
            // No probe will run to clear the flag, and left set it would keep this drive from
            // being probed again.
            flags[i].store(false);
            continue;
        }
        // Only probes started here are waited for. A drive skipped above still gets its row, but
        // without sizes.
        started[i] = true;
    }

    std::array<DriveMediaSlot, 26> results;
    {
        std::unique_lock<std::mutex> lock(state->mutex);
        const auto deadline = std::chrono::steady_clock::now() + bound;
        for (;;) {
            bool all_done = true;
            for (int i = 0; i < 26; ++i) {
                if (started[i] && !state->slots[i].valid) all_done = false;
            }
            if (all_done || (cancel && cancel->load())) break;
            const auto now = std::chrono::steady_clock::now();
            if (now >= deadline) break;
            // Setting the cancel flag does not signal the condition variable, so the wait wakes at
            // least every 25 ms to look at it. With 10 ms left to the deadline it waits only 10.
            // The mutex is released meanwhile, which lets probes store their results.
            state->changed.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kWaitStep, deadline - now));
        }
        // Slots of probes that are still running stay theirs to write.
        for (int i = 0; i < 26; ++i) {
            // Copied under the lock, so the rows below are built without holding up late probes.
            if (state->slots[i].valid) results[i] = state->slots[i];
        }
    }

    for (int i = 0; i < 26; ++i) {
        if ((mask & (1u << i)) == 0) continue;
        const wchar_t letter = DriveLetter(i);
        const std::wstring root = DriveRoot(letter);
        const DriveMediaSlot& slot = results[i];
        DirEntry row;
        // Gives "Local Disk (C:)" for an unlabelled drive, or "docs (\\srv) (Z:)" for a mapped
        // one.
        row.name = DriveDisplayLabelUsing(system, letter, slot.label, default_text) + L" (" + letter + L":)";
        row.path = L"\\\\?\\" + root;
        row.attributes = FILE_ATTRIBUTE_DIRECTORY;
        row.is_directory = true;
        row.drive_type = static_cast<uint8_t>(system.DriveType(root));
        // Without an answer the size and lock fields keep the defaults of DirEntry.
        if (slot.valid) {
            row.drive_total_bytes = slot.total_bytes;
            row.drive_free_bytes = slot.free_bytes;
            row.drive_locked = slot.bitlocker_locked;
        }
        out.push_back(std::move(row));
    }
}

}  // namespace internal

// Appends to the rows already in the vector; ListDirectoryIntoUsing clears it beforehand.
// Cancelling ends the wait early but does not throw, and the rows are still added.
void ListDrives(std::vector<DirEntry>& out, const std::atomic<bool>* cancel) {
    internal::ListDrivesUsing(internal::SystemDrives(), internal::ProcessProbeFlags(), internal::kDriveProbeBound,
                              LocalDiskText(), out, cancel);
}

std::wstring DriveDisplayLabel(wchar_t letter, const std::wstring& volume_label, const std::wstring& default_text) {
    return internal::DriveDisplayLabelUsing(internal::SystemDrives(), letter, volume_label, default_text);
}

void ProbeDriveMedia(std::shared_ptr<DriveMediaProbe> state, int drive_index) {
    internal::ProbeDriveMediaUsing(internal::SystemDrives(), internal::ProcessProbeFlags(), std::move(state),
                                   drive_index);
}

}  // namespace quorl::fs
