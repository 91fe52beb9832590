/*
 * Covers the text kept in a file's "Quorl.Tag" stream and the reading, writing and removing of
 * that stream. The first tests work on plain values: the text form and its parser, the sizes
 * accepted, valid tag ids and the file attributes that rule a file out. The StreamVolumeTest cases
 * work on files in a temporary folder and swap the reader that tells whether a volume keeps named
 * streams. Since that depends on the machine, they ask the system's reader first and skip
 * themselves where the volume does not fit, so one run does not execute them all.
 */
#include "app/places/tag_stream.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/places/stream_volume.h"
#include "app/places/tag_id.h"
#include "common/unique_handle.h"

namespace {

using quorl::app::TagStreamRecord;

// A folder of its own under the temporary folder, removed with what is left in it.
class StreamFolder {
public:
    // The process id in the name keeps two test programs running at once apart. Tests within one
    // process must use different labels.
    explicit StreamFolder(const wchar_t* label) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"quorl_" + label + L"_" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    // RemoveDirectoryW succeeds only on an empty folder, so the files go first. Names has closed
    // its search by then and the loop works on a finished list.
    ~StreamFolder() {
        for (const std::wstring& name : Names()) DeleteFileW((path_ + L"\\" + name).c_str());
        RemoveDirectoryW(path_.c_str());
    }
    const std::wstring& Path() const { return path_; }
    std::wstring File(const wchar_t* name) const { return path_ + L"\\" + name; }
    // The names in the folder, "." and ".." left out.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> names;
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((path_ + L"\\*").c_str(), &found);
        // A search that cannot start gives an empty list, the same as an empty folder.
        if (search == INVALID_HANDLE_VALUE) return names;
        do {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L"..") names.push_back(name);
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return names;
    }

private:
    std::wstring path_;
};

// Writes the UTF-16 code units as they are, without a byte order mark. The path may name a stream
// after a colon. CREATE_ALWAYS replaces earlier content, and a partial write counts as a failure.
bool WriteRawFile(const std::wstring& path, const std::wstring& text) {
    quorl::common::UniqueFile handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return handle.IsValid() &&
           WriteFile(handle.Get(), text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr) &&
           written == text.size() * sizeof(wchar_t);
}

// Takes a byte count rather than a text, so that a stream of odd length can be made, which
// WriteRawFile cannot do. For 0 bytes the file is just created.
bool WriteRawBytes(const std::wstring& path, size_t bytes) {
    const std::vector<char> data(bytes, 'A');
    quorl::common::UniqueFile handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    return handle.IsValid() &&
           (bytes == 0 || WriteFile(handle.Get(), data.data(), static_cast<DWORD>(bytes), &written, nullptr)) &&
           written == bytes;
}

// A volume reader that claims named streams on every volume, so that the guard that compares the
// stream's handle with its file's runs where ':' is only a character of a file name.
bool ClaimNamedStreams(const std::wstring&, uint32_t* flags) {
    *flags = FILE_NAMED_STREAMS | 0xa;
    return true;
}

std::atomic<int> g_counted_volume_reads{0};
// Counts its calls and reports flags without FILE_NAMED_STREAMS, so each volume asked through it
// has no named streams.
bool CountVolumeReads(const std::wstring&, uint32_t* flags) {
    ++g_counted_volume_reads;
    *flags = 0xa;
    return true;
}

// Puts the system's volume reader back whatever a test did.
class StreamVolumeTest : public ::testing::Test {
protected:
    // The reader is shared by the whole process; one left in place would decide the answers in
    // later tests.
    void TearDown() override { quorl::app::SetVolumeFlagsReader(nullptr); }
};

