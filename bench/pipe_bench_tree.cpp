/*
 * Builds a reproducible folder tree in memory, writes it to disk, and supplies the search texts
 * that go with it. GenerateTree runs one seeded number stream through both the choice of folders
 * and MakeName, so adding, dropping or reordering a draw changes the entries after it. CreateTree
 * relies on the order GenerateTree produces, because it looks up a parent's path by its index.
 * BenchQueries draws nothing and reads the same word tables as the names, so changing a table
 * shifts names and queries together.
 */
#include "bench/pipe_bench_tree.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <string_view>

#include "common/unique_handle.h"

namespace quorl::bench {
namespace {

constexpr uint32_t kEntriesPerFolder = 20;
constexpr uint32_t kFoldersPerFolder = 8;
constexpr uint64_t kChinesePercent = 5;

// BenchQueries indexes this table directly, up to entry 33, and cuts letters 2 to 4 from each
// word, so keep at least 34 words of four letters or more.
constexpr std::wstring_view kWords[] = {
    L"report",  L"budget",  L"invoice", L"photo",   L"holiday", L"project",  L"draft",   L"summary",
    L"meeting", L"notes",   L"contract", L"backup", L"music",   L"video",    L"design",  L"sketch",
    L"archive", L"letter",  L"recipe",  L"travel",  L"garden",  L"family",   L"school",  L"finance",
    L"review",  L"minutes", L"schedule", L"receipt", L"manual", L"release",  L"server",  L"client",
    L"window",  L"button",  L"filter",  L"search",  L"index",   L"folder",   L"sample",  L"export",
};

// Names only use the hanzi. The pinyin and initials appear in queries alone, so such a query
// matches a Chinese name only if the index derives the romanised form itself.
struct ChineseWord {
    std::wstring_view hanzi;
    std::wstring_view pinyin;
    std::wstring_view initials;
};

constexpr ChineseWord kChineseWords[] = {
    {L"北京", L"beijing", L"bj"},  {L"上海", L"shanghai", L"sh"}, {L"报告", L"baogao", L"bg"},
    {L"项目", L"xiangmu", L"xm"},  {L"会议", L"huiyi", L"hy"},    {L"照片", L"zhaopian", L"zp"},
    {L"文档", L"wendang", L"wd"},  {L"音乐", L"yinyue", L"yy"},   {L"旅行", L"lvxing", L"lx"},
    {L"合同", L"hetong", L"ht"},   {L"财务", L"caiwu", L"cw"},    {L"设计", L"sheji", L"sj"},
    {L"学校", L"xuexiao", L"xx"},  {L"家庭", L"jiating", L"jt"},  {L"备份", L"beifen", L"bf"},
    {L"计划", L"jihua", L"jh"},
};

constexpr std::wstring_view kExtensions[] = {L".txt", L".pdf", L".docx", L".xlsx", L".jpg",
                                             L".png", L".mp3", L".zip",  L".cpp",  L".log"};

constexpr std::wstring_view kSeparators[] = {L" ", L"-", L"_"};

constexpr std::wstring_view kNumbers[] = {L"4711", L"12",  L"999",  L"31415", L"2026", L"7",   L"100",
                                          L"58",   L"123", L"8080", L"404",   L"1000", L"250", L"65535"};

constexpr size_t kWordCount = std::size(kWords);
constexpr size_t kChineseCount = std::size(kChineseWords);

// SplitMix64: the same numbers from the same seed with any library.
class Draw {
public:
    explicit Draw(uint64_t seed) : state_(seed) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The bound must not be zero, since it is the divisor.
    size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }

private:
    uint64_t state_;
};

// The entry's number ends every name, which keeps the names of one folder apart.
std::wstring MakeName(Draw& draw, bool folder, uint32_t number) {
    std::wstring name;
    // The draw is 0 to 99, so the values 0 to 4 choose a Chinese name.
    if (draw.Below(100) < kChinesePercent) {
        name += kChineseWords[draw.Below(kChineseCount)].hanzi;
        name += kChineseWords[draw.Below(kChineseCount)].hanzi;
        if (draw.Below(2) == 0) {
            name += L'_';
            name += kWords[draw.Below(kWordCount)];
        }
    } else {
        // One draw per statement fixes their order; inside a single expression the compiler could
        // choose it, and names might differ between builds.
        name += kWords[draw.Below(kWordCount)];
        name += kSeparators[draw.Below(std::size(kSeparators))];
        name += kWords[draw.Below(kWordCount)];
    }
    name += L' ';
    name += std::to_wstring(number);
    if (!folder) name += kExtensions[draw.Below(std::size(kExtensions))];
    return name;
}

}  // namespace

