/*
 * Checks the generated stress data in two ways: as the raw calls AddStressData makes to its
 * callback, and through an Engine filled by those same calls. The first test keeps the calls in
 * order, so the folder sits at position 0 and file n at position n + 1. The second test asks
 * queries whose totals follow from the names, sizes and times that the first one samples.
 */
#include "index/host/stress_data.h"

#include <gtest/gtest.h>

#include <cwchar>

#include <set>
#include <string>
#include <vector>

#include "index/engine/engine.h"

namespace quorl::index {
namespace {

struct StressEntry {
    std::wstring path;
    std::wstring name;
    bool directory = false;
    uint64_t size = 0;
    uint64_t time = 0;
};

TEST(StressData, OneFolderThenFiftyThousandFiles) {
    std::vector<StressEntry> entries;
    AddStressData([&entries](const std::wstring& path, const std::wstring& name, bool directory, uint64_t size,
                             uint64_t time) { entries.push_back({path, name, directory, size, time}); });
    ASSERT_EQ(entries.size(), 50001u);

    struct Case {
        size_t index;
        const wchar_t* path;
        const wchar_t* name;
        bool directory;
        uint64_t size;
        uint64_t time;
    };
    // The rows sample both ends and the middle of the sequence: file n has size 17 * n and time n,
    // so file 4999 at position 5000 has size 84983.
    const Case cases[] = {
        {0, L"C:\\QuorlIndexStress\\.codex", L".codex", true, 0, 0},
        {1, L"C:\\QuorlIndexStress\\stress-item-0.txt", L"stress-item-0.txt", false, 0, 0},
        {2, L"C:\\QuorlIndexStress\\stress-item-1.txt", L"stress-item-1.txt", false, 17, 1},
        {5000, L"C:\\QuorlIndexStress\\stress-item-4999.txt", L"stress-item-4999.txt", false, 84983, 4999},
        {50000, L"C:\\QuorlIndexStress\\stress-item-49999.txt", L"stress-item-49999.txt", false, 849983, 49999},
    };
    for (const Case& row : cases) {
        const StressEntry& entry = entries[row.index];
        EXPECT_EQ(entry.path, row.path) << row.index;
        EXPECT_EQ(entry.name, row.name) << row.index;
        EXPECT_EQ(entry.directory, row.directory) << row.index;
        EXPECT_EQ(entry.size, row.size) << row.index;
        EXPECT_EQ(entry.time, row.time) << row.index;
    }

    std::set<std::wstring> paths;
    size_t folders = 0;
    for (const StressEntry& entry : entries) {
        paths.insert(entry.path);
        if (entry.directory) ++folders;
        // Holds for the folder entry too, so everything is a direct child of the root and no entry
        // stands for the root itself.
        EXPECT_EQ(entry.path, L"C:\\QuorlIndexStress\\" + entry.name);
    }
    // The set drops duplicates, so equal sizes mean that no path was handed out twice.
    EXPECT_EQ(paths.size(), entries.size());
    EXPECT_EQ(folders, 1u);
}

// The stress data in the engine itself: the folder the paths hang in is no entry, so the index holds
// exactly the 50,001 entries, and the queries a test client asks a stress host find what it should.
TEST(StressData, TheEngineHoldsExactlyTheStressEntries) {
    Engine engine;
    AddStressData([&engine](const std::wstring& path, const std::wstring& name, bool directory, uint64_t size,
                            uint64_t time) { engine.AddEntry(path, name, directory, size, time); });
    EXPECT_TRUE(engine.ready.load());
    EXPECT_EQ(engine.indexed_count.load(), 50001u);

    // Sizes grow with the file number, so only the last file reaches 849983. The root's name
    // appears in paths but in no entry's own name, and its query finds nothing.
    const struct {
        const wchar_t* text;
        uint64_t total;
    } cases[] = {
        {L"stress-item-4999", 11},  // 4999 and 49990 to 49999
        {L"size:>=849983", 1},
        {L"folder:", 1},
        {L"ext:txt", 50000},
        {L"dm:2024", 0},
        {L"!dm:2024", 50001},
        {L"QuorlIndexStress", 0},
    };
    for (const auto& c : cases) {
        FileNameQuery query;
        query.text = c.text;
        // The total must count all matches even though at most one hit is asked for: "ext:txt"
        // still expects 50000.
        query.limit = 1;
        const QueryResult result = engine.Query(query, nullptr, 0, nullptr);
        EXPECT_EQ(result.total, c.total) << std::string(c.text, c.text + wcslen(c.text));
    }
    FileNameQuery folders;
    folders.text = L"folder:";
    const QueryResult found = engine.Query(folders, nullptr, 0, nullptr);
    ASSERT_EQ(found.hits.size(), 1u);
    EXPECT_EQ(found.hits[0].path, L"C:\\QuorlIndexStress\\.codex");
}

}  // namespace
}  // namespace quorl::index
