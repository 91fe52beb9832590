// What the content-search client and the index host connection answer while no agent and no index
// host run, and the records they keep for the UI thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/index_clients/content_search_client.h"
#include "app/index_clients/index_host_connection.h"

namespace {

using quorl::index::ContentIndexConfig;
using quorl::index::ContentIndexStatus;
using quorl::index::ContentSearchClient;
using quorl::index::VolumeInfo;

// A volume of a status reply with only the fields these tests read.
VolumeInfo Volume(std::wstring root, uint32_t flags, uint64_t files, uint64_t folders) {
    // Fields not set here keep the defaults of VolumeInfo, so a test that depends on another field
    // has to set it itself.
    VolumeInfo volume;
    volume.rootPath = std::move(root);
    volume.flags = flags;
    volume.fileCount = files;
    volume.folderCount = folders;
    return volume;
}
using quorl::index::IndexHostConnection;

TEST(ContentSearchClient, AnIdleClientSearchesOnDemandAndKnowsNothingOfTheIndex) {
    ContentSearchClient client;
    // `mode` is compared with the one value it must not have, so the test does not tie down which
    // other value an idle client starts with.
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
    // These exclusions are present although no configuration was loaded, so a caller must ask
    // ConfigLoaded to tell the defaults from what the agent reported.
    EXPECT_EQ(config.excludedNames, (std::vector<std::wstring>{L".git", L"node_modules", L"target", L"build", L"dist"}));
    // Cancelling an id that was never issued must leave the current id at 0, the value of a client
    // without a query.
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
    // Each snapshot is taken afresh from the client, so these checks see the stored record and not
    // the local `status`.
    EXPECT_EQ(client.StatusSnapshot().changeCounter, 8u);
    EXPECT_TRUE(client.StatusSnapshot().indexing);
    ASSERT_EQ(client.StatusSnapshot().roots.size(), 1u);

    ContentIndexConfig loaded;
    loaded.roots = {{L"c:\\", 1}};
    // Loading and applying both change the configuration in force, but only applying queues one
    // for the agent. If loading queued it too, each read would be followed by a needless write.
    client.MarkConfigLoaded(loaded);
    EXPECT_TRUE(client.ConfigLoaded());
    EXPECT_EQ(client.ConfigSnapshot(), loaded);
    EXPECT_FALSE(client.TakeQueuedConfig().has_value()) << "what was read needs no writing back";

    ContentIndexConfig first = loaded;
    first.sharedScope = true;
    ContentIndexConfig second = first;
    // Built on `first` with one more root, so the two differ and the checks below can tell which
    // one was kept.
    second.roots.push_back({L"d:\\", 2});
    // Both are applied before anything is taken: the queue holds one configuration, and the second
    // replaces the first instead of lining up behind it.
    client.ApplyConfig(first);
    client.ApplyConfig(second);
    EXPECT_EQ(client.ConfigSnapshot(), second) << "the configuration in force is the newest";
    const std::optional<ContentIndexConfig> queued = client.TakeQueuedConfig();
    ASSERT_TRUE(queued.has_value());
    EXPECT_EQ(*queued, second) << "the agent takes only the newest";
    // Taking empties the queue, so the same configuration is not sent twice.
    EXPECT_FALSE(client.TakeQueuedConfig().has_value());
}

TEST(IndexHostConnection, AnUnconnectedHostTakesNoQueryAndHasNoScope) {
    IndexHostConnection connection;
    quorl::FolderSearchRequest request;
    request.query = L"report";
    EXPECT_FALSE(connection.SubmitQuery(request, 3));

    // Filled beforehand to show that a failed call leaves the caller's lists alone. Callers must
    // go by the return value, since old contents stay in place.
    std::vector<VolumeInfo> volumes{Volume(L"untouched", 0, 0, 0)};
    std::vector<std::wstring> excluded{L"untouched"};
    EXPECT_FALSE(connection.IndexedScope(volumes, excluded));
    EXPECT_EQ(volumes.size(), 1u);
    EXPECT_EQ(excluded, std::vector<std::wstring>{L"untouched"});
}

TEST(IndexHostConnection, CopiesTheScopeOfTheLastStatusUntilItStops) {
    IndexHostConnection connection;
    connection.StoreIndexedScope({Volume(L"C:\\", quorl::index::kVolumeNtfs, 10, 2)}, {L"C:\\Windows"});
    // Replaces the earlier scope as a whole, both volumes and excluded paths. Merging would leave
    // two volumes and keep C:\Windows in the list.
    connection.StoreIndexedScope({Volume(L"D:\\", quorl::index::kVolumeNtfs | quorl::index::kVolumeIndexEnabled, 20, 3)},
                                 {L"D:\\Temp", L"D:\\Cache"});
    std::vector<VolumeInfo> volumes;
    std::vector<std::wstring> excluded;
    ASSERT_TRUE(connection.IndexedScope(volumes, excluded));
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes[0].rootPath, L"D:\\");
    EXPECT_EQ(volumes[0].fileCount, 20u);
    EXPECT_EQ(excluded, (std::vector<std::wstring>{L"D:\\Temp", L"D:\\Cache"}));

