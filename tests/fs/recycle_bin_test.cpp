/*
 * Builds recycle bin records byte by byte and checks how they are parsed, paired with their stored
 * items and listed. The same builders serve three levels: bytes handed straight to the parser,
 * files in a temporary bin with a folder for the current user, and several such bins presented as
 * the drives of a machine through RecycleVolumeSource. That source also supplies made-up system
 * totals, so a test can tell whether figures came from the rows or from the system. The last two
 * tests ask the real machine and can check only general properties.
 */
#include "fs/recycle_bin.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/user_identity.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using quorl::fs::DirEntry;
using quorl::fs::IsAbsoluteRecyclePath;
using quorl::fs::ListRecycleBinFrom;
using quorl::fs::ListUserRecycleFolder;
using quorl::fs::ParseRecycleInfo;
using quorl::fs::ReadLittleEndian;
using quorl::fs::RecycleBinTotals;
using quorl::fs::RecycleInfoPathFor;
using quorl::fs::RecycleVolumeSource;

// All eight bytes differ, so a swapped order or a wrong offset shows up. As a FILETIME it splits
// into the high half 0x01D9A1B2 and the low half 0xC3D4E5F6, which the listing test expects.
constexpr uint64_t kDeletedAt = 0x01D9A1B2C3D4E5F6ull;

