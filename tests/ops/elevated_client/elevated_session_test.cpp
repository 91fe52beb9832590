// Runs as quorl.exe beside a stand-in quorl_elevated.exe built from the pipe protocol, so that the
// session starts, checks and drives a real second process over the real pipe. Under Wine the
// "runas" launch starts the program at once; the launch goes through a recorder that forwards to
// ShellExecuteExW and can decline as a user at the administrator prompt would.

#include "ops/elevated_client/elevated_session.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "ops/elevated_client/authorized_requests.h"
#include "tests/support/scoped_environment.h"

namespace quorl::ops {
namespace {

// Holds copies of the launch arguments, because the strings behind SHELLEXECUTEINFOW belong to the
// caller and need not outlive the call.
struct LaunchRecord {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    bool directoryGiven = false;
    // SW_HIDE is 0, so -1 keeps a record that was never filled from passing for a hidden launch.
    int show = -1;
    ULONG mask = 0;
    // Stays 0 when the launch was declined, failed or gave no process handle.
    DWORD pid = 0;
};

// Records every launch and forwards it to the real call, or declines it.
class LaunchRecorder {
public:
    bool decline = false;
    std::vector<LaunchRecord> launches;

    // The returned function keeps a pointer to this recorder and reads decline at each call, so a
    // test can change its mind between launches. The recorder must outlive whatever holds the
    // function.
    ElevatedLaunch Function() {
        return [this](SHELLEXECUTEINFOW* info) -> BOOL {
            LaunchRecord record;
            record.verb = info->lpVerb != nullptr ? info->lpVerb : L"";
            record.file = info->lpFile != nullptr ? info->lpFile : L"";
            record.parameters = info->lpParameters != nullptr ? info->lpParameters : L"";
            record.directoryGiven = info->lpDirectory != nullptr;
            record.show = info->nShow;
            record.mask = info->fMask;
            if (decline) {
                // Recorded before the error is set, since an allocation in push_back could change
                // the thread's last error.
                launches.push_back(record);
                ::SetLastError(ERROR_CANCELLED);
                return FALSE;
            }
            const BOOL ok = ::ShellExecuteExW(info);
            // Only the id is kept. The process handle stays in info for the caller, and the
            // recorder does not close it.
            if (ok && info->hProcess != nullptr) record.pid = ::GetProcessId(info->hProcess);
            launches.push_back(record);
            return ok;
        };
    }
};

// The program's folder with its trailing backslash, so that a file name can be appended directly:
// C:\bin\quorl.exe gives C:\bin\. The buffer is cut to the length that GetModuleFileNameW returns.
std::wstring OwnFolder() {
    std::wstring path(32768, L'\0');
    path.resize(::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Each test gets its own session and recorder, so launch counts and sequence numbers start afresh.
// The helper is started by the first transfer that needs it, not by the fixture.
class ElevatedSessionTest : public testing::Test {
protected:
    // Declared before the session, whose launch function points into it; members are destroyed in
    // reverse order, so the recorder goes last.
    LaunchRecorder recorder;
    ElevatedSession session{recorder.Function()};
    // Passed by reference to each request. The session also sets it when a conflict is answered
    // with cancel, so a test that goes on afterwards has to reset it.
    std::atomic<bool> cancel{false};

    ShellTransferResult Transfer(const std::wstring& script, ElevatedTransferCallbacks callbacks = {},
                                 std::vector<std::wstring> sources = {L"C:\\src\\a.txt", L"C:\\src\\b.txt"},
                                 bool is_move = false, const std::wstring& name = L"", uint32_t policy = 0) {
        return BuildAuthorizedTransferRequest(session, sources, L"D:\\dst\\" + script, is_move, nullptr, cancel, policy,
                                              std::move(callbacks), name);
    }

    // Ends the helper while the recorder and the cancel flag still exist. A test may already have
    // called Shutdown itself.
    void TearDown() override { session.Shutdown(); }
};

// Follows one request from the launch to the result, then sends a second to show what is reused.
// The notice callback gets true before the prompt and false after it, and only when a helper has
// to be started.
TEST_F(ElevatedSessionTest, ATransferRelaysProgressPairsAndTheResult) {
    std::vector<bool> notices;
    std::vector<OpStatus> reports;
    ElevatedTransferCallbacks callbacks;
    callbacks.verify = true;
    callbacks.on_elevation = [&](bool shown) { notices.push_back(shown); };
    callbacks.on_progress = [&](const OpStatus& status) { reports.push_back(status); };

    const ShellTransferResult result = Transfer(L"plain", callbacks, {L"C:\\src\\a.txt"}, true, L"new.txt", 2);
    EXPECT_EQ(result.hr, S_OK);
    EXPECT_EQ(result.message, L"seq=1 move=1 policy=2 verify=1 name=new.txt stray=");
    EXPECT_FALSE(result.cancelled);
    EXPECT_TRUE(result.changed);
    EXPECT_EQ(result.completed, (std::vector<std::wstring>{L"C:\\src\\a.txt"}));
    // With an explicit name the destination ends in new.txt instead of the source's own name.
    EXPECT_EQ(result.destinations, (std::vector<std::wstring>{L"D:\\dst\\plain\\new.txt"}));
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));

    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].phase, 3u);
    EXPECT_EQ(reports[0].percent, 50);
    EXPECT_EQ(reports[0].bytesDone, 100u);
    EXPECT_EQ(reports[0].peakByteRate, 20.25);
    EXPECT_EQ(reports[0].secondsRemaining, 10u);
    EXPECT_TRUE(reports[0].cancellable);
    EXPECT_EQ(reports[0].currentItem, L"a.txt");
    EXPECT_EQ(reports[0].title, L"Copying");
    EXPECT_EQ(reports[1].phase, 7u);
    EXPECT_FALSE(reports[1].cancellable);

