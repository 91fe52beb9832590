/*
 * Checks the client against a fake host that runs in the same process, so both ends of the pipe
 * can be inspected. The first tests compare written requests with bytes spelled out by hand, the
 * next ones feed replies whole, in pieces, malformed or not at all, and the last ones cover
 * connecting and who may serve the pipe. Most tests open a Connection and then act on its two ends
 * in turn. Where one end would block on the other, a second thread runs it, and tests of a passing
 * deadline use a clock that moves by being read.
 */
#include "tests/index/host/index_test_client.h"

#include "common/user_identity.h"
#include "tests/index/host/fake_index_pipe.h"
#include "tests/index/host/index_test_frames.h"
#include "tests/index/host/index_test_replies.h"
#include "tests/index/host/wire_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quorl::index::test {
namespace {

using Bytes = std::vector<uint8_t>;

// Far longer than any wait a passing test makes on the real clock.
constexpr uint64_t kBoundMs = 20000;

// A clock that moves a second on every reading, so a deadline passes after a few waits.
std::function<uint64_t()> SteppingClock() {
    // The counter is shared because std::function may be copied, and every copy has to go on from
    // the same time. The first reading is 1000, so a timeout of 3000 taken then ends at 4000, on
    // the third reading after it.
    auto ticks = std::make_shared<uint64_t>(0);
    return [ticks] { return *ticks += 1000; };
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A reply frame as the host would send it; the payload comes from the tests' own wire writer.
Bytes Reply(uint32_t code, uint32_t id, const Bytes& payload) {
    // The header is written field by field here and not with the client's own helpers, so a
    // mistake in TakeReceived cannot cancel out against the same mistake in the test.
    WireWriter writer;
    writer.Ascii("QIDX").U32(code).U32(id).U32(static_cast<uint32_t>(payload.size()));
    return Concat({writer.bytes(), payload});
}

// A client connected to a fake host, with the server's end accepted.
struct Connection {
    // Declared before the client, so the client's end is closed first when the two are destroyed.
    FakeIndexPipe host;
    IndexTestClient client;

    explicit Connection(ClientSeams seams = {}) : client(std::move(seams)) {}
    bool Open() {
        // The order matters: the client can open an instance that exists but has not been accepted
        // yet, so one thread can do both steps without waiting on itself.
        return host.IsValid() &&
               client.Connect(host.Name(), kBoundMs) == ConnectResult::Connected &&
               host.Accept();
    }
};

// --- Requests, byte for byte -------------------------------------------------------------------

struct RequestCase {
    const char* name;
    std::function<Bytes()> build;
    Bytes expected;  // written by hand from the wire tables
};

// Each row pairs a frame builder with the bytes it has to give. Numbers are little-endian, and a
// string is its count of UTF-16 units followed by the units, so "ab" is a 2 and then four bytes.
std::vector<RequestCase> RequestCases() {
    // Only the text is set, so the row shows the defaults on the wire: flags 1 and a maximum of
    // 48. The payload is 16 bytes of numbers, 4 + 4 of text and 4 for the empty scope, 28 in all;
    // no result-set id is written.
    QueryFields plain;
    plain.text = L"ab";
    QueryFields full;
    // Each field gets a value of its own, so swapped fields show up. 200000 is 0x30D40 and goes
    // out as 40 0D 03 00.
    full.flags = 0xF;
    full.sortKey = 3;
    full.maxResults = 200000;
    full.offset = 5;
    full.text = L"x";
    full.scope = L"C:";
    // Eight different bytes, so a wrong byte order or a cut to 32 bits would be seen. The id adds
    // 8 bytes to 16 of numbers, 6 of text and 8 of scope, which makes the length 38.
    full.resultSetId = 0x0102030405060708ull;
    // The last row is a bare header with a foreign magic and a length one past kRequestLimit;
    // Write has to pass it on unchanged, since it does not look at what it sends.
    return {
        {"status", [] { return RequestFrame(kOpStatus, 7); },
         {'Q', 'I', 'D', 'X', 1, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"query with the defaults",
         [plain] { return RequestFrame(kOpQuery, 5, QueryPayload(plain)); },
         {'Q', 'I', 'D', 'X', 2, 0, 0, 0, 5, 0, 0, 0, 28, 0, 0, 0,  //
          1, 0, 0, 0, 0, 0, 0, 0, 48, 0, 0, 0, 0, 0, 0, 0,          // flags, sort, max, offset
          2, 0, 0, 0, 'a', 0, 'b', 0,                                // text
          0, 0, 0, 0}},                                              // scope
        {"query with every field",
         [full] { return RequestFrame(kOpQuery, 6, QueryPayload(full)); },
         {'Q', 'I', 'D', 'X', 2, 0, 0, 0, 6, 0, 0, 0, 38, 0, 0, 0,  //
          0xF, 0, 0, 0, 3, 0, 0, 0, 0x40, 0x0D, 0x03, 0, 5, 0, 0, 0,  //
          1, 0, 0, 0, 'x', 0,                                         // text
          2, 0, 0, 0, 'C', 0, ':', 0,                                 // scope
          8, 7, 6, 5, 4, 3, 2, 1}},                                   // result-set id
        {"volume list", [] { return RequestFrame(kOpVolumes, 8); },
         {'Q', 'I', 'D', 'X', 3, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}},
        {"recording on", [] { return RequestFrame(kOpRecording, 9, RecordingPayload(1)); },
         {'Q', 'I', 'D', 'X', 4, 0, 0, 0, 9, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0}},
        {"change poll",
         [] { return RequestFrame(kOpChangePoll, 10, ChangePollPayload(0x10, {L"a", L"bc"})); },
         {'Q', 'I', 'D', 'X', 5, 0, 0, 0, 10, 0, 0, 0, 26, 0, 0, 0,  //
          0x10, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0,                       // since, count
          1, 0, 0, 0, 'a', 0, 2, 0, 0, 0, 'b', 0, 'c', 0}},
        {"change read",
         [] { return RequestFrame(kOpChangeRead, 11, ChangeReadPayload(L"d", -1, 2, 200, -1)); },
         {'Q', 'I', 'D', 'X', 6, 0, 0, 0, 11, 0, 0, 0, 30, 0, 0, 0,  //
          1, 0, 0, 0, 'd', 0,                                          // folder
          0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,              // from
          2, 0, 0, 0, 0, 0, 0, 0,                                      // to
          200, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},                      // max, kind
        {"index feed",
         [] { return RequestFrame(kOpIndexFeed, 12, IndexFeedPayload(1, 1, {}, 9, 0x100000002)); },
         {'Q', 'I', 'D', 'X', 7, 0, 0, 0, 12, 0, 0, 0, 28, 0, 0, 0,  //
          1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,                          // version, mode, scope
          9, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0}},            // generation, position
        {"release", [] { return RequestFrame(kOpRelease, 13, ReleasePayload(7)); },
         {'Q', 'I', 'D', 'X', 8, 0, 0, 0, 13, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"folder totals",
         [] { return RequestFrame(kOpFolderTotals, 14, FolderTotalsPayload(1, {L"e"})); },
         {'Q', 'I', 'D', 'X', 9, 0, 0, 0, 14, 0, 0, 0, 14, 0, 0, 0,  //
          1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 'e', 0}},
        {"shutdown", [] { return RequestFrame(kOpShutdown, 15); },
         {'Q', 'I', 'D', 'X', 1, 0, 0xFF, 0x7F, 15, 0, 0, 0, 0, 0, 0, 0}},
        {"a header of another pipe, too long",
         [] { return HeaderBytes("QRLS", kOpStatus, 2, kRequestLimit + 1); },
         {'Q', 'R', 'L', 'S', 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 4, 0}},
    };
}

TEST(IndexTestClient, WritesEachRequestAsTheTablesSay) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    for (const RequestCase& row : RequestCases()) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(connection.client.Write(row.build(), kBoundMs));
        // Checked after each write, so that a wrong frame is reported under its own row's name.
        EXPECT_EQ(connection.host.Pending(), row.expected);
    }
}

TEST(IndexTestClient, SendFramesThePayloadWithItsLength) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    // The payload of 4 bytes has to appear in the length field, which Send leaves to RequestFrame.
    ASSERT_TRUE(connection.client.Send(kOpRecording, 3, RecordingPayload(0), kBoundMs));
    EXPECT_EQ(connection.host.Pending(),
              (Bytes{'Q', 'I', 'D', 'X', 4, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
}

// --- Reading frames ------------------------------------------------------------------------------

TEST(IndexTestClient, WaitForSetsAsideTheFramesBeforeItsReply) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    // The two 101 frames share op and id and differ only in payload size, 28 bytes against none,
    // which lets the reads below tell their order.
    ASSERT_TRUE(connection.host.Write(Concat({Reply(101, 0, Bytes(28, 0)), Reply(102, 4, {1, 2}),
                                              Reply(101, 0, {}), Reply(104, 5, {})})));
    ReplyFrame frame;
    ASSERT_EQ(connection.client.WaitFor(104, 5, frame, kBoundMs), ReadResult::Frame);
    EXPECT_EQ(frame.op, 104u);
    EXPECT_EQ(frame.requestId, 5u);
    EXPECT_TRUE(frame.payload.empty());
    ASSERT_EQ(connection.client.SetAside().size(), 3u);

    // This frame sits in the middle of the queue. WaitFor takes it from there without a pipe read,
    // and the two 101 frames around it keep their order.
    ASSERT_EQ(connection.client.WaitFor(102, 4, frame, kBoundMs), ReadResult::Frame);
    EXPECT_EQ(frame.payload, (Bytes{1, 2}));
    ASSERT_EQ(connection.client.Read(frame, kBoundMs), ReadResult::Frame);
    EXPECT_EQ(frame.op, 101u);
    EXPECT_EQ(frame.payload.size(), 28u);
    ASSERT_EQ(connection.client.Read(frame, kBoundMs), ReadResult::Frame);
    EXPECT_EQ(frame.op, 101u);
    EXPECT_TRUE(frame.payload.empty());
    EXPECT_TRUE(connection.client.SetAside().empty());
}

TEST(IndexTestClient, AReadPastItsDeadlineFailsAndKeepsWhatCame) {
    Connection connection(ClientSeams{SteppingClock(), {}});
    ASSERT_TRUE(connection.Open());
    ReplyFrame frame;
    // Nothing has been sent, so each slice of the wait ends empty and moves the clock by a second;
    // the third reading reaches the deadline after about 300 real milliseconds.
    EXPECT_EQ(connection.client.Read(frame, 3000), ReadResult::TimedOut);

    const Bytes whole = Reply(104, 9, {});
    // Ten bytes are less than the 16 of a header, so not even the length is known when the wait
    // ends. They stay in received_, and the last six complete the frame; had they been dropped,
    // those six would start a frame that never fits.
    ASSERT_TRUE(connection.host.Write(Bytes(whole.begin(), whole.begin() + 10)));
    EXPECT_EQ(connection.client.WaitFor(104, 9, frame, 3000), ReadResult::TimedOut);
    ASSERT_TRUE(connection.host.Write(Bytes(whole.begin() + 10, whole.end())));
    ASSERT_EQ(connection.client.WaitFor(104, 9, frame, 3000), ReadResult::Frame);
    EXPECT_EQ(frame.requestId, 9u);
}

TEST(IndexTestClient, AReplyLargerThanOneReadArrivesWhole) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    Bytes payload(300000);
    // The pattern repeats only every 256 bytes, so data shifted by a few bytes does not match.
    // Byte 37 is 259 cut to 3.
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(i * 7);
    // The pipe holds less than the frame, so the host's write ends only as the client reads.
    bool written = false;
    std::thread host([&] { written = connection.host.Write(Reply(102, 2, payload)); });
    ReplyFrame frame;
    // Kept in a variable and checked after the join: an ASSERT that returned earlier would destroy
    // a running thread and end the process. The join also makes written ready to read.
    const ReadResult result = connection.client.WaitFor(102, 2, frame, kBoundMs);
    host.join();
    ASSERT_TRUE(written);
    ASSERT_EQ(result, ReadResult::Frame);
    EXPECT_EQ(frame.payload, payload);
}

// A header alone is enough for these cases, because the refusal must not depend on a payload that
// never comes.
struct BadFrameCase {
    const char* name;
    Bytes header;
};

TEST(IndexTestClient, AFrameThatIsNotTheIndexPipesIsRefused) {
    const BadFrameCase cases[] = {
        {"magic of another pipe", {'Q', 'R', 'L', 'S', 101, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"payload past the reply limit",
         {'Q', 'I', 'D', 'X', 102, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 3}},
    };
    for (const BadFrameCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new connection for each row, since a refused header stays at the front of the client's
        // buffer and would spoil the next one.
        Connection connection;
        ASSERT_TRUE(connection.Open());
        ASSERT_TRUE(connection.host.Write(row.header));
        ReplyFrame frame;
        EXPECT_EQ(connection.client.Read(frame, kBoundMs), ReadResult::BadFrame);
    }
}

TEST(IndexTestClient, AHostThatClosesEndsTheRead) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    ASSERT_TRUE(connection.host.Write(Reply(101, 0, {})));
    ReplyFrame frame;
    // Takes the one frame out first, so the second Read finds its buffer empty and has to go to
    // the pipe, where the error must come back as Closed and not as Failed.
    EXPECT_EQ(connection.client.Read(frame, kBoundMs), ReadResult::Frame);
    connection.host.Disconnect();
    EXPECT_EQ(connection.client.Read(frame, kBoundMs), ReadResult::Closed);
}

TEST(IndexTestClient, AWriteTheHostNeverTakesFailsAtItsDeadline) {
    Connection connection(ClientSeams{SteppingClock(), {}});
    ASSERT_TRUE(connection.Open());
    // Far more than the pipe holds, so the write stays pending until the deadline.
    EXPECT_FALSE(connection.client.Write(Bytes(4 * 1024 * 1024), 3000));
    // Has to follow the write directly, before another call changes the last error. ERROR_TIMEOUT
    // is what Transfer sets after it has cancelled, so this tells a passed deadline from a broken
    // pipe.
    EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
}

TEST(IndexTestClient, AnExchangeWaitsForTheReplyToItsOwnRequest) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    ReplyFrame reply;
    ReadResult result = ReadResult::Failed;
    // Exchange blocks until its reply comes, so it runs on its own thread while this one plays the
    // host. reply and result are read only after the join.
    std::thread ask([&] {
        result = connection.client.Exchange(kOpFolderTotals, FolderTotalsPayload(1, {L"e"}),
                                            reply, kBoundMs);
    });
    Bytes request;
    // The request is a 16-byte header and 14 bytes of payload: version, flag and count fields
    // aside, what matters is that all 30 are taken before the answer. If this fails, read keeps
    // request[8] from being touched below. Byte 8 is the low byte of the request id, 1 for a new
    // client.
    const bool read = connection.host.ReadExactly(30, request);
    // A status the host pushes and a reply to another request come first.
    const bool written = read && connection.host.Write(Concat(
        {Reply(101, 0, {}), Reply(109, request[8] + 1, {}), Reply(109, request[8], {1, 0, 0, 0})}));
    ask.join();
    ASSERT_TRUE(read && written);
    EXPECT_EQ(request, RequestFrame(kOpFolderTotals, 1, FolderTotalsPayload(1, {L"e"})));
    ASSERT_EQ(result, ReadResult::Frame);
    EXPECT_EQ(reply.op, 109u);
    EXPECT_EQ(reply.requestId, 1u);
    EXPECT_EQ(reply.payload, (Bytes{1, 0, 0, 0}));
    // The pushed status and the reply with id 2 had the wrong op or the wrong id, so both wait
    // here for a later Read.
    EXPECT_EQ(connection.client.SetAside().size(), 2u);
}

// --- Connecting and the server check -------------------------------------------------------------

TEST(IndexTestClient, NoPipeMeansNoServerByTheDeadline) {
    IndexTestClient client(ClientSeams{SteppingClock(), {}});
    // With the deadline at 4000 the failed opens read 2000, 3000 and 4000, so the third one gives
    // up after two short sleeps.
    EXPECT_EQ(client.Connect(TestHostPipeName(L"nobody-serves-this"), 3000),
              ConnectResult::NoServer);
    EXPECT_FALSE(client.IsConnected());
}

TEST(IndexTestClient, TheTestHostsPipeIsNamedForItsId) {
    EXPECT_EQ(TestHostPipeName(L"abc"), L"\\\\.\\pipe\\QuorlIndex.Test.abc");
}

struct TrustCase {
    const wchar_t* server;
    bool trusted;
};

TEST(IndexTestClient, TrustsOnlySystemOrItsOwnUser) {
    // The refused user below differs from this one only in its last number, so a comparison that
    // stopped at the machine's part would be caught.
    const wchar_t* own = L"S-1-5-21-1-2-3-1001";
    const TrustCase cases[] = {
        {L"S-1-5-18", true},
        {L"S-1-5-21-1-2-3-1001", true},
        {L"S-1-5-21-1-2-3-1002", false},
        {L"S-1-5-19", false},  // LOCAL SERVICE is not the service's account
        {L"", false},           // the server's user could not be read
    };
    for (const TrustCase& row : cases) {
        EXPECT_EQ(TrustsServer(row.server, own), row.trusted)
            << "server " << std::wstring(row.server);
    }
    // An unknown server must be refused even when the client's own SID is unknown as well and the
    // two strings are equal.
    EXPECT_FALSE(TrustsServer(L"", L""));
}

TEST(IndexTestClient, AServerOfAnotherUserIsLeftWithoutAByte) {
    const wchar_t* const others[] = {L"S-1-5-21-9-9-9-1001", L""};
    for (const wchar_t* other : others) {
        SCOPED_TRACE(std::wstring(other));
        FakeIndexPipe host;
        ASSERT_TRUE(host.IsValid());
        // The first seam is left empty, so the constructor puts in the real clock; only the
        // server's user is replaced. The empty string stands for a user that could not be read.
        IndexTestClient client(ClientSeams{{}, [other](HANDLE) { return std::wstring(other); }});
        EXPECT_EQ(client.Connect(host.Name(), kBoundMs), ConnectResult::ServerRefused);
        EXPECT_FALSE(client.IsConnected());
        // The refused pipe never became the client's, so Send fails at once and writes nothing.
        EXPECT_FALSE(client.Send(kOpStatus, 1, {}, kBoundMs));
        // Accepted only now, after the client has gone, so the host can look at the connection and
        // find that it carried nothing.
        ASSERT_TRUE(host.Accept());
        EXPECT_TRUE(host.ClientLeftSilently());
    }
}

TEST(IndexTestClient, TheSystemAccountIsTrustedAsTheService) {
    FakeIndexPipe host;
    ASSERT_TRUE(host.IsValid());
    // The fake host runs as the user of the test, so SYSTEM has to be named through the seam.
    IndexTestClient client(ClientSeams{{}, [](HANDLE) { return std::wstring(L"S-1-5-18"); }});
    EXPECT_EQ(client.Connect(host.Name(), kBoundMs), ConnectResult::Connected);
}

TEST(IndexTestClient, AServerOfItsOwnUserIsReadFromThePipe) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    // Checked for content before the comparison, since two failed lookups would both give an empty
    // string and match.
    const std::wstring own = UserSidString(::GetCurrentProcess());
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(PipeServerUserSid(connection.client.Pipe()), own);
}

// The level bits count only together with SECURITY_SQOS_PRESENT, so both are checked. Masking with
// the delegation bits shows the exact level, where a test of the impersonation bit alone would
// pass for delegation too.
TEST(IndexTestClient, OpensThePipeAtImpersonationLevel) {
    // Wine reports impersonation whatever level a client asks for, so there only the flags show
    // a client that would connect at identification level.
    EXPECT_TRUE(kPipeOpenFlags & SECURITY_SQOS_PRESENT);
    // The level takes two bits, both set for delegation.
    EXPECT_EQ(kPipeOpenFlags & SECURITY_DELEGATION, static_cast<DWORD>(SECURITY_IMPERSONATION));
    EXPECT_TRUE(kPipeOpenFlags & FILE_FLAG_OVERLAPPED);
}

TEST(IndexTestClient, TheServerSeesAnImpersonationToken) {
    Connection connection;
    ASSERT_TRUE(connection.Open());
    // The server may impersonate only after it has read from the client.
    ASSERT_TRUE(connection.client.Send(kOpStatus, 1, {}, kBoundMs));
    // A request without a payload is just its header. Taking it is also the read that the
    // impersonation below depends on.
    ASSERT_EQ(connection.host.Pending().size(), kHeaderBytes);
    ASSERT_TRUE(::ImpersonateNamedPipeClient(connection.host.Handle()));
    HANDLE raw = nullptr;
    // TRUE opens the token with the rights of the process and not of the impersonated client. No
    // ASSERT stands between here and RevertToSelf, as an early return would leave the thread
    // running as the client; the outcome is kept and checked afterwards.
    const BOOL opened = ::OpenThreadToken(::GetCurrentThread(), TOKEN_QUERY, TRUE, &raw);
    common::UniqueKernelHandle token(raw);
    SECURITY_IMPERSONATION_LEVEL level = SecurityAnonymous;
    DWORD size = 0;
    // The level is asked for only when the token was opened, so one flag carries the result of
    // both steps.
    const BOOL read = opened && ::GetTokenInformation(token.Get(), TokenImpersonationLevel, &level,
                                                      sizeof level, &size);
    ::RevertToSelf();
    ASSERT_TRUE(read) << ::GetLastError();
    EXPECT_EQ(level, SecurityImpersonation);
}

}  // namespace
}  // namespace quorl::index::test
