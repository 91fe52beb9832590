// The delta log's bytes, its opening, flushing and the reading of one log.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/runtime_log.h"
#include "index/engine/delta_log.h"
#include "index/engine/index_directory.h"
#include "index/engine/volume_wal_path.h"
#include "tests/core/runtime_log_lines.h"
#include "tests/index/engine/delta_fixture.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

using test_delta::HexOf;
using test_delta::kBuilt;

// Puts the 16 header bytes together by hand: 4 of magic, 4 of version and 8 of build stamp, in the
// machine's little-endian order. Not using the writer here lets a change of its format show up.
std::string Header(uint64_t built) {
    std::string bytes("QDLT", 4);
    const uint32_t version = 2;
    bytes.append(reinterpret_cast<const char*>(&version), 4);
    bytes.append(reinterpret_cast<const char*>(&built), 8);
    return bytes;
}

// Gives record bytes as a string, so that cases can join them to a header and cut them with
// substr.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One record as the reader hands it over.
struct Seen {
    // Fields that a kind of record does not carry arrive as -1 for node and parent, and as zero or
    // empty for the others.
    DeltaOp op;
    int32_t node;
    int32_t parent;
    uint8_t flags;
    uint8_t bits;
    uint32_t modified;
    uint64_t size;
    std::wstring name;
    uint64_t file_reference;
    uint64_t journal_id;
    int64_t next_usn;
    bool operator==(const Seen&) const = default;
};

// Records handed over before a fault stay in seen even when the result is false, so callers can
// check both. When end is given, it receives the position after the last whole record.
bool ReadAll(const std::wstring& path, uint64_t built, std::vector<Seen>& seen, uint64_t* end = nullptr) {
    seen.clear();
    return ReplayDeltaLog(
        path, built,
        [&](DeltaOp op, int32_t node, int32_t parent, uint8_t flags, uint8_t bits, uint32_t modified, uint64_t size,
            std::wstring_view name, uint64_t file_reference, uint64_t journal_id, int64_t next_usn) {
            // The name comes as a view, so it is copied to outlive the callback.
            seen.push_back({op, node, parent, flags, bits, modified, size, std::wstring(name), file_reference,
                            journal_id, next_usn});
        },
        end);
}

TEST(DeltaLogRecords, AreWrittenByteForByte) {
    // Numbers are little-endian without padding. An add holds kind, node, parent, flags, modified,
    // size, name length, name and file reference: 32 bytes plus 2 for each name unit, so "ab"
    // makes 36. A change holds kind, node and group bits, then just the groups whose bits are set,
    // with the details ahead of the name.
    const struct {
        const char* what;
        void (*append)(DeltaLog&);
        const char* hex;
    } cases[] = {
        {"add", [](DeltaLog& log) { log.AppendAdd(1000, 7, 0x01, 0, 0, L"ab", 0); },
         "01 E8 03 00 00 07 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 02 00 61 00 62 00 00 00 00 00 00 00 00 "
         "00"},
        {"details change", [](DeltaLog& log) { log.AppendChange(1000, 0x04, 5, 1, 86400, 4096, L"ignored"); },
         "02 E8 03 00 00 04 80 51 01 00 00 10 00 00 00 00 00 00"},
        {"every group", [](DeltaLog& log) { log.AppendChange(9, 0x07, -1, 0x03, 2, 3, L"n"); },
         "02 09 00 00 00 07 FF FF FF FF 03 02 00 00 00 03 00 00 00 00 00 00 00 01 00 6E 00"},
        {"remove", [](DeltaLog& log) { log.AppendRemove(0x01020304); }, "03 04 03 02 01"},
        {"journal", [](DeltaLog& log) { log.AppendJournal(0x1122334455667788ull, -2); },
         "04 88 77 66 55 44 33 22 11 FE FF FF FF FF FF FF FF"},
    };
    for (const auto& c : cases) {
        // Records collect in memory before any file is open, so their bytes can be checked without
        // one.
        DeltaLog log;
        c.append(log);
        EXPECT_EQ(HexOf(log.PendingBytes()), c.hex) << c.what;
    }
}