    ASSERT_EQ(recorder.launches.size(), 1u);
    const LaunchRecord& launch = recorder.launches[0];
    EXPECT_EQ(launch.verb, L"runas");
    EXPECT_EQ(launch.file, OwnFolder() + L"quorl_elevated.exe");
    const std::wstring prefix = L"--parent " + std::to_wstring(::GetCurrentProcessId()) + L" --nonce ";
    // The nonce is 32 lowercase hex digits, which is 16 bytes. The size is asserted first so that
    // the substr and the search below stay within the string.
    ASSERT_EQ(launch.parameters.size(), prefix.size() + 32);
    EXPECT_EQ(launch.parameters.substr(0, prefix.size()), prefix);
    EXPECT_EQ(launch.parameters.find_first_not_of(L"0123456789abcdef", prefix.size()), std::wstring::npos);
    EXPECT_FALSE(launch.directoryGiven);
    EXPECT_EQ(launch.show, SW_HIDE);
    // Only these three flags are compared, so others may be set as well. SEE_MASK_NOCLOSEPROCESS
    // is the one that makes ShellExecuteExW return a process handle.
    EXPECT_EQ(launch.mask & (SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI),
              static_cast<ULONG>(SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI));

    // The helper serves the next request without a second prompt, under the next sequence number.
    notices.clear();
    // The same callbacks are passed again, hence verify=1, while move, policy and name fall back
    // to the defaults of Transfer.
    const ShellTransferResult second = Transfer(L"plain", callbacks);
    EXPECT_EQ(second.hr, S_OK);
    EXPECT_EQ(second.message, L"seq=2 move=0 policy=0 verify=1 name= stray=");
    EXPECT_EQ(second.destinations, (std::vector<std::wstring>{L"D:\\dst\\plain\\a.txt", L"D:\\dst\\plain\\b.txt"}));
    EXPECT_EQ(recorder.launches.size(), 1u);
    EXPECT_TRUE(notices.empty());
}

