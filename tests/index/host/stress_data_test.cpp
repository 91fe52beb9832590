#include "index/host/stress_data.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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
        EXPECT_EQ(entry.path, L"C:\\QuorlIndexStress\\" + entry.name);
    }
    EXPECT_EQ(paths.size(), entries.size());
    EXPECT_EQ(folders, 1u);
}

}  // namespace
}  // namespace quorl::index