TEST(DeltaLogRecords, CutANameToItsFirst65535Units) {
    std::wstring name(70000, L'x');
    // Index 65534 is the last unit that fits the 16-bit length field and 65535 the first one
    // dropped, so a name ending in y was cut at the right place.
    name[65534] = L'y';
    name[65535] = L'z';
    DeltaLog log;
    log.AppendAdd(8, 1, 0, 0, 0, name, 0);
    log.AppendChange(8, DeltaChange::Name, 0, 0, 0, 0, name);
    // An add has 32 bytes besides its name and a change of the name alone has 8, so the sum is
    // 131102 + 131078 = 262180 bytes.
    ASSERT_EQ(log.PendingBytes().size(), (32 + 2 * 65535) + (8 + 2 * 65535u));

    test::TempDir dir;
    const std::wstring path = dir.Child(L"long.dlt");
    ASSERT_TRUE(test_delta::WriteLog(path, kBuilt, [&](DeltaLog& out) {
        out.AppendAdd(8, 1, 0, 0, 0, name, 0);
        out.AppendChange(8, DeltaChange::Name, 0, 0, 0, 0, name);
    }));
    std::vector<Seen> seen;
    ASSERT_TRUE(ReadAll(path, kBuilt, seen));
    ASSERT_EQ(seen.size(), 2u);
    // Both records must come back whole: a length that disagreed with the units written would
    // throw off the reading of the second one.
    for (const Seen& record : seen) {
        ASSERT_EQ(record.name.size(), 65535u);
        EXPECT_EQ(record.name.back(), L'y');
    }
}

TEST(DeltaLogOpen, WritesTheHeaderOnceAndRefusesAnotherStamp) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.dlt");
    DeltaLog log;
    EXPECT_FALSE(log.Open(L"", kBuilt));
    ASSERT_TRUE(log.Open(path, kBuilt));
    // The end position counts the header, so a log without records ends at 16.
    EXPECT_EQ(log.EndPosition(), 16u);
    log.Close();
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes, Header(kBuilt));

    // Opening an existing log with the same stamp continues it after its header instead of writing
    // a second one.
    ASSERT_TRUE(log.Open(path, kBuilt));
    log.AppendRemove(3);
    ASSERT_TRUE(log.Flush());
    // 16 bytes of header and 5 for a removal, which is a kind byte and a 4-byte node id.
    EXPECT_EQ(log.EndPosition(), 21u);
    log.Close();
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    // The length is passed because the record contains zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(bytes, Header(kBuilt) + std::string("\x03\x03\x00\x00\x00", 5));

    // Another stamp, another version or a short file: refused, the file left as it was.
    const std::string foreign[] = {Header(kBuilt + 1), std::string("QDLT\x03\x00\x00\x00", 8) + Header(kBuilt).substr(8),
                                   std::string("QDLT\x02\x00", 6)};
    for (const std::string& content : foreign) {
        ASSERT_TRUE(test::WriteBytes(path, content));
        EXPECT_FALSE(log.Open(path, kBuilt));
        EXPECT_FALSE(log.IsOpen());
        ASSERT_TRUE(test::ReadBytes(path, bytes));
        EXPECT_EQ(bytes, content);
    }
}

TEST(DeltaLogFlush, AClosedLogFailsAndKeepsItsBytes) {
    test::TempDir dir;
    DeltaLog log;
    // The folder does not exist: the log cannot be opened but still collects records.
    EXPECT_FALSE(log.Open(dir.Child(L"missing\\x.dlt"), kBuilt));
    log.AppendRemove(4);
    EXPECT_TRUE(log.Flush() == false);
    // The failed flush keeps the 5 bytes of the removal pending.
    EXPECT_EQ(log.PendingBytes().size(), 5u);
    DeltaLog empty;
    // With nothing pending a flush succeeds even though no file was ever opened.
    EXPECT_TRUE(empty.Flush());
}