// Runs five answers through one helper. The first three let the transfer finish; a cancel answer
// and a missing callback must end the same way, with ERROR_CANCELLED.
TEST_F(ElevatedSessionTest, ConflictQuestionsAreAnsweredOrCancelled) {
    struct Case {
        const char* name;
        bool has_callback;
        ElevatedConflictAnswer answer;
        HRESULT hr;
        const wchar_t* message;
        bool cancelled;
    };
    const Case cases[] = {
        {"replace", true, {kConflictReplace, false}, S_OK, L"answer choice=1 all=0", false},
        {"keep both for all", true, {kConflictKeepBoth, true}, S_OK, L"answer choice=3 all=1", false},
        {"skip", true, {kConflictSkip, false}, S_OK, L"answer choice=2 all=0", false},
        {"cancel", true, {kConflictCancel, false}, HRESULT_FROM_WIN32(ERROR_CANCELLED), L"cancel instead of answer",
         true},
        {"nobody to ask", false, {}, HRESULT_FROM_WIN32(ERROR_CANCELLED), L"cancel instead of answer", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier cancel answer leaves the flag set, and a request that starts with it set is
        // cancelled at once.
        cancel = false;
        std::vector<ConflictItemInfo> asked;
        ElevatedTransferCallbacks callbacks;
        // Without this the callback stays empty, which is the "nobody to ask" case.
        if (c.has_callback) {
            callbacks.on_conflict = [&](const ConflictItemInfo& info) {
                asked.push_back(info);
                return c.answer;
            };
        }
        const ShellTransferResult result = Transfer(L"conflict", callbacks);
        EXPECT_EQ(result.hr, c.hr);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.cancelled, c.cancelled);
        // Answering with cancel cancels the caller's operation as well.
        EXPECT_EQ(cancel.load(), c.cancelled);
        if (c.has_callback) {
            // Asked exactly once per transfer; the assertion also guards the index below.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].promptId, 41u);
            EXPECT_EQ(asked[0].sourcePath, L"C:\\src\\a.txt");
            EXPECT_EQ(asked[0].targetPath, L"D:\\dst\\conflict\\a.txt");
            EXPECT_EQ(asked[0].targetSize, 2u);
            EXPECT_TRUE(asked[0].targetIsFolder);
            EXPECT_EQ(asked[0].conflictsAhead, 2u);
        }
    }
    // One launch for all five cases: a cancelled operation does not end the session.
    EXPECT_EQ(recorder.launches.size(), 1u);
}

TEST_F(ElevatedSessionTest, PauseResumeAndCancelAreSentOnceEachAndNothingAfterTheCancel) {
    std::atomic<bool> paused{false};
    std::vector<uint32_t> phases;
    ElevatedTransferCallbacks callbacks;
    callbacks.is_paused = [&] { return paused.load(); };
    // The stand-in answers each control frame with a progress report; each report moves the user
    // one step on: pause, resume, then cancel together with a new pause that must not be sent.
    callbacks.on_progress = [&](const OpStatus& status) {
        phases.push_back(status.phase);
        // The report has just been added, so the first one arrives here as 1.
        switch (phases.size()) {
            case 1: paused = true; break;
            case 2: paused = false; break;
            case 3:
                cancel = true;
                paused = true;
                break;
            default: break;
        }
    };
    const ShellTransferResult result = Transfer(L"controls", callbacks);
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.message, L"Pause,Resume,Cancel");
    // One report at the start and one after each control frame: 3 running, 4 after the pause, 3
    // after the resume, 6 after the cancel.
    EXPECT_EQ(phases, (std::vector<uint32_t>{3, 4, 3, 6}));

    // Whatever would have followed the cancel was sent before the next request reached the helper.
    cancel = false;
    const ShellTransferResult next = Transfer(L"plain");
    // Sequence 2 means that the same helper is still serving, so the cancel ended the operation
    // and not the session.
    EXPECT_EQ(next.message, L"seq=2 move=0 policy=0 verify=0 name= stray=");
}

