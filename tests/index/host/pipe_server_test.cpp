// The index pipe server end to end in this process: the listener runs on a pipe name of its own,
// with handlers of the test's, and a raw client writes frames byte by byte and reads what comes
// back.

#include "common/user_identity.h"
#include "common/worker_thread.h"
#include "index/engine/index_directory.h"
#include "index/host/client.h"
#include "index/host/client_threads.h"
#include "index/host/host_end.h"
#include "index/host/host_state.h"
#include "index/host/pipe_listener.h"
#include "index/host/pipe_security.h"
#include "index/host/reply_queue.h"
#include "tests/index/host/raw_index_client.h"
#include "tests/index/host/test_pipe.h"
#include "tests/index/host/wire_writer.h"
#include "tests/support/message_pump.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <ostream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorl::index {
namespace {

using test::ClientRead;
using test::RawIndexClient;
using test::ReceivedFrame;
using test::WireWriter;

// A host with state.test set obeys this op, ahead of handlers_.serve, so Served() does not list
// it.
constexpr uint32_t kShutdownOp = 0x7fff0001;
const std::vector<uint8_t> kGreeting = {7, 1, 7, 2};

// Takes the length apart from the payload, so that a header can announce bytes that are not sent;
// Request() is the form in which the two agree.
std::vector<uint8_t> Frame(const char* magic, uint32_t op, uint32_t id, uint32_t length,
                           const std::vector<uint8_t>& payload = {}) {
    WireWriter writer;
    writer.Ascii(magic).U32(op).U32(id).U32(length);
    std::vector<uint8_t> bytes = writer.bytes();
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

std::vector<uint8_t> Request(uint32_t op, uint32_t id, const std::vector<uint8_t>& payload = {}) {
    return Frame("QIDX", op, id, static_cast<uint32_t>(payload.size()), payload);
}

// The process id keeps two runs at the same time apart, and the counter keeps the fixtures of one
// run apart, so a late instance of an earlier test's pipe cannot be reached by the next test.
std::wstring UniquePipeName() {
    static std::atomic<int> next{0};
    return L"\\\\.\\pipe\\QuorlTest.PipeServer." + std::to_wstring(GetCurrentProcessId()) + L"." +
           std::to_wstring(next++);
}

// A DACL as the system applies it: whether it is protected, and each entry's kind, flags, rights
// (generic rights mapped to the file rights they stand for on a pipe) and trustee.
struct DaclView {
    bool isProtected = false;
    std::vector<std::wstring> entries;
    // Entries compare in list order, which matters because the system checks a DACL's entries in
    // that order.
    bool operator==(const DaclView&) const = default;
};

// Lets gtest print a failed comparison. Entries hold digits, slashes and SID text, all ASCII, so
// cutting each wide character to one byte loses nothing.
std::ostream& operator<<(std::ostream& out, const DaclView& view) {
    out << (view.isProtected ? "protected" : "inherits");
    for (const std::wstring& entry : view.entries) out << " " << std::string(entry.begin(), entry.end());
    return out;
}

// A descriptor without a DACL, or with a null one, gives the same empty view as a failed call, so
// an empty view must not be taken for a successful read.
DaclView ViewOf(PSECURITY_DESCRIPTOR descriptor) {
    DaclView view;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorControl(descriptor, &control, &revision) ||
        !GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || dacl == nullptr) {
        return view;
    }
    view.isProtected = (control & SE_DACL_PROTECTED) != 0;
    // In the order read, write, execute, all. GENERIC_ALL becomes FILE_ALL_ACCESS, 0x1F01FF, so an
    // entry written with generic rights equals one read back with file rights.
    GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* raw = nullptr;
        if (!GetAce(dacl, i, &raw)) continue;
        // Plain allow and deny entries share this layout: header, mask, then the SID itself
        // beginning at SidStart, which is why that field's address is passed as the SID.
        const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
        DWORD mask = ace->Mask;
        MapGenericMask(&mask, &mapping);
        const std::wstring sid = SidToText(const_cast<DWORD*>(&ace->SidStart));
        // An allow entry with no flags and full access reads "0/0/2032127/" followed by the SID.
        view.entries.push_back(std::to_wstring(ace->Header.AceType) + L"/" + std::to_wstring(ace->Header.AceFlags) +
                               L"/" + std::to_wstring(mask) + L"/" + sid);
    }
    return view;
}