// Writes the first chunk of each flush and fails the next one, as a full disk would.
int g_chunks_before_failure = 0;
// Has the signature of WriteFile so that it can take its place. The counter drops on failing calls
// too: starting at 1, the first call writes and the second fails and leaves -1. It has to be set
// again before each flush or close that uses it.
BOOL WINAPI FailAfterFirstChunk(HANDLE file, LPCVOID data, DWORD bytes, LPDWORD written, LPOVERLAPPED overlapped) {
    if (g_chunks_before_failure-- > 0) return WriteFile(file, data, bytes, written, overlapped);
    *written = 0;
    // Reports failure the way WriteFile does: a FALSE result, no bytes written and the last error
    // set.
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST(DeltaLogFlush, AFailedWriteCutsTheFileBackAndKeepsTheBytes) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"full.dlt");
    DeltaLog log;
    ASSERT_TRUE(log.Open(path, kBuilt));
    log.AppendRemove(1);
    ASSERT_TRUE(log.Flush());
    // More than one chunk of 1 MiB: the first reaches the file before the second fails.
    for (int i = 0; i < 300000; ++i) log.AppendRemove(i);
    // Copied before the flush, to prove that the failure neither drops nor reorders bytes. The
    // 300000 removals take 1500000 bytes, which is more than one chunk but less than two.
    const std::vector<uint8_t> pending = log.PendingBytes();
    log.SetChunkWriter(&FailAfterFirstChunk);
    g_chunks_before_failure = 1;
    EXPECT_FALSE(log.Flush());
    EXPECT_EQ(g_chunks_before_failure, -1);  // the first chunk was written, the second tried
    EXPECT_EQ(log.PendingBytes(), pending);
    // The end stays after the header and the one flushed removal, 16 + 5, although a whole chunk
    // went into the file past it.
    EXPECT_EQ(log.EndPosition(), 21u);
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes.size(), 21u);

    // The next flush writes the same bytes from the old end.
    log.SetChunkWriter(nullptr);
    ASSERT_TRUE(log.Flush());
    EXPECT_TRUE(log.PendingBytes().empty());
    EXPECT_EQ(log.EndPosition(), 21u + pending.size());
    // Closing with pending bytes writes them too, cutting back the same way when that fails.
    log.AppendRemove(7);
    log.SetChunkWriter(&FailAfterFirstChunk);
    g_chunks_before_failure = 0;
    // The counter is 0, so the very first chunk fails and the removal of node 7 never becomes part
    // of the log.
    log.Close();
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes.size(), 21u + pending.size());
    std::vector<Seen> seen;
    ASSERT_TRUE(ReadAll(path, kBuilt, seen));
    // The first removal and the 300000 of the loop. The last one read is the loop's, not the
    // removal of node 7 that Close could not write.
    ASSERT_EQ(seen.size(), 300001u);
    EXPECT_EQ(seen.back().node, 299999);
}

class DeltaLogReplay : public testing::Test {
protected:
    // The runtime log goes to the temporary folder, because the tests check rejected logs through
    // the events written for them.
    void SetUp() override { ASSERT_TRUE(diag::StartRuntimeLog(dir_.Path(), "deltatest")); }
    // Ends the logging before dir_, which holds its files, is destroyed.
    void TearDown() override { diag::RuntimeLog::Instance().Stop(); }

    // Returns the matching events in file order, gathered over all the cases a test has run so
    // far. An index into the result therefore counts the cases that wrote such an event, not the
    // rows of the table.
    std::vector<quorl::test::EventLine> EventsNamed(const std::string& name) const {
        // Events still on their way to the file would be missed without this flush.
        EXPECT_TRUE(diag::FlushRuntimeLog(10000));
        const std::wstring file =
            dir_.Path() + L"\\Diagnostics\\Runtime\\" + diag::RuntimeEventFileName("deltatest", GetCurrentProcessId());
        std::vector<quorl::test::EventLine> found;
        for (quorl::test::EventLine& line : quorl::test::ReadEventLines(file)) {
            if (line.event == name) found.push_back(std::move(line));
        }
        return found;
    }

    test::TempDir dir_;
};

