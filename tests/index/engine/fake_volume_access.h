#pragma once

// A VolumeAccess for tests: the probes answer from a table the test fills, the clocks stand
// still until the test moves them. Paths are looked up in their feed-normalized form, so case,
// '/' and long-path prefixes do not matter, as on Windows. The drives are a table too, listed by
// the program's own volume listing; the configuration is the one the test gives, or fails to load.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "index/engine/volume_access.h"

namespace quorl::index::test {

class FakeVolumeAccess final : public VolumeAccess {
public:
    // One item of the table: what the probes of its path answer.
    struct Item {
        DWORD attributes = FILE_ATTRIBUTE_NORMAL;
        uint64_t size = 0;
        uint64_t write_time = 0;  // FILETIME units
        uint64_t file_reference = 0;
    };

    // One drive of the machine: what the calls behind the volume list answer for it.
    struct Drive {
        std::wstring root;  // "E:\"
        UINT type = DRIVE_FIXED;
        std::wstring volume_name;  // the volume GUID path; empty when the drive has none
        std::wstring label;
        std::wstring file_system = L"NTFS";
        bool readable = true;  // GetVolumeInformationW succeeds
    };

    // A wall clock of 2026-12-01 and a tick count of one hour, both standing still.
    FakeVolumeAccess();

    void SetItem(const std::wstring& path, Item item);
    void RemoveItem(const std::wstring& path);
    void SetFinalPath(wchar_t drive_letter, uint64_t file_reference, std::wstring path);
    // What ListDirectory gives for the folder; a folder without a listing cannot be listed.
    void SetListing(const std::wstring& folder, std::vector<fs::DirEntry> entries);
    void SetDrives(std::vector<Drive> drives);
    // What LoadConfiguration gives; with `loads` false it fails as a damaged file does.
    void SetConfiguration(IndexConfig config, bool loads);

    void SetUnixTime(uint64_t seconds) { unix_seconds_.store(seconds); }
    void AdvanceSeconds(uint64_t seconds) {
        unix_seconds_ += seconds;
        tick_ += seconds * 1000;
    }
    void AdvanceTick(uint64_t milliseconds) { tick_ += milliseconds; }

    // How often the probes were asked.
    uint64_t ProbeCount() const { return probes_.load(); }
    // The folders ListDirectory was asked for, in the order asked, as given.
    std::vector<std::wstring> ListedFolders() const;
    uint64_t ConfigurationLoads() const { return configuration_loads_.load(); }

    uint64_t GetTickCount64() const override { return tick_.load(); }
    uint64_t UnixTimeNow() const override { return unix_seconds_.load(); }
    bool GetAttributesEx(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) const override;
    DWORD GetAttributes(const std::wstring& path) const override;
    uint64_t FileReferenceOfPath(const std::wstring& path) const override;
    std::wstring FinalPathOfFileId(wchar_t drive_letter, uint64_t file_reference) const override;
    bool ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const override;
    bool LoadConfiguration(IndexConfig& config) const override;
    std::vector<VolumeInfo> ListVolumes(const IndexConfig& config) const override;

private:
    // The item of the path, or false with ERROR_FILE_NOT_FOUND as the last error.
    bool Find(const std::wstring& path, Item& item) const;

    mutable std::mutex mutex_;
    std::map<std::wstring, Item> items_;
    std::map<std::pair<wchar_t, uint64_t>, std::wstring> final_paths_;
    std::map<std::wstring, std::vector<fs::DirEntry>> listings_;
    mutable std::vector<std::wstring> listed_;
    std::vector<Drive> drives_;
    IndexConfig configuration_;
    bool configuration_fails_ = false;
    mutable std::atomic<uint64_t> configuration_loads_{0};
    std::atomic<uint64_t> unix_seconds_;
    std::atomic<uint64_t> tick_;
    mutable std::atomic<uint64_t> probes_{0};
};

}  // namespace quorl::index::test
