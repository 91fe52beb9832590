/*
 * This fixture puts the process-wide host state into a known condition before each handler test
 * and clears it afterwards. SetUp lends the host the fixture's engine and starts it as a user-mode
 * host; a test may call StartHost again for another role. Clients made after that have no pipe,
 * and what a handler sends them stays in their queue until TakeReply removes it.
 */
#include "tests/index/host/feed_handler_fixture.h"

#include <utility>

#include "index/engine/index_directory.h"
#include "index/host/directory_access.h"
#include "index/host/host_state.h"
#include "index/host/test_deny_list.h"

namespace quorl::index::test {

namespace {

// An impersonation token of this process, as a capture from the pipe would hold one.
common::UniqueKernelHandle OwnImpersonationToken() {
    HANDLE process = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process)) return {};
    const common::UniqueKernelHandle primary(process);
    HANDLE duplicate = nullptr;
    // A process has a primary token, while access checks for a caller work on an impersonation
    // token, hence the duplicate. TOKEN_DUPLICATE on the source handle is what permits this call.
    if (!DuplicateTokenEx(primary.Get(), TOKEN_QUERY | TOKEN_IMPERSONATE | TOKEN_DUPLICATE, nullptr,
                          SecurityImpersonation, TokenImpersonation, &duplicate)) {
        // An empty handle leaves the client without a caller token, and a filtering host then
        // shows it nothing.
        return {};
    }
    return common::UniqueKernelHandle(duplicate);
}

}  // namespace

void FeedHandlerTest::SetUp() {
    HostState& state = TheHostState();
    state.clients.Reset(0);
    state.stop.Start();
    state.engine = &engine_;
    // Each folder opens, so in these tests only the deny list or a missing token can hide one.
    SetDirectoryOpener([](HANDLE, const std::wstring&) { return true; });
    StartHost(HostRole::UserMode);
}

void FeedHandlerTest::TearDown() {
    HostState& state = TheHostState();
    state.clients.Reset(0);
    // The host state only borrows the engine, which is destroyed with the fixture, so the pointer
    // must not survive the test.
    state.engine = nullptr;
    SetMachineScope(false);
    SetIndexDirectoryOverride({});
    SetDeniedFolders({});
    SetDirectoryOpener({});
    SetEnvironmentVariableW(L"QUORL_INDEX_TEST_CALLER_FILTER", nullptr);
    SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", nullptr);
}

void FeedHandlerTest::StartHost(HostRole role, const std::wstring& denied) {
    const bool filtering = role == HostRole::FilteringTestHost;
    // A null value deletes the variable, so a second StartHost does not inherit the settings of
    // the first.
    SetEnvironmentVariableW(L"QUORL_INDEX_TEST_CALLER_FILTER", filtering ? L"1" : nullptr);
    SetEnvironmentVariableW(L"QUORL_INDEX_TEST_DENY", denied.empty() ? nullptr : denied.c_str());
    ConfigureHostRole(TheHostState(), false, filtering, L"\\\\.\\pipe\\QuorlIndex.Test.feed", L"");
    // Must come after ConfigureHostRole, since the filter state it passes is read back from the
    // host state, and after the variable is set, since the list is read from there.
    ApplyTestDenyList(TestCallerFilterOn(TheHostState()));
}

std::shared_ptr<Client> FeedHandlerTest::MakeClient() {
    auto client = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    // The role decides this when the client is made, so StartHost has to run first.
    if (TestCallerFilterOn(TheHostState())) client->AdoptCallerToken(OwnImpersonationToken());
    return client;
}

ipc::FrameHeader FeedHandlerTest::Request(uint32_t op, uint32_t requestId) {
    ipc::FrameHeader header;
    header.op = op;
    header.requestId = requestId;
    return header;
}

TakenReply FeedHandlerTest::TakeReply(Client& client) {
    TakenReply taken;
    // Asking for the count first keeps an empty queue from making the test wait in TakeNext.
    if (client.queue.QueuedFrames() == 0) return taken;
    QueuedFrame frame;
    if (!client.queue.TakeNext(frame, [] { return false; })) return taken;
    // Reported as sent while the frame is still whole; its payload is moved out below.
    client.queue.FinishSend(frame);
    taken.present = true;
    taken.header = frame.header;
    taken.payload = std::move(frame.payload);
    return taken;
}

}  // namespace quorl::index::test
