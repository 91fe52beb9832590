#pragma once

// A VolumeAccess for tests: the probes answer from a table the test fills, the clocks stand
// still until the test moves them. Paths are looked up in their feed-normalized form, so case,
// '/' and long-path prefixes do not matter, as on Windows. The drives are a table too, listed by
// the program's own volume listing; the configuration is the one the test gives, or fails to load,
// and the records written back are kept for the test, or fail to be written.
// The volume devices are test volumes of their own: a master file table served by a reader (the
// hand-made volumes of mft_record_builder.h, an NTFS image, a file), a journal the test describes,
// enumeration and journal reads answered from queues of prepared buffers or errors, and removal
// notices the test sends. Only the drive letters the test sets up open.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/unique_handle.h"
#include "index/engine/mft_reader.h"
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

    // One answer of a control request: its error, else the bytes it returns. `returned` reports
    // another byte count than the bytes hold (the bytes are copied up to the output's size).
    struct DeviceReply {
        uint32_t error = 0;
        std::vector<unsigned char> bytes;
        std::optional<uint32_t> returned;
    };

    // One test volume: what its device answers.
    struct Volume {
        uint32_t open_error = 0;  // Open fails with it when not 0
        uint32_t volume_data_error = 0;
        NTFS_VOLUME_DATA_BUFFER volume_data{};
        // Serves ReadAt; without one every read answers ERROR_READ_FAULT.
        MftVolumeReader reader;
        // The journal: while not active, QueryJournal answers query_error.
        bool journal_active = true;
        uint32_t query_error = ERROR_JOURNAL_NOT_ACTIVE;
        uint64_t journal_id = 0;
        int64_t next_usn = 0;
        // CreateJournal answers it; when it is 0 the journal becomes active.
        uint32_t create_error = 0;
        uint64_t root_reference = 0;
        // Whether RegisterRemoval takes the callback, as it does on Windows.
        bool removal_notices = true;
        // How far each direct journal read moves the tick count on: a slow device.
        uint64_t journal_read_ms = 0;
    };

    // What one volume was asked, in order.
    struct VolumeCalls {
        std::vector<VolumeOpenMode> opens;
        uint32_t open_devices = 0;  // devices not yet destroyed
        uint32_t journal_queries = 0;
        std::vector<std::pair<uint64_t, uint64_t>> journal_creations;  // maximum size, allocation delta
        std::vector<MFT_ENUM_DATA_V0> enumerations;
        std::vector<READ_USN_JOURNAL_DATA_V0> journal_reads;  // ReadJournal and WaitJournal
        uint64_t reads = 0;                                   // ReadAt
    };

    struct VolumeState;

    // A wall clock of 2026-12-01 and a tick count of one hour, both standing still.
    FakeVolumeAccess();
    ~FakeVolumeAccess() override;

    void SetItem(const std::wstring& path, Item item);
    void RemoveItem(const std::wstring& path);
    void SetFinalPath(wchar_t drive_letter, uint64_t file_reference, std::wstring path);
    // What ListDirectory gives for the folder; a folder without a listing cannot be listed.
    void SetListing(const std::wstring& folder, std::vector<fs::DirEntry> entries);
    void SetDrives(std::vector<Drive> drives);
    // What LoadConfiguration gives; with `loads` false it fails as a damaged file does, with the
    // loader's text for one.
    void SetConfiguration(IndexConfig config, bool loads);
    // With `fails` true SaveConfiguration fails from now on as a write the system refuses does,
    // with ERROR_ACCESS_DENIED and the saver's text for it.
    void SetSaveFails(bool fails);
    // Every record SaveConfiguration was given, whether or not it was written, in order. A save
    // leaves what LoadConfiguration gives as it was.
    std::vector<IndexConfig> SavedConfigurations() const;

    // Sets up the test volume of the drive letter, or changes what it answers from now on (its
    // queues and calls are kept).
    void SetVolume(wchar_t drive_letter, Volume volume);
    // FSCTL_ENUM_USN_DATA answers these in order, then ERROR_HANDLE_EOF.
    void QueueEnumeration(wchar_t drive_letter, DeviceReply reply);
    // FSCTL_READ_USN_JOURNAL answers these in order; with none queued a direct read answers only
    // the request's start USN and a watching read waits for the next one queued.
    void QueueJournalRead(wchar_t drive_letter, DeviceReply reply);
    // Auto reset; set each time a watching read of the volume finds nothing queued and starts to
    // wait. Null for a letter without a test volume.
    HANDLE JournalWaiting(wchar_t drive_letter) const;
    // Sends the action to every removal callback registered on the volume's open devices, on the
    // calling thread, and returns when they have returned.
    void SendRemoval(wchar_t drive_letter, VolumeRemovalAction action);
    VolumeCalls Calls(wchar_t drive_letter) const;
    void SetUserAdmin(bool admin) { admin_.store(admin); }
    void SetProfileFolder(std::wstring folder);
    void SetIndexDirReference(const std::wstring& path, uint64_t reference);

    void SetUnixTime(uint64_t seconds) { unix_seconds_.store(seconds); }
    void AdvanceSeconds(uint64_t seconds) {
        unix_seconds_ += seconds;
        tick_ += seconds * 1000;
    }
    void AdvanceTick(uint64_t milliseconds) { tick_ += milliseconds; }

    // Called with the path of every probe of an item (GetAttributesEx, GetAttributes,
    // FileReferenceOfPath) on the probing thread before it is answered: the point where a test
    // stops the engine in the middle of applying changes. Null: none.
    void SetProbeHook(std::function<void(const std::wstring& path)> hook);

    // How often the probes were asked.
    uint64_t ProbeCount() const { return probes_.load(); }
    // The folders ListDirectory was asked for, in the order asked, as given.
    std::vector<std::wstring> ListedFolders() const;
    uint64_t ConfigurationLoads() const { return configuration_loads_.load(); }
    // How often the drives were listed.
    uint64_t VolumeListings() const { return volume_listings_.load(); }

    // --- The worker's waits ---------------------------------------------------------------------
    // A wait ends when one of its handles is set or when the test lets its time run out; the
    // clocks do not move by themselves, so a test moves the tick first when the time should pass.

    // One wait as the worker asked for it.
    struct WaitCall {
        std::vector<HANDLE> handles;
        DWORD timeout_ms = 0;
        bool failed = false;  // ended at once by FailWaits
    };
    // The wait in progress and the next ones, `count` in all, end with WAIT_TIMEOUT.
    void ExpireWaits(uint32_t count);
    // The next `count` waits to begin fail at once with ERROR_INVALID_HANDLE, as a wait holding a
    // closed handle does.
    void FailWaits(uint32_t count);
    // Blocks until `count` waits have begun since the access was made and one is in progress: the
    // worker has ended its pass and waits. The number of waits begun, or 0 when that did not
    // happen within the failure bound.
    size_t AwaitIdle(size_t count) const;
    // Blocks until `count` waits have begun and none is in progress; false when that did not
    // happen within the failure bound.
    bool AwaitWaitEnded(size_t count) const;
    std::vector<WaitCall> Waits() const;

    uint64_t GetTickCount64() const override { return tick_.load(); }
    uint64_t UnixTimeNow() const override { return unix_seconds_.load(); }
    bool GetAttributesEx(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA& data) const override;
    DWORD GetAttributes(const std::wstring& path) const override;
    uint64_t FileReferenceOfPath(const std::wstring& path) const override;
    std::wstring FinalPathOfFileId(wchar_t drive_letter, uint64_t file_reference) const override;
    bool ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const override;
    bool LoadConfiguration(IndexConfig& config, std::wstring* error = nullptr) const override;
    bool SaveConfiguration(const IndexConfig& config, std::wstring* error = nullptr) const override;
    std::vector<VolumeInfo> ListVolumes(const IndexConfig& config) const override;
    bool IsUserAdmin() const override { return admin_.load(); }
    std::wstring ProfileFolder() const override;
    uint64_t RootReference(wchar_t drive_letter) const override;
    uint64_t IndexDirReference(const std::wstring& path) const override;
    std::unique_ptr<VolumeDevice> Open(wchar_t drive_letter, VolumeOpenMode mode, uint32_t& error) const override;
    // Holds the handles and, in the last place when they fill a whole wait, an event of its own
    // that ExpireWaits sets.
    DWORD WaitForAny(std::span<const HANDLE> handles, DWORD timeout_ms) const override;

