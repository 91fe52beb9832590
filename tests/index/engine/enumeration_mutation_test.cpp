// Seeded mutations of the journal's enumeration answers, fed to a volume scan whose table cannot be
// read: each scan indexes exactly what the answers hold or fails the volume with the phase and error
// of the first answer it must refuse, never reads past the bytes an answer returned, and sizes no
// allocation from them.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/usn_record.h"
#include "index/engine/volume_scan.h"
#include "tests/index/engine/fake_volume_access.h"
#include "tests/index/engine/fuzz/fuzz_mutate.h"
#include "tests/index/engine/mft_record_builder.h"
#include "tests/index/engine/usn_record_builder.h"
#include "tests/index/engine/volume_mutation_fixture.h"

namespace quorl::index {
namespace {

using fuzz::Below;
using fuzz::EdgeValue;
using testing::Bytes;
using testing::kRoot;
using testing::UsnRecordBuilder;
using Reply = test::FakeVolumeAccess::DeviceReply;
namespace vm = test_volume_mutation;

constexpr uint32_t kEnumCapacity = 0x100000;  // the scan's output buffer
// A version 2 record's fixed part, up to where its name may start.
constexpr size_t kFixedRecordBytes = offsetof(USN_RECORD_V2, FileName);
constexpr uint64_t kEnumJournalId = 0x1D00000000000A1ull;

constexpr uint64_t EnumRef(uint64_t record) { return (uint64_t{1} << 48) | record; }

// An enumeration answer as the device gives it: its bytes, where its records start in them, and
// the byte count or error it reports. Bytes past `returned` are there but were not returned.
struct EnumAnswer {
    Bytes bytes;
    std::vector<size_t> records;
    uint32_t returned = 0;
    uint32_t error = 0;
};

EnumAnswer MakeAnswer(uint64_t next_reference, const std::vector<Bytes>& records) {
    EnumAnswer answer;
    answer.bytes = testing::UsnReadBuffer(static_cast<int64_t>(next_reference), {});
    for (const Bytes& record : records) {
        answer.records.push_back(answer.bytes.size());
        answer.bytes.insert(answer.bytes.end(), record.begin(), record.end());
    }
    answer.returned = static_cast<uint32_t>(answer.bytes.size());
    return answer;
}

// The seed: a small tree over three answers, in reference order as the file system lists it (the
// root folder's own record among them), or the root with only records that get no node.
std::vector<EnumAnswer> EnumSeed(bool nothing_to_place) {
    if (nothing_to_place) {
        return {MakeAnswer(EnumRef(30), {UsnRecordBuilder(kRoot, kRoot, L".").Directory().Build(),
                                         UsnRecordBuilder(EnumRef(20), kRoot, L"quorl-index.bin").Build(),
                                         UsnRecordBuilder(EnumRef(21), kRoot, L"").Build()})};
    }
    return {
        MakeAnswer(EnumRef(4),
                   {UsnRecordBuilder(EnumRef(1), kRoot, L"docs").Directory().Build(),
                    UsnRecordBuilder(EnumRef(2), kRoot, L"a.txt").Attributes(FILE_ATTRIBUTE_ARCHIVE).Build(),
                    UsnRecordBuilder(EnumRef(3), EnumRef(1), L"b.txt").Build()}),
        MakeAnswer(EnumRef(8), {UsnRecordBuilder(EnumRef(4), EnumRef(1), L"deep").Directory().Build(),
                                UsnRecordBuilder(kRoot, kRoot, L".").Directory().Build(),
                                UsnRecordBuilder(EnumRef(6), kRoot, L"\u540D\u524D.txt").Build(),
                                UsnRecordBuilder(EnumRef(7), EnumRef(4), L"a rather longer name.docx").Build()}),
        MakeAnswer(EnumRef(12), {UsnRecordBuilder(EnumRef(9), EnumRef(4), L"c.txt").Build(),
                                 // every attribute but the folder one
                                 UsnRecordBuilder(EnumRef(10), kRoot, L"e").Attributes(0xFFFFFFEF).Build(),
                                 UsnRecordBuilder(EnumRef(11), EnumRef(99), L"orphan").Build()}),
    };
}

// A whole record past the bytes returned: what a scan that reads too far would take in.
void AppendUnreturnedRecord(EnumAnswer& answer) {
    const Bytes record = UsnRecordBuilder(EnumRef(60), kRoot, L"not returned").Build();
    answer.bytes.insert(answer.bytes.end(), record.begin(), record.end());
}

// The fixed part's fields, where most mutations aim.
struct EnumField {
    size_t offset;
    size_t width;
};
const EnumField kEnumFields[] = {
    {offsetof(USN_RECORD_V2, RecordLength), 4},
    {offsetof(USN_RECORD_V2, MajorVersion), 2},
    {offsetof(USN_RECORD_V2, MinorVersion), 2},
    {offsetof(USN_RECORD_V2, FileReferenceNumber), 8},
    {offsetof(USN_RECORD_V2, ParentFileReferenceNumber), 8},
    {offsetof(USN_RECORD_V2, FileAttributes), 4},
    {offsetof(USN_RECORD_V2, FileNameLength), 2},
    {offsetof(USN_RECORD_V2, FileNameOffset), 2},
};

void PutValue(Bytes& bytes, size_t at, size_t width, uint64_t value) {
    if (at > bytes.size() || width > bytes.size() - at) return;
    std::memcpy(bytes.data() + at, &value, width);
}

uint64_t GetValue(const Bytes& bytes, size_t at, size_t width) {
    uint64_t value = 0;
    if (at <= bytes.size() && width <= bytes.size() - at) std::memcpy(&value, bytes.data() + at, width);
    return value;
}

// One edit of the answers.
void MutateAnswers(std::vector<EnumAnswer>& answers, std::mt19937_64& random) {
    if (answers.empty()) return;
    EnumAnswer& answer = answers[Below(random, answers.size())];
    Bytes& bytes = answer.bytes;
    const auto field_at = [&](size_t& at, size_t& width) {
        const EnumField& field = kEnumFields[Below(random, std::size(kEnumFields))];
        at = answer.records.empty() ? 0 : answer.records[Below(random, answer.records.size())] + field.offset;
        width = field.width;
    };
    switch (Below(random, 11)) {
        case 0:  // a bit, mostly among the bytes returned
            if (!bytes.empty()) {
                const size_t at = Below(random, std::min<size_t>(bytes.size(), answer.returned + 8));
                bytes[at] = static_cast<unsigned char>(bytes[at] ^ (1u << Below(random, 8)));
            }
            break;
        case 1:  // a byte
            if (!bytes.empty()) bytes[Below(random, bytes.size())] = static_cast<unsigned char>(random());
            break;
        case 2: {  // a field of a record at a value counts and offsets go wrong with
            size_t at = 0;
            size_t width = 0;
            field_at(at, width);
            PutValue(bytes, at, width, EdgeValue(random, answer.returned));
            break;
        }
        case 3: {  // a field a little off
            size_t at = 0;
            size_t width = 0;
            field_at(at, width);
            const uint64_t step = 1 + Below(random, 16);
            const uint64_t value = GetValue(bytes, at, width);
            PutValue(bytes, at, width, Below(random, 2) == 0 ? value + step : value - step);
            break;
        }
        case 4: {  // the next start reference: back, equal, a little on, or far off
            const uint64_t value = GetValue(bytes, 0, 8);
            const uint64_t choices[] = {0, value - 1 - Below(random, 8), value + 1, EnumRef(Below(random, 16)),
                                        EdgeValue(random, value)};
            PutValue(bytes, 0, 8, choices[Below(random, std::size(choices))]);
            break;
        }
        case 5:  // fewer bytes returned, the rest left in the buffer or not written at all
            answer.returned = static_cast<uint32_t>(Below(random, answer.returned + 1));
            if (Below(random, 2) == 0) bytes.resize(answer.returned);
            break;
        case 6: {  // more bytes reported than the buffer holds
            const uint32_t claims[] = {kEnumCapacity + 1, kEnumCapacity + 8, 0xFFFFFFFF};
            answer.returned = claims[Below(random, std::size(claims))];
            break;
        }
        case 7: {  // the device answers an error: the end, or a failure
            const uint32_t errors[] = {ERROR_HANDLE_EOF, ERROR_INVALID_PARAMETER, ERROR_INVALID_FUNCTION,
                                       ERROR_JOURNAL_NOT_ACTIVE, ERROR_NOT_READY};
            answer.error = errors[Below(random, std::size(errors))];
            break;
        }
        case 8: {  // answers repeated, dropped, swapped, or one with no record put in
            const size_t other = Below(random, answers.size());
            const EnumAnswer copy = answer;
            switch (Below(random, 4)) {
                case 0: answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(other), copy); break;
                case 1: answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(other)); break;
                case 2: std::swap(answers[other], answers[Below(random, answers.size())]); break;
                default: {
                    const uint64_t next = GetValue(copy.bytes, 0, 8) + 1 + Below(random, 4);
                    answers.insert(answers.begin() + static_cast<std::ptrdiff_t>(other), MakeAnswer(next, {}));
                    break;
                }
            }
            break;
        }
        case 9: {  // a unit of a name: a separator, a NUL, half a surrogate pair
            if (answer.records.empty()) break;
            const size_t start = answer.records[Below(random, answer.records.size())];
            const size_t name_at = start + GetValue(bytes, start + offsetof(USN_RECORD_V2, FileNameOffset), 2);
            const uint64_t units[] = {L'\\', L'/', 0, 0xD800, 0xDFFF, 0xFFFF, L':'};
            PutValue(bytes, name_at + 2 * Below(random, 4), 2, units[Below(random, std::size(units))]);
            break;
        }
        default: {  // a record moved by a few bytes: every length after it lands elsewhere
            if (answer.records.empty()) break;
            const size_t at = answer.records[Below(random, answer.records.size())];
            const size_t shift = 1 + Below(random, 8);
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at, bytes.size())), shift,
                         static_cast<unsigned char>(random()));
            if (answer.returned <= kEnumCapacity) answer.returned += static_cast<uint32_t>(shift);
            break;
        }
    }
    // A count between the bytes written and the buffer's size would read what an earlier answer
    // left there, which no device does.
    for (EnumAnswer& each : answers) {
        if (each.returned <= kEnumCapacity && each.returned > each.bytes.size()) {
            each.returned = static_cast<uint32_t>(each.bytes.size());
        }
    }
}

