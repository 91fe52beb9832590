// What the content-search client and the index host connection answer while no agent and no index
// host run, and the records they keep for the UI thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "index/content_search_client.h"
#include "index/index_host_connection.h"

namespace {

using quorl::index::ContentIndexConfig;
using quorl::index::ContentIndexStatus;
using quorl::index::ContentSearchClient;
using quorl::index::IndexedVolume;
using quorl::index::IndexHostConnection;

// Nothing here starts the client or reports to it, so each value read is what construction alone
// left behind.
TEST(ContentSearchClient, AnIdleClientSearchesOnDemandAndKnowsNothingOfTheIndex) {
    ContentSearchClient client;
    EXPECT_NE(client.mode, 1);
    EXPECT_FALSE(client.ConfigLoaded());
    EXPECT_EQ(client.CurrentQueryId(), 0u);
    const ContentIndexStatus status = client.StatusSnapshot();
    EXPECT_EQ(status.changeCounter, 0u);
    EXPECT_FALSE(status.paused);
    EXPECT_FALSE(status.indexing);
    EXPECT_FALSE(client.TakeQueuedConfig().has_value());
    const ContentIndexConfig config = client.ConfigSnapshot();
    EXPECT_TRUE(config.roots.empty());
    // An unloaded client already carries default exclusions although it has no roots. The vectors
    // are compared element by element, so the order of the five names counts too.
    EXPECT_EQ(config.excludedNames, (std::vector<std::wstring>{L".git", L"node_modules", L"target", L"build", L"dist"}));
    // No query has run, so 5 matches nothing; cancelling it must leave the current id at 0 and not
    // adopt the number passed in.
    client.Cancel(5);
    EXPECT_EQ(client.CurrentQueryId(), 0u);
}

TEST(ContentSearchClient, KeepsWhatTheAgentReportsAndQueuesTheNewestConfiguration) {
    ContentSearchClient client;
    ContentIndexStatus status;
    status.changeCounter = 8;
    status.indexing = true;
    status.roots = {{L"c:\\", 4, 1, 0}};
    client.StoreStatus(status);
    EXPECT_EQ(client.StatusSnapshot().changeCounter, 8u);
    EXPECT_TRUE(client.StatusSnapshot().indexing);
    ASSERT_EQ(client.StatusSnapshot().roots.size(), 1u);

    ContentIndexConfig loaded;
    loaded.roots = {{L"c:\\", 1}};
    // Loading and applying differ in one effect: both replace the snapshot, but only ApplyConfig
    // queues the configuration for the agent.
    client.MarkConfigLoaded(loaded);
    EXPECT_TRUE(client.ConfigLoaded());
    EXPECT_EQ(client.ConfigSnapshot(), loaded);
    EXPECT_FALSE(client.TakeQueuedConfig().has_value()) << "what was read needs no writing back";

    // Each configuration differs from the one before it, first by the shared scope and second by a
    // further root, so equality with second shows which one was kept.
    ContentIndexConfig first = loaded;
    first.sharedScope = true;
    ContentIndexConfig second = first;
    second.roots.push_back({L"d:\\", 2});
    client.ApplyConfig(first);
    client.ApplyConfig(second);
    EXPECT_EQ(client.ConfigSnapshot(), second) << "the configuration in force is the newest";
    // Taking empties the queue. Two configurations went in, yet the first take gives second and
    // the next gives nothing, so there is one slot that the newest overwrites, not a list.
    const std::optional<ContentIndexConfig> queued = client.TakeQueuedConfig();
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(*queued, second) << "the agent takes only the newest";
    EXPECT_FALSE(client.TakeQueuedConfig().has_value());
}

TEST(IndexHostConnection, AnUnconnectedHostTakesNoQueryAndHasNoScope) {
    IndexHostConnection connection;
    quorl::index::NameSearchRequest request;
    request.text = L"report";
    EXPECT_FALSE(connection.SubmitQuery(request, 3));

    // The marker entries show that a failed call leaves both output vectors as they were; a caller
    // can't take cleared vectors for an empty scope as long as it checks the result.
    std::vector<IndexedVolume> volumes{{L"untouched", 0, 0, 0}};
    std::vector<std::wstring> excluded{L"untouched"};
    EXPECT_FALSE(connection.IndexedScope(volumes, excluded));
    EXPECT_EQ(volumes.size(), 1u);
    EXPECT_EQ(excluded, std::vector<std::wstring>{L"untouched"});
}

TEST(IndexHostConnection, CopiesTheScopeOfTheLastStatusUntilItStops) {
    IndexHostConnection connection;
    // The second store must replace the first, not add to it: afterwards one volume is left, and
    // the exclusion of C: has gone with its volume.
    connection.StoreIndexedScope({{L"C:\\", quorl::index::kVolumeNtfs, 10, 2}}, {L"C:\\Windows"});
    connection.StoreIndexedScope({{L"D:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 20, 3}},
                                 {L"D:\\Temp", L"D:\\Cache"});
    std::vector<IndexedVolume> volumes;
    std::vector<std::wstring> excluded;
    ASSERT_TRUE(connection.IndexedScope(volumes, excluded));
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].rootPath, L"D:\\");
    EXPECT_EQ(volumes[0].fileCount, 20u);
    EXPECT_EQ(excluded, (std::vector<std::wstring>{L"D:\\Temp", L"D:\\Cache"}));

    connection.Stop();
    EXPECT_FALSE(connection.IndexedScope(volumes, excluded));
}

}  // namespace
