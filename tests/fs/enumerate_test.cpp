/*
 * Tests directory listing from the raw record parser up to the call that picks a listing for a
 * path. Hand-built batches of bytes drive the parser through good and malformed records without
 * touching a disk. A temporary folder then goes through both the native and the FindFirstFileExW
 * enumeration, with the same tests run for each. A fake native lister, steered by globals that
 * each case must set first, shows when a failure is repeated with FindFirstFileExW and when it
 * reaches the caller. The last tests let a pipe read stand in for a slow query, to check that
 * waiting ends on completion and on cancellation.
 */
#include "fs/enumerate.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "fs/dir_entry.h"
#include "fs/enumerate_internal.h"
#include "fs/path_forms.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using quorl::fs::DirEntry;
using quorl::fs::EnumerationCancelled;
namespace internal = quorl::fs::internal;

// --- Hand-built FileFullDirectoryInformation batches -------------------------------------------

struct NtRecord {
    // The tables fill these members by position, so their order is part of how the tests are
    // written. A record given only a name is an empty archive file with zero times.
    std::wstring name;
    uint32_t attributes = FILE_ATTRIBUTE_ARCHIVE;
    uint64_t end_of_file = 0;
    uint64_t creation = 0;
    uint64_t last_access = 0;
    uint64_t last_write = 0;
    // The same four bytes carry the reparse tag when the attributes mark a reparse point;
    // otherwise they are a plain extended-attribute size that must not show up as a tag.
    uint32_t ea_size = 0;
};

// Copies bytes, so the offset needs no alignment for the value's type. Nothing is checked: the
// vector must already reach past the last byte written.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
void Put64(std::vector<uint8_t>& bytes, size_t at, uint64_t value) { std::memcpy(bytes.data() + at, &value, 8); }
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Lays records out as the file system does: each starts on an 8-byte boundary and the previous
// record's next-entry offset points at it. Returns the offsets of the records.
std::vector<size_t> BuildBatch(const std::vector<NtRecord>& records, std::vector<uint8_t>& bytes) {
    bytes.clear();
    std::vector<size_t> starts;
    for (const NtRecord& r : records) {
        // Rounds up to a multiple of 8. A record named "a" takes 68 + 2 = 70 bytes, so the next
        // one starts at 72.
        const size_t start = (bytes.size() + 7) & ~size_t{7};
        // The offset is relative to the previous record's own start, and can be written only now
        // that the next start is known. The last record keeps the zero from resize, which ends the
        // chain.
        if (!starts.empty()) Put32(bytes, starts.back(), static_cast<uint32_t>(start - starts.back()));
        const size_t name_bytes = r.name.size() * sizeof(wchar_t);
        // A record is a 68-byte header followed by the name without a terminator. Growing the
        // vector also zeroes the padding before this record and its next-entry offset.
        bytes.resize(start + 68 + name_bytes, 0);
        Put64(bytes, start + 8, r.creation);
        Put64(bytes, start + 16, r.last_access);
        Put64(bytes, start + 24, r.last_write);
        Put64(bytes, start + 32, 0x1111);  // change time, never read
        Put64(bytes, start + 40, r.end_of_file);
        Put64(bytes, start + 48, 0x2222);  // allocation size, never read
        Put32(bytes, start + 56, r.attributes);
        // The length is in bytes, not characters: "abc" is stored as 6.
        Put32(bytes, start + 60, static_cast<uint32_t>(name_bytes));
        Put32(bytes, start + 64, r.ea_size);
        std::memcpy(bytes.data() + start + 68, r.name.data(), name_bytes);
        starts.push_back(start);
    }
    // Callers use the starts to reach into a record and damage one field of it.
    return starts;
}