std::vector<TreeEntry> GenerateTree(uint32_t count, uint64_t seed) {
    Draw draw(seed);
    // Under 20 entries there is still one folder, so a file always has a parent to draw. A count
    // of 100,000 gives 5,000 folders.
    const uint32_t folders = count < kEntriesPerFolder ? 1 : count / kEntriesPerFolder;
    std::vector<TreeEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        TreeEntry& entry = entries.emplace_back();
        entry.folder = i < folders;
        if (entry.folder) {
            // Folders 1 to 8 go into folder 0 and 9 to 16 into folder 1. The result is always
            // below i, so a parent precedes its children.
            entry.parent = i == 0 ? -1 : static_cast<int32_t>((i - 1) / kFoldersPerFolder);
        } else {
            entry.parent = static_cast<int32_t>(draw.Below(folders));
        }
        entry.name = MakeName(draw, entry.folder, i);
    }
    return entries;
}

bool IsChineseName(const std::wstring& name) {
    // The hanzi in the table lie in this range, while the other words, separators, digits and
    // extensions are outside it.
    for (const wchar_t unit : name) {
        if (unit >= 0x4E00 && unit <= 0x9FFF) return true;
    }
    return false;
}

std::vector<std::wstring> BenchQueries() {
    std::vector<std::wstring> queries;
    for (const std::wstring_view word : kWords) queries.emplace_back(word);
    // The middle of the word, such as "epo" from "report", so a match cannot rely on a word's
    // start.
    for (const std::wstring_view word : kWords) queries.emplace_back(word.substr(1, 3));
    for (size_t i = 0; i < 30; ++i) {
        // For i = 0 this gives "report photo". The step never pairs a word with itself.
        queries.push_back(std::wstring(kWords[i]) + L" " + std::wstring(kWords[(i * 7 + 3) % kWordCount]));
    }
    for (const std::wstring_view extension : kExtensions) queries.emplace_back(extension);
    for (const std::wstring_view number : kNumbers) queries.emplace_back(number);
    for (const ChineseWord& word : kChineseWords) queries.emplace_back(word.hanzi);
    for (const ChineseWord& word : kChineseWords) queries.emplace_back(word.pinyin);
    for (const ChineseWord& word : kChineseWords) queries.emplace_back(word.initials);
    for (size_t i = 0; i < 9; ++i) {
        queries.push_back(std::wstring(kChineseWords[i].hanzi) + L" " + std::wstring(kWords[i * 4]));
    }
    // Starting at 7 makes the last round use entry 15, the final Chinese word; the first query is
    // "yinyue budget".
    for (size_t i = 0; i < 9; ++i) {
        queries.push_back(std::wstring(kChineseWords[i + 7].pinyin) + L" " +
                          std::wstring(kWords[i * 4 + 1]));
    }
    return queries;
}

bool CreateTree(const std::wstring& root, const std::vector<TreeEntry>& entries) {
    // Folders come first, so every parent's path is known before its children are made.
    std::vector<std::wstring> folder_paths;
    for (const TreeEntry& entry : entries) {
        const std::wstring& parent = entry.parent < 0 ? root : folder_paths[static_cast<size_t>(entry.parent)];
        std::wstring path = parent + L"\\" + entry.name;
        if (entry.folder) {
            if (!CreateDirectoryW(path.c_str(), nullptr)) {
                std::fwprintf(stderr, L"cannot make folder %ls (error %lu)\n", path.c_str(), GetLastError());
                return false;
            }
            // Only folders are added, so a path's position equals its entry index only while no
            // file comes before a folder.
            folder_paths.push_back(std::move(path));
            continue;
        }
        // CREATE_NEW fails on an existing file, so leftovers from an earlier run stop the build
        // instead of mixing in. The files stay empty.
        const common::UniqueFile file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            std::fwprintf(stderr, L"cannot make file %ls (error %lu)\n", path.c_str(), GetLastError());
            return false;
        }
    }
    return true;
}

}  // namespace quorl::bench