// One record as the scan must take it.
struct ModelRecord {
    uint64_t reference = 0;
    uint64_t parent = 0;
    bool folder = false;
    std::wstring name;
};

// The records of an answer by the rules of a version 2.0 record, or nullopt when the answer must be
// refused as a whole.
std::optional<std::vector<ModelRecord>> ModelAnswer(const Bytes& bytes, uint32_t returned, uint64_t start,
                                                    uint64_t& next) {
    if (returned < 8 || returned > kEnumCapacity || returned > bytes.size()) return std::nullopt;
    next = GetValue(bytes, 0, 8);
    if (next <= start) return std::nullopt;
    std::vector<ModelRecord> records;
    for (size_t at = 8; at < returned;) {
        const size_t remaining = returned - at;
        if (remaining < kFixedRecordBytes) return std::nullopt;
        const uint64_t length = GetValue(bytes, at + offsetof(USN_RECORD_V2, RecordLength), 4);
        const uint64_t name_length = GetValue(bytes, at + offsetof(USN_RECORD_V2, FileNameLength), 2);
        const uint64_t name_offset = GetValue(bytes, at + offsetof(USN_RECORD_V2, FileNameOffset), 2);
        const uint64_t major = GetValue(bytes, at + offsetof(USN_RECORD_V2, MajorVersion), 2);
        const uint64_t minor = GetValue(bytes, at + offsetof(USN_RECORD_V2, MinorVersion), 2);
        if (major != 2 || minor != 0) return std::nullopt;
        if (length < kFixedRecordBytes || length > remaining || length % 8 != 0) return std::nullopt;
        if (name_offset < kFixedRecordBytes || name_offset % 2 != 0 || name_offset > length) return std::nullopt;
        if (name_length % 2 != 0 || name_length > length - name_offset) return std::nullopt;
        ModelRecord record;
        record.reference = GetValue(bytes, at + offsetof(USN_RECORD_V2, FileReferenceNumber), 8);
        record.parent = GetValue(bytes, at + offsetof(USN_RECORD_V2, ParentFileReferenceNumber), 8);
        const uint64_t attributes = GetValue(bytes, at + offsetof(USN_RECORD_V2, FileAttributes), 4);
        record.folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        for (size_t unit = 0; unit < name_length / 2; ++unit) {
            record.name.push_back(static_cast<wchar_t>(GetValue(bytes, at + name_offset + 2 * unit, 2)));
        }
        records.push_back(std::move(record));
        at += length;
    }
    return records;
}