TEST_F(DeltaLogReplay, ReadsOrRefusesEachKindOfFile) {
    // This add takes 32 + 2 * 3 = 38 bytes and the journal record below 17; the cut points in the
    // table rest on these sizes.
    const std::string add = Text([] {
        DeltaLog log;
        log.AppendAdd(8, 1, 0, 5, 6, L"new", 77);
        return log.PendingBytes();
    }());
    const std::string journal = Text([] {
        DeltaLog log;
        log.AppendJournal(3, 400);
        return log.PendingBytes();
    }());
    // A refused log can still hand over records: in "kind 5" the add ahead of the bad byte
    // arrives. In "torn in the name" the name starts at byte 24 of the add, so 26 bytes hold one
    // of its three units.
    const struct {
        const char* what;
        bool exists;
        std::string content;
        bool replayed;
        size_t records;
    } cases[] = {
        {"missing", false, "", true, 0},
        {"header only", true, Header(kBuilt), true, 0},
        {"two records", true, Header(kBuilt) + add + journal, true, 2},
        {"empty file", true, "", false, 0},
        {"short header", true, Header(kBuilt).substr(0, 15), false, 0},
        {"foreign stamp", true, Header(kBuilt - 1) + add, false, 0},
        {"foreign magic", true, "QDLU" + Header(kBuilt).substr(4), false, 0},
        {"kind 5", true, Header(kBuilt) + add + "\x05", false, 1},
        {"kind 0", true, Header(kBuilt) + std::string(1, '\0') + add, false, 0},
        // A crash during a flush: the records before the cut one are good.
        {"torn last byte", true, Header(kBuilt) + add + journal.substr(0, 16), true, 1},
        {"torn in the name", true, Header(kBuilt) + journal + add.substr(0, 26), true, 1},
        {"torn kind alone", true, Header(kBuilt) + add + "\x02", true, 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::wstring path = dir_.Child(L"case" + std::to_wstring(i) + L".dlt");
        // The "missing" row writes no file; a log that is not there replays as one without
        // records.
        if (c.exists) {
            ASSERT_TRUE(test::WriteBytes(path, c.content));
        }
        std::vector<Seen> seen;
        EXPECT_EQ(ReadAll(path, kBuilt, seen), c.replayed);
        EXPECT_EQ(seen.size(), c.records);
    }
    std::vector<quorl::test::EventLine> headers = EventsNamed("index_wal_header_rejected");
    // One each for the empty file, the short header, the foreign stamp and the foreign magic, in
    // table order. Index 2 is therefore the foreign stamp, and index 0 the empty file, whose
    // version is reported as 0.
    ASSERT_EQ(headers.size(), 4u);
    EXPECT_EQ(headers[2].Field("base_built"), kBuilt - 1);
    EXPECT_EQ(headers[2].Field("expected_built"), kBuilt);
    EXPECT_EQ(headers[2].Field("expected_version"), 2u);
    EXPECT_EQ(headers[0].Field("version"), 0u);
    std::vector<quorl::test::EventLine> records = EventsNamed("index_wal_record_rejected");
    ASSERT_EQ(records.size(), 2u);
    // The offset lies just after the bad kind byte: 16 + 38 + 1 = 55. For "kind 0" the bad byte
    // follows the header directly, which gives 17.
    EXPECT_EQ(records[0].Field("offset"), 16u + add.size() + 1);
    EXPECT_EQ(records[0].Field("bytes"), 16u + add.size() + 1);
    EXPECT_EQ(records[1].Field("offset"), 17u);
    // The missing file is a normal case and must not be reported as a failed open.
    EXPECT_TRUE(EventsNamed("index_wal_open_failed").empty());
}

// Logs many times longer than the reader's buffer, with records longer than the buffer among
// them: every record comes whole, and the end of the file is told from a record cut off there and
// from a bad kind as in a short log, both by the replay and by the writer's opening.
TEST_F(DeltaLogReplay, ReadsLogsLongerThanItsBuffer) {
    // The removals become records 0 to 29999, the long add 30000 and the journal records 30001 to
    // 60000. With the header they take 16 + 150000 + 80032 + 510000 = 740048 bytes.
    DeltaLog body;
    for (int i = 0; i < 30000; ++i) body.AppendRemove(i);
    body.AppendAdd(8, 1, 0, 0, 0, std::wstring(40000, L'n'), 0);
    for (int i = 0; i < 30000; ++i) body.AppendJournal(static_cast<uint64_t>(i), i);
    const std::string records = Header(kBuilt) + Text(body.PendingBytes());
    DeltaLog tail;
    // The longest name a record can hold makes this one 131102 bytes, so a cut at 70000 falls
    // inside the name.
    tail.AppendAdd(9, 1, 0, 0, 0, std::wstring(65535, L'm'), 5);
    const std::string last = Text(tail.PendingBytes());
    const struct {
        const char* what;
        std::string content;
        bool replayed;
        size_t records;
        // The position after the last whole record, where appending may go on. A torn tail and a
        // bad kind both leave it at the end of records.
        uint64_t complete_end;
    } cases[] = {
        {"complete", records + last, true, 60002, records.size() + last.size()},
        {"cut off in the last name", records + last.substr(0, 70000), true, 60001, records.size()},
        {"cut off before the last byte", records + last.substr(0, last.size() - 1), true, 60001, records.size()},
        {"a bad kind at the end", records + "\x07", false, 60001, records.size()},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::wstring path = dir_.Child(L"long" + std::to_wstring(i) + L".dlt");
        ASSERT_TRUE(test::WriteBytes(path, c.content));
        std::vector<Seen> seen;
        uint64_t end = 0;
        EXPECT_EQ(ReadAll(path, kBuilt, seen, &end), c.replayed);
        ASSERT_EQ(seen.size(), c.records);
        EXPECT_EQ(end, c.complete_end);
        EXPECT_EQ(seen[29999].node, 29999);
        EXPECT_EQ(seen[30000].name, std::wstring(40000, L'n'));
        // The last journal record was written with i = 29999, so an error anywhere before it in
        // the long run would show here.
        EXPECT_EQ(seen[60000].next_usn, 29999);
        if (c.records == 60002) {
            EXPECT_EQ(seen[60001].name.size(), 65535u);
            EXPECT_EQ(seen[60001].file_reference, 5u);
        }
        // The writer has to find the same end as the replay, since it appends there; it refuses
        // the log in the one case the replay does.
        DeltaLog log;
        EXPECT_EQ(log.Open(path, kBuilt), c.replayed);
        if (c.replayed) {
            EXPECT_EQ(log.EndPosition(), c.complete_end);
        }
    }
    const std::vector<quorl::test::EventLine> rejected = EventsNamed("index_wal_record_rejected");
    // Just the bad kind is reported, and once, although both ReadAll and Open went over that file.
    // The torn tails leave no such event.
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].Field("offset"), records.size() + 1);
    EXPECT_EQ(rejected[0].Field("bytes"), records.size() + 1);
}