// The high half is widened before the shift, because shifting a 32-bit value by 32 bits is
// undefined.
uint64_t FileTimeValue(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

TEST(AppendNtDirectoryBatch, MapsEveryRecordFieldAndSkipsDotNames) {
    struct Case {
        const char* name;
        NtRecord record;
        bool is_directory;
        bool is_reparse_point;
        // Zero unless the record has the reparse attribute, even when its extended-attribute size
        // is not zero.
        uint32_t reparse_tag;
        // Expected only for the record whose attributes contain 0x00400000.
        bool recall_on_access;
    };
    const Case cases[] = {
        {"plain file", {L"report.txt", FILE_ATTRIBUTE_ARCHIVE, 12345, 100, 200, 300, 0}, false, false, 0, false},
        {"folder", {L"Sub Folder", FILE_ATTRIBUTE_DIRECTORY, 0, 1, 2, 3, 0}, true, false, 0, false},
        {"symbolic link keeps its tag",
         {L"link", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0, 4, 5, 6, 0xA000000C},
         true,
         true,
         0xA000000C,
         false},
        {"extended-attribute size of a plain file is no tag",
         {L"with-ea.bin", FILE_ATTRIBUTE_ARCHIVE, 7, 8, 9, 10, 0x40},
         false,
         false,
         0,
         false},
        {"cloud placeholder",
         {L"cloud.docx", FILE_ATTRIBUTE_REPARSE_POINT | 0x00400000, 1ull << 40, 11, 12, 13, 0x9000001A},
         false,
         true,
         0x9000001A,
         true},
        {"large size and times",
         {L"\u4e2d\u6587.dat", FILE_ATTRIBUTE_READONLY, 0x123456789ABCull, 0x01D9000000000001ull, 0x01D9000000000002ull,
          0x01D9000000000003ull, 0},
         false,
         false,
         0,
         false},
    };
    // The two dot names lead the batch, so eight records must give six rows, and row i still
    // belongs to case i.
    std::vector<NtRecord> records = {{L"."}, {L".."}};
    for (const Case& c : cases) records.push_back(c.record);
    std::vector<uint8_t> bytes;
    BuildBatch(records, bytes);

    std::vector<DirEntry> rows;
    internal::AppendNtDirectoryBatch(bytes.data(), bytes.size(), rows);
    // A fatal check, because the loop below uses the row index to read the table.
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < rows.size(); ++i) {
        const Case& c = cases[i];
        const DirEntry& row = rows[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(row.name, c.record.name);
        EXPECT_EQ(row.size, c.record.end_of_file);
        EXPECT_EQ(FileTimeValue(row.created), c.record.creation);
        EXPECT_EQ(FileTimeValue(row.accessed), c.record.last_access);
        EXPECT_EQ(FileTimeValue(row.modified), c.record.last_write);
        EXPECT_EQ(row.attributes, c.record.attributes);
        EXPECT_EQ(row.is_directory, c.is_directory);
        EXPECT_EQ(row.is_reparse_point, c.is_reparse_point);
        EXPECT_EQ(row.reparse_tag, c.reparse_tag);
        EXPECT_EQ(row.recall_on_access, c.recall_on_access);
        // Rows of a folder carry only a name; the drive listing is the one tested below to fill in
        // the path.
        EXPECT_TRUE(row.path.empty());
    }
}

TEST(AppendNtDirectoryBatch, AppendsToRowsAlreadyPresent) {
    std::vector<uint8_t> bytes;
    BuildBatch({{L"second"}}, bytes);
    // The parser adds to the vector and does not clear it, so the rows of one batch survive the
    // parsing of the next.
    std::vector<DirEntry> rows(1);
    rows[0].name = L"first";
    internal::AppendNtDirectoryBatch(bytes.data(), bytes.size(), rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"first");
    EXPECT_EQ(rows[1].name, L"second");
}

TEST(AppendNtDirectoryBatch, RejectsMalformedBatches) {
    const std::string record_error = "Invalid NT directory record";
    struct Case {
        const char* name;
        // Builds the batch and returns the byte count the query is said to have returned.
        size_t (*build)(std::vector<uint8_t>& bytes);
        // Compared in full, which keeps a bad record apart from a bad buffer size.
        std::string message;
        // Rows of the records before the faulty one; a faulty record is rejected before its row.
        size_t rows_before;
    };
    // The builders capture nothing, which is what lets the lambdas convert to the plain function
    // pointer in the table.
    const Case cases[] = {
        {"no data at all",
         [](std::vector<uint8_t>& b) {
             // The vector still holds 8 bytes so that the pointer passed on is valid although the
             // count is zero.
             b.assign(8, 0);
             return size_t{0};
         },
         record_error, 0},
        {"less than one record header",
         [](std::vector<uint8_t>& b) {
             // A record with an empty name is exactly 68 bytes long, so a count of 67 cuts its
             // header by one byte.
             BuildBatch({{L""}}, b);
             return size_t{67};
         },
         record_error, 0},
        {"odd name length",
         [](std::vector<uint8_t>& b) {
             BuildBatch({{L"abc"}}, b);
             // Offset 60 of the first record is its name length. Five bytes would fit within the 6
             // stored, so it is the odd length that makes the record invalid.
             Put32(b, 60, 5);
             return b.size();
         },
         record_error, 0},
        {"name longer than the data",
         [](std::vector<uint8_t>& b) {
             BuildBatch({{L"abc"}}, b);
             // Eight is a valid even length, but 68 + 8 = 76 runs past the 74 bytes of the batch.
             Put32(b, 60, 8);
             return b.size();
         },
         record_error, 0},
        {"next offset inside the current record",
         [](std::vector<uint8_t>& b) {
             BuildBatch({{L"abcd"}, {L"e"}}, b);
             // The record ends at 68 + 8 = 76, so an offset of 74 points into its name. The batch
             // is 150 bytes long and could still hold a header at 74, so running out of data is
             // not the cause.
             Put32(b, 0, 68 + 6);  // the name is 8 bytes
             return b.size();
         },
         record_error, 0},
        {"last record's next offset beyond the data",
         [](std::vector<uint8_t>& b) {
             auto starts = BuildBatch({{L"a"}, {L"b"}}, b);
             // The second record starts at 72 and the data ends at 142, while 72 + 80 = 152. The
             // first record is sound, so its row is already in the output when the exception
             // comes.
             Put32(b, starts[1], 80);
             return b.size();
         },
         record_error, 1},
        {"next offset leaves less than a header",
         [](std::vector<uint8_t>& b) {
             BuildBatch({{L"a"}}, b);
             // Leaves 132 bytes, of which the record and its padding take 72.
             b.resize(72 + 60, 0);
             Put32(b, 0, 72);  // 60 bytes would remain for the next record
             return b.size();
         },
         record_error, 0},
        {"byte count above the batch size",
         [](std::vector<uint8_t>& b) {
             BuildBatch({{L"a"}}, b);
             // The record at the front is well formed and ends the chain, so the size alone must
             // cause the refusal, and with its own message.
             b.resize(internal::kNtBatchBytes + 1, 0);
             return b.size();
         },
         "Invalid NT directory buffer size", 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes;
        const size_t count = c.build(bytes);
        std::vector<DirEntry> rows;
        // Written out instead of using EXPECT_THROW, because the message and the rows left behind
        // are both checked.
        try {
            internal::AppendNtDirectoryBatch(bytes.data(), count, rows);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
        // Rows parsed before the fault stay in the vector, so a caller that wants to start again
        // has to clear them itself.
        EXPECT_EQ(rows.size(), c.rows_before) << c.name;
    }
}

TEST(AppendNtDirectoryBatch, AcceptsRecordsThatExactlyFillTheBatch) {
    // A record may end exactly at the end of the data, and a next offset may leave exactly one
    // record header for a record with an empty name.
    std::vector<uint8_t> bytes;
    auto starts = BuildBatch({{L"ab"}, {std::wstring()}}, bytes);
    // Confirms the layout the test relies on: "ab" ends at 68 + 4 = 72, already a multiple of 8,
    // so the second record is the last 68 of 140 bytes.
    ASSERT_EQ(bytes.size() - starts[1], 68u);
    std::vector<DirEntry> rows;
    internal::AppendNtDirectoryBatch(bytes.data(), bytes.size(), rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"ab");
    EXPECT_EQ(rows[1].name, std::wstring());
}

// --- Paths ------------------------------------------------------------------------------------

TEST(NativeDirectoryPath, BuildsTheObjectPath) {
    struct Case {
        const char* name;
        std::wstring input;
        std::wstring expected;
    };
    const Case cases[] = {
        {"drive root loses its backslash", L"\\\\?\\C:\\", L"\\??\\C:"},
        {"folder", L"\\\\?\\C:\\dir\\sub", L"\\??\\C:\\dir\\sub"},
        {"share", L"\\\\?\\UNC\\srv\\share\\", L"\\??\\UNC\\srv\\share"},
        {"only one trailing backslash goes", L"\\\\?\\C:\\a\\\\", L"\\??\\C:\\a\\"},
        {"other forms only lose the backslash", L"C:\\dir\\", L"C:\\dir"},
    };
    for (const Case& c : cases) EXPECT_EQ(internal::NativeDirectoryPath(c.input), c.expected) << c.name;
}

TEST(BareServerName, RecognisesOnlyABareServer) {
    struct Case {
        const char* name;
        std::wstring input;
        // An empty result means the path is not a bare server. The plain form \\srv gives empty as
        // well, so paths have to be brought to extended form before this function is asked.
        std::wstring expected;
    };
    const Case cases[] = {
        {"bare server", L"\\\\?\\UNC\\srv", L"srv"},
        {"trailing backslashes", L"\\\\?\\UNC\\srv\\\\", L"srv"},
        {"share", L"\\\\?\\UNC\\srv\\share", std::wstring()},
        {"share folder", L"\\\\?\\UNC\\srv\\share\\dir", std::wstring()},
        {"prefix only", L"\\\\?\\UNC\\", std::wstring()},
        {"prefix and backslashes only", L"\\\\?\\UNC\\\\\\", std::wstring()},
        {"drive path", L"\\\\?\\C:\\", std::wstring()},
        {"plain UNC form", L"\\\\srv", std::wstring()},
    };
    for (const Case& c : cases) EXPECT_EQ(internal::BareServerName(c.input), c.expected) << c.name;
}

// --- Real folders through both enumerations ----------------------------------------------------

struct Lister {
    // Also becomes the suffix of the parameterised test names, where GoogleTest accepts only
    // letters, digits and underscores.
    const char* name;
    internal::NativeLister list;
    // Tells the skip macro below whether the lister depends on the native query.
    bool native;
};
// GoogleTest finds this by argument type when it prints a parameter; without it a failure would
// show the raw bytes of the struct.
void PrintTo(const Lister& lister, std::ostream* out) { *out << lister.name; }

const Lister kNativeLister{"NativeQuery", &quorl::fs::ListDirectoryNt, true};
const Lister kFindFirstLister{"FindFirstFileExW", &quorl::fs::ListDirectoryFindFirst, false};

// Wine answers NtQueryDirectoryFile with STATUS_NOT_IMPLEMENTED whenever an event is passed, which
// the cancellable query always does; there only the fallback enumeration can list a real folder.
bool NativeQueryRejectedByWine() {
    if (!quorl::test::IsRunningUnderWine()) return false;
    // A static local runs the probe once, on first use, and the later tests reuse its answer.
    static const bool rejected = [] {
        quorl::test::TempDir dir;
        std::vector<DirEntry> rows;
        try {
            quorl::fs::ListDirectoryNt(quorl::fs::ToExtendedPath(dir.Path()), rows, nullptr);
            return false;
        } catch (const std::runtime_error& e) {
            // Only this exact message counts as the Wine limitation. With any other failure the
            // tests still run and report it.
            return std::string(e.what()) == "NtQueryDirectoryFile failed, status=0xc0000002";
        }
    }();
    return rejected;
}

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper function it
// would leave just the helper and the test would go on. The do-while form makes it a single
// statement.
#define SKIP_IF_NATIVE_QUERY_UNAVAILABLE(lister)                                                               \
    do {                                                                                                       \
        if ((lister).native && NativeQueryRejectedByWine()) {                                                  \
            GTEST_SKIP() << "Wine's NtQueryDirectoryFile returns STATUS_NOT_IMPLEMENTED when given an event; " \
                            "Windows returns the folder's records";                                            \
        }                                                                                                      \
    } while (0)

// Takes a copy and sorts by character value, so that tests can use fixed indexes and compare
// listings whatever order the file system returned.
std::vector<DirEntry> SortedByName(std::vector<DirEntry> rows) {
    std::sort(rows.begin(), rows.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return rows;
}

// A folder with a small file, a file larger than 64 KiB, a hidden file and a subfolder.
class SampleFolder {
public:
    SampleFolder() {
        // The chain stops at the first failure and its order matters: the hidden file must exist
        // before its attributes are set, and the subfolder before the file inside it. That inner
        // file would appear as a fifth row if a listing descended into subfolders.
        ok_ = quorl::test::WriteBytes(dir_.Child(L"a.txt"), "hello") &&
              quorl::test::WriteBytes(dir_.Child(L"\u6587\u4ef6.bin"), std::string(70000, 'x')) &&
              quorl::test::WriteBytes(dir_.Child(L"hidden.dat"), "") &&
              SetFileAttributesW(dir_.Child(L"hidden.dat").c_str(), FILE_ATTRIBUTE_HIDDEN) &&
              CreateDirectoryW(dir_.Child(L"sub").c_str(), nullptr) &&
              quorl::test::WriteBytes(dir_.Child(L"sub\\inner.txt"), "not listed");
        extended_ = quorl::fs::ToExtendedPath(dir_.Path());
    }
    bool Ok() const { return ok_; }
    const quorl::test::TempDir& Dir() const { return dir_; }
    const std::wstring& Extended() const { return extended_; }

private:
    quorl::test::TempDir dir_;
    std::wstring extended_;
    bool ok_ = false;
};

class FolderEnumeration : public ::testing::TestWithParam<Lister> {
protected:
    // A constructor cannot use a fatal assertion, so the folder records its success and this check
    // keeps the test body from running on an incomplete one.
    void SetUp() override { ASSERT_TRUE(sample_.Ok()); }
    void List(const std::wstring& path, std::vector<DirEntry>& rows, const std::atomic<bool>* cancel) {
        GetParam().list(path, rows, cancel);
    }

    SampleFolder sample_;
};

TEST_P(FolderEnumeration, ReturnsTheRowsTheFileSystemHolds) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(GetParam());
    std::vector<DirEntry> rows;
    List(sample_.Extended(), rows, nullptr);
    // The order is now a.txt, hidden.dat, sub and the Chinese name, which the fixed indexes below
    // rely on.
    rows = SortedByName(rows);
    ASSERT_EQ(rows.size(), 4u);
    const wchar_t* names[] = {L"a.txt", L"hidden.dat", L"sub", L"\u6587\u4ef6.bin"};
    for (size_t i = 0; i < rows.size(); ++i) {
        const DirEntry& row = rows[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(row.name, names[i]);
        WIN32_FILE_ATTRIBUTE_DATA data{};
        // Asks the system about each file separately, giving values that do not come from the
        // enumeration under test.
        ASSERT_TRUE(GetFileAttributesExW(sample_.Dir().Child(row.name).c_str(), GetFileExInfoStandard, &data));
        EXPECT_EQ(row.attributes, data.dwFileAttributes);
        EXPECT_EQ(row.is_directory, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
        // Sizes are compared for files only, since the size reported for a folder depends on the
        // file system.
        if (!row.is_directory) {
            EXPECT_EQ(row.size, (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        }
        // Write and creation times are compared but not the last access time, which can move just
        // because a file is read.
        EXPECT_EQ(FileTimeValue(row.modified), FileTimeValue(data.ftLastWriteTime));
        EXPECT_EQ(FileTimeValue(row.created), FileTimeValue(data.ftCreationTime));
        EXPECT_FALSE(row.is_reparse_point);
        EXPECT_EQ(row.reparse_tag, 0u);
        EXPECT_TRUE(row.path.empty());
    }
    EXPECT_EQ(rows[1].attributes & FILE_ATTRIBUTE_HIDDEN, static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_TRUE(rows[2].is_directory);
    // The file is larger than 65536 bytes, so a size cut to 16 bits would show here as 4464.
    EXPECT_EQ(rows[3].size, 70000u);
}

TEST_P(FolderEnumeration, AppendsAndAcceptsATrailingBackslash) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(GetParam());
    std::vector<DirEntry> rows(1);
    rows[0].name = L"kept";
    // The extended path has no trailing separator of its own, so this adds exactly one. The five
    // rows are the one kept and the four listed.
    List(sample_.Extended() + L"\\", rows, nullptr);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].name, L"kept");
}

// The token is looked at before the first query, so this also runs where the query itself fails.
TEST_P(FolderEnumeration, StopsWhenTheTokenIsSet) {
    // Set before the call, so the listing has to stop without adding a single row.
    std::atomic<bool> cancel{true};
    std::vector<DirEntry> rows;
    try {
        List(sample_.Extended(), rows, &cancel);
        ADD_FAILURE() << "no exception";
    } catch (const EnumerationCancelled& e) {
        EXPECT_STREQ(e.what(), "Directory enumeration cancelled");
    }
    EXPECT_TRUE(rows.empty());
}

TEST_P(FolderEnumeration, AClearTokenDoesNotStopTheListing) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(GetParam());
    // Unlike the null token in the other tests, this one can be polled, and polling a clear token
    // must not cost any rows.
    std::atomic<bool> cancel{false};
    std::vector<DirEntry> rows;
    List(sample_.Extended(), rows, &cancel);
    EXPECT_EQ(rows.size(), 4u);
}

TEST_P(FolderEnumeration, AnEmptyFolderGivesNoRows) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(GetParam());
    quorl::test::TempDir dir;
    std::vector<DirEntry> rows;
    // An empty folder is a valid result and not an error. The dot names must not turn up as rows
    // either.
    EXPECT_NO_THROW(List(quorl::fs::ToExtendedPath(dir.Path()), rows, nullptr));
    EXPECT_TRUE(rows.empty());
}

TEST_P(FolderEnumeration, ListsADriveRootGivenInExtendedForm) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(GetParam());
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    // The Windows folder is used only for its drive letter: C:\Windows gives \\?\C:\.
    const std::wstring root = std::wstring(L"\\\\?\\") + windows[0] + L":\\";
    std::vector<DirEntry> rows;
    List(root, rows, nullptr);
    const bool has_windows_folder = std::any_of(rows.begin(), rows.end(), [&](const DirEntry& row) {
        // Skipping three characters leaves the folder's name without its drive and root, which is
        // then compared without regard to case.
        return CompareStringOrdinal(row.name.c_str(), -1, windows + 3, -1, TRUE) == CSTR_EQUAL && row.is_directory;
    });
    EXPECT_TRUE(has_windows_folder);
}

// Each TEST_P above runs once per lister and carries the lister's name in its own.
INSTANTIATE_TEST_SUITE_P(BothEnumerations, FolderEnumeration, ::testing::Values(kNativeLister, kFindFirstLister),
                         [](const ::testing::TestParamInfo<Lister>& info) { return std::string(info.param.name); });

TEST(FolderEnumerations, AMissingFolderGivesEachEnumerationsFailure) {
    quorl::test::TempDir dir;
    // The parent folder exists and only the last component is missing; it is that case that gives
    // the two codes below.
    const std::wstring missing = quorl::fs::ToExtendedPath(dir.Child(L"gone"));
    struct Case {
        const Lister& lister;
        std::string message;
    };
    const Case cases[] = {
        {kNativeLister, "NtCreateFile failed, status=0xc0000034"},  // STATUS_OBJECT_NAME_NOT_FOUND
        {kFindFirstLister, "FindFirstFileExW failed, error=3"},     // ERROR_PATH_NOT_FOUND
    };
    for (const Case& c : cases) {
        std::vector<DirEntry> rows;
        try {
            // The cancellation handler stands before the general one, so a cancellation cannot
            // pass for an ordinary failure.
            c.lister.list(missing, rows, nullptr);
            ADD_FAILURE() << c.lister.name << ": no exception";
        } catch (const EnumerationCancelled&) {
            ADD_FAILURE() << c.lister.name << ": reported as cancelled";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.lister.name;
        }
    }
}

TEST(FolderEnumerations, BothReturnTheSameRowsForTheSystemDriveRoot) {
    SKIP_IF_NATIVE_QUERY_UNAVAILABLE(kNativeLister);
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring root = std::wstring(L"\\\\?\\") + windows[0] + L":\\";
    std::vector<DirEntry> native;
    std::vector<DirEntry> documented;
    quorl::fs::ListDirectoryNt(root, native, nullptr);
    quorl::fs::ListDirectoryFindFirst(root, documented, nullptr);
    native = SortedByName(native);
    documented = SortedByName(documented);
    // Equal counts are needed before both lists are read with one index. The comparison also
    // relies on the root staying unchanged between the two listings.
    ASSERT_EQ(native.size(), documented.size());
    for (size_t i = 0; i < native.size(); ++i) {
        EXPECT_EQ(native[i].name, documented[i].name);
        EXPECT_EQ(native[i].attributes, documented[i].attributes);
        EXPECT_EQ(native[i].size, documented[i].size);
        EXPECT_EQ(FileTimeValue(native[i].modified), FileTimeValue(documented[i].modified));
    }
}

// --- Choosing the enumeration ------------------------------------------------------------------

class FolderListing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sample_.Ok()); }

    SampleFolder sample_;
    // Both references point into the sample folder, which is declared before them and therefore
    // already built when they are bound.
    const quorl::test::TempDir& dir_ = sample_.Dir();
    const std::wstring& extended_ = sample_.Extended();
};

