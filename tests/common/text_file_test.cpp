/*
 * Checks the path of text between UTF-16 in memory and UTF-8 on disk: the two conversions, the
 * reader and writer that share one size limit, and the folder for user data. Conversions are
 * strict, so one bad sequence or unpaired surrogate refuses the whole text. Writing goes through a
 * temporary file named after the target with .tmp added and then replaces the target. The failure
 * tests therefore look at three things: the old content, the absence of the temporary file and the
 * last error code.
 */
#include "common/text_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "common/utf8.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wine.h"

namespace {

using quorl::ReadTextFile;
using quorl::WriteFileAtomically;
using quorl::test::FileExists;
using quorl::test::ReadBytes;
using quorl::test::TempDir;
using quorl::test::WriteBytes;

TEST(Utf8, ConversionTable) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::wstring text;
    };
    // One leading byte order mark is dropped. The refused rows cover bytes that a lenient decoder
    // might let through: C0 AF is a slash written in two bytes, and ED A0 80 encodes the surrogate
    // D800.
    const Case cases[] = {
        {"empty", "", true, L""},
        {"bom only", "\xEF\xBB\xBF", true, L""},
        {"bom then text", "\xEF\xBB\xBFok", true, L"ok"},
        {"two bytes of a bom are text and invalid", "\xEF\xBB", false, L""},
        {"ascii", "abc", true, L"abc"},
        {"cjk", "\xE4\xB8\xAD\xE6\x96\x87", true, L"\u4E2D\u6587"},
        {"supplementary", "\xF0\x9F\x98\x80", true, L"\U0001F600"},
        {"lone continuation byte", "a\x80z", false, L""},
        {"truncated sequence", "\xE4\xB8", false, L""},
        {"overlong slash", "\xC0\xAF", false, L""},
        {"encoded surrogate", "\xED\xA0\x80", false, L""},
    };
    for (const auto& c : cases) {
        // Starts with other content so that the rows expecting empty text show that the output was
        // really replaced.
        std::wstring out = L"stale";
        bool ok = quorl::Utf8ToWide(c.bytes, out);
        EXPECT_EQ(ok, c.ok) << c.name;
        // After a failure the output is not compared here; only ReadTextFile below is held to
        // clearing it.
        if (c.ok) {
            EXPECT_EQ(out, c.text) << c.name;
        }
    }
}

