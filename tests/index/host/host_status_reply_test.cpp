/*
 * Checks the status payload and the reply to a status request. The fixture's engine supplies the
 * figures, EncodeHostStatus turns them into bytes, and a WireReader takes them apart field by
 * field. The second test sends a request through the handler and compares the queued reply with a
 * fresh encoding, which holds because the engine does not change in between.
 */
#include "index/host/host_status_reply.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/wire_reader.h"

namespace quorl::index {
namespace {

using test::FeedHandlerTest;
using test::WireReader;

class HostStatusReplyTest : public FeedHandlerTest {};

TEST_F(HostStatusReplyTest, TheStatusCarriesTheEnginesFiguresAtProtocolLevelOne) {
    const struct {
        const char* name;
        bool ready;
        uint64_t count;
        const wchar_t* text;
        bool pinyin;
        uint64_t stamp;
        // The count travels in 32 bits and is capped, not cut: 0x100000005 is sent as 0xFFFFFFFF,
        // where dropping the high bits would give 5.
        uint32_t sentCount;
    } rows[] = {
        {"the stress data's index", true, 50001, L"已索引 50001 项", false, 1, 50001},
        {"a rebuild under way", false, 0, L"索引正在后台建立…", false, 1, 0},
        {"pinyin built, after changes", true, 7, L"", true, 42, 7},
        {"a count past 32 bits", true, 0x100000005ull, L"x", true, 3, 0xFFFFFFFFu},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        engine_.ready = row.ready;
        engine_.indexed_count = row.count;
        engine_.SetStatusText(row.text);
        engine_.pinyin_available = row.pinyin;
        engine_.commit_count = row.stamp;

        const std::vector<uint8_t> payload = EncodeHostStatus();
        WireReader in(payload);
        // The reads follow the wire order, so a field that is moved, widened or added fails here
        // or at the end check.
        EXPECT_EQ(in.U32(), row.ready ? 1u : 0u);
        EXPECT_EQ(in.U32(), row.sentCount);
        EXPECT_EQ(in.Str(), row.text);
        EXPECT_EQ(in.U32(), row.pinyin ? 1u : 0u);
        EXPECT_EQ(in.U64(), row.stamp);
        EXPECT_EQ(in.U32(), 1u);
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST_F(HostStatusReplyTest, AStatusRequestIsAnsweredOnceWithItsRequestId) {
    engine_.ready = true;
    engine_.indexed_count = 3;
    const auto client = MakeClient();
    ASSERT_TRUE(HandleStatusRequest(*client, Request(1, 77)));

    const test::TakenReply reply = TakeReply(*client);
    ASSERT_TRUE(reply.present);
    EXPECT_EQ(reply.header.op, 101u);
    EXPECT_EQ(reply.header.requestId, 77u);
    EXPECT_EQ(reply.payload, EncodeHostStatus());
    // A second take finds nothing, which proves the single reply.
    EXPECT_FALSE(TakeReply(*client).present);
}

}  // namespace
}  // namespace quorl::index