// What the fake native lister last saw and does next.
std::wstring g_native_path;
int g_native_behaviour = 0;

// Selects how the fake ends after it has added its row: by returning or by one of four ways of
// throwing.
enum NativeBehaviour { kSucceeds, kThrowsRuntimeError, kThrowsCancelled, kThrowsOther, kThrowsOnBadBatch };

void FakeNative(const std::wstring& path, std::vector<DirEntry>& out, const std::atomic<bool>*) {
    g_native_path = path;
    DirEntry partial;
    partial.name = L"native-row";
    // Added before any failure, so a fallback that does not clear the output would return this row
    // among the real ones.
    out.push_back(partial);
    switch (g_native_behaviour) {
        case kSucceeds:
            return;
        case kThrowsRuntimeError:
            throw std::runtime_error("NtQueryDirectoryFile failed, status=0xc0000120");
        case kThrowsCancelled:
            throw EnumerationCancelled();
        case kThrowsOther:
            // An int is not derived from std::exception, so only a catch-all handler can turn this
            // into a fallback.
            throw 42;
        case kThrowsOnBadBatch: {
            std::vector<uint8_t> bytes;
            auto starts = BuildBatch({{L"x"}, {L"y"}}, bytes);
            // The first record's offset is 72, so the last one now claims a successor 80 bytes on,
            // at 152 in a batch of 142 bytes. The parser adds the row for "x" and then throws.
            Put32(bytes, starts[1], Get32(bytes, starts[0]) + 8);
            internal::AppendNtDirectoryBatch(bytes.data(), bytes.size(), out);
            return;
        }
    }
}