DaclView ViewOfSddl(const std::wstring& sddl) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        return {};
    }
    DaclView view = ViewOf(descriptor);
    LocalFree(descriptor);
    return view;
}

// The DACL that the system holds for a kernel object.
DaclView ReadBackDacl(HANDLE object) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS) {
        return {};
    }
    DaclView view = ViewOf(descriptor);
    LocalFree(descriptor);
    return view;
}

// Runs the listener on its own thread against the process-wide TheHostState(), with handlers_ and
// steps_ standing in for the real host's work. A test adjusts the state and steps first, then
// calls StartListener(), then Connect() or Greeted(). The threads use members of the fixture, so
// they must be joined before it goes; StopHost() does that from TearDown().
class PipeServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A message-only window: it stays off the screen and takes the host's end message, which
        // EndRequestPosted() looks for.
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // Auto-reset, so one signal lets one Connect() through.
        listening_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
        ASSERT_TRUE(listening_);
        HostState& state = TheHostState();
        state.test = true;
        state.caller_filter = false;
        state.pipe_name = UniquePipeName();
        state.window = window_;
        state.clients.Reset(GetTickCount64());
        state.stop.Start();
        ASSERT_TRUE(state.stop.CreateStopEvent());

        handlers_.hostStatus = [] { return kGreeting; };
        handlers_.serve = [this](const std::shared_ptr<Client>& client, const ipc::FrameHeader& header,
                                 const IndexRequest& request) {
            {
                // Serving runs off the test's thread, possibly for several clients at once. The op
                // is noted before it is judged, so a rejected request shows up in Served() as
                // well.
                const std::lock_guard<std::mutex> lock(mutex_);
                served_.push_back(static_cast<uint32_t>(request.op));
            }
            // The volume list stands for a request whose handler rejects it.
            if (request.op == IndexOp::VolumeList) return false;
            // Op 1 is answered with op 101, the request's own id and one byte; other accepted ops
            // get no reply.
            if (request.op == IndexOp::Status) QueueReply(*client, 101, header.requestId, {9});
            return true;
        };
        // Signals before it waits: the instance exists by now, so a client can open it, and
        // ConnectPipeClient would otherwise hold this thread while Connect() waited for the
        // signal.
        steps_.connect = [this](HANDLE pipe, HANDLE stopEvent) {
            connects_.fetch_add(1);
            SetEvent(listening_.Get());
            return ConnectPipeClient(pipe, stopEvent);
        };
    }

    void TearDown() override {
        // The end message goes to window_ and the threads use this fixture, so they are joined
        // before the window is destroyed.
        StopHost();
        HostState& state = TheHostState();
        state.window = nullptr;
        state.test = false;
        state.caller_filter = false;
        DestroyWindow(window_);
    }

    // Set handlers_ and steps_ before this call, since from here on another thread uses them. The
    // assertion leaves only this helper, not the test.
    void StartListener() {
        TheHostState().listener = common::StartWorkerThread([this] { RunPipeListener(handlers_, steps_); });
        ASSERT_TRUE(TheHostState().listener);
    }

    // The host's own shutdown, as far as the pipe threads go.
    void StopHost() {
        // Some tests call this themselves and TearDown() calls it again, so each step must work on
        // a host already stopped or never started.
        HostState& state = TheHostState();
        state.stop.RequestStop();
        state.clients.ForEach([](const std::shared_ptr<Client>& client) { DropClient(*client); });
        // The listener goes first, as it is what adds reader threads; their list can then no
        // longer grow while it is joined.
        JoinThread(state.listener);
        JoinReaderThreads(state);
        // Last, because the connect step is handed this event and may wait on it until the
        // listener has ended.
        state.stop.CloseStopEvent();
    }

    // True when the listener ended by itself within the bound.
    bool ListenerEnds() {
        // Only waits: the handle stays in the state, so the thread is still to be joined by the
        // test or by StopHost().
        return WaitForSingleObject(TheHostState().listener.Get(), test::kClientWaitMs) == WAIT_OBJECT_0;
    }

    // A client on the instance the listener waits with.
    RawIndexClient Connect() {
        // Uses up the signal, so the next Connect() waits for another instance. EXPECT, because
        // ASSERT cannot be used in a function that returns a value. The client comes back
        // unopened; the caller calls Open().
        EXPECT_EQ(WaitForSingleObject(listening_.Get(), test::kClientWaitMs), WAIT_OBJECT_0);
        return RawIndexClient(TheHostState().pipe_name);
    }

    // A client that has read its greeting.
    RawIndexClient Greeted() {
        RawIndexClient client = Connect();
        EXPECT_TRUE(client.Open()) << client.error();
        ReceivedFrame frame;
        EXPECT_EQ(client.Read(frame), ClientRead::Frame);
        EXPECT_EQ(frame.op, 101u);
        // The greeting answers no request and carries id 0, so tests give their requests other ids
        // to tell the replies apart.
        EXPECT_EQ(frame.requestId, 0u);
        EXPECT_EQ(frame.payload, kGreeting);
        return client;
    }

    // Ready for another listener after one that ended the host.
    void RestartHost() {
        StopHost();
        // The stopped listener may have made its next instance, which is gone with it.
        ResetEvent(listening_.Get());
        connects_.store(0);
        TheHostState().stop.Start();
        ASSERT_TRUE(TheHostState().stop.CreateStopEvent());
        // Called for its side effect: it takes out an end message left by the previous case, which
        // would otherwise pass for one of the next case.
        EndRequestPosted();
    }

    bool EndRequestPosted() {
        // Removes the message it finds, so a second call gives false for the same request. It has
        // to run on the thread that made window_, as a thread's queue holds the messages of its
        // own windows.
        MSG message{};
        return PeekMessageW(&message, window_, kEndHostMessage, kEndHostMessage, PM_REMOVE) != FALSE;
    }

    std::vector<uint32_t> Served() {
        const std::lock_guard<std::mutex> lock(mutex_);
        return served_;
    }

    HWND window_ = nullptr;
    common::UniqueKernelHandle listening_;
    std::atomic<int> connects_{0};
    // A member, not a local of the test, because client threads that count here may run until
    // TearDown() joins them.
    std::atomic<int> threadsEnded_{0};
    std::atomic<int> peersAsked_{0};
    RequestHandlers handlers_;
    ListenerSteps steps_;
    // Guards served_.
    std::mutex mutex_;
    std::vector<uint32_t> served_;
};

