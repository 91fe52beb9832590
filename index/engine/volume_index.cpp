// Indexing one NTFS volume into the build tables: its change journal made sure of, its names
// collected from the master file table or, when that cannot be read, from the journal's
// enumeration, and its tree built from them.

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <new>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/mft_reader.h"
#include "index/engine/usn_record.h"
#include "index/engine/usn_record_check.h"
#include "index/engine/volume_scan.h"

namespace quorl::index {

namespace {

// A journal made by the engine: large enough for a busy day of a system volume, grown in steps
// that keep its allocation cheap.
constexpr uint64_t kJournalMaximumSize = 0x2000000;
constexpr uint64_t kJournalAllocationDelta = 0x400000;
constexpr uint32_t kEnumerationBufferBytes = 0x100000;
constexpr int64_t kHighestUsn = 0x7FFFFFFFFFFFFFFF;
// How many times over full records may be grown at once from the table's geometry.
constexpr uint64_t kMostTableRecordGrowth = 8;

// The phases a failed scan reports.
constexpr uint32_t kPhaseOpen = 1;
constexpr uint32_t kPhaseMftRead = 2;
constexpr uint32_t kPhaseEnumeration = 3;
constexpr uint32_t kPhaseEnumerationData = 4;
constexpr uint32_t kPhaseRecordLimit = 5;
constexpr uint32_t kPhaseNoRecords = 6;
constexpr uint32_t kPhaseBuildTree = 7;

// The journal's id and next USN, creating the journal when the volume has none. A journal that
// can be neither read nor made leaves both 0: the volume is still indexed, only not followed.
void QueryOrCreateJournal(VolumeDevice& device, Engine::VolState& state) {
    USN_JOURNAL_DATA_V0 journal{};
    uint32_t error = device.QueryJournal(journal);
    if (error == ERROR_JOURNAL_NOT_ACTIVE) {
        device.CreateJournal(kJournalMaximumSize, kJournalAllocationDelta);
        journal = {};
        error = device.QueryJournal(journal);
    }
    state.journal_id = error == 0 ? journal.UsnJournalID : 0;
    state.next_usn = error == 0 ? journal.NextUsn : 0;
}

// The records a table of this geometry can hold, 0 for geometry the reader will reject. Only a
// hint: the geometry is the device's word, and only records actually read give it weight.
uint64_t TableRecordHint(const NTFS_VOLUME_DATA_BUFFER& geometry) noexcept {
    const uint32_t record_bytes = geometry.BytesPerFileRecordSegment;
    const int64_t valid_bytes = geometry.MftValidDataLength.QuadPart;
    if (record_bytes < 512 || record_bytes > 4096 || valid_bytes <= 0) return 0;
    return static_cast<uint64_t>(valid_bytes) / record_bytes;
}

// Called when the records are full: makes room at once for the rest of the table and a few hard
// links, so that a large volume's records are not moved at every doubling. A table that has filled
// the records so far may grow them eightfold at most, so a wrong hint costs no more than a few
// doublings would; room that cannot be had leaves them to grow as they come.
void GrowTableRecords(std::vector<ScanRecord>& records, uint64_t hint, uint64_t limit) noexcept {
    const uint64_t filled = records.capacity();
    const uint64_t wanted = std::min({hint + hint / 32, limit, filled * kMostTableRecordGrowth});
    if (wanted <= filled) return;
    try {
        records.reserve(static_cast<size_t>(wanted));
    } catch (const std::bad_alloc&) {
        // The next append doubles the records, or fails the volume as before.
    }
}

// Checks one enumeration buffer whole before any of it is used: a device's answer decides every
// length read below. Counts its records into `count`; false when any record is malformed.
bool CheckEnumerationBuffer(const unsigned char* buffer, uint32_t returned, uint64_t& count) {
    count = 0;
    for (uint32_t offset = sizeof(uint64_t); offset < returned;) {
        const size_t available = returned - offset;
        if (CheckUsnRecordV2(buffer + offset, available) != UsnRecordFault::None) return false;
        uint32_t length = 0;
        std::memcpy(&length, buffer + offset, sizeof(length));
        offset += length;
        ++count;
    }
    return true;
}

// Appends the records of a checked buffer: names and folder flags only, since the enumeration
// knows no sizes or times.
void AppendEnumerationRecords(const unsigned char* buffer, uint32_t returned, std::vector<ScanRecord>& records) {
    for (uint32_t offset = sizeof(uint64_t); offset < returned;) {
        USN_RECORD_V2 header;
        std::memcpy(&header, buffer + offset, kUsnRecordV2FixedBytes);
        ScanRecord& record = records.emplace_back();
        record.reference = header.FileReferenceNumber;
        record.parent = header.ParentFileReferenceNumber;
        record.name.resize(header.FileNameLength / sizeof(wchar_t));
        if (!record.name.empty()) {
            std::memcpy(record.name.data(), buffer + offset + header.FileNameOffset, header.FileNameLength);
        }
        record.directory = (header.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 1 : 0;
        offset += header.RecordLength;
    }
}

}  // namespace

bool Engine::IndexVolumeMft(const VolumeInfo& volume) {
    if (volume.rootPath.size() < 2) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
    }
    const wchar_t drive = static_cast<wchar_t>(std::towupper(volume.rootPath[0]));
    std::vector<ScanRecord> records;
    uint32_t phase = kPhaseOpen;
    uint64_t collected = 0;  // what a failure reports once the records are handed to the tree
    // Running out of memory on a large volume fails this volume only: the worker, and with it the
    // service, goes on, and the rebuild takes its failure path.
    try {
        uint32_t open_error = 0;
        std::unique_ptr<VolumeDevice> device = volume_access.Open(drive, VolumeOpenMode::Read, open_error);
        if (!device) return FailVolumeScan(drive, 0, open_error, kPhaseOpen);

        VolState state;
        state.drive_letter = drive;
        state.kind = static_cast<uint32_t>(volume.kind);
        state.volume_key = volume.key;
        QueryOrCreateJournal(*device, state);

        phase = kPhaseMftRead;
        const uint64_t limit = volume_record_limit;
        records.reserve(kInitialScanRecords);
        bool limit_reached = false;
        const MftProgressCallback progress = [this, drive](uint64_t files) {
            SetStatusText(FormatIndexingStatus(drive, files));
            PostProgress(false);
        };
        uint64_t record_hint = 0;
        const MftRecordCallback record = [&records, &limit_reached, limit, &record_hint](MftFile&& file) {
            if (records.size() == records.capacity()) GrowTableRecords(records, record_hint, limit);
            return AppendScanRecords(std::move(file), records, limit_reached, limit);
        };
        const MftGeometryCallback geometry = [&record_hint](const NTFS_VOLUME_DATA_BUFFER& data) {
            record_hint = TableRecordHint(data);
        };
        const MftReadResult result = EnumerateMft(*device, &running, progress, record, geometry);
        if (result == MftReadResult::Stopped || !running.load()) {
            device.reset();
            if (limit_reached) return FailVolumeScan(drive, records.size(), ERROR_FILE_TOO_LARGE, kPhaseRecordLimit);
            return FailVolumeScan(drive, records.size(), ERROR_OPERATION_ABORTED, kPhaseMftRead);
        }

        if (result == MftReadResult::Failed) {
            // The table cannot be read (Wine, a volume whose records fail their fixups): the journal
            // still lists every name with its parent.
            phase = kPhaseEnumeration;
            records.clear();
            std::vector<uint64_t> storage(kEnumerationBufferBytes / sizeof(uint64_t));
            auto* buffer = reinterpret_cast<unsigned char*>(storage.data());
            MFT_ENUM_DATA_V0 request{0, 0, kHighestUsn};
            while (running.load()) {
                uint32_t returned = 0;
                const uint32_t error = device->EnumUsnData(request, buffer, kEnumerationBufferBytes, returned);
                if (error == ERROR_HANDLE_EOF) break;
                if (error != 0) {
                    device.reset();
                    return FailVolumeScan(drive, records.size(), error, kPhaseEnumeration);
                }
                uint64_t next_reference = 0;
                if (returned >= sizeof(next_reference)) std::memcpy(&next_reference, buffer, sizeof(next_reference));
                uint64_t count = 0;
                if (returned < sizeof(next_reference) || returned > kEnumerationBufferBytes ||
                    next_reference <= request.StartFileReferenceNumber ||
                    !CheckEnumerationBuffer(buffer, returned, count)) {
                    device.reset();
                    return FailVolumeScan(drive, records.size(), ERROR_INVALID_DATA, kPhaseEnumerationData);
                }
                if (count > limit || records.size() > limit - count) {
                    device.reset();
                    return FailVolumeScan(drive, records.size(), ERROR_FILE_TOO_LARGE, kPhaseRecordLimit);
                }
                request.StartFileReferenceNumber = next_reference;
                AppendEnumerationRecords(buffer, returned, records);
                SetStatusText(FormatIndexingStatus(drive, records.size()));
                PostProgress(false);
            }
        }

        device.reset();
        if (!running.load() || records.empty()) {
            return FailVolumeScan(drive, records.size(), running.load() ? ERROR_NO_MORE_FILES : ERROR_OPERATION_ABORTED,
                                  kPhaseNoRecords);
        }

        const uint64_t root_reference = volume_access.RootReference(drive);
        phase = kPhaseBuildTree;
        collected = records.size();
        if (BuildTree(std::move(state), root_reference, std::move(records))) return true;
        return FailVolumeScan(drive, collected, running.load() ? ERROR_INVALID_DATA : ERROR_OPERATION_ABORTED,
                              kPhaseBuildTree);
    } catch (const std::bad_alloc&) {
        if (phase != kPhaseBuildTree) collected = records.size();
        records = {};
        return FailVolumeScan(drive, collected, ERROR_NOT_ENOUGH_MEMORY, phase);
    }
}

}  // namespace quorl::index