TEST_F(FolderListing, AFailedNativeListingIsRepeatedWithFindFirstUnlessCancelled) {
    std::vector<DirEntry> expected;
    // The reference is taken directly from the FindFirstFileExW lister, so the fallback is
    // compared with exactly what it should repeat.
    quorl::fs::ListDirectoryFindFirst(extended_, expected, nullptr);
    expected = SortedByName(expected);

    struct Case {
        const char* name;
        int behaviour;
        // Decides what a failure means: the same runtime error falls back with the token clear and
        // reaches the caller with its own message when the token is set.
        bool token_set;
        // "rows": the FindFirstFileExW rows; "native": the native rows; otherwise the message.
        std::string outcome;
    };
    const Case cases[] = {
        {"native success is final", kSucceeds, false, "native"},
        {"runtime error falls back", kThrowsRuntimeError, false, "rows"},
        {"bad record stream falls back", kThrowsOnBadBatch, false, "rows"},
        {"foreign exception falls back", kThrowsOther, false, "rows"},
        {"cancellation with token set reaches the caller", kThrowsCancelled, true, "Directory enumeration cancelled"},
        {"failure with token set reaches the caller", kThrowsRuntimeError, true,
         "NtQueryDirectoryFile failed, status=0xc0000120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_native_behaviour = c.behaviour;
        // Cleared for each case, so a path left by the previous one cannot satisfy the check at
        // the end of the loop.
        g_native_path.clear();
        std::atomic<bool> cancel{c.token_set};
        std::vector<DirEntry> rows(2);  // stale rows that must go
        // A plain path with forward slashes and a trailing separator reaches the lister normalised.
        std::wstring plain = dir_.Path() + L"/";
        try {
            internal::ListDirectoryIntoUsing(plain, rows, &cancel, &FakeNative);
            if (c.outcome == "native") {
                // One row means that both stale rows were removed before the native lister ran.
                ASSERT_EQ(rows.size(), 1u);
                EXPECT_EQ(rows[0].name, L"native-row");
            } else {
                // Reached when the call returned normally. If the case expected an exception, this
                // comparison fails and prints the message that was expected.
                EXPECT_EQ(c.outcome, "rows");
                rows = SortedByName(rows);
                ASSERT_EQ(rows.size(), expected.size());
                for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].name, expected[i].name);
            }
        } catch (const EnumerationCancelled& e) {
            EXPECT_EQ(std::string(e.what()), c.outcome);
            EXPECT_EQ(c.behaviour, kThrowsCancelled);
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.outcome);
        }
        // Holds for the cases with the token set as well, so the native lister is called even
        // then, and with the normalised extended path.
        EXPECT_EQ(g_native_path, extended_);
    }
}