// The lowest byte comes first: LittleEndian(2, 4) gives 02 00 00 00. At most 8 bytes may be asked
// for, as shifting a 64-bit value by 64 or more is undefined.
std::string LittleEndian(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// Each unit becomes two bytes, so a character outside the basic plane, held as a surrogate pair,
// takes four.
std::string Utf16(const std::wstring& text) {
    std::string out;
    for (wchar_t unit : text) out += LittleEndian(static_cast<uint16_t>(unit), 2);
    return out;
}

// The header is 24 bytes long, with the version at offset 0, the size at 8 and the time at 16. The
// case tables cut records at offsets counted from this layout.
std::string Header(uint64_t version, uint64_t size, uint64_t time) {
    return LittleEndian(version, 8) + LittleEndian(size, 8) + LittleEndian(time, 8);
}

// A version-1 record: the path in a field of 260 units, NUL-padded.
std::string InfoV1(const std::wstring& path, uint64_t size = 10, uint64_t time = kDeletedAt) {
    // The record is always 24 + 2 * 260 = 544 bytes. A path of 260 units fills the field and
    // leaves no NUL, which one case relies on; anything longer would be cut by the resize.
    std::wstring field = path;
    field.resize(260, L'\0');
    return Header(1, size, time) + Utf16(field);
}

// A version-2 record with its declared length and path units given exactly.
std::string InfoV2Raw(uint32_t declared_units, const std::wstring& units, uint64_t size = 10,
                      uint64_t time = kDeletedAt) {
    // The count lies at offset 24 and the path starts at 28. Nothing makes the count agree with
    // the units, so malformed records can be built on purpose.
    return Header(2, size, time) + LittleEndian(declared_units, 4) + Utf16(units);
}

// A well-formed version-2 record.
std::string InfoV2(const std::wstring& path, uint64_t size = 10, uint64_t time = kDeletedAt) {
    // The declared count includes the NUL: "C:\a.txt" has 8 units and is declared as 9.
    std::wstring units = path;
    units.push_back(L'\0');
    return InfoV2Raw(static_cast<uint32_t>(units.size()), units, size, time);
}

// The parser gets a view of the string's own bytes, with their exact number, so truncated records
// really end where the case says.
std::optional<quorl::fs::RecycleInfo> Parse(const std::string& bytes) {
    return ParseRecycleInfo(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The NUL becomes part of the string's length, unlike the one that ends a literal. Tests use this
// both for record fields and for paths that no file call can take.
std::wstring WithNul(std::wstring text) {
    text.push_back(L'\0');
    return text;
}

TEST(ParseRecycleInfo, ReadsBothVersionsAndRejectsMalformedRecords) {
    struct Case {
        const char* name;
        std::string bytes;
        bool valid;
        std::wstring path;
    };
    std::string v1_with_garbage = InfoV1(L"C:\\a.txt");
    // The path has 8 units and its NUL is unit 8, so byte 24 + 2 * 10 is unit 10, well behind the
    // end. Four bytes replace four, which keeps the record at 544 bytes.
    v1_with_garbage.replace(24 + 2 * 10, 4, Utf16(L"zz"));
    // Version 1 must be exactly 544 bytes, hence the cases of 543 and 545, and needs a NUL in its
    // field: 3 + 256 = 259 units leave room for one, 260 do not. Version 2 must hold as many units
    // as it declares, with its only NUL in the last one. In the cases for versions 0 and 3,
    // substr(24) removes the valid header so that another can take its place. The last three rows
    // are sound records whose path is no usable absolute path.
    const Case cases[] = {
        {"version 1", InfoV1(L"C:\\Work\\report.txt"), true, L"C:\\Work\\report.txt"},
        {"version 1 ignores units after the NUL", v1_with_garbage, true, L"C:\\a.txt"},
        {"version 1 path of 259 units", InfoV1(L"C:\\" + std::wstring(256, L'x')), true,
         L"C:\\" + std::wstring(256, L'x')},
        {"version 1 path filling all 260 units", InfoV1(L"C:\\" + std::wstring(257, L'x')), false, L""},
        {"version 1 one byte short", InfoV1(L"C:\\a.txt").substr(0, 543), false, L""},
        {"version 1 one byte long", InfoV1(L"C:\\a.txt") + '\0', false, L""},
        {"version 2", InfoV2(L"C:\\Work\\report.txt"), true, L"C:\\Work\\report.txt"},
        {"version 2 CJK path", InfoV2(L"D:\\资料\\报告.docx"), true, L"D:\\资料\\报告.docx"},
        {"version 2 share path", InfoV2(L"\\\\server\\share\\a.txt"), true, L"\\\\server\\share\\a.txt"},
        {"version 2 extended path", InfoV2(L"\\\\?\\C:\\deep\\a.txt"), true, L"\\\\?\\C:\\deep\\a.txt"},
        {"version 2 declared one unit more than path and NUL", InfoV2Raw(10, WithNul(L"C:\\a.txt") + L"z"), false,
         L""},
        {"version 2 NUL before the last unit", InfoV2Raw(10, WithNul(L"C:\\a.txt") + WithNul(L"")), false, L""},
        {"version 2 without a NUL", InfoV2Raw(8, L"C:\\a.txt"), false, L""},
        {"version 2 truncated inside the path", InfoV2(L"C:\\Work\\report.txt").substr(0, 40), false, L""},
        {"version 2 cut after its length field", InfoV2(L"C:\\a.txt").substr(0, 28), false, L""},
        {"version 2 cut inside its length field", InfoV2(L"C:\\a.txt").substr(0, 26), false, L""},
        {"version 2 declaring one unit", InfoV2Raw(1, WithNul(L"")), false, L""},
        {"version 2 empty path", InfoV2Raw(2, WithNul(L"") + WithNul(L"")), false, L""},
        {"header only", Header(1, 0, 0), false, L""},
        {"shorter than the header", Header(2, 0, 0).substr(0, 23), false, L""},
        {"version 3", Header(3, 10, kDeletedAt) + InfoV2(L"C:\\a.txt").substr(24), false, L""},
        {"version 0", Header(0, 10, kDeletedAt) + InfoV1(L"C:\\a.txt").substr(24), false, L""},
        {"relative path", InfoV2(L"Work\\report.txt"), false, L""},
        {"bare share", InfoV2(L"\\\\server\\share"), false, L""},
        {"drive root", InfoV2(L"C:\\"), false, L""},
    };
    for (const Case& c : cases) {
        const auto info = Parse(c.bytes);
        // The check is fatal, so the table stops at the first record judged wrongly.
        ASSERT_EQ(info.has_value(), c.valid) << c.name;
        if (info) {
            EXPECT_EQ(info->former_path, c.path) << c.name;
        }
    }
}

TEST(ParseRecycleInfo, ReadsSizeAndTimeFromTheCommonHeader) {
    // The size also consists of eight different bytes, so mixing up size and time or reading only
    // half of a field would fail. Both versions go through the same checks because they share the
    // header.
    for (const std::string& bytes : {InfoV1(L"C:\\x.bin", 0x1122334455667788ull, kDeletedAt),
                                     InfoV2(L"C:\\x.bin", 0x1122334455667788ull, kDeletedAt)}) {
        const auto info = Parse(bytes);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->size, 0x1122334455667788ull);
        EXPECT_EQ(info->deletion_time, kDeletedAt);
    }
}

TEST(ParseRecycleInfo, AcceptsTheLongestVersion2Path) {
    // 3 + 32764 = 32767 units and the NUL make 32768 declared units, so the record has 24 + 4 + 2
    // * 32768 = 65564 bytes. This is also the largest record file accepted, as the tests on files
    // show.
    const std::wstring longest = L"C:\\" + std::wstring(32767 - 3, L'p');
    const std::string bytes = InfoV2(longest);
    ASSERT_EQ(bytes.size(), 65564u);
    const auto info = Parse(bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->former_path.size(), 32767u);
    EXPECT_FALSE(Parse(InfoV2(longest + L"p"))) << "32,769 units exceed the limit";
}

TEST(IsAbsoluteRecyclePath, AcceptsDriveAndSharePathsOnly) {
    struct Case {
        const wchar_t* text;
        bool absolute;
    };
    // A path needs something below its root: "C:\" and "\\server\share\" are refused, with one
    // more name they pass. "C:x\y" depends on the drive's current folder, and "1:" is no drive
    // letter. Of the prefixed forms only extended drive and share paths count; device and volume
    // names do not. Empty server or share names and ".." as a server are refused as well.
    const Case cases[] = {
        {L"C:\\x", true},
        {L"c:/x", true},
        {L"C:\\", false},
        {L"C:x\\y", false},
        {L"1:\\x", false},
        {L"\\\\server\\share\\x", true},
        {L"//server/share/x", true},
        {L"\\\\server/share\\x", true},
        {L"\\\\?\\UNC\\server\\share\\x", true},
        {L"\\\\?\\C:\\x", true},
        {L"\\\\server\\share", false},
        {L"\\\\server\\share\\", false},
        {L"\\\\.\\C:\\x", false},
        {L"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\x", false},
        {L"\\\\..\\share\\x", false},
        {L"\\\\\\share\\x", false},
        {L"\\\\server\\\\x", false},
        {L"\\\\server", false},
        {L"Work\\report.txt", false},
        {L"\\Work\\report.txt", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsAbsoluteRecyclePath(c.text), c.absolute) << c.text;
}

TEST(ReadLittleEndian, ReadsOneToEightBytes) {
    // These are the bytes of kDeletedAt, lowest first. Reading five of them gives 0xB2C3D4E5F6,
    // which shows that widths without an integer type of their own work too.
    const uint8_t bytes[] = {0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 0xD9, 0x01};
    struct Case {
        size_t count;
        uint64_t expected;
    };
    const Case cases[] = {{1, 0xF6}, {2, 0xE5F6}, {4, 0xC3D4E5F6}, {5, 0xB2C3D4E5F6}, {8, kDeletedAt}};
    for (const Case& c : cases) EXPECT_EQ(ReadLittleEndian(bytes, c.count), c.expected) << c.count << " bytes";
}

TEST(RecycleInfoPathFor, MapsAStoredItemToItsRecord) {
    struct Case {
        const wchar_t* stored;
        const wchar_t* info;
    };
    // Only the letter after the "$" of the last component changes, and it keeps its case: "$R"
    // becomes "$I", "$r" becomes "$i". An empty answer means that the path is no stored item:
    // nothing follows "$R", the name has another form, it is already a record, or there is no
    // folder in front.
    const Case cases[] = {
        {L"C:\\$Recycle.Bin\\S-1-5-21\\$RABC123.txt", L"C:\\$Recycle.Bin\\S-1-5-21\\$IABC123.txt"},
        {L"\\\\?\\D:\\$Recycle.Bin\\S\\$rabc.txt", L"\\\\?\\D:\\$Recycle.Bin\\S\\$iabc.txt"},
        {L"C:\\x\\$Rq", L"C:\\x\\$Iq"},
        {L"C:\\x\\$R文件", L"C:\\x\\$I文件"},
        {L"C:\\Work\\report.txt", L""},
        {L"C:\\x\\$R", L""},
        {L"C:\\x\\$", L""},
        {L"C:\\x\\#RABC", L""},
        {L"C:\\x\\$IABC", L""},
        {L"$RABC123.txt", L""},
        {L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(RecycleInfoPathFor(c.stored), c.info) << c.stored;
}

// A "$Recycle.Bin" in a temporary folder with the current user's folder inside it.
class RecycleFolder : public testing::Test {
protected:
    void SetUp() override {
        sid_ = quorl::UserSidString(GetCurrentProcess());
        // With an empty SID the user's folder would be the bin itself, and the tests would check
        // the wrong place.
        ASSERT_FALSE(sid_.empty());
        bin_ = dir_.Child(L"$Recycle.Bin");
        // CreateDirectoryW makes one level at a time, so the bin must exist before the user's
        // folder.
        ASSERT_TRUE(CreateDirectoryW(bin_.c_str(), nullptr));
        user_ = bin_ + L"\\" + sid_;
        ASSERT_TRUE(CreateDirectoryW(user_.c_str(), nullptr));
    }

    // A fatal assertion in a helper ends only the helper. The test goes on with the failure
    // recorded and then usually fails on its row count as well.
    void AddFile(const std::wstring& name, const std::string& bytes) {
        ASSERT_TRUE(quorl::test::WriteBytes(user_ + L"\\" + name, bytes));
    }
    void AddFolder(const std::wstring& name) { ASSERT_TRUE(CreateDirectoryW((user_ + L"\\" + name).c_str(), nullptr)); }

    std::map<std::wstring, DirEntry> ListByName(bool expect_success = true) {
        std::vector<DirEntry> rows;
        // The call gets the bin, not the user's folder, and must find the folder named after the
        // SID by itself.
        EXPECT_EQ(ListUserRecycleFolder(bin_, rows), expect_success);
        std::map<std::wstring, DirEntry> by_name;
        // The key is copied before the assignment moves the row's contents. The vector keeps its
        // length, so the next line can notice two rows that fell on the same name.
        for (DirEntry& row : rows) by_name[row.name] = std::move(row);
        EXPECT_EQ(by_name.size(), rows.size()) << "row names should be unique in these fixtures";
        return by_name;
    }

    quorl::test::TempDir dir_;
    std::wstring sid_;
    std::wstring bin_;
    std::wstring user_;
};

TEST_F(RecycleFolder, ListsEveryValidPairAndSkipsTheRest) {
    // Valid pairs.
    AddFile(L"$IAAA001.txt", InfoV2(L"C:\\Work\\report.txt", 1234));
    AddFile(L"$RAAA001.txt", std::string(1234, 'r'));
    // The record says 0 bytes, so the row takes the size of the stored file, which is 5.
    AddFile(L"$IAAA002.log", InfoV1(L"C:\\Logs\\empty-at-deletion.log", 0));
    AddFile(L"$RAAA002.log", "12345");
    // A folder has no file size of its own to offer; its row shows the recorded 4096.
    AddFile(L"$IAAA003", InfoV2(L"C:\\Projects\\Old", 4096));
    AddFolder(L"$RAAA003");
    // The record says 77 bytes and the stored file has 4. The row must show 77, so a recorded size
    // other than 0 wins over the file's.
    AddFile(L"$I文档01.docx", InfoV2(L"D:\\资料\\报告.docx", 77));
    AddFile(L"$R文档01.docx", "docx");
    AddFile(L"$IAAA005.txt", InfoV1(L"\\\\server\\share\\dir\\notes.txt", 5));
    AddFile(L"$RAAA005.txt", "notes");
    // Both names are in lower case. The pair must still be found, and the row must give the stored
    // name in its own spelling.
    AddFile(L"$iaaa006.txt", InfoV2(L"C:\\lower\\case.txt", 3));
    AddFile(L"$raaa006.txt", "abc");
    // Pairs that must not appear.
    AddFile(L"$IAAA010.txt", InfoV2(L"C:\\Work\\partner-gone.txt", 8));
    // Cut at 40 bytes, the record holds the 28 bytes before the path and only six of its units.
    AddFile(L"$IAAA011.txt", InfoV2(L"C:\\Work\\truncated-v2.txt").substr(0, 40));
    AddFile(L"$RAAA011.txt", "x");
    AddFile(L"$IAAA012.txt", InfoV1(L"C:\\Work\\truncated-v1.txt").substr(0, 543));
    AddFile(L"$RAAA012.txt", "x");
    AddFile(L"$IAAA013.txt", InfoV2(L"relative\\path.txt"));
    AddFile(L"$RAAA013.txt", "x");
    // This is one byte more than the largest possible record, 65564 bytes.
    AddFile(L"$IAAA014.txt", std::string(65565, '\0'));
    AddFile(L"$RAAA014.txt", "x");
    // A folder can carry a record's name but has no bytes to parse, so it must be passed over even
    // though its partner exists.
    AddFolder(L"$IAAA015");
    AddFolder(L"$RAAA015");
    AddFile(L"desktop.ini", "[.ShellClassInfo]");
    AddFile(L"$RAAA016.txt", "an item without its record");

    const auto rows = ListByName();
    ASSERT_EQ(rows.size(), 6u);

    // The bin was passed as a plain path, but rows carry the extended form, so stored paths stay
    // usable beyond MAX_PATH.
    const std::wstring stored = L"\\\\?\\" + user_ + L"\\";
    struct Expected {
        const wchar_t* name;
        const wchar_t* path;
        const wchar_t* stored_leaf;
        uint64_t size;
        bool is_directory;
    };
    const Expected expected[] = {
        {L"report.txt", L"\\\\?\\C:\\Work\\report.txt", L"$RAAA001.txt", 1234, false},
        {L"empty-at-deletion.log", L"\\\\?\\C:\\Logs\\empty-at-deletion.log", L"$RAAA002.log", 5, false},
        {L"Old", L"\\\\?\\C:\\Projects\\Old", L"$RAAA003", 4096, true},
        {L"报告.docx", L"\\\\?\\D:\\资料\\报告.docx", L"$R文档01.docx", 77, false},
        {L"notes.txt", L"\\\\?\\UNC\\server\\share\\dir\\notes.txt", L"$RAAA005.txt", 5, false},
        {L"case.txt", L"\\\\?\\C:\\lower\\case.txt", L"$raaa006.txt", 3, false},
    };
    for (const Expected& e : expected) {
        const auto it = rows.find(e.name);
        // The check is fatal because the iterator is dereferenced next.
        ASSERT_NE(it, rows.end()) << e.name;
        const DirEntry& row = it->second;
        EXPECT_EQ(row.path, e.path) << e.name;
        EXPECT_EQ(row.stored_path, stored + e.stored_leaf) << e.name;
        EXPECT_EQ(row.size, e.size) << e.name;
        EXPECT_EQ(row.is_directory, e.is_directory) << e.name;
        // These are FILE_ATTRIBUTE_DIRECTORY and FILE_ATTRIBUTE_NORMAL. A row's attributes depend
        // only on whether the item is a folder.
        EXPECT_EQ(row.attributes, e.is_directory ? 0x10u : 0x80u) << e.name;
        // The time of deletion is what a row reports as its modification time; the stored file's
        // own times do not appear.
        EXPECT_EQ(row.modified.dwLowDateTime, 0xC3D4E5F6u) << e.name;
        EXPECT_EQ(row.modified.dwHighDateTime, 0x01D9A1B2u) << e.name;
        // Rows carry nothing else.
        EXPECT_FALSE(row.is_reparse_point) << e.name;
        EXPECT_EQ(row.created.dwLowDateTime, 0u) << e.name;
        EXPECT_TRUE(row.link_target.empty()) << e.name;
    }
}

TEST_F(RecycleFolder, RowFindsItsRecordBack) {
    AddFile(L"$IB1.txt", InfoV2(L"C:\\b.txt"));
    AddFile(L"$RB1.txt", "b");
    const auto rows = ListByName();
    ASSERT_EQ(rows.size(), 1u);
    // A row has no field for its record. The stored path is enough to find it, since the two names
    // differ in one letter, and the prefix carries over so the answer can be opened directly.
    const std::wstring info = RecycleInfoPathFor(rows.begin()->second.stored_path);
    EXPECT_EQ(info, L"\\\\?\\" + user_ + L"\\$IB1.txt");
    EXPECT_TRUE(quorl::test::FileExists(info));
}

TEST_F(RecycleFolder, RecordWhosePartnerVanishesIsNoLongerListed) {
    AddFile(L"$IC1.txt", InfoV2(L"C:\\c.txt"));
    AddFile(L"$RC1.txt", "c");
    EXPECT_EQ(ListByName().size(), 1u);
    // Only the record is left now. Each listing looks for the partner afresh, so an item removed
    // in between drops out.
    ASSERT_TRUE(DeleteFileW((user_ + L"\\$RC1.txt").c_str()));
    EXPECT_TRUE(ListByName().empty());
}

// A bin that was never used is normal, so a missing folder counts as success with no rows. The
// folders go from the inside out because RemoveDirectoryW takes only empty ones.
TEST_F(RecycleFolder, MissingOrEmptyFoldersGiveNoRowsAndSucceed) {
    EXPECT_TRUE(ListByName().empty()) << "empty user folder";
    ASSERT_TRUE(RemoveDirectoryW(user_.c_str()));
    EXPECT_TRUE(ListByName().empty()) << "no folder for the user";
    ASSERT_TRUE(RemoveDirectoryW(bin_.c_str()));
    EXPECT_TRUE(ListByName().empty()) << "no recycle folder";
}

TEST_F(RecycleFolder, UnusableBinFolderFails) {
    std::vector<DirEntry> rows;
    // The embedded NUL makes the path impossible, which is different from a folder that is merely
    // absent. Callers rely on the difference: only a failure makes the totals of a drive unknown.
    EXPECT_FALSE(ListUserRecycleFolder(WithNul(bin_) + L"x", rows));
    EXPECT_FALSE(ListUserRecycleFolder(std::wstring(), rows));
    EXPECT_TRUE(rows.empty());
}

TEST_F(RecycleFolder, ReadRecycleItemDescribesThePair) {
    // The record holds size 0 and the stored file has 70000 bytes, more than 16 bits can count, so
    // a shortened size would show.
    AddFile(L"$ID1.bin", InfoV1(L"E:\\data\\d1.bin", 0));
    AddFile(L"$RD1.bin", std::string(70000, 'd'));
    const auto item = quorl::fs::ReadRecycleItem(user_ + L"\\$ID1.bin");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->display_name, L"d1.bin");
    EXPECT_EQ(item->former_path, L"E:\\data\\d1.bin");
    // Paths keep the form of the argument here, without the extended prefix that rows of a listing
    // carry.
    EXPECT_EQ(item->info_path, user_ + L"\\$ID1.bin");
    EXPECT_EQ(item->stored_path, user_ + L"\\$RD1.bin");
    EXPECT_EQ(item->size, 70000u) << "a recorded size of 0 takes the stored file's size";
    EXPECT_EQ(item->deletion_time, kDeletedAt);
    EXPECT_FALSE(item->is_directory);

    // Only $I names are records, whatever their content.
    AddFile(L"$XD1.bin", InfoV1(L"E:\\data\\d1.bin"));
    EXPECT_FALSE(quorl::fs::ReadRecycleItem(user_ + L"\\$XD1.bin"));
    // A record name needs at least one unit after "$I", just as a stored name needs one after
    // "$R"; the content is valid, so only the name can be the reason for the refusal.
    AddFile(L"$I", InfoV1(L"E:\\data\\d1.bin"));
    EXPECT_FALSE(quorl::fs::ReadRecycleItem(user_ + L"\\$I"));
    EXPECT_FALSE(quorl::fs::ReadRecycleItem(user_ + L"\\$IMISSING.bin"));
}

TEST_F(RecycleFolder, ReadRecycleInfoFileHonoursTheSizeLimits) {
    // The three files probe both ends of the size range: 23 bytes is one short of the header,
    // 65565 is one too many, and 65564 is the longest valid record.
    AddFile(L"$Ismall", Header(1, 0, 0).substr(0, 23));
    AddFile(L"$Ilarge", InfoV2(L"C:\\" + std::wstring(32767 - 3, L'p')) + "x");
    AddFile(L"$Iok", InfoV2(L"C:\\" + std::wstring(32767 - 3, L'p')));
    EXPECT_FALSE(quorl::fs::ReadRecycleInfoFile(user_ + L"\\$Ismall"));
    EXPECT_FALSE(quorl::fs::ReadRecycleInfoFile(user_ + L"\\$Ilarge"));
    EXPECT_TRUE(quorl::fs::ReadRecycleInfoFile(user_ + L"\\$Iok"));
    EXPECT_FALSE(quorl::fs::ReadRecycleInfoFile(user_ + L"\\$Imissing"));
}

// Drives of a fake machine: each letter has a type and a recycle folder in a temporary folder.
class FakeDrives : public testing::Test {
protected:
    struct Drive {
        UINT type;
        std::wstring bin;  // empty: the drive has no recycle folder
    };

    void SetUp() override { sid_ = quorl::UserSidString(GetCurrentProcess()); }

    // A recycle folder holding one item per size.
    std::wstring MakeBin(const std::wstring& label, const std::vector<uint64_t>& sizes) {
        // Item 1 of label "c" is recorded as "C:\c-1", so its row is named "c-1" and the part
        // before the dash tells which drive it came from. Stored files hold a single byte, so the
        // sizes given must not be 0, or the row would show 1 instead.
        const std::wstring bin = dir_.Child(label);
        EXPECT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));
        const std::wstring user = bin + L"\\" + sid_;
        EXPECT_TRUE(CreateDirectoryW(user.c_str(), nullptr));
        for (size_t i = 0; i < sizes.size(); ++i) {
            const std::wstring id = std::to_wstring(i);
            EXPECT_TRUE(quorl::test::WriteBytes(user + L"\\$I" + id, InfoV2(L"C:\\" + label + L"-" + id, sizes[i])));
            EXPECT_TRUE(quorl::test::WriteBytes(user + L"\\$R" + id, "x"));
        }
        return bin;
    }

    RecycleVolumeSource Source() {
        // The functions refer to the fixture and read its members when called. Drives and totals
        // may thus be changed after this returns, but the source must not outlive the fixture.
        RecycleVolumeSource source;
        source.logical_drives = [this] {
            DWORD mask = 0;
            // The mask has the layout of GetLogicalDrives, with A in bit 0: C alone gives 4, and C
            // with D gives 12.
            for (const auto& [letter, drive] : drives_) mask |= 1u << (letter - L'A');
            return mask;
        };
        source.drive_type = [this](const std::wstring& root) {
            // Windows expects a drive's root with its backslash, such as "C:\", so the form is
            // checked on each call.
            EXPECT_EQ(root.size(), 3u);
            EXPECT_EQ(root.substr(1), L":\\");
            const auto it = drives_.find(root[0]);
            return it == drives_.end() ? static_cast<UINT>(DRIVE_NO_ROOT_DIR) : it->second.type;
        };
        source.bin_folder = [this](wchar_t letter) {
            // The request is noted before anything else, so a test can see the order of the drives
            // and that unsuitable ones were not even asked.
            asked_.push_back(letter);
            const Drive& drive = drives_.at(letter);
            // A drive without a bin gets a path that was never created, which must be treated as
            // an empty bin and not as a failure.
            return drive.bin.empty() ? dir_.Child(L"none-") + letter : drive.bin;
        };
        source.system_totals = [this](RecycleBinTotals& totals) {
            totals = system_;
            return system_ok_;
        };
        return source;
    }

    quorl::test::TempDir dir_;
    std::wstring sid_;
    std::map<wchar_t, Drive> drives_;
    std::vector<wchar_t> asked_;
    // These figures match no set of rows in the tests, so finding 777 and 3 proves that the
    // system's answer was kept.
    RecycleBinTotals system_{777, 3, true};
    bool system_ok_ = true;
};

TEST_F(FakeDrives, SearchesFixedAndRemovableDrivesInLetterOrder) {
    drives_[L'C'] = {DRIVE_FIXED, MakeBin(L"c", {100, 200})};
    drives_[L'D'] = {DRIVE_REMOVABLE, MakeBin(L"d", {5})};
    drives_[L'E'] = {DRIVE_REMOTE, MakeBin(L"e", {1000})};
    drives_[L'F'] = {DRIVE_CDROM, MakeBin(L"f", {1000})};
    drives_[L'G'] = {DRIVE_RAMDISK, MakeBin(L"g", {1000})};
    drives_[L'H'] = {DRIVE_UNKNOWN, MakeBin(L"h", {1000})};
    // Drive K is fixed but has no bin. It must still be searched, and it must not spoil the
    // totals.
    drives_[L'K'] = {DRIVE_FIXED, L""};
    drives_[L'Z'] = {DRIVE_FIXED, MakeBin(L"z", {7})};

    std::vector<DirEntry> rows(3);  // leftovers must go
    // The record starts with wrong, invalid figures, so the checks below pass only if it was
    // really written.
    RecycleBinTotals totals{1, 1, false};
    ListRecycleBinFrom(Source(), rows, &totals);

    EXPECT_EQ(asked_, (std::vector<wchar_t>{L'C', L'D', L'K', L'Z'}));
    ASSERT_EQ(rows.size(), 4u);
    // Within a drive the enumeration order is the file system's; across drives it is the letter order.
    std::vector<std::wstring> drive_of_row;
    // The name "c-0" is cut at its dash, leaving the label "c".
    for (const DirEntry& row : rows) drive_of_row.push_back(row.name.substr(0, row.name.find(L'-')));
    EXPECT_EQ(drive_of_row, (std::vector<std::wstring>{L"c", L"c", L"d", L"z"}));
    // Every drive was read, so the totals are the rows' own.
    EXPECT_TRUE(totals.valid);
    // 100 + 200 + 5 + 7 = 312 over four items; the system's 777 and 3 must not survive.
    EXPECT_EQ(totals.bytes, 312);
    EXPECT_EQ(totals.items, 4);
}

// An empty removable drive can make Windows show a box asking for a disk and block the thread. The
// test notes the thread's error mode at the moments the source is called, since it is restored
// afterwards and could not be seen later.
TEST_F(FakeDrives, DrivesAreReadWithoutAskingTheUserForADisk) {
    drives_[L'C'] = {DRIVE_FIXED, MakeBin(L"c", {1})};
    drives_[L'D'] = {DRIVE_REMOVABLE, MakeBin(L"d", {2})};
    constexpr DWORD kQuiet = SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX;
    std::vector<DWORD> modes_while_read;
    DWORD mode_while_totalled = 0;
    RecycleVolumeSource source = Source();
    // The original function is copied first because the next line replaces it. Calling
    // source.bin_folder from inside the replacement would call the replacement again, without end.
    const auto bin_folder = source.bin_folder;
    source.bin_folder = [&](wchar_t letter) {
        modes_while_read.push_back(GetThreadErrorMode());
        return bin_folder(letter);
    };
    source.system_totals = [&](RecycleBinTotals& totals) {
        mode_while_totalled = GetThreadErrorMode();
        totals = {};
        return false;
    };
    // The test program quiets its whole process; this thread starts from the system's default here.
    DWORD test_mode = 0;
    // Starting from mode 0 makes sure that the quiet flags seen later were set by the listing.
    ASSERT_TRUE(SetThreadErrorMode(0, &test_mode));
    const DWORD before = GetThreadErrorMode();

    std::vector<DirEntry> rows;
    RecycleBinTotals totals;
    ListRecycleBinFrom(source, rows, &totals);
    const DWORD after = GetThreadErrorMode();
    // The mode is put back before any assertion, because a fatal one would leave the test and keep
    // the changed mode for those that follow.
    SetThreadErrorMode(test_mode, nullptr);
    EXPECT_EQ(rows.size(), 2u);
    ASSERT_EQ(modes_while_read.size(), 2u);
    // Only the two flags are compared, so other bits of the mode may be set.
    for (const DWORD mode : modes_while_read) EXPECT_EQ(mode & kQuiet, kQuiet);
    EXPECT_EQ(mode_while_totalled & kQuiet, kQuiet);
    EXPECT_EQ(after, before) << "the thread's own mode comes back";
}

TEST_F(FakeDrives, UnreadableDriveKeepsTheSystemTotals) {
    struct Case {
        const char* name;
        bool system_ok;
        RecycleBinTotals expected;
    };
    const Case cases[] = {
        {"system figures stay", true, {777, 3, true}},
        {"no figures at all", false, {0, 0, false}},
    };
    for (const Case& c : cases) {
        drives_.clear();
        // The temporary folder lasts for both cases and creating an existing folder fails, so each
        // case needs a label of its own.
        drives_[L'C'] = {DRIVE_FIXED, MakeBin(std::wstring(L"c-") + (c.system_ok ? L"1" : L"2"), {100})};
        // The embedded NUL makes reading this bin fail, where a missing folder would count as
        // empty.
        drives_[L'D'] = {DRIVE_FIXED, WithNul(dir_.Path()) + L"broken"};
        system_ok_ = c.system_ok;
        system_ = c.system_ok ? RecycleBinTotals{777, 3, true} : RecycleBinTotals{};

        std::vector<DirEntry> rows;
        // The starting figures fit neither case, so the record must be overwritten even when the
        // system has no answer.
        RecycleBinTotals totals{5, 5, true};
        ListRecycleBinFrom(Source(), rows, &totals);
        EXPECT_EQ(rows.size(), 1u) << c.name << ": rows of readable drives still come";
        // The readable drive alone would give 100 bytes and one item. That sum would be too small
        // without saying so, so the system's figures are used, or none.
        EXPECT_EQ(totals.bytes, c.expected.bytes) << c.name;
        EXPECT_EQ(totals.items, c.expected.items) << c.name;
        EXPECT_EQ(totals.valid, c.expected.valid) << c.name;
    }
}

TEST_F(FakeDrives, DrivesWithoutRecycleFoldersGiveZeroTotals) {
    drives_[L'C'] = {DRIVE_FIXED, L""};
    drives_[L'D'] = {DRIVE_REMOVABLE, L""};
    std::vector<DirEntry> rows;
    RecycleBinTotals totals;
    ListRecycleBinFrom(Source(), rows, &totals);
    EXPECT_TRUE(rows.empty());
    // A missing bin counts as read and empty, so zero is a known figure here and replaces the
    // system's 777.
    EXPECT_TRUE(totals.valid);
    EXPECT_EQ(totals.bytes, 0);
    EXPECT_EQ(totals.items, 0);
}

TEST_F(FakeDrives, NoDrivesAtAllLeaveTheSystemTotals) {
    std::vector<DirEntry> rows;
    RecycleBinTotals totals;
    // With no drive to read, the rows prove nothing about the bin. This differs from drives
    // without bins, where the totals become zero.
    ListRecycleBinFrom(Source(), rows, &totals);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(totals.bytes, 777);
    EXPECT_EQ(totals.items, 3);
}

TEST_F(FakeDrives, RowsComeWithoutTotals) {
    drives_[L'C'] = {DRIVE_FIXED, MakeBin(L"c", {1, 2})};
    bool asked_system = false;
    RecycleVolumeSource source = Source();
    source.system_totals = [&asked_system](RecycleBinTotals&) {
        asked_system = true;
        return false;
    };
    std::vector<DirEntry> rows;
    // A null totals pointer is allowed and asks for the rows alone.
    ListRecycleBinFrom(source, rows, nullptr);
    EXPECT_EQ(rows.size(), 2u);
    EXPECT_FALSE(asked_system) << "without a totals record the system is not asked";
}

TEST(RecycleBin, SystemTotalsAreAvailable) {
    // The starting values of -1 show that the call writes the record in success and in failure.
    RecycleBinTotals totals{-1, -1, false};
    const bool answered = quorl::fs::QueryRecycleBinTotals(totals);
    if (!answered) {
        EXPECT_EQ(totals.bytes, 0) << "a failed query leaves a zero record";
        EXPECT_EQ(totals.items, 0);
        EXPECT_FALSE(totals.valid);
    }
    // The checks of the zero record above have already run by now. Outside Wine a failed query is
    // not excused and stops at the assertion below.
    if (!answered && quorl::test::IsRunningUnderWine()) {
        GTEST_SKIP() << "Wine answers E_FAIL while its desktop trash folder does not exist yet; Windows answers "
                        "S_OK with the bin's size and item count (0 and 0 when empty)";
    }
    ASSERT_TRUE(answered);
    EXPECT_TRUE(totals.valid);
    EXPECT_GE(totals.bytes, 0);
    EXPECT_GE(totals.items, 0);
}

TEST(RecycleBin, ListsTheMachinesDrives) {
    // The two leftover rows have empty names, so they would fail the loop below if the listing did
    // not remove them first.
    std::vector<DirEntry> rows(2);
    RecycleBinTotals totals;
    quorl::fs::ListRecycleBin(rows, &totals);
    // Either every drive was read or the system answered; both give known figures.
    EXPECT_TRUE(totals.valid);
    for (const DirEntry& row : rows) {
        EXPECT_FALSE(row.name.empty());
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // that the path begins with the prefix.
        EXPECT_EQ(row.stored_path.rfind(L"\\\\?\\", 0), 0u) << row.stored_path;
        EXPECT_EQ(row.path.rfind(L"\\\\?\\", 0), 0u) << row.path;
    }
}

}  // namespace
