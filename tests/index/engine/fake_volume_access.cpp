#include "tests/index/engine/fake_volume_access.h"

#include <cwctype>

#include "index/engine/feed_paths.h"

namespace quorl::index::test {

namespace {

constexpr uint64_t kFakeStartUnixSeconds = 1796083200;  // 2026-12-01 00:00 UTC
constexpr uint64_t kFakeStartTick = 3600000;

}  // namespace

FakeVolumeAccess::FakeVolumeAccess() : unix_seconds_(kFakeStartUnixSeconds), tick_(kFakeStartTick) {}

void FakeVolumeAccess::SetItem(const std::wstring& path, Item item) {
    std::lock_guard lock(mutex_);
    items_[NormalizeFeedPath(path)] = item;
}

void FakeVolumeAccess::RemoveItem(const std::wstring& path) {
    std::lock_guard lock(mutex_);
    items_.erase(NormalizeFeedPath(path));
}

void FakeVolumeAccess::SetFinalPath(wchar_t drive_letter, uint64_t file_reference, std::wstring path) {
    std::lock_guard lock(mutex_);
    final_paths_[{static_cast<wchar_t>(std::towupper(drive_letter)), file_reference}] = std::move(path);
}

void FakeVolumeAccess::SetListing(const std::wstring& folder, std::vector<fs::DirEntry> entries) {
    std::lock_guard lock(mutex_);
    listings_[NormalizeFeedPath(folder)] = std::move(entries);
}

std::vector<std::wstring> FakeVolumeAccess::ListedFolders() const {
    std::lock_guard lock(mutex_);
    return listed_;
}

bool FakeVolumeAccess::Find(const std::wstring& path, Item& item) const {
    ++probes_;
    std::lock_guard lock(mutex_);
    const auto found = path.empty() ? items_.end() : items_.find(NormalizeFeedPath(path));
    if (found == items_.end()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    item = found->second;
    return true;
}

bool FakeVolumeAccess::GetAttributesEx(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) const {
    Item item;
    if (!Find(path, item)) return false;
    data = {};
    data.dwFileAttributes = item.attributes;
    data.nFileSizeHigh = static_cast<DWORD>(item.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(item.size);
    data.ftLastWriteTime.dwHighDateTime = static_cast<DWORD>(item.write_time >> 32);
    data.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(item.write_time);
    return true;
}

DWORD FakeVolumeAccess::GetAttributes(const std::wstring& path) const {
    Item item;
    return Find(path, item) ? item.attributes : INVALID_FILE_ATTRIBUTES;
}

uint64_t FakeVolumeAccess::FileReferenceOfPath(const std::wstring& path) const {
    Item item;
    return Find(path, item) ? item.file_reference : 0;
}

std::wstring FakeVolumeAccess::FinalPathOfFileId(wchar_t drive_letter, uint64_t file_reference) const {
    ++probes_;
    std::lock_guard lock(mutex_);
    const auto found = final_paths_.find({static_cast<wchar_t>(std::towupper(drive_letter)), file_reference});
    return found == final_paths_.end() ? std::wstring() : found->second;
}

bool FakeVolumeAccess::ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const {
    std::lock_guard lock(mutex_);
    listed_.push_back(path);
    out.clear();
    const auto found = listings_.find(NormalizeFeedPath(path));
    if (found == listings_.end()) return false;
    out = found->second;
    return true;
}


void FakeVolumeAccess::SetDrives(std::vector<Drive> drives) {
    std::lock_guard lock(mutex_);
    drives_ = std::move(drives);
}

void FakeVolumeAccess::SetConfiguration(IndexConfig config, bool loads) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(config);
    configuration_fails_ = !loads;
}

bool FakeVolumeAccess::LoadConfiguration(IndexConfig& config) const {
    ++configuration_loads_;
    std::lock_guard lock(mutex_);
    if (configuration_fails_) {
        config.load_failed = true;
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    config = configuration_;
    return true;
}

std::vector<VolumeInfo> FakeVolumeAccess::ListVolumes(const IndexConfig& config) const {
    std::vector<Drive> drives;
    {
        std::lock_guard lock(mutex_);
        drives = drives_;
    }
    const auto find = [&drives](const std::wstring& root) -> const Drive* {
        for (const Drive& drive : drives) {
            if (drive.root == root) return &drive;
        }
        return nullptr;
    };
    VolumeProbe probe;
    probe.driveStrings = [&drives](std::vector<std::wstring>& roots) {
        for (const Drive& drive : drives) roots.push_back(drive.root);
        return true;
    };
    probe.driveType = [&find](const std::wstring& root) { return find(root)->type; };
    probe.volumeName = [&find](const std::wstring& root, std::wstring& name) {
        name = find(root)->volume_name;
        return !name.empty();
    };
    probe.volumeInformation = [&find](const std::wstring& root, std::wstring& label, std::wstring& file_system) {
        const Drive* drive = find(root);
        label = drive->label;
        file_system = drive->file_system;
        return drive->readable;
    };
    return ListIndexVolumes(config, probe);
}

}  // namespace quorl::index::test