TEST_F(FolderListing, ListDirectoryReplacesTheOutput) {
    std::vector<DirEntry> rows(3);
    quorl::fs::ListDirectory(dir_.Path(), rows, nullptr);
    EXPECT_EQ(rows.size(), 4u);
    // Pads the vector with blank rows, so a count of four shows that the second function replaces
    // the output too, this time from a path already in extended form.
    rows.resize(7);
    quorl::fs::ListDirectoryInto(extended_, rows, nullptr);
    EXPECT_EQ(rows.size(), 4u);
}

TEST(ListDirectoryInto, AnEmptyPathListsTheDrives) {
    std::vector<DirEntry> rows(1);
    quorl::fs::ListDirectoryInto(std::wstring(), rows, nullptr);
    wchar_t windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::wstring system_root = std::wstring(L"\\\\?\\") + windows[0] + L":\\";
    const bool found = std::any_of(rows.begin(), rows.end(), [&](const DirEntry& row) {
        // The path, the folder flag and the drive type must all match in one row. The drive that
        // holds Windows is taken to be a fixed one.
        return row.path == system_root && row.is_directory && row.drive_type == DRIVE_FIXED;
    });
    EXPECT_TRUE(found);
    for (const DirEntry& row : rows) EXPECT_FALSE(row.path.empty());
}