// Each script makes the helper break the protocol or disappear. All must give the same result, and
// the session must then start a new helper instead of talking to the old one.
TEST_F(ElevatedSessionTest, AProtocolViolationEndsTheSessionAndTheNextRequestStartsAnew) {
    struct Case {
        const wchar_t* script;
    };
    const Case cases[] = {{L"phase9"}, {L"trailing"}, {L"wrongseq"}, {L"deleteditem"},
                          {L"relativepair"}, {L"type15"}, {L"vanish"}};
    // Starts a helper first, so that each broken request meets a running one. It also makes the
    // launch count at least 1, which the index launches - 1 below needs.
    ASSERT_EQ(Transfer(L"plain").hr, S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.script)));
        const size_t launches = recorder.launches.size();
        const ShellTransferResult broken = Transfer(c.script);
        EXPECT_EQ(broken.hr, HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE));
        EXPECT_EQ(broken.message, L"The authorized file-operation session ended before completion.");
        // The helper had already taken the request, so files may have changed although no
        // completed item is reported. A start that fails reports false here.
        EXPECT_TRUE(broken.changed);
        EXPECT_FALSE(broken.cancelled);
        EXPECT_TRUE(broken.completed.empty());
        ASSERT_EQ(recorder.launches.size(), launches) << "the running helper took the request";

        const ShellTransferResult next = Transfer(L"plain");
        EXPECT_EQ(next.hr, S_OK);
        ASSERT_EQ(recorder.launches.size(), launches + 1) << "a new helper behind a new prompt";
        // The parent's process id is the same in both command lines, so a difference has to come
        // from the nonce.
        EXPECT_NE(recorder.launches[launches].parameters, recorder.launches[launches - 1].parameters)
            << "a new token";
    }
}

// A permanent delete arrives as kind 13 and any other as kind 12. The limit is 4096 reported
// items: exactly that many succeed, while one script goes beyond it, which breaks the session but
// keeps the first 4096.
TEST_F(ElevatedSessionTest, DeletesReportTheirItemsUpToTheLimit) {
    struct Case {
        const wchar_t* first;
        bool permanent;
        HRESULT hr;
        size_t completed;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"C:\\old\\plain", true, S_OK, 2, L"deleted kind=13"},
        {L"C:\\old\\plain", false, S_OK, 2, L"deleted kind=12"},
        {L"C:\\old\\many", true, S_OK, 4096, L"deleted kind=13"},
        {L"C:\\old\\toomany", true, HRESULT_FROM_WIN32(ERROR_BROKEN_PIPE), 4096,
         L"The authorized file-operation session ended before completion."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.first)));
        ElevatedTransferCallbacks callbacks;
        callbacks.on_conflict = [](const ConflictItemInfo&) -> ElevatedConflictAnswer {
            // ADD_FAILURE lets the lambda go on to return a value; a fatal assertion would need a
            // function that returns void.
            ADD_FAILURE() << "a delete has no conflicts";
            return {};
        };
        const ShellTransferResult result = BuildAuthorizedDeleteRequest(
            session, {c.first, L"C:\\old\\second.txt"}, c.permanent, nullptr, cancel, callbacks);
        EXPECT_EQ(result.hr, c.hr);
        EXPECT_EQ(result.message, c.message);
        EXPECT_TRUE(result.changed);
        // Fatal on a mismatch, so front() is never called on an empty list.
        ASSERT_EQ(result.completed.size(), c.completed);
        EXPECT_EQ(result.completed.front(), c.first);
        EXPECT_TRUE(result.destinations.empty());
    }
}

TEST_F(ElevatedSessionTest, ADeclinedPromptCancelsAndLeavesNothingOpen) {
    recorder.decline = true;
    std::vector<bool> notices;
    ElevatedTransferCallbacks callbacks;
    callbacks.on_elevation = [&](bool shown) { notices.push_back(shown); };
    const ShellTransferResult result = Transfer(L"plain", callbacks);
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.changed);
    EXPECT_TRUE(result.message.empty());
    // The closing notice comes after a refusal as well, so a status shown for the prompt is taken
    // down.
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    ASSERT_EQ(recorder.launches.size(), 1u);

    // Measured around a second refusal, after whatever the first one loaded for good.
    DWORD handles_before = 0;
    ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &handles_before));
    EXPECT_EQ(Transfer(L"plain").hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    DWORD handles_after = 0;
    ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &handles_after));
    // Equal counts mean that the refused start gave back each handle it had opened.
    EXPECT_EQ(handles_after, handles_before);

    // The user may say yes the next time.
    recorder.decline = false;
    EXPECT_EQ(Transfer(L"plain").hr, S_OK);
    // Two declined launches and the accepted one; the recorder counts refusals too.
    EXPECT_EQ(recorder.launches.size(), 3u);
}

