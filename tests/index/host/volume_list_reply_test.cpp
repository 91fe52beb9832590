#include "index/host/volume_list_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/engine/index_directory.h"
#include "index/host/index_config.h"
#include "index/host/system_exclusions.h"
#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/wire_reader.h"

namespace quorl::index {
namespace {

using test::FakeVolumeAccess;
using test::FeedHandlerTest;
using test::HostRole;
using test::WireReader;

constexpr wchar_t kIndexFolder[] = L"C:\\QuorlFeedTest\\Index";

// One fixed NTFS drive with a volume GUID path in lower case.
class VolumeListReplyTest : public FeedHandlerTest {
protected:
    void SetUp() override {
        FeedHandlerTest::SetUp();
        SetIndexDirectoryOverride(kIndexFolder);
        FakeVolumeAccess::Drive drive;
        drive.root = L"E:\\";
        drive.volume_name = L"\\\\?\\Volume{ab12}\\";
        drive.label = L"Data";
        access_.SetDrives({drive});
        access_.SetConfiguration(DefaultIndexConfig(), true);
    }

    // Reads the reply up to its volume records and checks them against the engine's states.
    void ReadThroughVolumes(WireReader& in, uint32_t machineScope) {
        EXPECT_EQ(in.U32(), machineScope);
        EXPECT_EQ(in.Str(), kIndexFolder);
        const std::vector<VolumeInfo> states = engine_.GetVolumeStates();
        ASSERT_EQ(in.U32(), states.size());
        ASSERT_EQ(states.size(), 1u);
        const VolumeInfo& state = states[0];
        EXPECT_EQ(in.Str(), L"\\\\?\\VOLUME{AB12}\\");
        EXPECT_EQ(in.Str(), L"Data");
        EXPECT_EQ(in.Str(), L"E:\\");
        EXPECT_EQ(in.Str(), L"NTFS");
        EXPECT_EQ(in.Str(), state.stateText);
        EXPECT_EQ(in.Str(), state.detailText);
        EXPECT_EQ(in.U32(), state.flags & 7u);
        EXPECT_EQ(in.U32(), 0u) << "a fixed drive";
        EXPECT_EQ(in.U32(), state.progress);
        EXPECT_EQ(in.U64(), state.fileCount);
    }

    test::TakenReply AskVolumeList(Client& client) {
        EXPECT_TRUE(HandleVolumeListRequest(client, Request(3, 9)));
        test::TakenReply reply = TakeReply(client);
        EXPECT_TRUE(reply.present);
        EXPECT_EQ(reply.header.op, 103u);
        EXPECT_EQ(reply.header.requestId, 9u);
        EXPECT_FALSE(TakeReply(client).present) << "exactly one reply";
        return reply;
    }
};

TEST_F(VolumeListReplyTest, AUserModeHostSendsNoConfigurationButOneZero) {
    const auto client = MakeClient();
    const test::TakenReply reply = AskVolumeList(*client);
    WireReader in(reply.payload);
    ReadThroughVolumes(in, 0);
    EXPECT_EQ(in.U32(), 0u);
    EXPECT_TRUE(in.AtEnd()) << "the tail of a user-mode host is a single u32 0";
}

// Folders in users' profiles stand for those of other users, which the caller may not list.
TEST_F(VolumeListReplyTest, TheServiceSendsOnlyTheGroupFoldersTheCallerMayList) {
    SetMachineScope(true);
    IndexConfig config = DefaultIndexConfig();
    LoadIndexConfig(config);
    const std::vector<std::wstring> groupFolders = SystemExclusionPaths(config);
    std::wstring denied;
    std::vector<std::wstring> visible;
    for (const std::wstring& folder : groupFolders) {
        if (folder.find(L"\\AppData\\") == std::wstring::npos) {
            visible.push_back(folder);
            continue;
        }
        if (!denied.empty()) denied += L'|';
        denied += folder;
    }
    ASSERT_FALSE(denied.empty()) << "the temp group stands for no profile folder here";
    StartHost(HostRole::FilteringTestHost, denied);

    const auto client = MakeClient();
    const test::TakenReply reply = AskVolumeList(*client);
    WireReader in(reply.payload);
    ReadThroughVolumes(in, 1);
    EXPECT_EQ(in.Strings(), config.excluded_paths);
    EXPECT_EQ(in.U32(), config.exclude_system ? 1u : 0u);
    EXPECT_EQ(in.Strings(), config.system_exclusion_groups);
    EXPECT_EQ(in.Strings(), visible);
    EXPECT_TRUE(in.AtEnd());
}

TEST_F(VolumeListReplyTest, TheServiceWithoutACallerTokenSendsNoGroupFolder) {
    SetMachineScope(true);
    const auto client = MakeClient();
    client->AdoptCallerToken({});
    const test::TakenReply reply = AskVolumeList(*client);
    WireReader in(reply.payload);
    ReadThroughVolumes(in, 1);
    in.Strings();
    in.U32();
    in.Strings();
    EXPECT_TRUE(in.Strings().empty());
    EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace quorl::index