TEST_F(PipeServerTest, ASilentClientIsGreetedOnceAndItsRequestsAreServed) {
    StartListener();
    RawIndexClient client = Greeted();
    ASSERT_TRUE(client.Write(Request(1, 9)));
    ReceivedFrame frame;
    ASSERT_EQ(client.Read(frame), ClientRead::Frame);
    EXPECT_STREQ(frame.magic, "QIDX");
    // The reply to the request, not a second greeting.
    EXPECT_EQ(frame.op, 101u);
    EXPECT_EQ(frame.requestId, 9u);
    EXPECT_EQ(frame.payload, std::vector<uint8_t>{9});
    EXPECT_EQ(Served(), std::vector<uint32_t>{1});
}

// One listener takes the three clients in turn, so a bad frame must end its own connection and not
// the host. The announced 0x40001 bytes are 262145, one above 256 KiB.
TEST_F(PipeServerTest, AFrameTheHostDoesNotAcceptClosesTheConnectionWithoutAReply) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"the shell host's magic", Frame("QRLS", 1, 3, 0)},
        // Only the header comes: the host must not wait for the payload it announces.
        {"a payload one byte over the limit", Frame("QIDX", 1, 3, 0x40001)},
        {"a change-recording request of 8 bytes", Request(4, 3, std::vector<uint8_t>(8, 0))},
    };
    StartListener();
    for (const auto& c : cases) {
        RawIndexClient client = Greeted();
        ASSERT_TRUE(client.Write(c.bytes)) << c.name;
        ReceivedFrame frame;
        EXPECT_EQ(client.Read(frame), ClientRead::Closed) << c.name;
    }
    EXPECT_TRUE(Served().empty());
}

TEST_F(PipeServerTest, AnUnknownOpIsReadAndDroppedAndTheNextRequestServed) {
    StartListener();
    RawIndexClient client = Greeted();
    // The five payload bytes must be read off the pipe even though the op is unknown, or the next
    // header would be taken from the middle of them.
    ASSERT_TRUE(client.Write(Request(42, 1, {1, 2, 3, 4, 5})));
    ASSERT_TRUE(client.Write(Request(1, 2)));
    ReceivedFrame frame;
    ASSERT_EQ(client.Read(frame), ClientRead::Frame);
    EXPECT_EQ(frame.op, 101u);
    EXPECT_EQ(frame.requestId, 2u);
    EXPECT_EQ(Served(), std::vector<uint32_t>{1});
}