TEST_F(ElevatedSessionTest, ALaunchNoticeThatThrowsStopsTheStartBeforeAnyLaunch) {
    std::vector<bool> notices;
    ElevatedTransferCallbacks callbacks;
    callbacks.on_elevation = [&](bool shown) {
        notices.push_back(shown);
        // Throws only for the opening notice. The closing one still has to arrive, as the list of
        // notices below checks.
        if (shown) throw std::runtime_error("the status could not be shown");
    };
    const ShellTransferResult result = Transfer(L"plain", callbacks);
    // A failing callback is reported as an error and not as a cancellation by the user.
    EXPECT_EQ(result.hr, E_FAIL);
    EXPECT_FALSE(result.cancelled);
    EXPECT_FALSE(result.changed);
    EXPECT_EQ(notices, (std::vector<bool>{true, false}));
    EXPECT_TRUE(recorder.launches.empty());
    EXPECT_EQ(Transfer(L"plain").hr, S_OK);
}

TEST_F(ElevatedSessionTest, AHelperWithoutAProperHelloIsRefused) {
    for (const wchar_t* mode : {L"payload", L"sequence"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(mode)));
        // Set before the launch, so that the new helper sees it. The scope ends with each
        // iteration, which lets the last transfer below meet a proper hello.
        test::ScopedEnvironment hello(L"QUORL_TEST_STANDIN_HELLO", mode);
        const ShellTransferResult result = Transfer(L"plain");
        EXPECT_EQ(result.hr, E_ACCESSDENIED);
        EXPECT_FALSE(result.cancelled);
        // The helper is turned away before it is given work, so nothing can have changed.
        EXPECT_FALSE(result.changed);
    }
    EXPECT_EQ(Transfer(L"plain").hr, S_OK);
}

TEST_F(ElevatedSessionTest, ShutdownEndsTheHelper) {
    ASSERT_EQ(Transfer(L"plain").hr, S_OK);
    ASSERT_EQ(recorder.launches.size(), 1u);
    // Opened while the helper is running. The handle keeps the process object alive after its end,
    // so the exit code can still be read and the id can't pass to another process.
    common::UniqueKernelHandle helper(
        ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, recorder.launches[0].pid));
    ASSERT_TRUE(helper);
    session.Shutdown();
    // A timeout of 0 only looks at the state, so the helper must have ended before Shutdown
    // returned.
    ASSERT_EQ(::WaitForSingleObject(helper.Get(), 0), WAIT_OBJECT_0) << "Shutdown waits for the helper to end";
    DWORD code = 1;
    ASSERT_TRUE(::GetExitCodeProcess(helper.Get(), &code));
    EXPECT_EQ(code, 0u) << "the helper ended on the shutdown frame, not on a broken pipe";

    // Shutdown is not final: the next request launches a second helper.
    EXPECT_EQ(Transfer(L"plain").hr, S_OK);
    EXPECT_EQ(recorder.launches.size(), 2u);
}

// The flag is looked at before the launch, so the user sees no prompt for an operation already
// given up.
TEST_F(ElevatedSessionTest, ACancelBeforeTheStartLaunchesNothing) {
    cancel = true;
    const ShellTransferResult result = Transfer(L"plain");
    EXPECT_EQ(result.hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
    EXPECT_TRUE(result.cancelled);
    EXPECT_TRUE(recorder.launches.empty());
}

}  // namespace
}  // namespace quorl::ops
