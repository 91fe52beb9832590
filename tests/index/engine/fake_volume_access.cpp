/*
 * Answers volume, file, configuration and wait requests from memory, so that a test decides each
 * result. The access keeps its tables under one mutex and its waits under another, while each
 * drive letter has a state with its own mutex, shared by the access, the devices opened on it and
 * their removal registrations. Setters fill the tables and queues, the overridden calls look them
 * up or take from them, and many calls are recorded for the test to read back. A drive letter
 * needs SetVolume before anything can be queued for it or opened on it. Test code that is called
 * back runs with no mutex held, so it may use the access again.
 */
#include "tests/index/engine/fake_volume_access.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <cwctype>
#include <utility>

#include "index/engine/feed_paths.h"

namespace quorl::index::test {

namespace {

constexpr uint64_t kFakeStartUnixSeconds = 1796083200;  // 2026-12-01 00:00 UTC
constexpr uint64_t kFakeStartTick = 3600000;
// Only a failing test waits this long for the worker to reach a wait.
constexpr uint64_t kFakeWaitFailureBoundMs = 30000;

}  // namespace

FakeVolumeAccess::FakeVolumeAccess() : unix_seconds_(kFakeStartUnixSeconds), tick_(kFakeStartTick) {}

FakeVolumeAccess::~FakeVolumeAccess() = default;

// Held by shared pointer, so a device or a registration keeps the state alive for itself. The
// mutex guards the fields that change; the two event handles stay the same for the life of the
// state, which lets a watching read wait on them without the mutex.
struct FakeVolumeAccess::VolumeState {
    std::mutex mutex;
    Volume volume;
    VolumeCalls calls;
    std::deque<DeviceReply> enumerations;
    std::deque<DeviceReply> journal_reads;
    // Manual reset, set while a journal read is queued: what a watching read waits for.
    common::UniqueKernelHandle journal_ready{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Auto reset, set when a watching read starts to wait.
    common::UniqueKernelHandle journal_waiting{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    // The access's tick count, which slow journal reads move on.
    std::atomic<uint64_t>* tick = nullptr;
    // The removal callbacks registered, by registration number, and the notices being delivered.
    std::map<uint64_t, VolumeRemovalCallback> removal_callbacks;
    // Numbers only go up, so an ended registration's number is not given out again, and the map
    // delivers a notice in the order of registration.
    uint64_t next_registration = 1;
    // Counts the SendRemoval calls in progress, not the single callbacks.
    uint32_t removals_in_flight = 0;
    std::condition_variable removals_done;
};

namespace {

using VolumeState = FakeVolumeAccess::VolumeState;
using DeviceReply = FakeVolumeAccess::DeviceReply;

// Copies a prepared answer into the caller's output as the device would have written it.
uint32_t Answer(const DeviceReply& reply, void* output, uint32_t capacity, uint32_t& returned) {
    // Set before the error check, so a failed request reports no bytes.
    returned = 0;
    if (reply.error != 0) return reply.error;
    // Bytes beyond the capacity are dropped without an error: a reply of 100 bytes into an output
    // of 64 copies 64 and reports 64, unless the reply sets `returned`, say to 80, and then 80 is
    // reported.
    const size_t copied = std::min<size_t>(reply.bytes.size(), capacity);
    if (copied != 0) std::memcpy(output, reply.bytes.data(), copied);
    returned = reply.returned.value_or(static_cast<uint32_t>(copied));
    return 0;
}

// Keeps one callback in the volume's table for as long as it lives. Its destructor must not run
// inside a removal callback: the send that called it still counts as in flight, so the wait would
// not end.
class FakeRemovalRegistration final : public VolumeRemovalRegistration {
public:
    FakeRemovalRegistration(std::shared_ptr<VolumeState> state, uint64_t number)
        : state_(std::move(state)), number_(number) {}
    // Like the system's unregistration, waits until no notice is being delivered.
    ~FakeRemovalRegistration() override {
        std::unique_lock lock(state_->mutex);
        // Erased before the wait, so a later SendRemoval no longer picks the callback up. One that
        // has already copied it may still call it, which is why the wait follows. The wait
        // releases the mutex, so that send can finish.
        state_->removal_callbacks.erase(number_);
        state_->removals_done.wait(lock, [this] { return state_->removals_in_flight == 0; });
    }

private:
    std::shared_ptr<VolumeState> state_;
    uint64_t number_;
};

// Works on the shared state and keeps only the open mode for itself. Devices opened on the same
// letter therefore take from the same queues, and a reply taken by one is gone for the others.
class FakeVolumeDevice final : public VolumeDevice {
public:
    FakeVolumeDevice(std::shared_ptr<VolumeState> state, VolumeOpenMode mode) : state_(std::move(state)), mode_(mode) {}
    ~FakeVolumeDevice() override {
        std::lock_guard lock(state_->mutex);
        // Undoes the increment made in Open; the constructor does not count.
        --state_->calls.open_devices;
    }

    // On an error the caller's data is left untouched.
    uint32_t GetNtfsVolumeData(NTFS_VOLUME_DATA_BUFFER& data) override {
        std::lock_guard lock(state_->mutex);
        if (state_->volume.volume_data_error != 0) return state_->volume.volume_data_error;
        data = state_->volume.volume_data;
        return 0;
    }

    uint32_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        MftVolumeReader reader;
        {
            std::lock_guard lock(state_->mutex);
            ++state_->calls.reads;
            // Copied under the lock, so SetVolume can replace the volume's reader while this copy
            // is still running. The read is counted above even when there is no reader.
            reader = state_->volume.reader;
        }
        // The reader runs outside the lock: a test's reader may stop the engine or queue answers.
        if (!reader) return ERROR_READ_FAULT;
        return reader(offset, buffer, length) ? 0 : ERROR_READ_FAULT;
    }

    uint32_t QueryJournal(USN_JOURNAL_DATA_V0& data) override {
        std::lock_guard lock(state_->mutex);
        ++state_->calls.journal_queries;
        const FakeVolumeAccess::Volume& volume = state_->volume;
        if (!volume.journal_active) return volume.query_error;
        // The fields not set below stay zero, FirstUsn and LowestValidUsn among them, so any start
        // position from 0 up is within the journal's reported range.
        data = {};
        data.UsnJournalID = volume.journal_id;
        data.NextUsn = volume.next_usn;
        // These sizes are fixed, 32 MiB and 4 MiB; what CreateJournal was asked for is recorded
        // but does not show up here.
        data.MaximumSize = 0x2000000;
        data.AllocationDelta = 0x400000;
        return 0;
    }

    uint32_t CreateJournal(uint64_t maximum_size, uint64_t allocation_delta) override {
        std::lock_guard lock(state_->mutex);
        // Recorded before the error check, so a refused creation shows up in the calls too.
        state_->calls.journal_creations.emplace_back(maximum_size, allocation_delta);
        if (state_->volume.create_error != 0) return state_->volume.create_error;
        // From here on QueryJournal succeeds, with the journal_id and next_usn the test gave the
        // volume. A later SetVolume replaces this flag along with the rest of the volume.
        state_->volume.journal_active = true;
        return 0;
    }

    uint32_t EnumUsnData(const MFT_ENUM_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned) override {
        std::lock_guard lock(state_->mutex);
        // The request that meets the end of the queue is recorded as well, so a full pass over two
        // queued replies leaves three entries.
        state_->calls.enumerations.push_back(input);
        if (state_->enumerations.empty()) {
            returned = 0;
            return ERROR_HANDLE_EOF;
        }
        const DeviceReply reply = std::move(state_->enumerations.front());
        state_->enumerations.pop_front();
        return Answer(reply, output, capacity, returned);
    }

    // Does not block and does not look at the open mode. The time a slow device takes is added to
    // the tick count whether or not a reply is queued.
    uint32_t ReadJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned) override {
        std::lock_guard lock(state_->mutex);
        state_->calls.journal_reads.push_back(input);
        if (state_->tick != nullptr) *state_->tick += state_->volume.journal_read_ms;
        if (state_->journal_reads.empty()) {
            // Nothing new: the journal answers the position it was asked from.
            DeviceReply nothing;
            // The output of this request starts with the next USN, followed by the records. Eight
            // bytes alone mean no records: a request from USN 4096 gets 4096 back and can be
            // repeated from there.
            nothing.bytes.resize(sizeof(int64_t));
            std::memcpy(nothing.bytes.data(), &input.StartUsn, sizeof(int64_t));
            return Answer(nothing, output, capacity, returned);
        }
        return TakeJournalRead(output, capacity, returned);
    }

    // Blocks until a reply is queued or an interrupt is set. A queued reply goes first: the queue
    // is looked at before each wait, so an interrupt that is already set is noticed only once the
    // queue is empty.
    uint32_t WaitJournal(const READ_USN_JOURNAL_DATA_V0& input, void* output, uint32_t capacity,
                         uint32_t& returned, std::span<const HANDLE> interrupts, size_t& interrupted) override {
        returned = 0;
        // One past the last index means that no interrupt ended the read; the other ways out leave
        // it so.
        interrupted = interrupts.size();
        if (mode_ != VolumeOpenMode::Watch) return ERROR_INVALID_FUNCTION;
        // The journal's own event takes one place in the wait, which leaves room for 63 interrupts
        // at most.
        if (interrupts.size() >= MAXIMUM_WAIT_OBJECTS) return ERROR_INVALID_PARAMETER;
        {
            std::lock_guard lock(state_->mutex);
            // Recorded once per call, outside the loop, however often the wait wakes up.
            state_->calls.journal_reads.push_back(input);
        }
        // The journal's event has index 0, so interrupt i is found at index i + 1.
        std::vector<HANDLE> waits{state_->journal_ready.Get()};
        waits.insert(waits.end(), interrupts.begin(), interrupts.end());
        for (;;) {
            {
                std::lock_guard lock(state_->mutex);
                // Looked at again after each wake-up, since another reader of the volume may have
                // taken the reply that set the event.
                if (!state_->journal_reads.empty()) return TakeJournalRead(output, capacity, returned);
            }
            // Set before the wait really begins. A reply queued in between is not lost, because
            // journal_ready is manual reset and stays set until the queue is empty.
            SetEvent(state_->journal_waiting.Get());
            const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
            if (woken == WAIT_FAILED) return GetLastError();
            if (woken > WAIT_OBJECT_0 && woken < WAIT_OBJECT_0 + waits.size()) {
                // With two interrupts the list has three handles; the second interrupt wakes the
                // wait with WAIT_OBJECT_0 + 2 and is reported as 1. A wake-up by index 0 goes
                // round the loop to take the reply.
                interrupted = woken - WAIT_OBJECT_0 - 1;
                return ERROR_OPERATION_ABORTED;
            }
        }
    }

    // Null stands for a refused registration. The registration shares the state and does not refer
    // to the device, so the two may be destroyed in either order.
    std::unique_ptr<VolumeRemovalRegistration> RegisterRemoval(VolumeRemovalCallback callback) override {
        std::lock_guard lock(state_->mutex);
        if (!state_->volume.removal_notices || !callback) return nullptr;
        const uint64_t number = state_->next_registration++;
        state_->removal_callbacks.emplace(number, std::move(callback));
        return std::make_unique<FakeRemovalRegistration>(state_, number);
    }

private:
    // The oldest queued read; the state's mutex is held.
    uint32_t TakeJournalRead(void* output, uint32_t capacity, uint32_t& returned) {
        // The queue must not be empty; both callers check that under the same lock.
        const DeviceReply reply = std::move(state_->journal_reads.front());
        state_->journal_reads.pop_front();
        // Reset under the mutex that QueueJournalRead holds when it sets the event, so the event
        // is set exactly while replies are queued. A reset outside it could wipe out the signal of
        // a reply just added.
        if (state_->journal_reads.empty()) ResetEvent(state_->journal_ready.Get());
        return Answer(reply, output, capacity, returned);
    }

    std::shared_ptr<VolumeState> state_;
    VolumeOpenMode mode_;
};

}  // namespace

// Changes the volume inside an existing state instead of replacing the state, so devices already
// open give the new answers at once. The access's mutex is released before the state's is taken;
// the two are not held together.
void FakeVolumeAccess::SetVolume(wchar_t drive_letter, Volume volume) {
    const wchar_t letter = static_cast<wchar_t>(std::towupper(drive_letter));
    std::shared_ptr<VolumeState> state;
    {
        std::lock_guard lock(mutex_);
        std::shared_ptr<VolumeState>& slot = volumes_[letter];
        if (!slot) {
            slot = std::make_shared<VolumeState>();
            // The state points into the access here, so the access must outlive direct journal
            // reads on its devices.
            slot->tick = &tick_;
        }
        state = slot;
    }
    std::lock_guard lock(state->mutex);
    state->volume = std::move(volume);
}

// Null for a letter without a volume. The state comes back unlocked, and the caller takes its
// mutex before touching the fields it guards.
std::shared_ptr<VolumeState> FakeVolumeAccess::FindVolume(wchar_t drive_letter) const {
    std::lock_guard lock(mutex_);
    const auto found = volumes_.find(static_cast<wchar_t>(std::towupper(drive_letter)));
    return found == volumes_.end() ? nullptr : found->second;
}

void FakeVolumeAccess::QueueEnumeration(wchar_t drive_letter, DeviceReply reply) {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    // A reply for a letter that SetVolume has not set up is dropped silently.
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->enumerations.push_back(std::move(reply));
}

void FakeVolumeAccess::QueueJournalRead(wchar_t drive_letter, DeviceReply reply) {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    if (!state) return;
    std::lock_guard lock(state->mutex);
    state->journal_reads.push_back(std::move(reply));
    SetEvent(state->journal_ready.Get());
}

// The handle belongs to the state; the caller waits on it but must not close it.
HANDLE FakeVolumeAccess::JournalWaiting(wchar_t drive_letter) const {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    return state ? state->journal_waiting.Get() : nullptr;
}

void FakeVolumeAccess::SendRemoval(wchar_t drive_letter, VolumeRemovalAction action) {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    if (!state) return;
    std::vector<VolumeRemovalCallback> callbacks;
    {
        std::lock_guard lock(state->mutex);
        // Copying the callbacks and raising the count happen under one lock. A registration being
        // destroyed is thus either missing from the copy or waits in its destructor until this
        // send is done.
        for (const auto& [number, callback] : state->removal_callbacks) callbacks.push_back(callback);
        ++state->removals_in_flight;
    }
    // Called without the mutex, so a callback can use the device or read the calls without
    // blocking on itself.
    for (const VolumeRemovalCallback& callback : callbacks) callback(action);
    std::lock_guard lock(state->mutex);
    --state->removals_in_flight;
    state->removals_done.notify_all();
}

FakeVolumeAccess::VolumeCalls FakeVolumeAccess::Calls(wchar_t drive_letter) const {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    if (!state) return {};
    std::lock_guard lock(state->mutex);
    // A copy, which later requests do not change.
    return state->calls;
}

void FakeVolumeAccess::SetProfileFolder(std::wstring folder) {
    std::lock_guard lock(mutex_);
    profile_folder_ = std::move(folder);
}

void FakeVolumeAccess::SetIndexDirReference(const std::wstring& path, uint64_t reference) {
    std::lock_guard lock(mutex_);
    index_dir_references_[NormalizeFeedPath(path)] = reference;
}

std::wstring FakeVolumeAccess::ProfileFolder() const {
    std::lock_guard lock(mutex_);
    return profile_folder_;
}

uint64_t FakeVolumeAccess::RootReference(wchar_t drive_letter) const {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    if (!state) return 0;
    std::lock_guard lock(state->mutex);
    return state->volume.root_reference;
}

uint64_t FakeVolumeAccess::IndexDirReference(const std::wstring& path) const {
    std::lock_guard lock(mutex_);
    // An empty path is not normalized or looked up; like an unknown one it gives 0.
    const auto found = path.empty() ? index_dir_references_.end() : index_dir_references_.find(NormalizeFeedPath(path));
    return found == index_dir_references_.end() ? 0 : found->second;
}

std::unique_ptr<VolumeDevice> FakeVolumeAccess::Open(wchar_t drive_letter, VolumeOpenMode mode,
                                                     uint32_t& error) const {
    const std::shared_ptr<VolumeState> state = FindVolume(drive_letter);
    if (!state) {
        // Only test volumes exist here; every other drive is as absent as a letter without a disk.
        error = ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
    std::lock_guard lock(state->mutex);
    // Failed attempts are recorded too, but only a successful open raises open_devices.
    state->calls.opens.push_back(mode);
    if (state->volume.open_error != 0) {
        error = state->volume.open_error;
        return nullptr;
    }
    error = 0;
    ++state->calls.open_devices;
    return std::make_unique<FakeVolumeDevice>(state, mode);
}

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

void FakeVolumeAccess::SetProbeHook(std::function<void(const std::wstring& path)> hook) {
    std::lock_guard lock(mutex_);
    probe_hook_ = std::move(hook);
}

bool FakeVolumeAccess::Find(const std::wstring& path, Item& item) const {
    // Counted before the lookup, so probes of missing paths count as well.
    ++probes_;
    std::function<void(const std::wstring& path)> hook;
    {
        std::lock_guard lock(mutex_);
        // Called through a copy, so the hook may even replace itself by SetProbeHook while it
        // runs.
        hook = probe_hook_;
    }
    // Outside the lock: the hook may change the table.
    if (hook) hook(path);
    // The lookup comes after the hook, so an item the hook sets or removes already shapes the
    // answer to this same probe.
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
    // The 64-bit values are split into halves: a size of 0x100000002 gives high 1 and low 2. The
    // creation and access times stay zero.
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
    // Counts as a probe but does not call the probe hook.
    ++probes_;
    std::lock_guard lock(mutex_);
    const auto found = final_paths_.find({static_cast<wchar_t>(std::towupper(drive_letter)), file_reference});
    return found == final_paths_.end() ? std::wstring() : found->second;
}

bool FakeVolumeAccess::ListDirectory(const std::wstring& path, std::vector<fs::DirEntry>& out) const {
    std::lock_guard lock(mutex_);
    // Recorded before the lookup, so folders that cannot be listed appear too. The output is
    // cleared first and is empty on failure. Listings do not count as probes.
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

bool FakeVolumeAccess::LoadConfiguration(IndexConfig& config, std::wstring* error) const {
    ++configuration_loads_;
    std::lock_guard lock(mutex_);
    if (configuration_fails_) {
        // Only this flag is changed on failure; the caller's other settings stay.
        // SaveConfiguration refuses a record that carries it, so a configuration that failed to
        // load is not written back.
        config.load_failed = true;
        if (error != nullptr) *error = L"索引配置为空或损坏";
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    config = configuration_;
    return true;
}

void FakeVolumeAccess::SetSaveFails(bool fails) {
    std::lock_guard lock(mutex_);
    save_fails_ = fails;
}

std::vector<IndexConfig> FakeVolumeAccess::SavedConfigurations() const {
    std::lock_guard lock(mutex_);
    return saved_configurations_;
}

bool FakeVolumeAccess::SaveConfiguration(const IndexConfig& config, std::wstring* error) const {
    std::lock_guard lock(mutex_);
    saved_configurations_.push_back(config);
    // A record marked as failed to load is refused even when saving works, and when both
    // conditions hold its text and error code win over those of the refused write.
    if (save_fails_ || config.load_failed) {
        if (error != nullptr) *error = config.load_failed ? L"索引配置读取失败，禁止覆盖" : L"保存索引配置失败（5）";
        SetLastError(config.load_failed ? ERROR_INVALID_DATA : ERROR_ACCESS_DENIED);
        return false;
    }
    return true;
}

std::vector<VolumeInfo> FakeVolumeAccess::ListVolumes(const IndexConfig& config) const {
    ++volume_listings_;
    std::vector<Drive> drives;
    {
        std::lock_guard lock(mutex_);
        // The listing works on a copy, so it sees one consistent set of drives and runs without
        // the mutex.
        drives = drives_;
    }
    // Compares the root exactly, with no normalizing. The probes below use the result without a
    // null check, so they may be asked only about roots that driveStrings gave out.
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
        // The label and file system are filled in even for an unreadable drive; the result alone
        // tells that the call failed.
        return drive->readable;
    };
    return ListIndexVolumes(config, probe);
}

void FakeVolumeAccess::ExpireWaits(uint32_t count) {
    {
        std::lock_guard lock(wait_mutex_);
        expirations_ += count;
    }
    // One signal is enough for several expirations, as WaitForAny checks the count before it
    // waits. After ExpireWaits(2) the wait in progress wakes and takes one, and the next wait
    // takes the other without blocking.
    SetEvent(expired_.Get());
}

void FakeVolumeAccess::FailWaits(uint32_t count) {
    std::lock_guard lock(wait_mutex_);
    failures_ += count;
}

size_t FakeVolumeAccess::AwaitIdle(size_t count) const {
    std::unique_lock lock(wait_mutex_);
    // Both conditions are needed: the count alone would also hold after the wait has ended, and
    // the flag alone could still belong to an earlier wait. Asking for one more than the waits
    // seen so far makes sure that a new one has begun.
    const bool idle = waits_changed_.wait_for(lock, std::chrono::milliseconds(kFakeWaitFailureBoundMs),
                                              [&] { return waits_.size() >= count && in_wait_; });
    return idle ? waits_.size() : 0;
}

bool FakeVolumeAccess::AwaitWaitEnded(size_t count) const {
    std::unique_lock lock(wait_mutex_);
    return waits_changed_.wait_for(lock, std::chrono::milliseconds(kFakeWaitFailureBoundMs),
                                   [&] { return waits_.size() >= count && !in_wait_; });
}

std::vector<FakeVolumeAccess::WaitCall> FakeVolumeAccess::Waits() const {
    std::lock_guard lock(wait_mutex_);
    return waits_;
}

// Stands in for a timed wait without letting real time pass: timeout_ms is only recorded, and
// WAIT_TIMEOUT comes from ExpireWaits alone. One in_wait_ flag serves for the whole access, so one
// thread at a time is meant to wait here.
DWORD FakeVolumeAccess::WaitForAny(std::span<const HANDLE> handles, DWORD timeout_ms) const {
    {
        std::lock_guard lock(wait_mutex_);
        // Recorded before the checks below, so waits that fail at once count for AwaitIdle and
        // AwaitWaitEnded too.
        waits_.push_back({{handles.begin(), handles.end()}, timeout_ms});
        in_wait_ = true;
    }
    waits_changed_.notify_all();
    // Whichever way the wait ends, the worker is busy again until its next wait.
    struct WaitEnd {
        const FakeVolumeAccess& access;
        ~WaitEnd() {
            {
                std::lock_guard lock(access.wait_mutex_);
                access.in_wait_ = false;
            }
            access.waits_changed_.notify_all();
        }
    } wait_end{*this};
    if (handles.empty() || handles.size() > MAXIMUM_WAIT_OBJECTS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    {
        std::lock_guard lock(wait_mutex_);
        // Checked before the expirations, so a wait made to fail leaves them for the next one.
        if (failures_ != 0) {
            failures_ -= 1;
            waits_.back().failed = true;
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    // Keeps one place for the access's own event: 2 handles give a list of 3 with the event at
    // index 2, while 64 handles keep the first 63 and the event takes index 63.
    const size_t held = std::min<size_t>(handles.size(), MAXIMUM_WAIT_OBJECTS - 1);
    std::vector<HANDLE> list(handles.begin(), handles.begin() + static_cast<ptrdiff_t>(held));
    list.push_back(expired_.Get());
    const DWORD own = WAIT_OBJECT_0 + static_cast<DWORD>(list.size() - 1);
    for (;;) {
        {
            std::lock_guard lock(wait_mutex_);
            // An expiration goes before handles that are already set. The count decides, not the
            // event: a signal left over after its expiration was taken only causes one more round.
            if (expirations_ != 0) {
                expirations_ -= 1;
                return WAIT_TIMEOUT;
            }
        }
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(list.size()), list.data(), FALSE, INFINITE);
        // The caller's handles come first and in their order, so the index needs no conversion.
        // WAIT_FAILED is passed on here too.
        if (woken != own) return woken;
    }
}

}  // namespace quorl::index::test