TEST_F(PipeServerTest, AHandlerThatRejectsItsRequestClosesTheConnection) {
    StartListener();
    RawIndexClient client = Greeted();
    ASSERT_TRUE(client.Write(Request(3, 1)));
    ReceivedFrame frame;
    EXPECT_EQ(client.Read(frame), ClientRead::Closed);
    EXPECT_EQ(Served(), std::vector<uint32_t>{3});
}

TEST_F(PipeServerTest, TwoClientsAreServedEachWithItsOwnReplies) {
    StartListener();
    RawIndexClient first = Greeted();
    RawIndexClient second = Greeted();
    // Written in the opposite order to the connecting and the reading, so a reply that went to the
    // wrong client would show as a wrong id.
    ASSERT_TRUE(second.Write(Request(1, 22)));
    ASSERT_TRUE(first.Write(Request(1, 11)));
    ReceivedFrame frame;
    ASSERT_EQ(first.Read(frame), ClientRead::Frame);
    EXPECT_EQ(frame.requestId, 11u);
    ASSERT_EQ(second.Read(frame), ClientRead::Frame);
    EXPECT_EQ(frame.requestId, 22u);
    EXPECT_EQ(TheHostState().clients.Count(), 2u);
}

TEST_F(PipeServerTest, TheSeventeenthClientGetsNoFrame) {
    StartListener();
    std::vector<RawIndexClient> clients;
    for (int i = 0; i < 16; ++i) clients.push_back(Greeted());
    EXPECT_EQ(TheHostState().clients.Count(), 16u);
    // With every instance taken the pipe itself turns the 17th away; should it get through, the
    // listener closes it unanswered.
    RawIndexClient seventeenth(TheHostState().pipe_name);
    if (seventeenth.Open()) {
        ReceivedFrame frame;
        EXPECT_EQ(seventeenth.Read(frame), ClientRead::Closed);
    } else {
        EXPECT_EQ(seventeenth.error(), static_cast<DWORD>(ERROR_PIPE_BUSY));
    }
    EXPECT_EQ(TheHostState().clients.Count(), 16u);
    // The listener keeps trying for an instance, and gets one as soon as a client has left.
    clients.front().Close();
    // The count drops on the host's threads some time after the close, so it has to be waited for.
    ASSERT_TRUE(
        quorl::test::PumpMessagesUntil([] { return TheHostState().clients.Count() == 15; }, test::kClientWaitMs));
    RawIndexClient next = Greeted();
    EXPECT_EQ(TheHostState().clients.Count(), 16u);
}

TEST_F(PipeServerTest, AClientThatLeavesAtOnceIsUnlistedAndItsReaderJoinedAtTheNextConnection) {
    // Counts a thread once its body has returned. The listener is not counted, as StartListener()
    // starts it without this step, so 2 means the client's writer and reader.
    steps_.startThread = [this](std::function<void()> body) {
        return common::StartWorkerThread([this, body = std::move(body)] {
            body();
            threadsEnded_.fetch_add(1);
        });
    };
    StartListener();
    {
        RawIndexClient gone = Connect();
        ASSERT_TRUE(gone.Open());
    }
    // Its writer and its reader.
    ASSERT_TRUE(quorl::test::PumpMessagesUntil([this] { return threadsEnded_.load() == 2; }, test::kClientWaitMs));
    EXPECT_EQ(TheHostState().clients.Count(), 0u);
    RawIndexClient next = Greeted();
    const std::vector<std::shared_ptr<Client>> listed = TheHostState().clients.Copy();
    ASSERT_EQ(listed.size(), 1u);
    // The listener is stopped before reader_threads is looked at, as it changes that list and no
    // lock is taken here.
    TheHostState().stop.RequestStop();
    JoinThread(TheHostState().listener);
    // Only the reader of the client still connected is left to join.
    ASSERT_EQ(TheHostState().reader_threads.size(), 1u);
    EXPECT_EQ(TheHostState().reader_threads.front().client, listed.front());
}

