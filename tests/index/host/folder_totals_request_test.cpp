/*
 * Checks which folders a folder totals reply marks as known and how many bytes it gives for them.
 * The fixture fills a one-volume index and a request naming its 128 folders; a test may then start
 * a host in a given role with a denied folder, or replace the list. Serve passes the request to
 * the handler and decodes the reply. The answers carry no path, so tests match them to folders by
 * position alone.
 */
#include "index/host/folder_totals_request.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/index/engine/query_fixture.h"
#include "tests/index/host/feed_handler_fixture.h"
#include "tests/index/host/wire_reader.h"

namespace quorl::index {
namespace {

using test::FeedHandlerTest;
using test::HostRole;
using test::QueryBase;
using test::WireReader;

constexpr uint32_t kFolders = 128;
constexpr uint32_t kDenied = 42;

std::wstring FolderName(uint32_t i) { return L"f" + std::to_wstring(i); }
std::wstring FolderPath(uint32_t i) { return L"C:\\" + FolderName(i); }

// 128 folders below C:\, folder i holding one file of i + 1 bytes.
class FolderTotalsRequestTest : public FeedHandlerTest {
protected:
    void SetUp() override {
        FeedHandlerTest::SetUp();
        const int32_t c = base_.Add(engine_, -1, L"C:", true);
        for (uint32_t i = 0; i < kFolders; ++i) {
            const int32_t folder = base_.Add(engine_, c, FolderName(i), true);
            // The sizes run from 1 to 128, all different and none zero, so a total given for the
            // wrong folder or lost altogether cannot pass unnoticed.
            base_.Add(engine_, folder, L"data.bin", false, i + 1);
        }
        base_.Install(engine_, false, false);
        Engine::VolState volume;
        volume.drive_letter = L'C';
        volume.root_id = c;
        // Totals are kept only for a volume whose journal is followed to its end.
        volume.journal_id = 1;
        volume.caught_up = true;
        engine_.volumes.push_back(volume);
        engine_.ready = true;
        for (uint32_t i = 0; i < kFolders; ++i) request_.folders.push_back(FolderPath(i));
    }

    struct Answer {
        uint32_t known = 0;
        uint64_t bytes = 0;
    };

    std::vector<Answer> Serve() {
        const auto client = MakeClient();
        EXPECT_TRUE(HandleFolderTotalsRequest(*client, Request(9, 4), request_));
        const test::TakenReply reply = TakeReply(*client);
        EXPECT_TRUE(reply.present);
        EXPECT_EQ(reply.header.op, 109u);
        EXPECT_EQ(reply.header.requestId, 4u);
        WireReader in(reply.payload);
        EXPECT_EQ(in.U32(), 1u);
        // The count comes from the reply itself, so a caller must assert the size before it
        // indexes the answers.
        std::vector<Answer> answers(in.U32());
        for (Answer& answer : answers) {
            answer.known = in.U32();
            answer.bytes = in.U64();
        }
        EXPECT_TRUE(in.AtEnd());
        return answers;
    }

    QueryBase base_;
    FolderTotalsRequest request_;
};

TEST_F(FolderTotalsRequestTest, AFolderTheCallerMayNotSeeIsAnsweredAsNotKnown) {
    StartHost(HostRole::FilteringTestHost, FolderPath(kDenied));
    const std::vector<Answer> answers = Serve();
    ASSERT_EQ(answers.size(), kFolders);
    for (uint32_t i = 0; i < kFolders; ++i) {
        SCOPED_TRACE(testing::Message() << "folder " << i);
        // Folder 42 holds 43 bytes, yet must come back as 0 and 0, while its neighbours 41 and 43
        // still report 42 and 44.
        EXPECT_EQ(answers[i].known, i == kDenied ? 0u : 1u);
        EXPECT_EQ(answers[i].bytes, i == kDenied ? 0u : i + 1u);
    }
}

TEST_F(FolderTotalsRequestTest, AUserModeHostAnswersEveryFolder) {
    StartHost(HostRole::UserMode, FolderPath(kDenied));
    const std::vector<Answer> answers = Serve();
    ASSERT_EQ(answers.size(), kFolders);
    EXPECT_EQ(answers[kDenied].known, 1u) << "the deny list is a filtering test host's alone";
    EXPECT_EQ(answers[kDenied].bytes, kDenied + 1u);
}

TEST_F(FolderTotalsRequestTest, FoldersTheEngineDoesNotKnowAreNotKnownInRequestOrder) {
    // Replaces the list made by SetUp. Folder 3 before folder 1 is not sorted order, so an answer
    // list sorted by path or index would fail: the bytes must read 4, 0, 2.
    request_.folders = {FolderPath(3), L"C:\\missing", FolderPath(1)};
    const std::vector<Answer> answers = Serve();
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].known, 1u);
    EXPECT_EQ(answers[0].bytes, 4u);
    EXPECT_EQ(answers[1].known, 0u);
    EXPECT_EQ(answers[1].bytes, 0u);
    EXPECT_EQ(answers[2].bytes, 2u);
}

}  // namespace
}  // namespace quorl::index