private:
    std::shared_ptr<VolumeState> FindVolume(wchar_t drive_letter) const;

    // The item of the path, or false with ERROR_FILE_NOT_FOUND as the last error.
    bool Find(const std::wstring& path, Item& item) const;

    mutable std::mutex mutex_;
    std::map<std::wstring, Item> items_;
    std::function<void(const std::wstring& path)> probe_hook_;
    std::map<std::pair<wchar_t, uint64_t>, std::wstring> final_paths_;
    std::map<std::wstring, std::vector<fs::DirEntry>> listings_;
    mutable std::vector<std::wstring> listed_;
    std::vector<Drive> drives_;
    IndexConfig configuration_;
    bool configuration_fails_ = false;
    bool save_fails_ = false;
    mutable std::vector<IndexConfig> saved_configurations_;
    mutable std::atomic<uint64_t> configuration_loads_{0};
    mutable std::atomic<uint64_t> volume_listings_{0};
    std::atomic<uint64_t> unix_seconds_;
    std::atomic<uint64_t> tick_;
    mutable std::atomic<uint64_t> probes_{0};
    std::map<wchar_t, std::shared_ptr<VolumeState>> volumes_;
    std::map<std::wstring, uint64_t> index_dir_references_;
    std::wstring profile_folder_;
    std::atomic<bool> admin_{true};

    mutable std::mutex wait_mutex_;
    mutable std::condition_variable waits_changed_;
    mutable std::vector<WaitCall> waits_;
    mutable uint32_t expirations_ = 0;
    mutable uint32_t failures_ = 0;
    mutable bool in_wait_ = false;
    common::UniqueKernelHandle expired_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
};

}  // namespace quorl::index::test
