/*
 * Scans made-up volumes with Engine::IndexVolumeMft and checks what a scan leaves behind: the
 * paths and details in build_tables, the entry in build_volumes, the last error and the logged
 * scan events. TableRecords builds a small file table that the fixture puts into memory; MftVolume
 * describes a volume over it, and FakeVolumeAccess plays the device and records the calls made on
 * it. A test changes that description or queues enumeration answers first, then scans, then reads
 * the results. The runtime log is one instance for the whole process, so tests that check failures
 * in a loop restart it before each scan.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/engine.h"
#include "index/engine/volume_scan.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/mft_record_builder.h"
#include "tests/index/engine/tree_helpers.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using testing::Bytes;
using testing::EncodeRuns;
using testing::FileRecordBuilder;
using testing::kRoot;
using testing::MemoryVolume;
using testing::PlainFile;
using testing::RecordZero;
using testing::UsnReadBuffer;
using testing::UsnRecordBuilder;
using Reply = test::FakeVolumeAccess::DeviceReply;

constexpr uint8_t kDir = NodeFlags::Directory;
constexpr uint8_t kExcl = NodeFlags::Excluded;
constexpr int64_t kMftLcn = 4;
// The table takes kMftSlots * 1024 = 8192 bytes, which the run of two clusters in record 0 covers
// at 4096 bytes a cluster. A larger slot count needs a longer run as well.
constexpr uint32_t kMftSlots = 8;
constexpr uint64_t kJournalId = 0x1D0000000000099ull;
constexpr int64_t kNextUsn = 0x12340;

// A record of the hand-made table: its slot is its record number, its sequence number 1.
constexpr uint64_t Slot(uint64_t slot) { return (uint64_t{1} << 48) | slot; }

// A table of four files: $MFT, the folder docs, a.txt at the root and b.txt in docs.
std::vector<Bytes> TableRecords(const std::vector<std::wstring>& more_root_files = {}) {
    // A record's index here has to match the number in the Slot reference that other records use
    // for it. Slots 4 to 7 stay empty unless more_root_files fills them.
    std::vector<Bytes> records(kMftSlots);
    records[0] = RecordZero(kMftSlots * 1024, EncodeRuns({{2, kMftLcn}})).Build();
    FileRecordBuilder docs;
    docs.Directory().StandardInformation(0x01D2000000000000ull, FILE_ATTRIBUTE_DIRECTORY).FileName(kRoot, L"docs", 3);
    records[1] = docs.Build();
    records[2] = PlainFile(L"a.txt").Build();
    FileRecordBuilder b;
    // The parent reference Slot(1) is the docs record above, which gives the path docs\b.txt. The
    // 7 bytes of data are the size the first test expects.
    b.StandardInformation(0x01D3000000000000ull).FileName(Slot(1), L"b.txt", 1).ResidentData(7);
    records[3] = b.Build();
    // Only four slots are left, so names after the fourth are dropped without an error.
    for (size_t i = 0; i < more_root_files.size() && 4 + i < kMftSlots; ++i) {
        records[4 + i] = PlainFile(more_root_files[i]).Build();
    }
    return records;
}

// An enumeration buffer: the next start reference, then the records.
Reply Enumeration(uint64_t next_reference, const std::vector<Bytes>& records) {
    Reply reply;
    reply.bytes = UsnReadBuffer(static_cast<int64_t>(next_reference), records);
    return reply;
}

// Each test gets its own log folder, table in memory, fake access and engine, so no recorded call
// or indexed node carries over from one test to the next.
class VolumeIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        RestartLog();
        // The scan takes a false value here as a request to stop and ends with
        // ERROR_OPERATION_ABORTED, so every engine that is meant to finish a scan needs this set
        // first.
        engine_.running = true;
        volume_.PutRecords(kMftLcn, TableRecords());
    }
    // TearDown runs before the fixture's members are destroyed, so the log has stopped before
    // dir_, the folder it writes to, goes away.
    void TearDown() override { diag::RuntimeLog::Instance().Stop(); }

    // The test volume X: over the table in memory, with an active journal.
    test::FakeVolumeAccess::Volume MftVolume() const {
        test::FakeVolumeAccess::Volume volume;
        volume.volume_data = volume_.VolumeData(kMftLcn, kMftSlots * 1024);
        volume.reader = volume_.Reader();
        volume.journal_id = kJournalId;
        volume.next_usn = kNextUsn;
        volume.root_reference = kRoot;
        return volume;
    }
    // The same volume with a table that cannot be read, as under Wine.
    test::FakeVolumeAccess::Volume UnreadableVolume() const {
        // Only the query for the volume data fails. The journal and the root reference stay
        // usable, which is what the enumeration needs.
        test::FakeVolumeAccess::Volume volume = MftVolume();
        volume.volume_data_error = ERROR_NOT_SUPPORTED;
        return volume;
    }

    // The default root is in lower case on purpose for the checks: the tests expect the drive
    // letter X and paths under X:\, so the scan has to raise the letter to upper case.
    static VolumeInfo Info(const wchar_t* root = L"x:\\") {
        VolumeInfo info;
        info.rootPath = root;
        info.key = L"\\\\?\\Volume{0000-x}\\";
        info.kind = 1;
        return info;
    }

    // A log of its own: the log counts repeated failures with the same error as one line.
    void RestartLog() {
        // The order matters: the log stops before the assignment destroys the old folder, and
        // seen_ returns to 0 because the new log file holds no events yet.
        diag::RuntimeLog::Instance().Stop();
        dir_ = std::make_unique<quorl::test::TempDir>();
        seen_ = 0;
        ASSERT_TRUE(diag::StartRuntimeLog(dir_->Path(), "voltest"));
    }

    // The scan events recorded since the last call.
    std::vector<quorl::test::EventLine> ScanEvents() {
        // Events have to be flushed to the file before it is read, or a scan that has just failed
        // could seem to have logged nothing.
        EXPECT_TRUE(diag::FlushRuntimeLog(10000));
        const std::wstring file =
            dir_->Path() + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("voltest", GetCurrentProcessId());
        std::vector<quorl::test::EventLine> found;
        for (quorl::test::EventLine& line : quorl::test::ReadEventLines(file)) {
            // rfind with position 0 matches only at the start of the name, so this is a prefix
            // test; events of other kinds in the same log are left out.
            if (line.event.rfind("index_volume_scan_", 0) == 0) found.push_back(std::move(line));
        }
        // The whole file is read on each call, so the events returned earlier are cut from the
        // front. With seen_ at 1 and three events found, one is erased, two are returned and seen_
        // becomes 3. The min keeps the erase in range if fewer events are found than were seen.
        found.erase(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(std::min(seen_, found.size())));
        seen_ += found.size();
        return found;
    }

    // The one scan event so far: its name, phase, records and error.
    void ExpectFailure(const char* event, uint32_t phase, uint64_t records, uint32_t error) {
        // This uses up the event: a later ScanEvents call returns only newer ones. The size
        // assertion comes first because the checks after it index events[0].
        const std::vector<quorl::test::EventLine> events = ScanEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].event, event);
        EXPECT_EQ(events[0].Field("drive"), uint64_t{L'X'});
        EXPECT_EQ(events[0].Field("phase"), phase);
        EXPECT_EQ(events[0].Field("records"), records);
        EXPECT_EQ(events[0].Field("error"), error);
    }

    // A multimap keeps a path that was indexed twice as two entries, so a duplicate node makes the
    // comparison fail instead of vanishing.
    std::multimap<std::wstring, uint8_t> Paths() const { return test::TreePaths(engine_.build_tables); }

    std::unique_ptr<quorl::test::TempDir> dir_;
    size_t seen_ = 0;
    MemoryVolume volume_{64 * 1024};
    // Declared before engine_, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the access outlives the engine.
    test::FakeVolumeAccess access_;
    Engine engine_{access_};
};

TEST_F(VolumeIndexTest, IndexesTheMasterFileTableIntoTheBuildTables) {
    access_.SetVolume(L'X', MftVolume());
    ASSERT_TRUE(engine_.IndexVolumeMft(Info()));

    // The root has no record in the table but still becomes a node, flagged as an excluded folder,
    // and $MFT is excluded too. The empty slots add nothing, so the root and four records give the
    // count of 5 checked below.
    EXPECT_EQ(Paths(), (std::multimap<std::wstring, uint8_t>{{L"X:\\", kDir | kExcl},
                                                               {L"X:\\$MFT", kExcl},
                                                               {L"X:\\docs", kDir},
                                                               {L"X:\\a.txt", 0},
                                                               {L"X:\\docs\\b.txt", 0}}));
    ASSERT_EQ(engine_.build_volumes.size(), 1u);
    const Engine::VolState& state = engine_.build_volumes[0];
    EXPECT_EQ(state.drive_letter, L'X');
    EXPECT_EQ(state.kind, 1u);
    EXPECT_EQ(state.volume_key, Info().key);
    EXPECT_EQ(state.journal_id, kJournalId);
    EXPECT_EQ(state.next_usn, kNextUsn);
    EXPECT_EQ(state.node_count, 5u);
    EXPECT_EQ(engine_.indexed_count.load(), 5u);
    // b.txt keeps its size and time from the table.
    for (int32_t id = 0; id < engine_.build_tables.Count(); ++id) {
        // The node is looked up by its path, so the test does not depend on the order of ids. Were
        // b.txt absent the loop would check nothing; the comparison of Paths above covers that.
        if (BuildTablesNodePath(engine_.build_tables, id) != L"X:\\docs\\b.txt") continue;
        EXPECT_EQ(engine_.build_tables.details[static_cast<size_t>(id)].size, 7u);
        EXPECT_NE(engine_.build_tables.details[static_cast<size_t>(id)].modified, 0u);
    }

    const test::FakeVolumeAccess::VolumeCalls calls = access_.Calls(L'X');
    EXPECT_EQ(calls.opens, std::vector<VolumeOpenMode>{VolumeOpenMode::Read});
    EXPECT_EQ(calls.open_devices, 0u) << "the device is closed again";
    // While the table can be read the enumeration must not be asked at all.
    EXPECT_TRUE(calls.enumerations.empty());
    EXPECT_TRUE(ScanEvents().empty());
}

// A missing journal is made and read again; any other journal error leaves the volume indexed
// without one.
TEST_F(VolumeIndexTest, MakesSureOfTheJournalOrIndexesWithoutOne) {
    // The last two columns count the calls expected. Only ERROR_JOURNAL_NOT_ACTIVE leads to a
    // creation and a second query, and that query comes even when the creation was refused. Ids
    // and positions of 0 stand for a volume indexed without a journal.
    const struct {
        const char* name;
        bool active;
        uint32_t query_error;
        uint32_t create_error;
        uint64_t journal_id;
        int64_t next_usn;
        uint32_t queries;
        size_t creations;
    } cases[] = {
        {"active", true, 0, 0, kJournalId, kNextUsn, 1, 0},
        {"not active, created", false, ERROR_JOURNAL_NOT_ACTIVE, 0, kJournalId, kNextUsn, 2, 1},
        {"not active, creation refused", false, ERROR_JOURNAL_NOT_ACTIVE, ERROR_ACCESS_DENIED, 0, 0, 2, 1},
        {"not supported", false, ERROR_NOT_SUPPORTED, 0, 0, 0, 1, 0},
        {"being deleted", false, ERROR_JOURNAL_DELETE_IN_PROGRESS, 0, 0, 0, 1, 0},
    };
    // One letter for each case keeps the recorded calls apart, since Calls reports by letter. A
    // sixth case needs a sixth letter; otherwise letters[5] is the terminating null.
    const wchar_t letters[] = L"PQRST";
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        const wchar_t letter = letters[i];
        test::FakeVolumeAccess::Volume volume = MftVolume();
        volume.journal_active = c.active;
        volume.query_error = c.query_error;
        volume.create_error = c.create_error;
        access_.SetVolume(letter, volume);
        // Cleared so that the check for exactly one entry speaks of this case's volume alone.
        engine_.build_volumes.clear();
        // The temporary string lives until the full expression ends, so the pointer passed to Info
        // stays valid during the scan.
        ASSERT_TRUE(engine_.IndexVolumeMft(Info(std::wstring(1, letter).append(L":\\").c_str())));
        ASSERT_EQ(engine_.build_volumes.size(), 1u);
        EXPECT_EQ(engine_.build_volumes[0].journal_id, c.journal_id);
        EXPECT_EQ(engine_.build_volumes[0].next_usn, c.next_usn);
        const test::FakeVolumeAccess::VolumeCalls calls = access_.Calls(letter);
        EXPECT_EQ(calls.journal_queries, c.queries);
        ASSERT_EQ(calls.journal_creations.size(), c.creations);
        if (c.creations != 0) {
            EXPECT_EQ(calls.journal_creations[0].first, 0x2000000u);
            EXPECT_EQ(calls.journal_creations[0].second, 0x400000u);
        }
    }
    // A volume without a journal still counts as a success, so none of the five cases may log a
    // scan event.
    EXPECT_TRUE(ScanEvents().empty());
}

// Without a readable table the journal's enumeration lists the names: folders flagged, sizes
// and times 0, each request going on from the reference the last answer named.
TEST_F(VolumeIndexTest, FallsBackToTheJournalsEnumeration) {
    access_.SetVolume(L'X', UnreadableVolume());
    // docs arrives in the first answer and its child b.txt in the second, so the parent has to be
    // found across answers.
    access_.QueueEnumeration(L'X', Enumeration(Slot(3), {UsnRecordBuilder(Slot(1), kRoot, L"docs").Directory().Build(),
                                                         UsnRecordBuilder(Slot(2), kRoot, L"a.txt").Build()}));
    access_.QueueEnumeration(L'X', Enumeration(Slot(9), {UsnRecordBuilder(Slot(3), Slot(1), L"b.txt").Build()}));
    ASSERT_TRUE(engine_.IndexVolumeMft(Info()));

    EXPECT_EQ(Paths(), (std::multimap<std::wstring, uint8_t>{{L"X:\\", kDir | kExcl},
                                                               {L"X:\\docs", kDir},
                                                               {L"X:\\a.txt", 0},
                                                               {L"X:\\docs\\b.txt", 0}}));
    for (const NodeDetails& details : engine_.build_tables.details) {
        EXPECT_EQ(details.size, 0u);
        EXPECT_EQ(details.modified, 0u);
    }
    ASSERT_EQ(engine_.build_volumes.size(), 1u);
    EXPECT_EQ(engine_.build_volumes[0].journal_id, kJournalId);
    const test::FakeVolumeAccess::VolumeCalls calls = access_.Calls(L'X');
    // The third request starts at Slot(9), finds no queued answer and gets the end of the
    // enumeration, which completes the scan normally.
    ASSERT_EQ(calls.enumerations.size(), 3u) << "two answers, then the end (38)";
    const uint64_t starts[] = {0, Slot(3), Slot(9)};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(calls.enumerations[i].StartFileReferenceNumber, starts[i]);
        // The range from 0 to the largest signed 64-bit value takes in every USN, so no file is
        // left out because of when it last changed.
        EXPECT_EQ(calls.enumerations[i].LowUsn, 0);
        EXPECT_EQ(calls.enumerations[i].HighUsn, 0x7FFFFFFFFFFFFFFF);
    }
    // The status counts the enumerated records, 2 + 1 = 3, without the root, although the tree has
    // four nodes.
    EXPECT_EQ(engine_.GetStatusText(), FormatIndexingStatus(L'X', 3));
    EXPECT_TRUE(ScanEvents().empty());
}

// A table whose every record fails its fixups yields no file: the reader reports a failure and
// the enumeration takes over.
TEST_F(VolumeIndexTest, ATableOfDamagedRecordsFallsBackToTheEnumerationToo) {
    test::FakeVolumeAccess::Volume volume = MftVolume();
    volume.volume_data.BytesPerSector = 4096;  // no fixup stride of 4096 repairs a 1024-byte record
    access_.SetVolume(L'X', volume);
    access_.QueueEnumeration(L'X', Enumeration(Slot(3), {UsnRecordBuilder(Slot(2), kRoot, L"only.txt").Build()}));
    ASSERT_TRUE(engine_.IndexVolumeMft(Info()));
    // Neither $MFT nor a.txt may appear: nothing from the damaged table is mixed with the
    // enumerated names.
    EXPECT_EQ(Paths(), (std::multimap<std::wstring, uint8_t>{{L"X:\\", kDir | kExcl}, {L"X:\\only.txt", 0}}));
}

// Every answer of the enumeration is checked whole before any of it is used.
TEST_F(VolumeIndexTest, AMalformedEnumerationAnswerFailsTheVolume) {
    // A well-formed record, so that an answer built around it is wrong in one respect only.
    const Bytes good = UsnRecordBuilder(Slot(2), kRoot, L"a.txt").Build();
    const auto trailing = [&good] {
        Reply reply = Enumeration(Slot(3), {good});
        reply.bytes.resize(reply.bytes.size() + 8);
        return reply;
    };
    // Changes only the byte count the device reports; the bytes stay as they were. 0x100001 is one
    // more than 0x100000.
    const auto claimed = [&good](uint32_t returned) {
        Reply reply = Enumeration(Slot(3), {good});
        reply.returned = returned;
        return reply;
    };
    // The records column counts the records of answers accepted before the bad one, hence 1 where
    // the second answer repeats Slot(3). A version 2 record with a one-letter name ends at 60 + 2
    // = 62 bytes, padded to 64: a length of 62 is no multiple of 8, 72 runs past the answer, and a
    // 40-byte name would end at 100. In the odd offset case a good record comes first and still
    // counts 0, because the answer is rejected as a whole.
    const struct {
        const char* name;
        std::vector<Reply> replies;
        uint64_t records;
    } cases[] = {
        {"fewer than 8 bytes", {claimed(4)}, 0},
        {"more bytes than the buffer", {claimed(0x100001)}, 0},
        {"a next reference not above the start", {Enumeration(0, {good})}, 0},
        {"a next reference that does not move on",
         {Enumeration(Slot(3), {good}), Enumeration(Slot(3), {UsnRecordBuilder(Slot(4), kRoot, L"c").Build()})},
         1},
        {"a version 3 record",
         {Enumeration(Slot(3), {UsnRecordBuilder(Slot(2), kRoot, L"a").Version(3, 0).Build()})}, 0},
        {"a length not a multiple of 8",
         {Enumeration(Slot(3), {UsnRecordBuilder(Slot(2), kRoot, L"a").RecordLengthField(62).Build()})}, 0},
        {"a length past the answer",
         {Enumeration(Slot(3), {UsnRecordBuilder(Slot(2), kRoot, L"a").RecordLengthField(72).Build()})}, 0},
        {"a name outside its record",
         {Enumeration(Slot(3), {UsnRecordBuilder(Slot(2), kRoot, L"a").NameLengthField(40).Build()})}, 0},
        {"an odd name offset",
         {Enumeration(Slot(3), {good, UsnRecordBuilder(Slot(4), kRoot, L"b").NameOffset(61).Build()})}, 0},
        {"bytes after the last record", {trailing()}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess access;
        Engine engine(access);
        engine.running = true;
        access.SetVolume(L'X', UnreadableVolume());
        for (const Reply& reply : c.replies) access.QueueEnumeration(L'X', reply);
        // Also resets seen_, so ExpectFailure finds this case's event as the only one.
        RestartLog();
        SetLastError(0);
        EXPECT_FALSE(engine.IndexVolumeMft(Info()));
        // Read before ExpectFailure, whose work on files may overwrite the thread's last error.
        // The SetLastError(0) above rules out a value left by the previous case.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
        ExpectFailure("index_volume_scan_failed", 4, c.records, ERROR_INVALID_DATA);
        EXPECT_TRUE(engine.build_volumes.empty());
        // This holds for the case with an accepted first answer too: its record was counted, but
        // it leaves no node once a later answer fails.
        EXPECT_EQ(engine.build_tables.Count(), 0) << "nothing of the answer was used";
        EXPECT_EQ(access.Calls(L'X').open_devices, 0u);
    }
}

// The failures of a scan: each its phase, error and event.
TEST_F(VolumeIndexTest, EachFailureReportsItsPhase) {
    struct Case {
        const char* name;
        std::function<void(test::FakeVolumeAccess&, Engine&)> arrange;
        const char* event;
        uint32_t phase;
        uint64_t records;
        uint32_t error;
    };
    // Turns a change to the volume into an arrange function. The change is captured by value
    // because the returned lambda outlives this call's parameter.
    const auto volume_with = [this](std::function<void(test::FakeVolumeAccess::Volume&)> change) {
        return [this, change](test::FakeVolumeAccess& access, Engine&) {
            test::FakeVolumeAccess::Volume volume = MftVolume();
            change(volume);
            access.SetVolume(L'X', volume);
        };
    };
    const MftVolumeReader table = volume_.Reader();
    // The phases expected here: 1 opening the device, 2 reading the table, 3 an enumeration
    // request, 5 the record limit, 6 an enumeration without any record, 7 nothing left to index.
    // Phase 4, a malformed answer, has its own test above.
    const std::vector<Case> cases = {
        {"the device does not open", volume_with([](auto& v) { v.open_error = ERROR_ACCESS_DENIED; }),
         "index_volume_scan_failed", 1, 0, ERROR_ACCESS_DENIED},
        {"a stop during the table's read",
         [this, table](test::FakeVolumeAccess& access, Engine& engine) {
             test::FakeVolumeAccess::Volume volume = MftVolume();
             volume.reader = [&engine, table](uint64_t offset, void* buffer, uint32_t length) {
                 // The stop comes in the middle of a read that still delivers its bytes, so the
                 // scan can end only because it checks running, not because of a read error.
                 engine.running = false;
                 return table(offset, buffer, length);
             };
             access.SetVolume(L'X', volume);
         },
         "index_volume_scan_cancelled", 2, 0, ERROR_OPERATION_ABORTED},
        {"the enumeration fails",
         [volume_with](test::FakeVolumeAccess& access, Engine& engine) {
             volume_with([](auto& v) { v.volume_data_error = ERROR_NOT_SUPPORTED; })(access, engine);
             access.QueueEnumeration(L'X', Enumeration(Slot(3), {UsnRecordBuilder(Slot(1), kRoot, L"a").Build()}));
             // An error other than the end of the enumeration fails the volume even though the
             // first answer was good; that answer's single record is the 1 reported.
             access.QueueEnumeration(L'X', {ERROR_INVALID_FUNCTION, {}, {}});
         },
         "index_volume_scan_failed", 3, 1, ERROR_INVALID_FUNCTION},
        {"the enumeration finds nothing", volume_with([](auto& v) { v.volume_data_error = ERROR_NOT_SUPPORTED; }),
         "index_volume_scan_failed", 6, 0, ERROR_NO_MORE_FILES},
        {"more records than a volume may hold",
         [volume_with](test::FakeVolumeAccess& access, Engine& engine) {
             // The volume stays unchanged: its four records exceed the limit of 3, and the scan
             // fails in phase 5 with 3 counted. It does not turn to the enumeration, which has no
             // answers here and would end in phase 6.
             volume_with([](auto&) {})(access, engine);
             engine.volume_record_limit = 3;
         },
         "index_volume_scan_failed", 5, 3, ERROR_FILE_TOO_LARGE},
        {"more enumerated records than a volume may hold",
         [volume_with](test::FakeVolumeAccess& access, Engine& engine) {
             volume_with([](auto& v) { v.volume_data_error = ERROR_NOT_SUPPORTED; })(access, engine);
             access.QueueEnumeration(L'X', Enumeration(Slot(3), {UsnRecordBuilder(Slot(1), kRoot, L"a").Build(),
                                                                 UsnRecordBuilder(Slot(2), kRoot, L"b").Build()}));
             access.QueueEnumeration(L'X', Enumeration(Slot(5), {UsnRecordBuilder(Slot(3), kRoot, L"c").Build(),
                                                                 UsnRecordBuilder(Slot(4), kRoot, L"d").Build()}));
             // The first answer's 2 records fit; the second would make 4, over the limit of 3. The
             // event reports 2, so an answer that goes over the limit is not counted even in part.
             engine.volume_record_limit = 3;
         },
         "index_volume_scan_failed", 5, 2, ERROR_FILE_TOO_LARGE},
        {"only the engine's own files",
         [](test::FakeVolumeAccess& access, Engine&) {
             test::FakeVolumeAccess::Volume volume;
             volume.volume_data_error = ERROR_NOT_SUPPORTED;
             volume.root_reference = kRoot;
             access.SetVolume(L'X', volume);
             // The only record is counted, hence 1 in the event, but it yields nothing to index,
             // and a volume left with no files is a failure.
             const Bytes own = UsnRecordBuilder(Slot(2), kRoot, L"quorl-index.bin").Build();
             access.QueueEnumeration(L'X', Enumeration(Slot(3), {own}));
         },
         "index_volume_scan_failed", 7, 1, ERROR_INVALID_DATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FakeVolumeAccess access;
        Engine engine(access);
        engine.running = true;
        c.arrange(access, engine);
        RestartLog();
        const uint64_t operation = diag::NewOperationId();
        // The scope has to be in place during the scan, since the event is expected to carry this
        // operation's id.
        const diag::CurrentOperationScope scope(operation);
        SetLastError(0);
        EXPECT_FALSE(engine.IndexVolumeMft(Info()));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_TRUE(engine.build_volumes.empty());
        const std::vector<quorl::test::EventLine> events = ScanEvents();
        ASSERT_EQ(events.size(), 1u);
        const quorl::test::EventLine& line = events[0];
        EXPECT_EQ(line.event, c.event);
        // A stop is logged with severity 0, a real failure with 2. The std::string makes this a
        // comparison of text, not of pointers.
        EXPECT_EQ(line.severity, std::string(c.event) == "index_volume_scan_cancelled" ? 0u : 2u);
        // Names and order of the fields are both fixed here, so a field added to the event has to
        // be added to this list.
        EXPECT_EQ(line.Keys(), (std::vector<std::string>{"operation", "drive", "phase", "records", "limit", "error"}));
        EXPECT_EQ(line.Field("operation"), operation);
        EXPECT_EQ(line.Field("drive"), uint64_t{L'X'});
        EXPECT_EQ(line.Field("phase"), c.phase);
        EXPECT_EQ(line.Field("records"), c.records);
        // The same value is expected in the two cases that lower volume_record_limit to 3, so this
        // field does not follow that member.
        EXPECT_EQ(line.Field("limit"), 2147483583u);
        EXPECT_EQ(line.Field("error"), c.error);
        EXPECT_EQ(access.Calls(L'X').open_devices, 0u);
    }
}

TEST_F(VolumeIndexTest, AnEngineAlreadyStoppedCancelsTheScanAtTheTablesRead) {
    // The table of this volume cannot be read either, yet the stop has to win: the scan reports
    // the abort and does not fall back to the enumeration.
    test::FakeVolumeAccess::Volume volume = UnreadableVolume();
    access_.SetVolume(L'X', volume);
    engine_.running = false;
    SetLastError(0);
    EXPECT_FALSE(engine_.IndexVolumeMft(Info()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
    // The table's read already sees the stop.
    ExpectFailure("index_volume_scan_cancelled", 2, 0, ERROR_OPERATION_ABORTED);
    EXPECT_TRUE(access_.Calls(L'X').enumerations.empty());
}

TEST_F(VolumeIndexTest, ARootTextUnderTwoCharactersIsRefusedWithoutAnEvent) {
    access_.SetVolume(L'X', MftVolume());
    SetLastError(0);
    EXPECT_FALSE(engine_.IndexVolumeMft(Info(L"X")));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
    // The text is checked before the device is touched, so the last error is the only trace of the
    // refusal.
    EXPECT_TRUE(access_.Calls(L'X').opens.empty());
    EXPECT_TRUE(ScanEvents().empty());
}

// Memory running out during a scan fails that volume, with the error for it, instead of ending the
// worker thread; the engine scans the next volume as usual.
TEST_F(VolumeIndexTest, RunningOutOfMemoryFailsTheVolumeAndNothingElse) {
    test::FakeVolumeAccess::Volume volume = MftVolume();
    const MftVolumeReader table = volume.reader;
    // Captured by reference, so the reader may run only while this test body does. The first read
    // succeeds and the second throws, which puts the failure inside the table's read, phase 2.
    int reads = 0;
    volume.reader = [table, &reads](uint64_t offset, void* buffer, uint32_t length) {
        if (++reads == 2) throw std::bad_alloc();
        return table(offset, buffer, length);
    };
    access_.SetVolume(L'X', volume);
    SetLastError(0);
    EXPECT_FALSE(engine_.IndexVolumeMft(Info()));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    ExpectFailure("index_volume_scan_failed", 2, 0, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(access_.Calls(L'X').open_devices, 0u);

    // The next scan starts from empty tables, whatever the failed one left in them. build_volumes
    // is not cleared, so its size of 1 after Y: also shows that X: added no entry.
    engine_.build_tables = {};
    access_.SetVolume(L'Y', MftVolume());
    EXPECT_TRUE(engine_.IndexVolumeMft(Info(L"Y:\\")));
    EXPECT_EQ(engine_.build_volumes.size(), 1u);
}

}  // namespace
}  // namespace quorl::index
