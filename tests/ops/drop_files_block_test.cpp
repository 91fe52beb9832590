/*
 * Builds DROPFILES blocks in memory, sound and malformed, and checks what ReadDropFilesBlock takes
 * from them. The string helpers keep the NULs written in a literal, the block helpers place those
 * names behind a header, and WithNamesAt then bends the header's offset. The reader gets the block
 * with its size and a cap on paths, and must report failure for a list that does not end inside
 * the block.
 */
#include "ops/drop_files_block.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace quorl::ui {
namespace {

// The whole literal with the NULs written in it, without the one the compiler adds.
template <size_t N>
std::wstring Units(const wchar_t (&text)[N]) {
    // The length is passed because construction from the pointer alone would stop at the first NUL
    // and drop the later names.
    return std::wstring(text, N - 1);
}
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// A DROPFILES block as another program may hand it over: the header, then `names` as they are
// (the caller writes the NULs), wide or ANSI.
std::vector<unsigned char> DropBlock(const std::wstring& names, DWORD offset = sizeof(DROPFILES)) {
    // The offset must be at least the header's size, or the names copied below would overwrite the
    // header. The block ends right after the names, so a missing terminator in them is missing
    // from the block too.
    std::vector<unsigned char> block(offset + names.size() * sizeof(wchar_t), 0);
    DROPFILES header{};
    header.pFiles = offset;
    header.fWide = TRUE;
    std::memcpy(block.data(), &header, sizeof(header));
    // Copied as bytes because an odd offset leaves the wide characters unaligned.
    std::memcpy(block.data() + offset, names.data(), names.size() * sizeof(wchar_t));
    return block;
}

std::vector<unsigned char> AnsiDropBlock(const std::string& names) {
    std::vector<unsigned char> block(sizeof(DROPFILES) + names.size(), 0);
    // fWide stays FALSE from the zeroed header, which marks the names as ANSI.
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    std::memcpy(block.data(), &header, sizeof(header));
    std::memcpy(block.data() + sizeof(DROPFILES), names.data(), names.size());
    return block;
}

// The block with its header's offset of the names replaced.
std::vector<unsigned char> WithNamesAt(std::vector<unsigned char> block, size_t offset) {
    const DWORD at = static_cast<DWORD>(offset);
    // Nothing but the offset changes; the names stay where they were and the block keeps its size.
    std::memcpy(block.data() + offsetof(DROPFILES, pFiles), &at, sizeof(at));
    return block;
}

TEST(DropFilesBlockTest, NamesAreReadOnlyWithinTheBlock) {
    using Names = std::vector<std::wstring>;
    // One NUL closes each name and the extra one closes the list. A digit right after \0 in such a
    // literal would be read as part of the octal escape.
    const std::wstring two = Units(L"C:\\a.txt\0D:\\b c\\d.txt\0\0");
    const std::vector<unsigned char> whole = DropBlock(two);
    std::vector<unsigned char> truncated = whole;
    // Removes both closing NULs and the final "t", so the data stops at "d.tx".
    truncated.resize(truncated.size() - 3 * sizeof(wchar_t));
    // The header takes 20 bytes, so the names start at byte 21.
    std::vector<unsigned char> odd_offset = DropBlock(two, sizeof(DROPFILES) + 1);
    const struct {
        const char* name;
        std::vector<unsigned char> block;
        size_t max_paths;
        bool read;
        Names expected;
    } rows[] = {
        {"a list closed by an empty name", whole, kMaxDroppedPaths, true, {L"C:\\a.txt", L"D:\\b c\\d.txt"}},
        {"names at an unaligned offset", odd_offset, kMaxDroppedPaths, true, {L"C:\\a.txt", L"D:\\b c\\d.txt"}},
        {"an empty list", DropBlock(Units(L"\0")), kMaxDroppedPaths, true, {}},
        {"a block cut inside its last name", truncated, kMaxDroppedPaths, false, {}},
        {"a last name without the list's end", DropBlock(Units(L"C:\\a.txt\0")), kMaxDroppedPaths, false, {}},
        {"names without any NUL", DropBlock(L"C:\\a.txt"), kMaxDroppedPaths, false, {}},
        {"no room for names", DropBlock(L""), kMaxDroppedPaths, false, {}},
        {"names said to start inside the header", WithNamesAt(whole, 4), kMaxDroppedPaths, false, {}},
        {"names said to start at the end", WithNamesAt(whole, whole.size()), kMaxDroppedPaths, false, {}},
        {"names said to start past the end", WithNamesAt(whole, whole.size() + 4096), kMaxDroppedPaths, false, {}},
        {"a header cut short", std::vector<unsigned char>(whole.begin(), whole.begin() + 10), kMaxDroppedPaths, false,
         {}},
        {"at most the cap", whole, 1, true, {L"C:\\a.txt"}},
        {"ANSI names", AnsiDropBlock(Bytes("C:\\a.txt\0C:\\b.txt\0\0")), kMaxDroppedPaths, true,
         {L"C:\\a.txt", L"C:\\b.txt"}},
        {"ANSI names without the end", AnsiDropBlock("C:\\a.txt"), kMaxDroppedPaths, false, {}},
    };
    for (const auto& row : rows) {
        // The old entry must be gone after a failed read as well, so a caller cannot take
        // leftovers for dropped paths.
        std::vector<std::wstring> out = {L"stale"};
        EXPECT_EQ(ReadDropFilesBlock(row.block.data(), row.block.size(), row.max_paths, out), row.read) << row.name;
        EXPECT_EQ(out, row.expected) << row.name;
    }
    std::vector<std::wstring> out;
    // The size is not zero here, so the null pointer itself has to be what is refused.
    EXPECT_FALSE(ReadDropFilesBlock(nullptr, 100, kMaxDroppedPaths, out)) << "no block";
}

TEST(DropFilesBlockTest, AHugeListGivesNoMoreThanTheCap) {
    std::wstring names;
    // Adding the NUL as a character appends it; as a string literal it would add nothing. Ten
    // names more than the cap are written.
    for (size_t i = 0; i < kMaxDroppedPaths + 10; ++i) names += L"C:\\f" + std::to_wstring(i) + L'\0';
    names += L'\0';
    const std::vector<unsigned char> block = DropBlock(names);
    std::vector<std::wstring> out;
    ASSERT_TRUE(ReadDropFilesBlock(block.data(), block.size(), kMaxDroppedPaths, out));
    ASSERT_EQ(kMaxDroppedPaths, 100000u) << "the window takes a hundred thousand paths from one drop";
    ASSERT_EQ(out.size(), kMaxDroppedPaths);
    EXPECT_EQ(out.front(), L"C:\\f0");
    // Names count from 0, so the last one kept is f99999; the cap cuts the tail of the list and
    // not its head.
    EXPECT_EQ(out.back(), L"C:\\f" + std::to_wstring(kMaxDroppedPaths - 1));
}

}  // namespace
}  // namespace quorl::ui