// What the scan must come to.
struct EnumExpectation {
    bool indexed = false;
    // Nothing else to place, and an engine file among the names of a reference that has others:
    // which name the reference keeps decides whether the volume gets a node.
    bool either = false;
    uint32_t phase = 0;
    uint32_t error = 0;
    uint64_t records = 0;
    std::vector<uint64_t> starts;  // the start reference of every request, in order
    bool status = false;           // an answer was taken, so the status shows its count
    vm::ExpectedTree tree;
};

EnumExpectation ModelScan(const std::vector<EnumAnswer>& answers, uint64_t limit) {
    EnumExpectation expected;
    std::vector<ModelRecord> taken;
    const auto fail = [&](uint32_t phase, uint32_t error) {
        expected.phase = phase;
        expected.error = error;
        expected.records = taken.size();
        return expected;
    };
    uint64_t start = 0;
    bool ended = false;
    for (const EnumAnswer& answer : answers) {
        expected.starts.push_back(start);
        if (answer.error == ERROR_HANDLE_EOF) {
            ended = true;
            break;
        }
        if (answer.error != 0) return fail(3, answer.error);
        uint64_t next = 0;
        const std::optional<std::vector<ModelRecord>> records = ModelAnswer(answer.bytes, answer.returned, start, next);
        if (!records) return fail(4, ERROR_INVALID_DATA);
        if (records->size() > limit || taken.size() > limit - records->size()) return fail(5, ERROR_FILE_TOO_LARGE);
        start = next;
        taken.insert(taken.end(), records->begin(), records->end());
        expected.status = true;
    }
    if (!ended) expected.starts.push_back(start);  // the request that meets the end
    if (taken.empty()) return fail(6, ERROR_NO_MORE_FILES);

    // Every reference with a name gets a node (the volume's root folder is the volume node),
    // whatever its parent chain, except the engine's own files.
    std::map<uint64_t, bool> engine_file;
    std::set<uint64_t> named;
    for (const ModelRecord& record : taken) {
        expected.tree.all_folder.insert(record.reference);
    }
    for (const ModelRecord& record : taken) {
        if (record.folder) {
            expected.tree.any_folder.insert(record.reference);
        } else {
            expected.tree.all_folder.erase(record.reference);
        }
        if (record.name.empty() || record.reference == kRoot) continue;
        expected.tree.names[record.reference].insert(record.name);
        named.insert(record.reference);
        if (vm::IsEngineFileName(record.name)) engine_file[record.reference] = true;
    }
    bool uncertain = false;
    for (const uint64_t reference : named) {
        if (engine_file.count(reference) == 0) {
            expected.tree.required.insert(reference);
        } else if (expected.tree.names[reference].size() > 1) {
            uncertain = true;
        }
    }
    expected.tree.without_details = true;
    expected.either = uncertain && expected.tree.required.empty();
    if (expected.tree.required.empty() && !expected.either) return fail(7, ERROR_INVALID_DATA);
    expected.indexed = true;
    expected.records = taken.size();
    return expected;
}