TEST(ListDirectoryInto, RoutesEachPathFormToItsListing) {
    // No such server exists, so the message of the failure says which listing was asked.
    struct Case {
        const char* name;
        std::wstring path;
        std::string message_start;
    };
    // A bare server is asked for its shares in either spelling, while a path with a share is
    // listed as a folder. Its message names FindFirstFileExW because the native attempt failed
    // first and the repeated listing's failure is the one reported.
    const Case cases[] = {
        {"extended bare server", L"\\\\?\\UNC\\quorl-no-such-server", "NetShareEnum failed, error="},
        {"plain bare server with separator", L"\\\\quorl-no-such-server\\", "NetShareEnum failed, error="},
        {"share is a folder", L"\\\\quorl-no-such-server\\share", "FindFirstFileExW failed, error="},
    };
    for (const Case& c : cases) {
        std::vector<DirEntry> rows;
        try {
            quorl::fs::ListDirectoryInto(c.path, rows, nullptr);
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. The error number after the prefix depends on the network and is printed
            // but not compared.
            EXPECT_EQ(std::string(e.what()).rfind(c.message_start, 0), 0u) << c.name << ": " << e.what();
        }
    }
}

TEST(ListDirectoryInto, APathThatDoesNotNormaliseIsInvalid) {
    std::wstring path = L"C:\\a";
    // The null is added separately, because a literal containing it would end there when converted
    // to a string.
    path.push_back(L'\0');
    path += L"b";
    std::vector<DirEntry> rows;
    try {
        quorl::fs::ListDirectoryInto(path, rows, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid directory path");
    }
}

TEST_F(FolderListing, ACancelledListingReachesTheCallerAsCancelled) {
    std::atomic<bool> cancel{true};
    std::vector<DirEntry> rows;
    // Uses the real listers: a set token must keep the fallback from hiding the cancellation
    // behind a complete listing.
    EXPECT_THROW(quorl::fs::ListDirectoryInto(dir_.Path(), rows, &cancel), EnumerationCancelled);
}

// --- Waiting for a pending query ---------------------------------------------------------------

// A pending read on a pipe stands in for a directory query that waits on a slow network.
class PendingRead : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and tick count keep the pipe name apart from those of other runs on the
        // same machine.
        const std::wstring name = L"\\\\.\\pipe\\quorl-enumerate-test-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(GetTickCount64());
        // The overlapped flag is what lets a read on this end return at once and stay pending.
        server_.Reset(CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 4096,
                                       4096, 0, nullptr));
        ASSERT_TRUE(server_);
        // The read needs a connected client, or it would fail instead of waiting. This end is
        // opened without the overlapped flag, so its write finishes before returning.
        client_.Reset(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(client_);
        // Auto-reset and initially clear, so a successful wait also resets it.
        event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(event_);
        overlapped_.hEvent = event_.Get();
        // Nothing has been written yet, so the call must report failure with a pending status.
        // Data arriving at once would leave nothing to wait for.
        ASSERT_FALSE(ReadFile(server_.Get(), buffer_, sizeof buffer_, nullptr, &overlapped_));
        ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
    }

    quorl::common::UniqueFile server_;
    quorl::common::UniqueFile client_;
    quorl::common::UniqueKernelHandle event_;
    // The system writes to this structure and to the buffer until the read completes, so neither
    // may be destroyed earlier. Both tests see the read finish before the fixture goes away.
    OVERLAPPED overlapped_{};
    char buffer_[16];
};