    connection.Stop();
    // The lists still hold the copy made before the stop, so only the return value tells that the
    // scope is gone.
    EXPECT_FALSE(connection.IndexedScope(volumes, excluded));
}

TEST(IndexHostConnection, GivesThePartsOfTheLastStatusReply) {
    IndexHostConnection connection;
    EXPECT_FALSE(connection.HasConfiguration());
    EXPECT_EQ(connection.StatusText(), L"索引未连接") << "until a reply says otherwise";
    bool on = true;
    std::vector<std::wstring> groups{L"untouched"};
    // Before any reply the call fails and leaves `groups` as it was, the same contract as
    // IndexedScope.
    EXPECT_FALSE(connection.SystemExclusions(on, groups));
    EXPECT_EQ(groups, std::vector<std::wstring>{L"untouched"});

    quorl::index::IndexHostStatusReply reply;
    reply.configuration = 1;
    reply.statusText = L"已就绪";
    reply.indexPath = L"D:\\Index";
    reply.excludedPaths = {L"C:\\Temp"};
    reply.systemExclusionsReported = true;
    reply.systemExclusionsOn = true;
    reply.systemExclusionGroups = {L"windows", L"old"};
    VolumeInfo volume;
    volume.rootPath = L"C:\\";
    volume.key = L"DRIVE:C";
    reply.volumes = {volume};
    // One call stores the whole reply; the accessors below each give a part of it.
    connection.StoreStatusReply(reply);
    EXPECT_TRUE(connection.HasConfiguration());
    EXPECT_EQ(connection.StatusText(), L"已就绪");
    EXPECT_EQ(connection.IndexPath(), L"D:\\Index");
    EXPECT_EQ(connection.ExcludedPaths(), std::vector<std::wstring>{L"C:\\Temp"});
    ASSERT_TRUE(connection.SystemExclusions(on, groups));
    EXPECT_TRUE(on);
    EXPECT_EQ(groups, (std::vector<std::wstring>{L"windows", L"old"}));
    ASSERT_EQ(connection.Volumes().size(), 1u);
    EXPECT_EQ(connection.Volumes()[0].key, L"DRIVE:C");

    // The scope of a reply is the same record: the volumes and excluded paths it stores are the
    // ones the accessors give.
    std::vector<VolumeInfo> scope;
    // No StoreIndexedScope call was made here, so a filled scope can only come from the status
    // reply.
    std::vector<std::wstring> excluded;
    ASSERT_TRUE(connection.IndexedScope(scope, excluded));
    EXPECT_EQ(excluded, std::vector<std::wstring>{L"C:\\Temp"});

    // Stopping forgets the reply entirely, and the text returns to the one shown before any reply,
    // so an old ready text does not outlive the connection.
    connection.Stop();
    EXPECT_FALSE(connection.HasConfiguration());
    EXPECT_TRUE(connection.Volumes().empty());
    EXPECT_EQ(connection.StatusText(), L"索引未连接");
}

}  // namespace