TEST(DeltaLogReplayValues, PassTheFieldsOfEachKind) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"values.dlt");
    ASSERT_TRUE(test_delta::WriteLog(path, kBuilt, [](DeltaLog& log) {
        // Arguments outside the chosen groups are there to be dropped: the first change passes 9
        // for modified and size without the details bit, the second passes a parent, flags and a
        // name with the details bit alone.
        log.AppendAdd(8, 1, 0x01, 86400, 4096, L"ab", 0x55);
        log.AppendChange(3, DeltaChange::ParentAndFlags | DeltaChange::Name, -1, 0x03, 9, 9, L"c");
        log.AppendChange(4, DeltaChange::Details, 7, 7, 12, 13, L"x");
        log.AppendRemove(2);
        log.AppendJournal(99, 1234);
    }));
    std::vector<Seen> seen;
    ASSERT_TRUE(ReadAll(path, kBuilt, seen));
    // Dropped arguments come back as defaults and not as passed: the first change shows 0 for
    // modified and size, the second -1 for the parent, 0 for the flags and an empty name.
    const std::vector<Seen> expected = {
        {DeltaOp::Add, 8, 1, 0x01, 0, 86400, 4096, L"ab", 0x55, 0, 0},
        {DeltaOp::Change, 3, -1, 0x03, 0x03, 0, 0, L"c", 0, 0, 0},
        {DeltaOp::Change, 4, -1, 0, 0x04, 12, 13, L"", 0, 0, 0},
        {DeltaOp::Remove, 2, -1, 0, 0, 0, 0, L"", 0, 0, 0},
        {DeltaOp::Journal, -1, -1, 0, 0, 0, 0, L"", 0, 99, 1234},
    };
    EXPECT_EQ(seen, expected);
}