TEST_F(PendingRead, TheWaitEndsWhenTheRequestCompletes) {
    std::atomic<bool> cancel{false};
    std::thread writer([this] {
        // The delay gives the main thread time to be inside the wait when the data arrives.
        Sleep(60);
        DWORD written = 0;
        WriteFile(client_.Get(), "abc", 3, &written, nullptr);
    });
    internal::WaitForPendingQuery(server_.Get(), event_.Get(), &cancel);
    // A thread object that is still joinable when destroyed ends the process, so the join comes
    // before any fatal assertion.
    writer.join();
    DWORD got = 0;
    // Passing FALSE asks without waiting, so success proves that the request was complete when the
    // wait returned. The 3 bytes written are enough to finish a 16-byte read on a byte pipe.
    ASSERT_TRUE(GetOverlappedResult(server_.Get(), &overlapped_, &got, FALSE));
    EXPECT_EQ(got, 3u);
}

TEST_F(PendingRead, SettingTheTokenCancelsTheRequestAndWaitsForIt) {
    std::atomic<bool> cancel{false};
    std::thread canceller([&cancel] {
        Sleep(60);
        // No data is ever written in this test, so the wait can end only by noticing the token and
        // cancelling the read.
        cancel.store(true);
    });
    internal::WaitForPendingQuery(server_.Get(), event_.Get(), &cancel);
    canceller.join();
    // The request has completed (cancelled) by the time the wait returns.
    DWORD got = 0;
    EXPECT_FALSE(GetOverlappedResult(server_.Get(), &overlapped_, &got, FALSE));
    // A request still in progress would give ERROR_IO_INCOMPLETE here; the aborted code shows that
    // the cancellation has been carried through.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
}

}  // namespace
