// The helper's serving (request loop, delete worker, reporter and shutdown) run in this process on
// the client end of a real pipe, with this test as the main program on the server end. The engine
// is the helper's own (OpsManager in its helper scope) copying real files of a temporary folder.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_handle.h"
#include "elevated/helper_state.h"
#include "tests/elevated/helper_pipe_harness.h"
#include "tests/support/temp_dir.h"

namespace quorl::elevated {
namespace {

using test::HelperFrame;
using test::HelperReport;

// Runs ServeSession inside the test process and checks the frames that come back, the exit code
// and the files on disk. InProcessHelper holds both pipe ends: a test sends through the server
// end, ReadReport collects the reply, and a second thread serves the client end until a shutdown
// frame, a refused frame or the parent's event stops it. ConflictRun supplies a copy that halts at
// a question, so a test can act in the middle of a request without relying on timing. Requests on
// one session are numbered from 1 upwards, and control frames carry the number of the request they
// concern.
constexpr HRESULT kCancelledHr = static_cast<HRESULT>(0x800704C7L);
// A Win32 error in HRESULT form: 0x8007 in the upper half marks the kind, and the lower half holds
// the code, here 0x1F = 31, ERROR_GEN_FAILURE.
constexpr HRESULT kGenFailureHr = static_cast<HRESULT>(0x8007001FL);
constexpr HRESULT kOverflowHr = static_cast<HRESULT>(0x8007006FL);

// ServeSession on a thread of its own, its pipe end opened as the helper opens it and its parent
// an event this test signals to play the main program's end.
class InProcessHelper {
public:
    test::HelperPipeServer server;
    common::UniqueFile client;
    // Passed where the real helper has its parent's process handle. Manual reset makes it stay
    // signalled for each wait, as the handle of an ended process does.
    common::UniqueKernelHandle parent_gone{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    // Set after exit_code is stored, so a test that has seen this event reads the final code.
    common::UniqueKernelHandle ended{::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<int> exit_code{-1};
    // Set through the on_shutdown_overdue seam when a shutdown runs past its grace. It is atomic,
    // like exit_code, because the helper's side writes it while the test's thread may read it.
    std::atomic<bool> overdue{false};

    // A failed ASSERT leaves only this function, not the test that called it. The thread is then
    // not running, which the destructor allows for, and a later wait for the end runs to its
    // limit.
    void Start(bool same_user = true, HelperSeams seams = {}) {
        ASSERT_TRUE(server.Valid());
        // SECURITY_IDENTIFICATION lets the server learn who the client is without being able to
        // act on its behalf.
        client.Reset(::CreateFileW(server.Name().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr));
        ASSERT_TRUE(client);
        // The client is this very process, so there is no process handle to pass and the ten
        // seconds are the only bound.
        ASSERT_TRUE(WaitForClient(server.Pipe(), nullptr, 10000));
        // Replaces whatever the caller put into this seam, so an overrun is recorded in overdue
        // for each test alike.
        seams.on_shutdown_overdue = [this] { overdue = true; };
        // same_user and seams are captured by value because they are parameters of Start and are
        // gone when it returns. What a seam refers to must outlive the thread, so tests declare
        // such variables before the helper.
        thread_ = std::thread([this, same_user, seams] {
            exit_code = ServeSession(client.Get(), parent_gone.Get(), server.Token(), same_user, seams);
            ::SetEvent(ended.Get());
        });
    }

    bool WaitEnded() const { return ::WaitForSingleObject(ended.Get(), 60000) == WAIT_OBJECT_0; }

    // The helper ended on its own with its shutdown in time, and answered nothing: what is left in
    // the pipe is at most progress that the engine made before the refused frame arrived.
    void ExpectClosedWithoutReply() {
        // The exit code and the overdue flag are final only once serving has returned, so this
        // wait comes before they are read.
        ASSERT_TRUE(WaitEnded());
        EXPECT_EQ(exit_code.load(), kExitServed);
        EXPECT_FALSE(overdue.load());
        // With the client end closed, Receive hands out the frames still buffered and then fails,
        // which ends the loop. An open end would keep the last Receive waiting for its full 60
        // seconds.
        client.Reset();
        HelperFrame frame;
        while (server.Receive(frame)) {
            EXPECT_EQ(frame.header.type, kProgress) << "the helper replied after the refusal";
        }
    }

    // Suits only requests that raise no question: ReadReport is called without a question limit,
    // so an unanswered conflict would hold it until the read times out. After a failure the report
    // comes back partly filled, which is why callers check ended.
    HelperReport Request(uint16_t type, uint64_t sequence, const Writer& payload) {
        HelperReport report;
        EXPECT_TRUE(server.Send(type, sequence, payload));
        EXPECT_TRUE(server.ReadReport(sequence, report));
        return report;
    }

    // Signals the parent's end instead of sending a shutdown frame, so it also works when the pipe
    // is no longer usable or a request still waits for an answer. Tests that do not end their
    // session themselves rely on it.
    ~InProcessHelper() {
        if (thread_.joinable()) {
            ::SetEvent(parent_gone.Get());
            thread_.join();
        }
    }

private:
    // Works on the members above through this, so it has to be joined before they are destroyed.
    // Destroying a thread that is still joinable would end the whole program.
    std::thread thread_;
};

struct Files {
    // Must stay the first member: source and target are built from it, and the constructor then
    // creates both folders.
    test::TempDir root;
    std::wstring source = root.Child(L"src");
    std::wstring target = root.Child(L"dst");
    Files() {
        ::CreateDirectoryW(source.c_str(), nullptr);
        ::CreateDirectoryW(target.c_str(), nullptr);
    }
    // Creates the file as well as returning its path, so a call inside a payload expression puts
    // the file in place before the request is sent.
    std::wstring Source(const std::wstring& name, const std::string& bytes = "data") const {
        const std::wstring path = source + L"\\" + name;
        test::WriteBytes(path, bytes);
        return path;
    }
    // Builds the path and creates nothing, so it can also name a file that is expected to be
    // absent.
    std::wstring Target(const std::wstring& name) const { return target + L"\\" + name; }
};

std::string Contents(const std::wstring& path) {
    std::string bytes;
    test::ReadBytes(path, bytes);
    return bytes;
}

TEST(HelperArgumentsTest, OnlyTheExactCommandLineIsAccepted) {
    const std::wstring nonce = L"00112233445566778899aabbccddeeff";
    struct Case {
        const char* name;
        std::vector<std::wstring> args;
        bool accepted;
    };
    // The first row is the whole accepted form. The pid of twenty digits exceeds even 64 bits, so
    // a parser that lets its sum wrap round could end up with a plausible value. The last row
    // keeps the length of 32 but has a space in place of a digit, which a check of length alone
    // would let through.
    const Case cases[] = {
        {"lower-case nonce", {L"h.exe", L"--parent", L"1234", L"--nonce", nonce}, true},
        {"upper-case nonce", {L"h.exe", L"--parent", L"1234", L"--nonce", L"00112233445566778899AABBCCDDEEFF"}, false},
        {"pid 0", {L"h.exe", L"--parent", L"0", L"--nonce", nonce}, false},
        {"pid with letters", {L"h.exe", L"--parent", L"12x", L"--nonce", nonce}, false},
        {"empty pid", {L"h.exe", L"--parent", L"", L"--nonce", nonce}, false},
        {"pid beyond 32 bits", {L"h.exe", L"--parent", L"99999999999999999999", L"--nonce", nonce}, false},
        {"sixth argument", {L"h.exe", L"--parent", L"1234", L"--nonce", nonce, L"x"}, false},
        {"missing nonce", {L"h.exe", L"--parent", L"1234"}, false},
        {"switches in other case", {L"h.exe", L"--Parent", L"1234", L"--nonce", nonce}, false},
        {"switches swapped", {L"h.exe", L"--nonce", nonce, L"--parent", L"1234"}, false},
        {"short nonce", {L"h.exe", L"--parent", L"1234", L"--nonce", nonce.substr(1)}, false},
        {"nonce not hex", {L"h.exe", L"--parent", L"1234", L"--nonce", L"0011223344556677889 aabbccddeeff"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<wchar_t*> argv;
        // The parser takes writable pointers, as a program's argv has, while the table is const.
        // argv points into these copies, so they must stay unchanged until the call is over.
        std::vector<std::wstring> copies = c.args;
        for (std::wstring& arg : copies) argv.push_back(arg.data());
        DWORD pid = 0;
        Token token{};
        // pid and token are compared only for the accepted row; a refused line makes no promise
        // about them.
        EXPECT_EQ(ParseHelperArguments(static_cast<int>(argv.size()), argv.data(), pid, token), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(pid, 1234u);
            EXPECT_EQ(token[0], 0x00);
            EXPECT_EQ(token[1], 0x11);
            // The digits are read in order, two to a byte: "00" gives byte 0, "11" byte 1 and the
            // closing "ff" byte 15.
            EXPECT_EQ(token[15], 0xff);
        }
    }
}

TEST(HelperPeerTest, TheParentIsExpectedAsQuorlExeInTheHelpersFolder) {
    struct Case {
        const wchar_t* own;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Quorl\\quorl_elevated.exe", L"C:\\Program Files\\Quorl\\quorl.exe"},
        {L"C:\\Quorl\\\\quorl_elevated.exe", L"C:\\Quorl\\quorl.exe"},
        {L"C:\\quorl_elevated.exe", L"C:\\quorl.exe"},
        {L"\\\\?\\D:\\apps\\q\\quorl_elevated.exe", L"\\\\?\\D:\\apps\\q\\quorl.exe"},
        {L"quorl_elevated.exe", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.own, c.own + wcslen(c.own)).c_str());
        EXPECT_EQ(ExpectedParentImage(c.own), c.expected);
    }
}

TEST(HelperPeerTest, TokenUsersCompareOnlyWhenBothCanBeRead) {
    EXPECT_TRUE(SameTokenUser(::GetCurrentProcess(), ::GetCurrentProcess()));
    const common::UniqueKernelHandle event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // An event is not a process, so no token can be read from it. A user that cannot be read has
    // to count as different, whichever side it is on.
    EXPECT_FALSE(SameTokenUser(::GetCurrentProcess(), event.Get()));
    EXPECT_FALSE(SameTokenUser(event.Get(), ::GetCurrentProcess()));
}

TEST(HelperServingTest, ACopyAndAMoveReportProgressPairsAndOneResultEach) {
    Files files;
    const std::wstring a = files.Source(L"a.txt", "alpha");
    const std::wstring b = files.Source(L"b.txt", "beta");
    InProcessHelper helper;
    helper.Start();

    const HelperReport copy = helper.Request(kTransfer, 1, test::TransferPayload({a, b}, files.target));
    ASSERT_TRUE(copy.ended);
    EXPECT_EQ(copy.result.hr, S_OK);
    EXPECT_FALSE(copy.result.cancelled);
    EXPECT_TRUE(copy.result.changed);
    ASSERT_EQ(copy.pairs.size(), 2u);
    // The pairs follow the order of the sources in the request.
    EXPECT_EQ(copy.pairs[0], std::make_pair(a, files.Target(L"a.txt")));
    EXPECT_EQ(copy.pairs[1], std::make_pair(b, files.Target(L"b.txt")));
    ASSERT_FALSE(copy.progress.empty());
    EXPECT_EQ(copy.progress.back().phase, ops::kPhaseFinished);
    // Progress first, then the pairs, then the result.
    EXPECT_EQ(copy.order.back(), kResult);
    // The frame just before the result is a pair, so the closing progress frame has to be out
    // before the pairs are.
    EXPECT_EQ(copy.order[copy.order.size() - 2], kTransferredPair);
    EXPECT_EQ(copy.order.front(), kProgress);
    EXPECT_EQ(Contents(files.Target(L"b.txt")), "beta");

    // The next request, a move with a new name, under the next sequence.
    const std::wstring c = files.Source(L"c.txt", "gamma");
    // After the folder come move = 1, policy = 0 and the leaf name. A leaf name fits this request
    // because it moves a single source; the refused cases below show it on a copy and with two
    // sources.
    const HelperReport move = helper.Request(kTransfer, 2, test::TransferPayload({c}, files.target, 1, 0, L"renamed.txt"));
    ASSERT_TRUE(move.ended);
    EXPECT_EQ(move.result.hr, S_OK);
    ASSERT_EQ(move.pairs.size(), 1u);
    EXPECT_EQ(move.pairs[0].second, files.Target(L"renamed.txt"));
    EXPECT_FALSE(test::FileExists(c));
    EXPECT_EQ(Contents(files.Target(L"renamed.txt")), "gamma");

    // Sequence 0, since a shutdown belongs to no request.
    ASSERT_TRUE(helper.server.Send(kShutdown, 0));
    helper.ExpectClosedWithoutReply();
}

// Each case's frames break the protocol at the last one; the helper ends without replying.
TEST(HelperServingTest, FramesThatBreakTheProtocolEndTheHelperWithoutAReply) {
    struct Case {
        const char* name;
        // Sends what comes before the refused frame (and reads its reports), then the frame.
        std::function<void(InProcessHelper&, const Files&)> send;
    };
    const Case cases[] = {
        {"another session token",
         [](InProcessHelper& helper, const Files& files) {
             const Writer payload = test::TransferPayload({files.Source(L"a.txt")}, files.target);
             // Goes round Send, which puts in the session's own token. All but the token is valid,
             // so the token must be the reason for the refusal.
             WriteFrame(helper.server.Pipe(), nullptr, test::RandomToken(), kTransfer, 1, payload, 10000);
         }},
        {"a length of 1,048,577",
         [](InProcessHelper& helper, const Files&) {
             FrameHeader header{};
             std::memcpy(header.magic, kMagic.data(), kMagic.size());
             header.version = kVersion;
             header.type = kTransfer;
             // One more than the limit of 1,048,576. No payload follows, so the helper has to
             // refuse on the header alone; waiting for the announced bytes would keep it from
             // ending.
             header.payloadLength = kMaxPayload + 1;
             header.sequence = 1;
             std::memcpy(header.token, helper.server.Token().data(), kTokenBytes);
             helper.server.SendRaw(&header, sizeof(header));
         }},
        {"a repeated sequence",
         [](InProcessHelper& helper, const Files& files) {
             // The first request is read to its result before the number is used again, so the
             // repeat does not arrive while another request is running.
             const HelperReport first =
                 helper.Request(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target));
             EXPECT_EQ(first.result.hr, S_OK);
             helper.server.Send(kTransfer, 1, test::TransferPayload({files.Source(L"b.txt")}, files.target));
         }},
        {"a leaf name with two sources",
         [](InProcessHelper& helper, const Files& files) {
             // move is 1 here, so the second source is what makes the leaf name wrong.
             helper.server.Send(kTransfer, 1,
                                test::TransferPayload({files.Source(L"a.txt"), files.Source(L"b.txt")}, files.target,
                                                      1, 0, L"new.txt"));
         }},
        {"a leaf name on a copy",
         [](InProcessHelper& helper, const Files& files) {
             // The reverse of the case above: a single source, but move is 0.
             helper.server.Send(kTransfer, 1,
                                test::TransferPayload({files.Source(L"a.txt")}, files.target, 0, 0, L"new.txt"));
         }},
        {"a move onto the leaf name NUL",
         [](InProcessHelper& helper, const Files& files) {
             // Windows takes NUL as a device and not as a file of the folder, so data moved there
             // would be lost.
             helper.server.Send(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target, 1, 0, L"NUL"));
         }},
        {"a copy onto NUL",
         [](InProcessHelper& helper, const Files& files) {
             helper.server.Send(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target + L"\\NUL"));
         }},
        {"4097 sources",
         [](InProcessHelper& helper, const Files& files) {
             // One more than the 4096 items a request may hold. The same existing file is
             // repeated, so each path is acceptable and the count is at fault.
             const std::vector<std::wstring> sources(kMaxRequestItems + 1, files.Source(L"a.txt"));
             helper.server.Send(kTransfer, 1, test::TransferPayload(sources, files.target));
         }},
        {"4097 items to delete",
         [](InProcessHelper& helper, const Files& files) {
             const std::vector<std::wstring> items(kMaxRequestItems + 1, files.Source(L"a.txt"));
             helper.server.Send(kPermanentDelete, 1, test::DeletePayload(items));
         }},
        {"a relative source",
         [](InProcessHelper& helper, const Files& files) {
             // A relative path would depend on the current folder of whichever process resolves
             // it, and the helper's need not be the main program's.
             helper.server.Send(kTransfer, 1, test::TransferPayload({L"a.txt"}, files.target));
         }},
        {"a cancel with a payload after the end",
         [](InProcessHelper& helper, const Files& files) {
             const HelperReport first =
                 helper.Request(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target));
             EXPECT_EQ(first.result.hr, S_OK);
             // A cancel without payload is tolerated after the end, as the next test shows; the
             // four extra bytes are what breaks the rule.
             Writer extra;
             extra.AppendU32(0);
             helper.server.Send(kCancel, 1, extra);
         }},
        {"a control frame of no request", [](InProcessHelper& helper, const Files&) { helper.server.Send(kPause, 4); }},
        {"a report type from the main program",
         [](InProcessHelper& helper, const Files&) { helper.server.Send(kHello, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the helper and so destroyed after it: the serving thread is joined
        // before the folder's object goes. Each case needs a fresh set, because the refused frame
        // ends its helper.
        Files files;
        InProcessHelper helper;
        helper.Start();
        c.send(helper, files);
        helper.ExpectClosedWithoutReply();
    }
}

TEST(HelperServingTest, AnEmptyCancelThatCrossedTheEndIsIgnored) {
    Files files;
    InProcessHelper helper;
    helper.Start();
    const HelperReport first = helper.Request(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target));
    EXPECT_EQ(first.result.hr, S_OK);
    // The main program can send these before it has read the final result, so control frames for
    // the request that just ended are a normal crossing and must not end the session.
    ASSERT_TRUE(helper.server.Send(kCancel, 1));
    ASSERT_TRUE(helper.server.Send(kResume, 1));
    // A late cancel that was kept instead of dropped would strike this request.
    const HelperReport second = helper.Request(kTransfer, 2, test::TransferPayload({files.Source(L"b.txt")}, files.target));
    EXPECT_EQ(second.result.hr, S_OK);
    EXPECT_FALSE(second.result.cancelled);
    EXPECT_TRUE(test::FileExists(files.Target(L"b.txt")));
}

// a and c copy freely; b meets a file of its name in the target and waits for an answer.
struct ConflictRun {
    // Must come first, since a, b and c are created through it. Old and new contents differ, so a
    // look at the target tells whether a file was replaced.
    Files files;
    std::wstring a = files.Source(L"a.txt", "new a");
    std::wstring b = files.Source(L"b.txt", "new b");
    std::wstring c = files.Source(L"c.txt", "new c");
    ConflictRun() { test::WriteBytes(files.Target(L"b.txt"), "old b"); }
};

TEST(HelperServingTest, ACancelledTransferReportsItsPairsThenCancelled) {
    ConflictRun run;
    InProcessHelper helper;
    helper.Start();
    ASSERT_TRUE(helper.server.Send(kTransfer, 1, test::TransferPayload({run.a, run.b, run.c}, run.files.target)));
    HelperReport report;
    // Returns after the question and the progress frame that follows it, so both are already read
    // when the cancel goes out.
    ASSERT_TRUE(helper.server.ReadReport(1, report, 1));
    ASSERT_EQ(report.questions.size(), 1u);
    EXPECT_EQ(report.questions[0].sourcePath, run.b);
    ASSERT_TRUE(helper.server.Send(kCancel, 1));
    // The same report is passed again, so it gathers the frames from before and after the cancel.
    ASSERT_TRUE(helper.server.ReadReport(1, report));
    EXPECT_EQ(report.result.hr, kCancelledHr);
    EXPECT_TRUE(report.result.cancelled);
    // a.txt was copied before the question came up, so the folder did change and that one pair is
    // still reported.
    EXPECT_TRUE(report.result.changed);
    ASSERT_EQ(report.pairs.size(), 1u);
    EXPECT_EQ(report.pairs[0].first, run.a);
    EXPECT_EQ(Contents(run.files.Target(L"b.txt")), "old b");
    // c follows b in the request, and the copy was cancelled while b was waiting.
    EXPECT_FALSE(test::FileExists(run.files.Target(L"c.txt")));
}

TEST(HelperServingTest, AFailedTransferReportsGeneralFailureWithTheEnginesMessage) {
    Files files;
    InProcessHelper helper;
    helper.Start();
    const HelperReport report =
        helper.Request(kTransfer, 1, test::TransferPayload({files.source + L"\\missing.txt"}, files.target));
    ASSERT_TRUE(report.ended);
    EXPECT_EQ(report.result.hr, kGenFailureHr);
    EXPECT_FALSE(report.result.cancelled);
    // A failed transfer is reported as changed even when, as here, its only source was missing.
    EXPECT_TRUE(report.result.changed);
    // Looks only for the file's name, so the engine's wording may change without breaking the
    // test.
    EXPECT_NE(report.result.message.find(L"missing.txt"), std::wstring::npos);
    ASSERT_FALSE(report.progress.empty());
    EXPECT_EQ(report.progress.back().phase, ops::kPhaseFailed);
}

// 100,000 pairs take far over a minute of copies under Wine; the cap is the same code with a limit
// of 3 given through the seam.
TEST(HelperServingTest, PairsBeyondTheCapEndTheRequestAsTooManyToReport) {
    Files files;
    std::vector<std::wstring> sources;
    for (int i = 0; i < 4; ++i) sources.push_back(files.Source(L"f" + std::to_wstring(i) + L".txt"));
    HelperSeams seams;
    // Four files against a limit of three: three pairs are sent, and the fourth turns the result
    // into the overflow error. The cap concerns the report, so changed stays true for the copies
    // already made.
    seams.pair_limit = 3;
    InProcessHelper helper;
    helper.Start(true, seams);
    const HelperReport report = helper.Request(kTransfer, 1, test::TransferPayload(sources, files.target));
    ASSERT_TRUE(report.ended);
    EXPECT_EQ(report.pairs.size(), 3u);
    EXPECT_EQ(report.result.hr, kOverflowHr);
    EXPECT_EQ(report.result.message, kTooManyItemsText);
    EXPECT_TRUE(report.result.changed);
}

TEST(HelperServingTest, APendingQuestionIsSentOnceHoweverOftenTheReporterLooks) {
    ConflictRun run;
    InProcessHelper helper;
    helper.Start();
    ASSERT_TRUE(helper.server.Send(kTransfer, 1, test::TransferPayload({run.a, run.b, run.c}, run.files.target)));
    HelperReport report;
    ASSERT_TRUE(helper.server.ReadReport(1, report, 1));
    const uint64_t prompt = report.questions.at(0).promptId;
    // Each control frame makes the reporter look again while the question waits.
    for (uint16_t control : {kPause, kResume, kPause, kResume}) {
        // Each control frame is followed by reading one frame before the next is sent, which ties
        // every look of the reporter to one control. A question sent again would turn up here in
        // place of the progress frame.
        ASSERT_TRUE(helper.server.Send(control, 1));
        HelperFrame frame;
        ASSERT_TRUE(helper.server.Receive(frame));
        EXPECT_EQ(frame.header.type, kProgress);
    }
    ASSERT_TRUE(helper.server.Send(kConflictAnswer, 1, test::AnswerPayload(prompt, ops::kConflictReplace)));
    ASSERT_TRUE(helper.server.ReadReport(1, report));
    // Both ReadReport calls fill this report, so the count covers the whole request.
    EXPECT_EQ(report.questions.size(), 1u);
    EXPECT_EQ(report.result.hr, S_OK);
    EXPECT_EQ(report.pairs.size(), 3u);
    EXPECT_EQ(Contents(run.files.Target(L"b.txt")), "new b");
}

TEST(HelperServingTest, TwoConflictsAskTwoQuestions) {
    ConflictRun run;
    test::WriteBytes(run.files.Target(L"c.txt"), "old c");
    InProcessHelper helper;
    helper.Start();
    ASSERT_TRUE(helper.server.Send(kTransfer, 1, test::TransferPayload({run.a, run.b, run.c}, run.files.target)));
    HelperReport report;
    ASSERT_TRUE(helper.server.ReadReport(1, report, 1));
    // The answer leaves apply_to_all at 0, so skipping b settles nothing for c and a second
    // question has to come.
    ASSERT_TRUE(helper.server.Send(kConflictAnswer, 1, test::AnswerPayload(report.questions[0].promptId, ops::kConflictSkip)));
    // The limit is compared with all questions in the report, including the one from the first
    // call, so 2 stops at the second question; 1 would count it as reached too, but 2 states the
    // total expected.
    ASSERT_TRUE(helper.server.ReadReport(1, report, 2));
    ASSERT_EQ(report.questions.size(), 2u);
    EXPECT_NE(report.questions[0].promptId, report.questions[1].promptId);
    EXPECT_EQ(report.questions[1].sourcePath, run.c);
    ASSERT_TRUE(helper.server.Send(kConflictAnswer, 1, test::AnswerPayload(report.questions[1].promptId, ops::kConflictReplace)));
    ASSERT_TRUE(helper.server.ReadReport(1, report));
    // A skipped item does not count as a failure of the transfer.
    EXPECT_EQ(report.result.hr, S_OK);
    EXPECT_EQ(Contents(run.files.Target(L"b.txt")), "old b");
    EXPECT_EQ(Contents(run.files.Target(L"c.txt")), "new c");
}

TEST(HelperServingTest, AnAnswerToAnotherPromptEndsTheHelper) {
    ConflictRun run;
    InProcessHelper helper;
    helper.Start();
    ASSERT_TRUE(helper.server.Send(kTransfer, 1, test::TransferPayload({run.a, run.b}, run.files.target)));
    HelperReport report;
    ASSERT_TRUE(helper.server.ReadReport(1, report, 1));
    // No question with this id was put to the test, so the answer has to be refused and not
    // applied to the one that waits.
    ASSERT_TRUE(helper.server.Send(kConflictAnswer, 1,
                                   test::AnswerPayload(report.questions[0].promptId + 1, ops::kConflictReplace)));
    helper.ExpectClosedWithoutReply();
    EXPECT_EQ(Contents(run.files.Target(L"b.txt")), "old b");
}

TEST(HelperServingTest, AnotherAccountRefusesToRecycleButDeletesPermanently) {
    Files files;
    const std::wstring item = files.Source(L"doomed.txt");
    InProcessHelper helper;
    // With same_user false the session behaves as under another account than the main program's.
    // Recycle bins are kept per account, so an item recycled there would not appear in the user's
    // own bin.
    helper.Start(false);
    const HelperReport recycle = helper.Request(kRecycleDelete, 1, test::DeletePayload({item}));
    ASSERT_TRUE(recycle.ended);
    EXPECT_EQ(recycle.result.hr, E_ACCESSDENIED);
    EXPECT_EQ(recycle.result.message, kRecycleOtherAccountText);
    EXPECT_TRUE(recycle.deleted.empty());
    // One progress frame when the refusal is in before the reporter first looks, else two; the
    // last shows the request failed.
    ASSERT_FALSE(recycle.progress.empty());
    EXPECT_LE(recycle.progress.size(), 2u);
    EXPECT_EQ(recycle.progress.back().phase, ops::kPhaseFailed);
    EXPECT_EQ(recycle.progress.back().message, kRecycleOtherAccountText);
    EXPECT_TRUE(test::FileExists(item));

    // The refusal left the file in place, so the same item can be used again. It also shows that
    // the refusal concerned one request and did not end the session.
    const HelperReport permanent = helper.Request(kPermanentDelete, 2, test::DeletePayload({item}));
    ASSERT_TRUE(permanent.ended);
    EXPECT_EQ(permanent.result.hr, S_OK);
    EXPECT_EQ(permanent.deleted, std::vector<std::wstring>{item});
    EXPECT_FALSE(test::FileExists(item));
    ASSERT_FALSE(permanent.progress.empty());
    EXPECT_EQ(permanent.progress.back().phase, ops::kPhaseFinished);
    EXPECT_EQ(permanent.progress.back().itemsDone, 1u);
}

TEST(HelperServingTest, ATransferTheEngineRefusesStillGetsItsFinalResult) {
    Files files;
    int calls = 0;
    HelperSeams seams;
    // The first call returns 0, which the helper takes as a refusal, without reaching the engine;
    // later calls are passed on. calls is captured by reference and is therefore declared before
    // the helper, whose destructor joins the serving thread.
    seams.enqueue = [&calls](ops::OpsManager& engine, ops::OpRequest request) -> uint64_t {
        return ++calls == 1 ? 0 : engine.Enqueue(std::move(request));
    };
    InProcessHelper helper;
    helper.Start(true, seams);
    const HelperReport refused = helper.Request(kTransfer, 1, test::TransferPayload({files.Source(L"a.txt")}, files.target));
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.result.hr, E_FAIL);
    EXPECT_EQ(refused.result.message, kTransferRefusedText);
    EXPECT_TRUE(refused.pairs.empty());
    // The helper is idle again and serves the next request.
    const HelperReport next = helper.Request(kTransfer, 2, test::TransferPayload({files.Source(L"b.txt")}, files.target));
    EXPECT_EQ(next.result.hr, S_OK);
    EXPECT_EQ(next.pairs.size(), 1u);
}

TEST(HelperServingTest, TheParentsEndCancelsTheRunningCopyAndEndsServing) {
    ConflictRun run;
    InProcessHelper helper;
    helper.Start();
    ASSERT_TRUE(helper.server.Send(kTransfer, 1, test::TransferPayload({run.a, run.b, run.c}, run.files.target)));
    HelperReport report;
    ASSERT_TRUE(helper.server.ReadReport(1, report, 1));
    ::SetEvent(helper.parent_gone.Get());
    // No frame is sent: the event alone must release the copy from its unanswered question and end
    // the session.
    ASSERT_TRUE(helper.WaitEnded());
    EXPECT_EQ(helper.exit_code.load(), kExitServed);
    EXPECT_FALSE(helper.overdue.load());
    // An unanswered question leaves the old file as it was, and c, which comes after it, is not
    // reached.
    EXPECT_EQ(Contents(run.files.Target(L"b.txt")), "old b");
    EXPECT_FALSE(test::FileExists(run.files.Target(L"c.txt")));
}

TEST(HelperWatchTest, AShutdownThatOverrunsItsGraceIsCutShort) {
    const common::UniqueKernelHandle stop(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // Created already signalled, while stop is not: the parent is gone and the shutdown does not
    // complete, so the watch has to run out its grace and make the cut.
    const common::UniqueKernelHandle parent(::CreateEventW(nullptr, TRUE, TRUE, nullptr));
    bool cut = false;
    // Runs on this thread and returns after the callback, so a plain bool is enough for cut.
    WatchParent({stop.Get(), parent.Get(), [&cut] { cut = true; }});
    EXPECT_TRUE(cut);

    // A shutdown that completed first releases the watch without it.
    cut = false;
    ::SetEvent(stop.Get());
    // Both events are signalled now. stop has to win, because a shutdown that is already complete
    // must not be cut short.
    WatchParent({stop.Get(), parent.Get(), [&cut] { cut = true; }});
    EXPECT_FALSE(cut);
}

}  // namespace
}  // namespace quorl::elevated