TEST_F(PipeServerTest, StoppingWithAnIdleClientReturnsOnceItsThreadsHaveEnded) {
    StartListener();
    RawIndexClient client = Greeted();
    // Holding the shared pointers keeps the Client record alive after StopHost() has unlisted it.
    const std::vector<std::shared_ptr<Client>> listed = TheHostState().clients.Copy();
    ASSERT_EQ(listed.size(), 1u);
    StopHost();
    const Client& record = *listed.front();
    EXPECT_TRUE(record.finished.load());
    EXPECT_FALSE(record.writerThread);
    EXPECT_EQ(record.Pipe(), INVALID_HANDLE_VALUE);
    EXPECT_TRUE(TheHostState().reader_threads.empty());
    EXPECT_EQ(TheHostState().clients.Count(), 0u);
    ReceivedFrame frame;
    EXPECT_EQ(client.Read(frame), ClientRead::Closed);
}

TEST_F(PipeServerTest, TheShutdownRequestEndsATestHost) {
    // Nothing else in this program traces, so the variable is read for the first time here; the
    // folder stays for the whole run, since the trace keeps the path it read.
    static const quorl::test::TempDir folder;
    const std::wstring trace = folder.Child(L"trace.txt");
    const quorl::test::ScopedEnvironment variable(L"QUORL_SEARCH_TRACE", trace.c_str());
    StartListener();
    RawIndexClient client = Greeted();
    ASSERT_TRUE(client.Write(Request(kShutdownOp, 5)));
    ReceivedFrame frame;
    EXPECT_EQ(client.Read(frame), ClientRead::Closed);
    // StopHost() has not been called yet: the listener has to end through the request alone.
    ASSERT_TRUE(ListenerEnds());
    EXPECT_FALSE(TheHostState().stop.IsRunning());
    EXPECT_TRUE(TheHostState().stop.StopSignalled());
    EXPECT_TRUE(EndRequestPosted());
    EXPECT_TRUE(Served().empty());
    std::string written;
    ASSERT_TRUE(quorl::test::ReadBytes(trace, written));
    EXPECT_NE(written.find("filename_shutdown_requested"), std::string::npos) << written;
}

TEST_F(PipeServerTest, AHostOfItsUserIgnoresTheShutdownRequest) {
    TheHostState().test = false;
    StartListener();
    RawIndexClient client = Greeted();
    ASSERT_TRUE(client.Write(Request(kShutdownOp, 5)));
    // Frames of one client are read in order, so the reply with id 6 shows that the shutdown
    // request has already been passed over.
    ASSERT_TRUE(client.Write(Request(1, 6)));
    ReceivedFrame frame;
    ASSERT_EQ(client.Read(frame), ClientRead::Frame);
    EXPECT_EQ(frame.requestId, 6u);
    EXPECT_TRUE(TheHostState().stop.IsRunning());
    EXPECT_FALSE(EndRequestPosted());
    EXPECT_EQ(Served(), std::vector<uint32_t>{1});
}

TEST_F(PipeServerTest, AFailedConnectClosesThatInstanceAndTheNextOneListens) {
    steps_.connect = [this](HANDLE pipe, HANDLE stopEvent) {
        // fetch_add gives the old value, 0 on the first call. That call fails without a signal, so
        // Greeted() waits for the second instance.
        if (connects_.fetch_add(1) == 0) return PipeConnect::Failed;
        SetEvent(listening_.Get());
        return ConnectPipeClient(pipe, stopEvent);
    };
    StartListener();
    RawIndexClient client = Greeted();
    EXPECT_GE(connects_.load(), 2);
    EXPECT_TRUE(TheHostState().stop.IsRunning());
    EXPECT_FALSE(EndRequestPosted());
}

TEST_F(PipeServerTest, ConnectsThatKeepFailingEndTheHost) {
    steps_.connect = [this](HANDLE, HANDLE) {
        connects_.fetch_add(1);
        return PipeConnect::Failed;
    };
    StartListener();
    ASSERT_TRUE(ListenerEnds());
    EXPECT_EQ(connects_.load(), kMaxConnectFailures);
    EXPECT_FALSE(TheHostState().stop.IsRunning());
    EXPECT_TRUE(EndRequestPosted());
}