TEST(Utf8, WideToUtf8RefusesUnpairedSurrogates) {
    std::vector<char> out;
    // The surrogates are added as numbers because a universal character name in a literal cannot
    // denote one.
    EXPECT_FALSE(quorl::WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b", out));
    EXPECT_FALSE(quorl::WideToUtf8(std::wstring(1, wchar_t(0xDC00)), out));
    // The emoji is two UTF-16 units that must be joined into one four-byte sequence; the accented
    // letter adds two bytes, six in all.
    ASSERT_TRUE(quorl::WideToUtf8(L"\U0001F600\u00E9", out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "\xF0\x9F\x98\x80\xC3\xA9");
    // The vector still holds those six bytes, so this also checks that an empty text clears it.
    ASSERT_TRUE(quorl::WideToUtf8(L"", out));
    EXPECT_TRUE(out.empty());
}

TEST(ReadTextFile, ReadsExactlyTheSizeLimitAndRefusesOneByteMore) {
    TempDir dir;
    const std::wstring path = dir.Child(L"big.txt");
    std::string bytes(static_cast<size_t>(quorl::kMaxTextFileBytes), 'a');
    ASSERT_TRUE(WriteBytes(path, bytes));
    std::wstring text;
    ASSERT_TRUE(ReadTextFile(path, text));
    // Each ASCII byte becomes one UTF-16 unit, so the length in units equals the limit in bytes.
    EXPECT_EQ(text.size(), quorl::kMaxTextFileBytes);
    EXPECT_EQ(text.find_first_not_of(L'a'), std::wstring::npos);

    bytes.push_back('a');
    ASSERT_TRUE(WriteBytes(path, bytes));
    // Filled on purpose: a refused read must empty the text and not leave the caller with old
    // content.
    text = L"left over";
    EXPECT_FALSE(ReadTextFile(path, text));
    EXPECT_TRUE(text.empty());
}

TEST(ReadTextFile, DecodesOrRefusesWholeFiles) {
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
        std::wstring text;
    };
    const Case cases[] = {
        {"zero length", "", true, L""},
        {"bom only", "\xEF\xBB\xBF", true, L""},
        {"bom and json", "\xEF\xBB\xBF{\"a\":1}", true, L"{\"a\":1}"},
        {"utf8 text", "{\"n\":\"\xE4\xB8\xAD\"}", true, L"{\"n\":\"\u4E2D\"}"},
        {"invalid sequence at the end", "{\"a\":1}\xFF", false, L""},
        {"invalid sequence in the middle", "{\"a\":\"\xC3\x28\"}", false, L""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const std::wstring path = dir.Child(L"case.txt");
        ASSERT_TRUE(WriteBytes(path, c.bytes)) << c.name;
        std::wstring text = L"stale";
        EXPECT_EQ(ReadTextFile(path, text), c.ok) << c.name;
        // Compared on failure as well. A bad last byte after the valid {"a":1} must leave nothing,
        // not the part decoded so far.
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(ReadTextFile, MissingFileAndFolderFail) {
    TempDir dir;
    std::wstring text = L"stale";
    EXPECT_FALSE(ReadTextFile(dir.Child(L"absent.json"), text));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(ReadTextFile(dir.Path(), text));
}

TEST(ReadTextFile, ReadsAFileThatAnotherHandleHoldsOpenForWriting) {
    TempDir dir;
    const std::wstring path = dir.Child(L"open.json");
    ASSERT_TRUE(WriteBytes(path, "{}"));
    // The writer stays open during the read. Windows lets a second handle in only if its share
    // mode allows the access already granted, so ReadTextFile has to open with write sharing.
    quorl::common::UniqueFile writer(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer);
    std::wstring text;
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(text, L"{}");
}

TEST(WriteFileAtomically, WritesUtf8WithoutBomAndReplacesTheTarget) {
    TempDir dir;
    const std::wstring path = dir.Child(L"app.json");
    // Longer than the new text, so a write over the old bytes without truncation would leave a
    // visible tail.
    ASSERT_TRUE(WriteBytes(path, "old content that is longer than the new one"));
    ASSERT_TRUE(WriteFileAtomically(path, L"{\"name\":\"\u4E2D\U0001F600\"}\n"));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "{\"name\":\"\xE4\xB8\xAD\xF0\x9F\x98\x80\"}\n");
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

TEST(WriteFileAtomically, EmptyTextGivesAnEmptyFile) {
    TempDir dir;
    const std::wstring path = dir.Child(L"empty.json");
    ASSERT_TRUE(WriteFileAtomically(path, L""));
    std::string bytes = "x";
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST(WriteFileAtomically, UnpairedSurrogateLeavesTargetAndNoTemporaryFile) {
    TempDir dir;
    const std::wstring path = dir.Child(L"history.json");
    ASSERT_TRUE(WriteBytes(path, "previous"));
    // Cleared first so that the code seen afterwards must have been set by the failed write.
    SetLastError(ERROR_SUCCESS);
    // D83D is the first half of a pair with no second half after it, so the text has no valid
    // UTF-8 form.
    EXPECT_FALSE(WriteFileAtomically(path, std::wstring(L"{\"q\":\"") + wchar_t(0xD83D) + L"\"}"));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "previous");
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

TEST(WriteFileAtomically, FailedRenameLeavesTargetUnchangedAndRemovesTemporaryFile) {
    TempDir dir;
    const std::wstring path = dir.Child(L"locked.json");
    ASSERT_TRUE(WriteBytes(path, "kept"));
    {
        // A handle without delete sharing keeps the target from being replaced.
        quorl::common::UniqueFile holder(
            CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        EXPECT_FALSE(WriteFileAtomically(path, L"new"));
        // Read straight after the write, before another call can change it. The error has to
        // survive the removal of the temporary file, or the caller could not tell why the write
        // failed.
        EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
        EXPECT_FALSE(FileExists(path + L".tmp"));
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "kept");
}

TEST(WriteFileAtomically, ReadOnlyTargetIsNotReplaced) {
    QUORL_SKIP_UNDER_WINE("Wine's MoveFileExW replaces a read-only target; Windows refuses with ERROR_ACCESS_DENIED");
    TempDir dir;
    const std::wstring path = dir.Child(L"readonly.json");
    ASSERT_TRUE(WriteBytes(path, "kept"));
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(WriteFileAtomically(path, L"new"));
    EXPECT_FALSE(FileExists(path + L".tmp"));
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "kept");
    // Windows refuses to delete a read-only file, so the attribute comes off before the temporary
    // folder object goes out of scope.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WriteFileAtomically, SecondWriterFailsWhileTheTemporaryFileIsHeld) {
    TempDir dir;
    const std::wstring path = dir.Child(L"session.json");
    ASSERT_TRUE(WriteBytes(path, "first"));
    {
        // Share mode 0 shuts out other handles. As the temporary name is fixed for each target, a
        // second writer meets the same file and fails with a sharing violation before it can touch
        // the target.
        quorl::common::UniqueFile other_writer(CreateFileW((path + L".tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(other_writer);
        EXPECT_FALSE(WriteFileAtomically(path, L"second"));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    }
    std::string bytes;
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "first");
    // A temporary file left behind by a crash does not block the next write.
    ASSERT_TRUE(WriteFileAtomically(path, L"third"));
    ASSERT_TRUE(ReadBytes(path, bytes));
    EXPECT_EQ(bytes, "third");
}

TEST(WriteFileAtomically, RefusesTextsAboveTheSizeLimit) {
    TempDir dir;
    const std::wstring path = dir.Child(L"huge.json");
    std::wstring units(static_cast<size_t>(quorl::kMaxTextFileBytes) + 1, L'a');
    EXPECT_FALSE(WriteFileAtomically(path, units));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    units.clear();
    // clear alone keeps the capacity; this asks for the large block to be released before the next
    // large string is built.
    units.shrink_to_fit();

    // Few enough units, but three bytes each in UTF-8.
    std::wstring cjk(static_cast<size_t>(quorl::kMaxTextFileBytes / 3) + 1, L'\u4E2D');
    // The limit counts encoded bytes, not units. With a limit of 10, for example, 10 / 3 + 1 = 4
    // characters would take 12 bytes and be refused.
    EXPECT_FALSE(WriteFileAtomically(path, cjk));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(FileExists(path + L".tmp"));
}

TEST(WriteFileAtomically, MissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(WriteFileAtomically(dir.Child(L"no-such-folder\\a.json"), L"{}"));
    EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST(UserDataDirectory, IsTheQuorlFolderUnderLocalAppData) {
    const std::wstring path = quorl::app::GetUserDataDirectory();
    ASSERT_FALSE(path.empty());
    // Without this, size() - 6 would wrap around for a shorter path and substr would throw.
    ASSERT_GE(path.size(), 6u);
    EXPECT_EQ(path.substr(path.size() - 6), L"\\Quorl");
    // The folder must already exist when the function returns, not merely be named.
    DWORD attributes = GetFileAttributesW(path.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);

    wchar_t local[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH);
    // The call returns 0 when the variable is unset and the needed size when the buffer is too
    // small; the comparison is skipped in both cases.
    if (n > 0 && n < MAX_PATH) {
        // Compared without regard to case, as Windows paths are. Equality is CSTR_EQUAL, which is
        // not zero.
        EXPECT_EQ(CompareStringOrdinal(path.c_str(), -1, (std::wstring(local) + L"\\Quorl").c_str(), -1, TRUE),
                  CSTR_EQUAL);
    }
}

}  // namespace
