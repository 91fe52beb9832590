// The owner, rights and volume texts of the details panel: the rights of access masks in English
// and Chinese, the label and usage texts of a volume, and the record of a real file and of a path
// that does not exist.

#include "app/places/drive_properties.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "common/size_and_date_text.h"
#include "common/unique_handle.h"
#include "core/ui_language.h"

namespace quorl {
namespace {

// Loads the texts of one language from the running test program. The choice outlives the call, so
// a test that compares texts sets its language first.
void UseLanguage(const wchar_t* language) { ui::InitUiLanguage(GetModuleHandleW(nullptr), language); }

// A right is named only when all of its bits are set. kRead, kWrite and kExecute have 0x120000 in
// common, so a check for any shared bit would name all three rights for a mask that grants just
// one.
TEST(DescribeAccessMaskTest, NamesTheRightsAMaskGrants) {
    UseLanguage(L"en-US");
    constexpr uint32_t kRead = 0x120089;
    constexpr uint32_t kWrite = 0x120116;
    constexpr uint32_t kExecute = 0x1200A0;
    // The modify cases add up to 0x1301BF: the three masks together give 0x1201BF, the extra 0x1
    // is already part of kRead, and 0x10000 comes on top.
    constexpr uint32_t kDelete = 0x10000;
    const struct {
        const char* what;
        uint32_t mask;
        bool directory;
        const wchar_t* text;
    } cases[] = {
        {"all file rights", 0x1F01FF, false, L"Full control"},
        {"all rights and more", 0x1F01FF | 0x10000000, true, L"Full control"},
        {"read, write, execute, list and delete on a folder", kRead | kWrite | kExecute | 0x1 | kDelete, true,
         L"Modify, Read and execute, List folder contents, Delete"},
        {"the same on a file lists no folder contents", kRead | kWrite | kExecute | 0x1 | kDelete, false,
         L"Modify, Read and execute, Delete"},
        {"read and execute", kRead | kExecute, false, L"Read and execute, Read"},
        {"read alone", kRead, false, L"Read"},
        {"write alone", kWrite, false, L"Write"},
        {"delete alone", kDelete, false, L"Delete"},
        {"synchronize alone", 0x100000, false, L"Special permissions"},
        {"nothing", 0, true, L"Special permissions"},
        {"read short of one bit", kRead & ~0x8u, false, L"Special permissions"},
    };
    for (const auto& c : cases) EXPECT_EQ(DescribeAccessMask(c.mask, c.directory), c.text) << c.what;

    // The separator changes with the language as well: Chinese joins the names with U+3001, where
    // English uses a comma and a space.
    UseLanguage(L"zh-CN");
    EXPECT_EQ(DescribeAccessMask(kRead | kWrite | kExecute | 0x1 | kDelete, true),
              L"修改\u3001读取和执行\u3001列出文件夹内容\u3001删除");
    EXPECT_EQ(DescribeAccessMask(0x1F01FF, false), L"完全控制");
    UseLanguage(L"zh-TW");
    EXPECT_EQ(DescribeAccessMask(0x100000, false), L"特殊權限");
    // Puts English back so that the Chinese texts do not reach a later test.
    UseLanguage(L"en-US");
}

TEST(VolumeTextsTest, TheRootShowsWithoutBackslashesAndNoSizeGivesNoUsage) {
    EXPECT_EQ(VolumeLabelText(L"", L"C:\\"), L"C:");
    EXPECT_EQ(VolumeLabelText(L"Data", L"D:\\"), L"Data (D:)");
    // Both trailing backslashes go, while the two that lead the share's path stay.
    EXPECT_EQ(VolumeLabelText(L"Share", L"\\\\srv\\share\\\\"), L"Share (\\\\srv\\share)");
    EXPECT_EQ(VolumeUsageText(0, 0), L"");
    // A total of zero allows no percentage, so the text is empty whatever the free size says.
    EXPECT_EQ(VolumeUsageText(5, 0), L"");
    const uint64_t total = 500ull * 1024 * 1024 * 1024;
    // The percentage is the free part: 536870912000 / 3 is 178956970666 bytes, just under a third,
    // shown as 33%.
    const uint64_t free = total / 3;
    EXPECT_EQ(VolumeUsageText(free, total), FormatByteSize(free, false, kByteSizeSpaced) + L" / " +
                                                FormatByteSize(total, false, kByteSizeSpaced) + L" (33%)");
    EXPECT_EQ(VolumeUsageText(0, total), FormatByteSize(0, false, kByteSizeSpaced) + L" / " + FormatByteSize(total, false, kByteSizeSpaced) + L" (0%)")
        << "a full volume still says how full";
    // "(100%)" is six characters long; with a shorter text, size() - 6 would wrap round and substr
    // would throw.
    EXPECT_EQ(VolumeUsageText(total, total).substr(VolumeUsageText(total, total).size() - 6), L"(100%)");
}

TEST(ReadAccessAndVolumeDetailsTest, AFileOfTheTempFolderAndAMissingPath) {
    UseLanguage(L"en-US");
    wchar_t folder[MAX_PATH] = {};
    ASSERT_GT(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring path =
        std::wstring(folder) + L"quorl_access_" + std::to_wstring(GetCurrentProcessId()) + L".txt";
    {
        // Share mode 0 keeps other opens out while the handle lives, so the block closes it before
        // the details are read.
        const common::UniqueFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file.IsValid());
    }
    const AccessAndVolumeDetails details = ReadAccessAndVolumeDetails(L"\\\\?\\" + path);
    // Deleted before the checks, because a failed ASSERT leaves the test at once and the file
    // would stay behind.
    DeleteFileW(path.c_str());
    EXPECT_FALSE(details.file_system.empty());
    ASSERT_FALSE(details.volume_label.empty());
    EXPECT_NE(details.volume_label.back(), L'\\');
    EXPECT_NE(details.volume_label.find(std::wstring(path.substr(0, 2))), std::wstring::npos)
        << "the volume's root is named";
    EXPECT_FALSE(details.usage.empty());
    EXPECT_EQ(details.usage.back(), L')');

    const AccessAndVolumeDetails missing = ReadAccessAndVolumeDetails(L"C:\\quorl_no_such_folder\\nothing.bin");
    // A missing path gives no partial answer: even the volume texts stay empty, although the drive
    // itself may exist.
    for (const std::wstring* text :
         {&missing.owner, &missing.rights, &missing.volume_label, &missing.file_system, &missing.usage}) {
        EXPECT_TRUE(text->empty());
    }
    EXPECT_TRUE(ReadAccessAndVolumeDetails(L"").volume_label.empty());
}

}  // namespace
}  // namespace quorl