TEST_F(PipeServerTest, AFirstInstanceThatCannotBeMadeEndsTheHost) {
    const struct {
        const char* name;
        bool machineScope;
        // How many tries end in the busy line and a pause. The last try writes the unavailable
        // line instead, so the service pauses once less than it tries; a host of its user gives up
        // on the first try.
        size_t busyLines;
    } cases[] = {
        // Another host of the user serves the pipe already.
        {"a host of its user", false, 0},
        // The service waits about ten seconds for an instance that is going away.
        {"the service", true, kMaxFirstInstanceFailures - 1},
    };
    for (const auto& c : cases) {
        RestartHost();
        // A name outside the pipe namespace: no instance of it can ever be made.
        TheHostState().pipe_name = L"QuorlTest.NotAPipe";
        std::vector<std::wstring> lines;
        std::vector<DWORD> pauses;
        steps_.serviceLog = [&lines](std::wstring_view line) { lines.emplace_back(line); };
        // Records the wait instead of waiting, and its false lets the listener try again, so the
        // service case does not take ten seconds.
        steps_.pause = [&pauses](HANDLE, DWORD ms) {
            pauses.push_back(ms);
            return false;
        };
        // A process-wide setting, so it is put back before the assertion that could leave the test
        // early.
        SetMachineScope(c.machineScope);
        StartListener();
        const bool ended = ListenerEnds();
        SetMachineScope(false);
        ASSERT_TRUE(ended) << c.name;
        // The listener's thread fills lines and pauses through references to these locals; the
        // join puts the comparisons after its last write.
        JoinThread(TheHostState().listener);
        std::vector<std::wstring> expected(c.busyLines, kFirstInstanceBusyLine);
        expected.emplace_back(kFirstInstanceUnavailableLine);
        EXPECT_EQ(lines, expected) << c.name;
        EXPECT_EQ(pauses, std::vector<DWORD>(c.busyLines, kFirstInstanceRetryMs)) << c.name;
        EXPECT_EQ(connects_.load(), 0) << c.name;
        EXPECT_FALSE(TheHostState().stop.IsRunning()) << c.name;
        EXPECT_TRUE(EndRequestPosted()) << c.name;
    }
}

// One user runs every process under Wine: the peer's user comes through the listener's step.
TEST_F(PipeServerTest, OnlyTheUsersTheHostServesAreAdmitted) {
    const std::wstring own = UserSidString(GetCurrentProcess());
    ASSERT_FALSE(own.empty());
    const std::wstring other = L"S-1-5-21-1-2-3-4242";
    // With the filter off, the peer must be the host's own user; with it on, another user passes
    // too, but one that cannot be read is still refused.
    const struct {
        const char* name;
        bool callerFilter;
        std::wstring peer;
        bool admitted;
    } cases[] = {
        {"its own user at a host of its user", false, own, true},
        {"another user at a host of its user", false, other, false},
        {"an unreadable user at a host of its user", false, L"", false},
        {"another user at a filtering host", true, other, true},
        {"an unreadable user at a filtering host", true, L"", false},
    };
    for (const auto& c : cases) {
        RestartHost();
        TheHostState().caller_filter = c.callerFilter;
        steps_.peerUser = [&c](HANDLE) { return c.peer; };
        StartListener();
        RawIndexClient client = Connect();
        // Opening succeeds even for a peer that is turned away: the pipe connects first and the
        // listener asks for the user afterwards, so the refusal shows in the read.
        ASSERT_TRUE(client.Open()) << c.name;
        ReceivedFrame frame;
        if (c.admitted) {
            ASSERT_EQ(client.Read(frame), ClientRead::Frame) << c.name;
            EXPECT_EQ(frame.op, 101u) << c.name;
            const std::vector<std::shared_ptr<Client>> listed = TheHostState().clients.Copy();
            ASSERT_EQ(listed.size(), 1u) << c.name;
            EXPECT_EQ(listed.front()->userSid, c.peer) << c.name;
        } else {
            EXPECT_EQ(client.Read(frame), ClientRead::Closed) << c.name;
            EXPECT_EQ(TheHostState().clients.Count(), 0u) << c.name;
        }
    }
}