std::string Describe(const std::vector<EnumAnswer>& answers, uint64_t limit) {
    std::ostringstream out;
    out << "limit " << limit;
    for (const EnumAnswer& answer : answers) {
        out << "\n  answer: error " << answer.error << ", returned " << answer.returned << ", bytes";
        for (size_t i = 0; i < answer.bytes.size() && i < 400; ++i) {
            out << (i % 32 == 0 ? "\n   " : " ") << std::hex << static_cast<int>(answer.bytes[i]) << std::dec;
        }
    }
    return out.str();
}

VolumeInfo EnumVolume() {
    VolumeInfo info;
    info.rootPath = L"X:\\";
    info.key = L"\\\\?\\Volume{0000-enum}\\";
    return info;
}

TEST(EnumerationMutation, AnswersAreIndexedOrRefusedWithTheirPhase) {
    vm::ScanFailureLog log;
    std::mt19937_64 random(0x5EED0E7Au);
    std::map<uint32_t, int> outcomes;  // by phase; 0 for a volume indexed
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        std::vector<EnumAnswer> answers = EnumSeed(Below(random, 10) == 0);
        answers.resize(1 + Below(random, answers.size()));
        for (EnumAnswer& answer : answers) {
            if (Below(random, 2) == 0) AppendUnreturnedRecord(answer);
        }
        const uint64_t edits = Below(random, 12) == 0 ? 0 : 1 + Below(random, 4);
        for (uint64_t i = 0; i < edits; ++i) MutateAnswers(answers, random);
        const uint64_t limit = Below(random, 10) == 0 ? Below(random, 12) : kMaxVolumeRecords;
        const EnumExpectation expected = ModelScan(answers, limit);

        test::FakeVolumeAccess access;
        test::FakeVolumeAccess::Volume volume;
        volume.volume_data_error = ERROR_NOT_SUPPORTED;  // as under Wine: only the journal lists the names
        volume.journal_id = kEnumJournalId;
        volume.root_reference = kRoot;
        access.SetVolume(L'X', volume);
        for (const EnumAnswer& answer : answers) {
            Reply reply;
            reply.error = answer.error;
            reply.bytes = answer.bytes;
            reply.returned = answer.returned;
            access.QueueEnumeration(L'X', reply);
        }
        Engine engine(access);
        engine.running = true;
        engine.volume_record_limit = limit;
        const std::wstring status_before = engine.GetStatusText();

        SetLastError(0);
        bool indexed = false;
        size_t largest = 0;
        {
            const vm::AllocationWatch watch;
            indexed = engine.IndexVolumeMft(EnumVolume());
            largest = watch.Largest();
        }
        const DWORD error = GetLastError();
        std::vector<vm::ScanFailure> failures;
        ASSERT_TRUE(log.TakeFailures(failures));

        const std::string context = Describe(answers, limit);
        if (expected.either) {
            ASSERT_TRUE(indexed || (error == ERROR_INVALID_DATA && failures.size() == 1 && failures[0].phase == 7))
                << context;
        } else {
            ASSERT_EQ(indexed, expected.indexed) << context;
        }
        if (indexed) {
            ++outcomes[0];
            EXPECT_TRUE(failures.empty()) << context;
            ASSERT_EQ(vm::CheckBuiltVolume(engine, L'X', kRoot, expected.tree), "") << context;
            EXPECT_EQ(engine.build_volumes[0].journal_id, kEnumJournalId);
            EXPECT_EQ(engine.GetStatusText(), FormatIndexingStatus(L'X', expected.records)) << context;
        } else {
            const uint32_t phase = expected.either ? 7 : expected.phase;
            ++outcomes[phase];
            EXPECT_EQ(error, expected.either ? static_cast<DWORD>(ERROR_INVALID_DATA) : expected.error) << context;
            ASSERT_EQ(failures.size(), 1u) << context;
            EXPECT_EQ(failures[0].event, "index_volume_scan_failed");
            EXPECT_EQ(failures[0].occurrences, 1u);
            EXPECT_EQ(failures[0].drive, uint64_t{L'X'});
            EXPECT_EQ(failures[0].phase, phase) << context;
            EXPECT_EQ(failures[0].error, error);
            EXPECT_EQ(failures[0].records, expected.records) << context;
            EXPECT_TRUE(engine.build_volumes.empty());
            EXPECT_EQ(engine.GetStatusText(),
                      expected.status ? FormatIndexingStatus(L'X', expected.records) : status_before)
                << context;
        }
        const test::FakeVolumeAccess::VolumeCalls calls = access.Calls(L'X');
        ASSERT_EQ(calls.enumerations.size(), expected.starts.size()) << context;
        for (size_t i = 0; i < calls.enumerations.size(); ++i) {
            EXPECT_EQ(calls.enumerations[i].StartFileReferenceNumber, expected.starts[i]) << i << context;
            EXPECT_EQ(calls.enumerations[i].LowUsn, 0);
            EXPECT_EQ(calls.enumerations[i].HighUsn, 0x7FFFFFFFFFFFFFFF);
        }
        EXPECT_EQ(calls.reads, 0u);
        EXPECT_EQ(calls.open_devices, 0u);
        // The answer buffer and the records' first reservation are the scan's largest allocations,
        // whatever the answers say.
        ASSERT_LE(largest, kInitialScanRecords * sizeof(ScanRecord)) << context;
    }
    // The mutations reach every outcome the answers can lead to.
    EXPECT_GT(outcomes[0], 400);
    EXPECT_GT(outcomes[4], 800);
    for (const uint32_t phase : {3u, 5u, 6u, 7u}) EXPECT_GT(outcomes[phase], 10) << "phase " << phase;
}

}  // namespace
}  // namespace quorl::index
