#pragma once

// The host as the status, feed and folder-total handlers see it: the process's host state running,
// an engine over the test's volume access, and clients without a pipe whose replies the test takes
// from their queues. A filtering host opens no folder: every folder is visible to the caller's
// token except those of the test deny list, which the host reads from its variable.

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/frame_header.h"
#include "index/engine/engine.h"
#include "index/host/client.h"
#include "tests/index/engine/fake_volume_access.h"

namespace quorl::index::test {

// The one reply a handler queued.
struct TakenReply {
    bool present = false;
    ipc::FrameHeader header;
    std::vector<uint8_t> payload;
};

enum class HostRole { UserMode, FilteringTestHost };

class FeedHandlerTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Configures the host state for the role; a filtering test host denies `denied` through the
    // variable it reads its deny list from.
    void StartHost(HostRole role, const std::wstring& denied = {});

    // A client with no pipe; on a filtering host it holds a token of this process.
    std::shared_ptr<Client> MakeClient();

    // The request header a handler is given.
    static ipc::FrameHeader Request(uint32_t op, uint32_t requestId);

    // Takes the client's next queued reply, or reports none without waiting.
    static TakenReply TakeReply(Client& client);

    FakeVolumeAccess access_;
    Engine engine_{access_};
};

}  // namespace quorl::index::test