TEST(DeltaLogOpen, CutsATornTailBackBeforeAppending) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"torn.dlt");
    DeltaLog first;
    first.AppendRemove(5);
    first.AppendJournal(1, 2);
    const std::string good = Header(kBuilt) + Text(first.PendingBytes()).substr(0, 5);
    // Keeps the 5 bytes of the removal and 16 of the journal record's 17, so the file ends one
    // byte short of a whole record.
    ASSERT_TRUE(test::WriteBytes(path, Header(kBuilt) + Text(first.PendingBytes()).substr(0, 5 + 16)));
    std::vector<Seen> seen;
    uint64_t end = 0;
    ASSERT_TRUE(ReadAll(path, kBuilt, seen, &end));
    // The good part is 16 + 5 = 21 bytes, and the torn record does not move the end.
    EXPECT_EQ(end, good.size());

    DeltaLog log;
    ASSERT_TRUE(log.Open(path, kBuilt));
    EXPECT_EQ(log.EndPosition(), good.size());
    std::string bytes;
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    // Open itself shortens the file, before anything is appended.
    EXPECT_EQ(bytes, good);
    log.AppendJournal(7, 8);
    ASSERT_TRUE(log.Flush());
    log.Close();
    // Without the cut, the kind byte of the new record would complete the torn one, and the 7
    // after it would be read as a kind, so the whole log would be refused.
    ASSERT_TRUE(ReadAll(path, kBuilt, seen));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].op, DeltaOp::Remove);
    EXPECT_EQ(seen[1].journal_id, 7u);

    // A bad kind is no torn tail: the log is not continued.
    ASSERT_TRUE(test::WriteBytes(path, good + "\x09"));
    // A torn record is cut off, but an unknown kind makes Open fail and leaves the file unchanged.
    EXPECT_FALSE(log.Open(path, kBuilt));
    ASSERT_TRUE(test::ReadBytes(path, bytes));
    EXPECT_EQ(bytes, good + "\x09");
}

TEST(DeltaLogPaths, NameTheFilesOfTheIndexFolder) {
    test::TempDir dir;
    SetIndexDirectoryOverride(dir.Path());
    // Zero selects the single log of the whole index; a drive letter is added in upper case.
    EXPECT_EQ(DeltaLogPath(0), dir.Path() + L"\\quorl-index.dlt");
    EXPECT_EQ(DeltaLogPath(L'c'), dir.Path() + L"\\quorl-index-C.dlt");
    EXPECT_EQ(ShardDirectoryId(L"aggregate"), L"9ACBEFD40DDAC9E8");
    // The id does not depend on the case of the text, so both spellings of a key lead to the same
    // folder.
    EXPECT_EQ(ShardDirectoryId(L"AGGREGATE"), L"9ACBEFD40DDAC9E8");
    // Spaces around the key are dropped and case is ignored, so both spellings share one log.
    const std::wstring wal = VolumeWalPath(L" c:\\ ");
    EXPECT_EQ(wal, VolumeWalPath(L"C:\\"));
    EXPECT_EQ(wal, dir.Path() + L"\\Volumes\\" + ShardDirectoryId(L"C:\\") + L"\\wal-a.log");
    // Asking for the path has also created the volume's folder, so a log can be opened there
    // straight away.
    EXPECT_NE(GetFileAttributesW((dir.Path() + L"\\Volumes\\" + ShardDirectoryId(L"C:\\")).c_str()),
              INVALID_FILE_ATTRIBUTES);
    // A key of nothing but spaces names no volume; it gives an empty path, which DeltaLog::Open
    // refuses.
    EXPECT_EQ(VolumeWalPath(L"  "), L"");
    // The checks above are EXPECTs, so a failed one still reaches this line. An ASSERT would
    // return early and leave the override set for later tests.
    SetIndexDirectoryOverride(std::wstring());
}

}  // namespace
}  // namespace quorl::index