TEST_F(PipeServerTest, AFilteringHostGivesOneUserEightSlots) {
    TheHostState().caller_filter = true;
    // The ninth client is the same user's, the tenth another's.
    steps_.peerUser = [this](HANDLE) {
        // The old count runs from 0 to 8 for the first nine clients, the refused ninth included,
        // and is 9 for the tenth. Its admission shows that the eight slots are counted per user
        // and not for the whole host.
        return peersAsked_.fetch_add(1) < 9 ? UserSidString(GetCurrentProcess()) : std::wstring(L"S-1-5-21-1-2-3-4242");
    };
    StartListener();
    std::vector<RawIndexClient> clients;
    for (int i = 0; i < 8; ++i) clients.push_back(Greeted());
    RawIndexClient ninth = Connect();
    ASSERT_TRUE(ninth.Open());
    ReceivedFrame frame;
    EXPECT_EQ(ninth.Read(frame), ClientRead::Closed);
    EXPECT_EQ(TheHostState().clients.Count(), 8u);
    RawIndexClient tenth = Greeted();
    EXPECT_EQ(TheHostState().clients.Count(), 9u);
}

TEST_F(PipeServerTest, AClientWhoseThreadCannotStartIsClosedAndUnlisted) {
    const struct {
        const char* name;
        // Counts from 1: the writer is started first, then the reader.
        int failingStart;
    } cases[] = {
        {"its writer", 1},
        {"its reader", 2},
    };
    for (const auto& c : cases) {
        RestartHost();
        std::atomic<int> starts{0};
        steps_.startThread = [&starts, &c](std::function<void()> body) {
            // Just one start fails. With failingStart 2 the refused client uses starts 1 and 2,
            // and the next client gets 3 and 4.
            if (starts.fetch_add(1) + 1 == c.failingStart) {
                SetLastError(ERROR_NOT_ENOUGH_MEMORY);
                return common::UniqueKernelHandle();
            }
            return common::StartWorkerThread(std::move(body));
        };
        StartListener();
        RawIndexClient refused = Connect();
        ASSERT_TRUE(refused.Open()) << c.name;
        ReceivedFrame frame;
        EXPECT_EQ(refused.Read(frame), ClientRead::Closed) << c.name;
        EXPECT_EQ(TheHostState().clients.Count(), 0u) << c.name;
        // The listener goes on with the next client.
        RawIndexClient next = Greeted();
        EXPECT_EQ(TheHostState().clients.Count(), 1u) << c.name;
        // startThread refers to starts and c, which end with this round or the loop, so no
        // listener may be left to call it.
        StopHost();
    }
}

TEST_F(PipeServerTest, TheCallerTokenIsTakenWithTheFirstRequestOnlyWhenTheHostFilters) {
    const struct {
        const char* name;
        bool callerFilter;
        bool token;
    } cases[] = {
        {"a test host that filters its callers", true, true},
        {"a host of its user", false, false},
    };
    for (const auto& c : cases) {
        RestartHost();
        TheHostState().caller_filter = c.callerFilter;
        StartListener();
        RawIndexClient client = Greeted();
        const std::vector<std::shared_ptr<Client>> listed = TheHostState().clients.Copy();
        ASSERT_EQ(listed.size(), 1u) << c.name;
        // Queued after the capture, so the reply orders the test's look after it.
        ASSERT_TRUE(client.Write(Request(1, 3))) << c.name;
        ReceivedFrame frame;
        ASSERT_EQ(client.Read(frame), ClientRead::Frame) << c.name;
        EXPECT_EQ(listed.front()->CallerToken() != nullptr, c.token) << c.name;
    }
}

