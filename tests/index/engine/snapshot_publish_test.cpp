#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/engine/engine.h"
#include "index/engine/index_directory.h"
#include "tests/index/engine/snapshot_fixture.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text.h"

namespace quorl::index {
namespace {

// The names in a folder, to see what a publish leaves behind. An installed base gets its pinyin
// side file written beside it by the builder thread, which is stopped first so that no write of it
// is under way; the side file itself is no leftover of the publish.
std::vector<std::wstring> FolderEntries(Engine& engine, const std::wstring& folder) {
    engine.StopPinyinBuild();
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = data.cFileName;
        const bool side_file = name.ends_with(L".pinyin-v2");
        if (name != L"." && name != L".." && !side_file) names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

TEST(PublishSnapshot, MovesTheWrittenFileInPlaceAndInstallsIt) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    test_snapshot::SampleIndex sample;
    test_snapshot::BuildSample(sample);
    Engine engine;

    // First publish: nothing to replace.
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 10));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path)) << GetLastError();
    EXPECT_EQ(FolderEntries(engine, dir.Path()), std::vector<std::wstring>{L"quorl-index.bin"});
    EXPECT_EQ(engine.NodeCount(), sample.tables.Count());
    EXPECT_EQ(engine.base_built, 10u);

    // Second publish while the first file is mapped as the base: replaced, the old one gone.
    sample.tables.nodes.resize(4);
    sample.tables.details.resize(4);
    sample.volumes.clear();
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 11));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path)) << GetLastError();
    EXPECT_EQ(FolderEntries(engine, dir.Path()), std::vector<std::wstring>{L"quorl-index.bin"});
    EXPECT_EQ(engine.NodeCount(), 4);
    EXPECT_EQ(engine.base_built, 11u);
    EXPECT_TRUE(engine.volumes.empty());

    // A fresh engine maps what was published.
    std::unique_ptr<MappedIndex> mapped;
    ASSERT_TRUE(Engine::MapSnapshot(path, mapped));
    EXPECT_EQ(mapped->node_count, 4);
}

TEST(PublishSnapshot, FailuresKeepTheInstalledBaseAndThePublishedFile) {
    test::TempDir dir;
    const std::wstring path = dir.Child(L"quorl-index.bin");
    test_snapshot::SampleIndex sample;
    test_snapshot::BuildSample(sample);
    Engine engine;
    ASSERT_TRUE(Engine::WriteSnapshot(path, sample.tables, sample.volumes, 10));
    ASSERT_TRUE(test_snapshot::PublishLocked(engine, path));
    std::string published;
    ASSERT_TRUE(test::ReadBytes(path, published));

    const struct {
        const char* what;
        std::string temporary;  // empty: no temporary file
        bool machine_scope;
        DWORD error;
    } cases[] = {
        {"no temporary file", "", false, ERROR_FILE_NOT_FOUND},
        {"a temporary file that fails validation", std::string(200, 'x'), false, ERROR_INVALID_DATA},
        {"machine scope, whose store is the shards'", published, true, ERROR_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        DeleteFileW((path + L".tmp").c_str());
        if (!c.temporary.empty()) {
            ASSERT_TRUE(test::WriteBytes(path + L".tmp", c.temporary));
        }
        SetMachineScope(c.machine_scope);
        const uint64_t generation = engine.index_generation;
        SetLastError(0);
        EXPECT_FALSE(test_snapshot::PublishLocked(engine, path)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
        SetMachineScope(false);
        EXPECT_EQ(engine.index_generation, generation) << c.what;
        EXPECT_EQ(engine.NodeCount(), sample.tables.Count()) << c.what;
        std::string now;
        ASSERT_TRUE(test::ReadBytes(path, now));
        EXPECT_EQ(now, published) << c.what;
        for (const std::wstring& name : FolderEntries(engine, dir.Path())) {
            EXPECT_EQ(name.find(L".previous."), std::wstring::npos) << test::Narrow(name);
        }
    }
}

}  // namespace
}  // namespace quorl::index