TEST(TagStreamText, TheCurrentFormOfRecords) {
    struct Case {
        const char* label;
        std::vector<TagStreamRecord> records;
        std::wstring text;
    };
    const std::vector<Case> cases = {
        {"a default tag", {{L"finder-red", L"Urgent", 0xEF4444}}, L"QUORL_TAGS_V2\r\nfinder-red\tEF4444\tUrgent\r\n"},
        {"two tags in their order",
         {{L"finder-red", L"Urgent", 0xEF4444}, {L"9f1c", L"Later", 0x0000FF}},
         L"QUORL_TAGS_V2\r\nfinder-red\tEF4444\tUrgent\r\n9f1c\t0000FF\tLater\r\n"},
        {"a TAB in a name becomes a space", {{L"t", L"a\tb", 0x123456}}, L"QUORL_TAGS_V2\r\nt\t123456\ta b\r\n"},
        {"CR and LF in a name become spaces", {{L"t", L"a\r\nb", 0x1}}, L"QUORL_TAGS_V2\r\nt\t000001\ta  b\r\n"},
        {"only the low 24 bits of a colour", {{L"t", L"n", 0x7F00FF00}}, L"QUORL_TAGS_V2\r\nt\t00FF00\tn\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorl::app::TagStreamText(c.records), c.text) << c.label;
        // What is written reads back as the same records, the names as written.
        const auto back = quorl::app::ParseTagStreamText(c.text);
        // The records are compared through the first one's id and colour. Names are left out
        // because TAB, CR and LF were replaced by spaces on writing and do not come back.
        ASSERT_EQ(back.size(), c.records.size()) << c.label;
        EXPECT_EQ(back[0].id, c.records[0].id) << c.label;
        // Only 24 bits survive: 0x7F00FF00 is written as 00FF00 and reads back as 0x00FF00.
        EXPECT_EQ(back[0].rgb, c.records[0].rgb & 0xFFFFFF) << c.label;
    }
}

TEST(TagStreamText, ParsingTheCurrentAndTheOlderForm) {
    struct Case {
        const char* label;
        std::wstring text;
        std::vector<std::wstring> ids;
        std::vector<std::wstring> names;
        std::vector<uint32_t> colours;
    };
    const std::wstring h = L"QUORL_TAGS_V2\r\n";
    // Colours are read as hexadecimal, so "1" gives 1 and EF4444 gives 0xEF4444. A skipped line
    // does not end the parsing: the line after it is still read. The header alone yields no
    // record, so its whole text, line end included, is taken as one older-form name.
    const std::vector<Case> cases = {
        {"nothing", L"", {}, {}, {}},
        {"the header alone has no record, and its text names no tag", h, {}, {h}, {}},
        {"one line", h + L"a\tEF4444\tUrgent\r\n", {L"a"}, {L"Urgent"}, {0xEF4444}},
        {"an empty id is skipped", h + L"\tEF4444\tUrgent\r\nb\t000001\tB\r\n", {L"b"}, {L"B"}, {1}},
        {"a line with one TAB is skipped", h + L"a\tEF4444\r\nb\t000001\tB\r\n", {L"b"}, {L"B"}, {1}},
        {"a colour that is no number is 0", h + L"a\tzz\tA\r\n", {L"a"}, {L"A"}, {0}},
        {"the last line without CR LF", h + L"a\t1\tA\r\nb\t2\tB", {L"a", L"b"}, {L"A", L"B"}, {1, 2}},
        {"further tabs belong to the name", h + L"a\t1\tA\tB\r\n", {L"a"}, {L"A\tB"}, {1}},
        {"the older form gives names only", L"Red,Blue,,Green", {}, {L"Red", L"Blue", L"Green"}, {}},
        {"a header in other letter case is the older form", L"quorl_tags_v2\r\nx", {}, {L"quorl_tags_v2\r\nx"}, {}},
    };
    for (const Case& c : cases) {
        // Each text goes through both functions. Older-form texts must give no records here, while
        // TagNamesOfStreamText gives names for either form.
        const auto records = quorl::app::ParseTagStreamText(c.text);
        std::vector<std::wstring> ids;
        std::vector<uint32_t> colours;
        for (const TagStreamRecord& record : records) {
            ids.push_back(record.id);
            colours.push_back(record.rgb);
        }
        EXPECT_EQ(ids, c.ids) << c.label;
        EXPECT_EQ(colours, c.colours) << c.label;
        EXPECT_EQ(quorl::app::TagNamesOfStreamText(c.text), c.names) << c.label;
    }
}

TEST(TagStreamText, OnlyStreamsOfOneToSixtyFiveThousandFiveHundredThirtySixEvenBytesAreRead) {
    struct Case {
        int64_t bytes;
        bool read;
    };
    // The text is made of two-byte units, so an odd size cannot be whole. 65536 is the last size
    // accepted; 65538 is even but too large, and -2 is even but refused as negative.
    const std::vector<Case> cases = {{0, false},     {1, false},     {2, true},       {3, false},
                                     {65536, true},  {65537, false}, {65538, false},  {-2, false}};
    for (const Case& c : cases) EXPECT_EQ(quorl::app::IsReadableStreamSize(c.bytes), c.read) << c.bytes;
}

TEST(TagIds, WhichTextsAreValidTagIds) {
    struct Case {
        std::wstring id;
        bool valid;
    };
    // Letters, digits, hyphen, underscore and braces pass, up to 128 characters. Blank, TAB, dot
    // and both slashes do not, nor do letters outside ASCII such as é.
    const std::vector<Case> cases = {
        {L"finder-red", true},
        {L"6f1c2a3e-0b9d-4c1e-8a5f-1234567890ab", true},
        {L"{A2D41CF7}", true},
        {L"Tag_1", true},
        {std::wstring(128, L'a'), true},
        {std::wstring(129, L'a'), false},
        {L"", false},
        {L"a b", false},
        {L"a\\b", false},
        {L"a/b", false},
        {L"a.b", false},
        {L"a\tb", false},
        {L"\u00e9t\u00e9", false},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::IsValidTagId(c.id), c.valid) << c.id.size();
}

TEST(TagStreamText, CloudPlaceholdersAndOfflineFilesAreLeftAlone) {
    struct Case {
        const char* label;
        uint32_t attributes;
        bool left_alone;
    };
    // One matching bit is enough, whatever else is set: archive with recall on data access is left
    // alone. Sparse alone does not count, since a placeholder kept locally can be read without a
    // download.
    const std::vector<Case> cases = {
        {"normal", FILE_ATTRIBUTE_NORMAL, false},
        {"archive, read-only, hidden", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, false},
        {"folder", FILE_ATTRIBUTE_DIRECTORY, false},
        {"sparse, as a placeholder kept locally", FILE_ATTRIBUTE_SPARSE_FILE | 0x00080000, false},
        {"recall on open", 0x00040000, true},
        {"recall on data access", FILE_ATTRIBUTE_ARCHIVE | 0x00400000, true},
        {"offline", FILE_ATTRIBUTE_OFFLINE, true},
    };
    for (const Case& c : cases) EXPECT_EQ(quorl::app::IsRemoteBackedFile(c.attributes), c.left_alone) << c.label;
}

TEST_F(StreamVolumeTest, EachVolumeIsAskedOnceUntilTheReaderChanges) {
    StreamFolder folder(L"volcache");
    // The counter outlives the test, so a repeated run in the same process must start from 0
    // again.
    g_counted_volume_reads = 0;
    // Setting a reader also drops the remembered answers, as the end of this test shows. Otherwise
    // an answer from an earlier test could stand and the count would stay at 0.
    quorl::app::SetVolumeFlagsReader(&CountVolumeReads);
    EXPECT_FALSE(quorl::app::VolumeHasNamedStreams(folder.File(L"a.txt")));
    EXPECT_FALSE(quorl::app::VolumeHasNamedStreams(folder.File(L"b.txt")));
    // The folder itself and two files in it lie on one volume, so the second and third question
    // must be answered from memory.
    EXPECT_FALSE(quorl::app::VolumeHasNamedStreams(folder.Path()));
    EXPECT_EQ(g_counted_volume_reads.load(), 1) << "one volume, one question";
    quorl::app::SetVolumeFlagsReader(&ClaimNamedStreams);
    EXPECT_TRUE(quorl::app::VolumeHasNamedStreams(folder.File(L"a.txt"))) << "a new reader asks again";
    EXPECT_FALSE(quorl::app::VolumeHasNamedStreams(L"")) << "an empty path lies on no volume";
}

// Wine's drives report no named streams: then nothing is opened, and a file named after the stream
// (what such a volume makes of "file:Quorl.Tag") is neither read, written nor removed.
TEST_F(StreamVolumeTest, AVolumeWithoutNamedStreamsIsNotTouched) {
    StreamFolder folder(L"nostreams");
    const std::wstring file = folder.File(L"a.txt");
    ASSERT_TRUE(WriteRawFile(file, L"data"));
    // Asks through the system's reader. On NTFS a colon names a real stream and the checks below
    // would not apply.
    if (quorl::app::VolumeHasNamedStreams(file)) GTEST_SKIP() << "the temporary folder's volume keeps named streams";

    // Cleared first, so that the code checked after the call was set by the call and is not a
    // leftover.
    SetLastError(0);
    EXPECT_FALSE(quorl::app::WriteTagStream(file, {{L"finder-red", L"Urgent", 0xEF4444}}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"a.txt"}) << "no file but the base file";

    // A literal file of the stream's name, left by an older version: not read, not removed.
    const std::wstring literal = file + L":Quorl.Tag";
    // Some file systems refuse a colon in a name altogether; then there is no literal file to test
    // with.
    if (!WriteRawFile(literal, L"QUORL_TAGS_V2\r\nx\t1\tX\r\n")) GTEST_SKIP() << "no file of that name can be made here";
    EXPECT_TRUE(quorl::app::ReadTagStreamText(file).empty());
    EXPECT_TRUE(quorl::app::ParseTagStream(file).empty());
    SetLastError(0);
    // An empty list of records asks for the stream's removal. Here it must fail like a write, with
    // the same error code.
    EXPECT_FALSE(quorl::app::WriteTagStream(file, {}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(folder.Names().size(), 2u) << "the delete touched nothing";
    DeleteFileW(literal.c_str());
}

// A volume that claims named streams but maps ':' into names (Wine made to claim them): the handle
// opened for the stream is another file, so the guard removes it again and the write fails.
TEST_F(StreamVolumeTest, AStreamHandleThatIsAnotherFileIsRemovedAndFails) {
    StreamFolder folder(L"guard");
    const std::wstring file = folder.File(L"a.txt");
    ASSERT_TRUE(WriteRawFile(file, L"data"));
    // Must be asked before ClaimNamedStreams is installed, because after that the answer would be
    // true everywhere.
    if (quorl::app::VolumeHasNamedStreams(file)) GTEST_SKIP() << "the temporary folder's volume keeps real named streams";
    const std::wstring literal = file + L":Quorl.Tag";
    // Tries out whether such a name can be made at all, then deletes the file again so that the
    // guard starts with a.txt alone in the folder.
    if (!WriteRawFile(literal, L"x")) GTEST_SKIP() << "no file of the stream's name can be made here";
    DeleteFileW(literal.c_str());
    quorl::app::SetVolumeFlagsReader(&ClaimNamedStreams);
    ASSERT_TRUE(quorl::app::VolumeHasNamedStreams(file));

    SetLastError(0);
    // The volume check passes through the false claim, so the write goes on to open the stream's
    // name. What it opens is a separate file, and the comparison of the handles has to catch that.
    EXPECT_FALSE(quorl::app::WriteTagStream(file, {{L"finder-red", L"Urgent", 0xEF4444}}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"a.txt"}) << "the literal file is gone again";

    ASSERT_TRUE(WriteRawFile(literal, L"QUORL_TAGS_V2\r\nx\t1\tX\r\n"));
    EXPECT_TRUE(quorl::app::ReadTagStreamText(file).empty()) << "another file is not the stream";
    SetLastError(0);
    EXPECT_FALSE(quorl::app::WriteTagStream(file, {}));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"a.txt"}) << "the delete removed the literal file";

    // A missing base file counts as a stream already removed, unlike the call above, which met a
    // file of the stream's name and failed.
    EXPECT_TRUE(quorl::app::WriteTagStream(folder.File(L"missing.txt"), {})) << "no file, no stream to remove";
}

// Real streams exist only on Windows volumes such as NTFS.
TEST_F(StreamVolumeTest, AStreamIsWrittenReadAndRemovedKeepingTheLastWriteTime) {
    StreamFolder folder(L"streams");
    const std::wstring file = folder.File(L"a.txt");
    ASSERT_TRUE(WriteRawFile(file, L"data"));
    if (!quorl::app::VolumeHasNamedStreams(file)) GTEST_SKIP() << "the temporary folder's volume keeps no named streams";
    FILETIME before{};
    {
        // FILE_WRITE_ATTRIBUTES is all SetFileTime needs. The handle is closed at the end of the
        // block, before WriteTagStream opens the file.
        quorl::common::UniqueFile handle(CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                                     OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(handle.IsValid());
        // A day back, so that any stamp the write left would show.
        ULARGE_INTEGER value{};
        FILETIME now{};
        GetSystemTimeAsFileTime(&now);
        value.LowPart = now.dwLowDateTime;
        value.HighPart = now.dwHighDateTime;
        // File times count steps of 100 ns, so a day is 86,400 s times 10,000,000. The subtraction
        // uses the 64-bit member because a borrow may pass from the low half to the high one.
        value.QuadPart -= 864000000000ULL;
        before.dwLowDateTime = value.LowPart;
        before.dwHighDateTime = value.HighPart;
        ASSERT_TRUE(SetFileTime(handle.Get(), nullptr, nullptr, &before));
    }
    // Asks the file system anew at each call and joins the two 32-bit halves into one number for
    // comparison.
    const auto last_write = [&file] {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
    };
    const uint64_t expected = (static_cast<uint64_t>(before.dwHighDateTime) << 32) | before.dwLowDateTime;

    ASSERT_TRUE(quorl::app::WriteTagStream(file, {{L"finder-red", L"Urgent", 0xEF4444}, {L"t", L"a\tb", 1}}));
    EXPECT_EQ(quorl::app::ReadTagStreamText(file), L"QUORL_TAGS_V2\r\nfinder-red\tEF4444\tUrgent\r\nt\t000001\ta b\r\n");
    EXPECT_EQ(quorl::app::ReadFileTags(file), (std::vector<std::wstring>{L"Urgent", L"a b"}));
    EXPECT_EQ(last_write(), expected) << "the write kept the last-write time";

    const std::wstring stream = file + L":Quorl.Tag";
    // An empty stream, an odd size and an even size two bytes above the limit: each exists and can
    // be opened, yet must read as no text and no tags.
    for (const size_t bytes : {size_t{0}, size_t{3}, size_t{65538}}) {
        ASSERT_TRUE(WriteRawBytes(stream, bytes));
        EXPECT_TRUE(quorl::app::ReadTagStreamText(file).empty()) << bytes;
        EXPECT_TRUE(quorl::app::ReadFileTags(file).empty()) << bytes;
    }

    EXPECT_TRUE(quorl::app::WriteTagStream(file, {}));
    // A path with a stream name can be queried like a file, which shows that the stream itself is
    // gone and not merely empty.
    EXPECT_EQ(GetFileAttributesW(stream.c_str()), INVALID_FILE_ATTRIBUTES) << "the stream is gone";
    EXPECT_TRUE(quorl::app::WriteTagStream(file, {})) << "removing a stream that is not there succeeds";
    // Streams do not appear in a folder listing, so a second name here would mean that a separate
    // file was made.
    EXPECT_EQ(folder.Names(), std::vector<std::wstring>{L"a.txt"});
}

}  // namespace