// The teardown on a client of its own, with no threads: what it ends and whom it tells.
TEST_F(PipeServerTest, TheTeardownCancelsQueriesEndsRecordingClosesThePipeAndUnlists) {
    const struct {
        const char* name;
        std::wstring userKey;
        int recordingEnds;
    } cases[] = {
        {"a client that asked for change recording", L"S-1-5-21-1-2-3-1001", 1},
        {"a client that never did", L"", 0},
    };
    for (const auto& c : cases) {
        test::PipePair pair = test::ConnectTestPipe();
        ASSERT_TRUE(pair.server && pair.client) << c.name;
        // The Client takes over the server end; the pair keeps the client end for the check at the
        // bottom.
        auto client = std::make_shared<Client>(pair.server.Release());
        ASSERT_TRUE(TheHostState().clients.List(client)) << c.name;
        // A non-empty key marks a client that asked for change recording, and decides whether the
        // teardown calls endChangeRecording.
        client->userKey = c.userKey;
        // Indexing makes the two entries. Their counters are held here as well, because the
        // teardown empties resultSets and they are read afterwards. Going from 0 to 1 and from 5
        // to 6 shows that each is raised by one and not set to a fixed value.
        const std::shared_ptr<std::atomic<int32_t>> counter = client->resultSets[7].requestCounter;
        const std::shared_ptr<std::atomic<int32_t>> other = client->resultSets[0].requestCounter;
        other->store(5);
        int recordingEnds = 0;
        RequestHandlers handlers;
        handlers.endChangeRecording = [&](Client& ending) {
            EXPECT_EQ(&ending, client.get()) << c.name;
            // Switched off while the client is still listed, before it is dropped.
            EXPECT_TRUE(ending.Alive()) << c.name;
            ++recordingEnds;
        };
        CloseClient(*client, handlers);
        EXPECT_EQ(recordingEnds, c.recordingEnds) << c.name;
        EXPECT_FALSE(client->Alive()) << c.name;
        EXPECT_EQ(counter->load(), 1) << c.name;
        EXPECT_EQ(other->load(), 6) << c.name;
        EXPECT_TRUE(client->resultSets.empty()) << c.name;
        EXPECT_EQ(client->Pipe(), INVALID_HANDLE_VALUE) << c.name;
        EXPECT_EQ(TheHostState().clients.Count(), 0u) << c.name;
        // The client end sees the server end closed.
        uint8_t byte = 0;
        DWORD read = 0;
        // With the server end closed and nothing written, the read fails at once instead of
        // waiting.
        EXPECT_FALSE(ReadFile(pair.client.Get(), &byte, 1, &read, nullptr)) << c.name;
    }
}

// The writer on a client of its own, with a reply whose deadline has passed before it could go.
TEST_F(PipeServerTest, AReplyNotSentByItsDeadlineDropsTheClient) {
    test::PipePair pair = test::ConnectTestPipe();
    ASSERT_TRUE(pair.server && pair.client);
    auto client = std::make_shared<Client>(pair.server.Release());
    // The last argument is the time of queuing, set back by the full kReplySendMs. The push comes
    // before the writer starts, so the first reply it finds is already past its time.
    ASSERT_TRUE(client->queue.Push(101, 0, kGreeting, GetTickCount64() - kReplySendMs));
    common::UniqueKernelHandle writer = common::StartWorkerThread([client] { ClientWriterThread(client); });
    ASSERT_TRUE(writer);
    ASSERT_EQ(WaitForSingleObject(writer.Get(), test::kClientWaitMs), WAIT_OBJECT_0);
    EXPECT_FALSE(client->Alive());
    EXPECT_EQ(client->queue.QueuedBytes(), 0u);
    // Starts at 1, so that the 0 below can only come from the peek, which neither waits nor takes
    // bytes out.
    DWORD available = 1;
    ASSERT_TRUE(PeekNamedPipe(pair.client.Get(), nullptr, 0, nullptr, &available, nullptr));
    EXPECT_EQ(available, 0u);
}

// Wine does not enforce a pipe's DACL, so the descriptor is read back from the instance the
// listener waits with.
TEST_F(PipeServerTest, AnInstanceAdmitsWhomItsHostServes) {
    const std::wstring own = UserSidString(GetCurrentProcess());
    ASSERT_FALSE(own.empty());
    const struct {
        const char* name;
        bool callerFilter;
        std::wstring dacl;
    } cases[] = {
        {"a test host that filters its callers", true, kSharedPipeSddl},
        {"a host of its user", false, UserOnlySddl(own)},
    };
    for (const auto& c : cases) {
        TheHostState().caller_filter = c.callerFilter;
        DaclView read;
        steps_.connect = [&read](HANDLE pipe, HANDLE) {
            read = ReadBackDacl(pipe);
            // Ends the listener after one instance without ending the host, so the next case needs
            // no RestartHost().
            return PipeConnect::Stopped;
        };
        StartListener();
        ASSERT_TRUE(ListenerEnds()) << c.name;
        // The join comes before the comparison, as the listener's thread wrote the view.
        JoinThread(TheHostState().listener);
        const DaclView expected = ViewOfSddl(c.dacl);
        // A failed read-back and SDDL text that does not convert both give the empty view, and
        // would compare equal.
        ASSERT_FALSE(expected.entries.empty()) << c.name;
        EXPECT_EQ(read, expected) << c.name;
    }
}

}  // namespace
}  // namespace quorl::index
