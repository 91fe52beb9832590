// The tag verb's Command and Factory, driven in process as Explorer drives them: Initialize with
// the sub-command's name, SetSelection with a fake item array, Execute; the worker's job reaches
// the ledger and the catalog as the UI thread's tick would apply it.
#include "app/places/shell_tag_server.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "app/places/places_catalog.h"
#include "app/places/shell_tag_ledger.h"
#include "tests/app/places/shell_tag_fakes.h"

namespace {

namespace st = quorl::app::shell_tags;
using Microsoft::WRL::ComPtr;
using quorl::app::PlacesCatalog;

// Execute gives this back in two cases below: when sixteen workers are already active, and when
// the server behind the command has been stopped.
constexpr HRESULT kBusy = HRESULT_FROM_WIN32(ERROR_BUSY);

// Workers the test starts itself: held until the test runs them, so that "still reading" is a
// state the test controls rather than a race.
struct HeldWorkers {
    // Guards the list below, which the starter fills and RunHeldWorkers empties.
    std::mutex mutex;
    std::vector<std::pair<LPTHREAD_START_ROUTINE, void*>> held;
};
// The starter is a plain function pointer and cannot capture a fixture, so the held list has to
// live in a static shared by the tests of this process. A worker left here would run in a later
// test, which is why TearDown empties it.
HeldWorkers& Held() {
    static HeldWorkers workers;
    return workers;
}
// Returning 0 tells the server that the thread started, so the worker counts as active although
// its body has not run yet.
DWORD HoldWorker(LPTHREAD_START_ROUTINE body, void* argument) {
    std::lock_guard<std::mutex> lock(Held().mutex);
    Held().held.emplace_back(body, argument);
    return 0;
}
// Runs the bodies one after another on the calling thread, so their jobs and failure counts can be
// checked as soon as this returns.
void RunHeldWorkers() {
    std::vector<std::pair<LPTHREAD_START_ROUTINE, void*>> held;
    {
        std::lock_guard<std::mutex> lock(Held().mutex);
        // Swapping the list out lets the bodies run without the lock. A body that started another
        // worker would come back to HoldWorker and lock the same non-recursive mutex; as it is,
        // that worker simply waits for the next call.
        held.swap(Held().held);
    }
    for (auto& [body, argument] : held) body(argument);
}
// A nonzero Win32 code means that no thread was started. The body is dropped here and never runs.
DWORD RefuseWorker(LPTHREAD_START_ROUTINE, void*) { return ERROR_NOT_ENOUGH_MEMORY; }

class ShellTagServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // Both hooks are process-wide, so they are set before the first command exists and put
        // back with nullptr in TearDown.
        st::SetAgileReferenceMaker(&quorl::test::FakeAgileReference);
        st::SetWorkerStarter(&HoldWorker);
        state_ = std::make_shared<st::ServerState>();
        ASSERT_EQ(st::CreateFactory(state_, factory_.GetAddressOf()), S_OK);
        catalog_.persist_enabled = false;
        TagAt(L"red", L"Urgent", {});
    }
    // The order matters. A test may end with a worker still held, and it has to run while COM is
    // initialised and state_ is alive. The factory is released by hand because the member's own
    // destructor would run only after CoUninitialize.
    void TearDown() override {
        RunHeldWorkers();
        st::SetAgileReferenceMaker(nullptr);
        st::SetWorkerStarter(nullptr);
        factory_.Reset();
        CoUninitialize();
    }

    // Appends a tag and replaces nothing, so a test that seeds "red" again clears catalog_.tags
    // first. The index is rebuilt because the tag is pushed straight into the vector.
    void TagAt(const std::wstring& id, const std::wstring& name, const std::vector<std::wstring>& paths) {
        quorl::app::TagEntry tag;
        tag.id = id;
        tag.name = name;
        tag.rgb = 0xE81123;
        for (const std::wstring& path : paths) tag.paths.push_back(quorl::app::CatalogPath(path));
        catalog_.tags.push_back(std::move(tag));
        catalog_.RebuildTagIndex();
    }

    ComPtr<IExecuteCommand> NewCommand() {
        ComPtr<IExecuteCommand> command;
        // EXPECT is used here since the ASSERT macros return without a value and do not compile in
        // a function that returns one.
        EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IExecuteCommand, reinterpret_cast<void**>(command.GetAddressOf())),
                  S_OK);
        return command;
    }

    // Makes the calls in Explorer's order and returns the result of Execute alone. An executed
    // command refuses Initialize and SetSelection, so a second try goes through command->Execute()
    // directly and not through here.
    HRESULT Run(const ComPtr<IExecuteCommand>& command, const wchar_t* name, IShellItemArray* items) {
        ComPtr<IInitializeCommand> init;
        ComPtr<IObjectWithSelection> selection;
        EXPECT_EQ(command.As(&init), S_OK);
        EXPECT_EQ(command.As(&selection), S_OK);
        EXPECT_EQ(init->Initialize(name, nullptr), S_OK);
        EXPECT_EQ(selection->SetSelection(items), S_OK);
        return command->Execute();
    }

    // Drains the queue under the lock, so a later call sees only jobs that arrived since. Failed
    // does the same for the count, which lets a loop of cases start each round from empty.
    std::vector<st::TagJob> Queued() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return std::exchange(state_->queue, {});
    }
    int32_t Failed() {
        std::lock_guard<std::mutex> lock(state_->mutex);
        return std::exchange(state_->failed, 0);
    }

    // Shared with the factory, so the tests look at the same queue and counters that the commands
    // change.
    std::shared_ptr<st::ServerState> state_;
    ComPtr<IClassFactory> factory_;
    PlacesCatalog catalog_;
};

TEST_F(ShellTagServerTest, InitializeTakesOnlyAPrefixedValidTagId) {
    struct Case {
        const char* what;
        std::wstring name;
        HRESULT expected;
    };
    // The limit applies to the id without its prefix. "quorl.tag." is 10 units, so the longest
    // accepted name has 138 units and the one with 139 is refused.
    const std::vector<Case> cases = {
        {"an id", L"quorl.tag.red", S_OK},
        {"braces and signs", L"quorl.tag.{A-b_9}", S_OK},
        {"128 units", L"quorl.tag." + std::wstring(128, L'a'), S_OK},
        {"the prefix alone", L"quorl.tag.", E_INVALIDARG},
        {"a space", L"quorl.tag.re d", E_INVALIDARG},
        {"a dot", L"quorl.tag.re.d", E_INVALIDARG},
        {"129 units", L"quorl.tag." + std::wstring(129, L'a'), E_INVALIDARG},
        {"another prefix case", L"Quorl.tag.red", E_INVALIDARG},
        {"no prefix", L"red", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        // A new command for each name keeps an accepted one from affecting the next case.
        ComPtr<IExecuteCommand> command = NewCommand();
        ComPtr<IInitializeCommand> init;
        ASSERT_EQ(command.As(&init), S_OK);
        EXPECT_EQ(init->Initialize(c.name.c_str(), nullptr), c.expected) << c.what;
    }
    ComPtr<IInitializeCommand> init;
    ASSERT_EQ(NewCommand().As(&init), S_OK);
    // A null name needs its own check, because the std::wstring in Case cannot hold one.
    EXPECT_EQ(init->Initialize(nullptr, nullptr), E_INVALIDARG);
}

TEST_F(ShellTagServerTest, InterfacesShareOneObjectAndUnknownOnesAreRefused) {
    ComPtr<IExecuteCommand> command = NewCommand();
    // The count covers a command from its creation until its last reference goes, whether or not
    // it is ever executed.
    EXPECT_EQ(state_->live_commands.load(), 1);
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    ComPtr<IObjectWithSelection> selection;
    ASSERT_EQ(command.As(&selection), S_OK);
    ASSERT_EQ(command.As(&a), S_OK);
    ASSERT_EQ(selection.As(&b), S_OK);
    // COM identity rests on this: two interface pointers belong to one object exactly when their
    // IUnknown pointers are equal.
    EXPECT_EQ(a.Get(), b.Get()) << "every face answers IUnknown with the same object";
    ComPtr<IClassFactory> none;
    EXPECT_EQ(command.As(&none), E_NOINTERFACE);
    EXPECT_EQ(none.Get(), nullptr);
    EXPECT_EQ(command->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    ComPtr<IShellItemArray> back;
    // No selection has been set yet, so there is nothing to hand out.
    EXPECT_EQ(selection->GetSelection(IID_IShellItemArray, reinterpret_cast<void**>(back.GetAddressOf())), E_UNEXPECTED);

    // The starting value is deliberately not null, so the check two lines down proves that
    // CreateInstance cleared the pointer itself.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory_->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The first argument would be the outer object of an aggregation. The factory serves only as a
    // pointer that is not null.
    EXPECT_EQ(factory_->CreateInstance(reinterpret_cast<IUnknown*>(factory_.Get()), IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(state_->live_commands.load(), 1) << "a refused interface destroys the new object";
    // Four pointers hold the one object, and the count may reach 0 only when the last of them is
    // reset.
    command.Reset();
    selection.Reset();
    a.Reset();
    b.Reset();
    EXPECT_EQ(state_->live_commands.load(), 0);
}

TEST_F(ShellTagServerTest, ExecuteWithoutSelectionOrIdIsRefusedAndTwiceStartsOneJob) {
    ComPtr<IExecuteCommand> bare = NewCommand();
    EXPECT_EQ(bare->Execute(), E_INVALIDARG);

    ComPtr<IExecuteCommand> command = NewCommand();
    ComPtr<IShellItemArray> items = quorl::test::MakeNumberedSelection(3);
    ASSERT_EQ(Run(command, L"quorl.tag.red", items.Get()), S_OK);
    // The second call still reports success, so a caller that repeats itself sees no error. The
    // worker count shows that it did nothing.
    EXPECT_EQ(command->Execute(), S_OK);
    EXPECT_EQ(state_->active_workers.load(), 1) << "the second Execute starts nothing";
    ComPtr<IObjectWithSelection> selection;
    ComPtr<IInitializeCommand> init;
    ASSERT_EQ(command.As(&selection), S_OK);
    ASSERT_EQ(command.As(&init), S_OK);
    EXPECT_EQ(selection->SetSelection(items.Get()), E_INVALIDARG) << "an executed command keeps its selection";
    EXPECT_EQ(init->Initialize(L"quorl.tag.red", nullptr), E_INVALIDARG);

    // Until here the worker was held, so the checks above saw a command that was executed but not
    // yet read.
    RunHeldWorkers();
    const std::vector<st::TagJob> jobs = Queued();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].tag_id, L"red");
    // The job keeps the order of the selection.
    EXPECT_EQ(jobs[0].paths, (std::vector<std::wstring>{L"C:\\T\\0.txt", L"C:\\T\\1.txt", L"C:\\T\\2.txt"}));
    EXPECT_TRUE(st::IsValidJob(jobs[0]));
    EXPECT_EQ(state_->active_workers.load(), 0);
    EXPECT_EQ(Failed(), 0);
}

TEST_F(ShellTagServerTest, SeventeenthConcurrentExecuteIsBusy) {
    ComPtr<IShellItemArray> items = quorl::test::MakeNumberedSelection(1);
    std::vector<ComPtr<IExecuteCommand>> commands;
    // Held workers never finish by themselves, so these sixteen stay active together and fill the
    // limit.
    for (int i = 0; i < 16; ++i) {
        commands.push_back(NewCommand());
        EXPECT_EQ(Run(commands.back(), L"quorl.tag.red", items.Get()), S_OK) << i;
    }
    EXPECT_EQ(state_->active_workers.load(), 16);
    ComPtr<IExecuteCommand> seventeenth = NewCommand();
    EXPECT_EQ(Run(seventeenth, L"quorl.tag.red", items.Get()), kBusy);
    RunHeldWorkers();
    // The refused call did not mark the command as executed, and its id and selection are still
    // set, so a plain Execute is enough.
    EXPECT_EQ(seventeenth->Execute(), S_OK) << "a refused Execute may be tried again once workers finished";
    RunHeldWorkers();
    // Sixteen jobs from the first round and one from the repeated call; the refused attempt added
    // none.
    EXPECT_EQ(Queued().size(), 17u);
}

TEST_F(ShellTagServerTest, WorkerThatCannotStartRestoresTheBusyCountAndReturnsTheError) {
    st::SetWorkerStarter(&RefuseWorker);
    ComPtr<IExecuteCommand> command = NewCommand();
    ComPtr<IShellItemArray> items = quorl::test::MakeNumberedSelection(2);
    EXPECT_EQ(Run(command, L"quorl.tag.red", items.Get()), HRESULT_FROM_WIN32(ERROR_NOT_ENOUGH_MEMORY));
    // If the count stayed at 1, the failed start would keep one of the sixteen places, and enough
    // of them would leave the server busy for good.
    EXPECT_EQ(state_->active_workers.load(), 0);
    st::SetWorkerStarter(&HoldWorker);
    EXPECT_EQ(command->Execute(), S_OK) << "the command was not marked executed";
    EXPECT_EQ(state_->active_workers.load(), 1);
}

// The selection is read on the worker, so Execute has already answered S_OK when the reading
// fails. The failure shows only in the state's count, as one for the whole invocation, however
// many items it had.
TEST_F(ShellTagServerTest, UnreadableSelectionsCountAsFailuresAndQueueNothing) {
    struct Case {
        const char* what;
        ComPtr<IShellItemArray> items;
    };
    std::vector<Case> cases;
    cases.push_back({"10001 items", quorl::test::MakeNumberedSelection(10001)});
    // One bad item in the middle spoils the selection: the two good paths are not queued without
    // it.
    cases.push_back({"an item without a file path",
                     quorl::test::MakeFakeSelection({{L"C:\\T\\a.txt", true}, {L"", false}, {L"C:\\T\\b.txt", true}})});
    cases.push_back({"no items", quorl::test::MakeFakeSelection({})});
    cases.push_back({"a relative path", quorl::test::MakeFakeSelection({{L"T\\a.txt", true}})});
    for (Case& c : cases) {
        ComPtr<IExecuteCommand> command = NewCommand();
        ASSERT_EQ(Run(command, L"quorl.tag.red", c.items.Get()), S_OK) << c.what;
        RunHeldWorkers();
        EXPECT_TRUE(Queued().empty()) << c.what;
        EXPECT_EQ(Failed(), 1) << c.what;
    }
    // The limit is inclusive: 10000 items pass, 10001 fail.
    ComPtr<IShellItemArray> limit = quorl::test::MakeNumberedSelection(10000);
    // The command is a temporary and loses this reference at the end of the statement, while its
    // worker is still held. The job has to arrive all the same.
    ASSERT_EQ(Run(NewCommand(), L"quorl.tag.red", limit.Get()), S_OK);
    RunHeldWorkers();
    EXPECT_EQ(Queued().size(), 1u) << "10000 items are still one job";
}

// With 0.txt and 2.txt tagged, one untagged file is enough to make the job add. The toast then
// reports 3, the size of the selection, and not the single file that changed.
TEST_F(ShellTagServerTest, ToggleAddsUnlessAllCarryTheTagAndCountsTheWholeSelection) {
    struct Case {
        const char* what;
        std::vector<std::wstring> tagged_before;
        bool adding;
        size_t tagged_after;
    };
    const std::vector<Case> cases = {
        {"none tagged", {}, true, 3},
        {"all tagged", {L"C:\\T\\0.txt", L"C:\\T\\1.txt", L"C:\\T\\2.txt"}, false, 0},
        {"two of three tagged", {L"C:\\T\\0.txt", L"C:\\T\\2.txt"}, true, 3},
    };
    for (const Case& c : cases) {
        catalog_.tags.clear();
        TagAt(L"red", L"Urgent", c.tagged_before);
        // A new ledger for each case, so no job id from an earlier round is remembered.
        st::JobLedger ledger;
        ComPtr<IShellItemArray> items = quorl::test::MakeNumberedSelection(3);
        ASSERT_EQ(Run(NewCommand(), L"quorl.tag.red", items.Get()), S_OK);
        RunHeldWorkers();
        int updates = 0;
        // Queued and Failed may be evaluated in either order; each takes the lock for itself and
        // drains a different field.
        const st::AppliedShellTagJobs applied = st::ApplyShellTagJobs(
            catalog_, ledger, Queued(), Failed(), true,
            [&](std::vector<quorl::app::TagAdsUpdate>&& u) { updates += static_cast<int>(u.size()); }, GetTickCount64());
        ASSERT_EQ(applied.toasts.size(), 1u) << c.what;
        EXPECT_EQ(applied.failures, 0) << c.what;
        EXPECT_EQ(applied.toasts[0].tag_name, L"Urgent") << c.what;
        EXPECT_EQ(applied.toasts[0].adding, c.adding) << c.what;
        EXPECT_EQ(applied.toasts[0].count, 3) << c.what;
        EXPECT_EQ(catalog_.tags[0].paths.size(), c.tagged_after) << c.what;
        // Removing a tag must reach the callback just as adding one does.
        EXPECT_GT(updates, 0) << c.what;
    }
}

TEST_F(ShellTagServerTest, FailuresOfOneTickComeBackAsOneCount) {
    for (int i = 0; i < 5; ++i) {
        // One item without a file path makes the worker fail, so five commands give a count of 5
        // and an empty queue.
        ComPtr<IShellItemArray> items = quorl::test::MakeFakeSelection({{L"", false}});
        ASSERT_EQ(Run(NewCommand(), L"quorl.tag.red", items.Get()), S_OK);
    }
    RunHeldWorkers();
    st::JobLedger ledger;
    const st::AppliedShellTagJobs applied =
        st::ApplyShellTagJobs(catalog_, ledger, Queued(), Failed(), true, nullptr, GetTickCount64());
    EXPECT_TRUE(applied.toasts.empty());
    EXPECT_EQ(applied.failures, 5) << "the five come back together, for one message";
}

// In both cases the worker succeeds and queues its job; the refusal comes when the job is applied.
// The two items count as one failure, since failures are per job.
TEST_F(ShellTagServerTest, DeletedTagOrSettingOffMakesTheJobFail) {
    struct Case {
        const char* what;
        bool delete_tag;
        bool setting;
    };
    for (const Case& c : {Case{"tag deleted after Execute", true, true}, Case{"setting off", false, false}}) {
        catalog_.tags.clear();
        TagAt(L"red", L"Urgent", {});
        ComPtr<IShellItemArray> items = quorl::test::MakeNumberedSelection(2);
        ASSERT_EQ(Run(NewCommand(), L"quorl.tag.red", items.Get()), S_OK);
        RunHeldWorkers();
        // Deleted after the worker ran, so the queued job names an id that the catalog no longer
        // has.
        if (c.delete_tag) catalog_.DeleteTag(L"red", nullptr);
        st::JobLedger ledger;
        const st::AppliedShellTagJobs applied =
            st::ApplyShellTagJobs(catalog_, ledger, Queued(), Failed(), c.setting, nullptr, GetTickCount64());
        EXPECT_TRUE(applied.toasts.empty()) << c.what;
        EXPECT_EQ(applied.failures, 1) << c.what;
    }
}

// Works on the process's own server state from RunServer, where the fixture would make a private
// one.
TEST(ShellTagServerControl, StoppedServerRefusesExecuteAndNewCommandsAndDropsItsQueue) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    st::SetAgileReferenceMaker(&quorl::test::FakeAgileReference);
    st::SetWorkerStarter(&HoldWorker);
    ASSERT_EQ(st::RunServer(), S_OK) << "CoRegisterClassObject for a local server";
    EXPECT_EQ(st::RunServer(), S_OK) << "registered already";
    // This reference keeps the state alive after StopServer, so the late worker's effect on it can
    // still be read.
    std::shared_ptr<st::ServerState> state = st::CurrentServerState();
    ASSERT_TRUE(state);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(st::CreateFactory(state, factory.GetAddressOf()), S_OK);
    ComPtr<IShellItemArray> selected = quorl::test::MakeNumberedSelection(1);

    // Returns a command that is ready to run but not yet executed.
    auto make = [&]() {
        ComPtr<IExecuteCommand> command;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IExecuteCommand, reinterpret_cast<void**>(command.GetAddressOf())),
                  S_OK);
        ComPtr<IInitializeCommand> init;
        ComPtr<IObjectWithSelection> selection;
        EXPECT_EQ(command.As(&init), S_OK);
        EXPECT_EQ(command.As(&selection), S_OK);
        EXPECT_EQ(init->Initialize(L"quorl.tag.red", nullptr), S_OK);
        EXPECT_EQ(selection->SetSelection(selected.Get()), S_OK);
        return command;
    };
    // Three commands for three moments: early has its job queued before the stop, late has its
    // worker held across it, and waiting is executed only afterwards.
    ComPtr<IExecuteCommand> early = make();
    ComPtr<IExecuteCommand> late = make();
    ComPtr<IExecuteCommand> waiting = make();
    ASSERT_EQ(early->Execute(), S_OK);
    RunHeldWorkers();
    EXPECT_TRUE(st::IsServerBusy()) << "a queued job and live commands";
    ASSERT_EQ(late->Execute(), S_OK);

    st::StopServer();
    EXPECT_FALSE(st::CurrentServerState());
    // Without a current server the free functions answer as if it were idle.
    EXPECT_TRUE(st::TakeQueuedJobs().empty());
    EXPECT_EQ(st::TakeFailedCount(), 0);
    EXPECT_FALSE(st::IsServerBusy());
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_TRUE(state->queue.empty()) << "queued jobs are dropped";
        EXPECT_FALSE(state->running);
    }
    // Runs late's worker against the stopped state.
    RunHeldWorkers();
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_TRUE(state->queue.empty()) << "a worker that finishes after the stop drops its job";
        EXPECT_EQ(state->failed, 0) << "and counts no failure";
    }
    EXPECT_EQ(waiting->Execute(), kBusy) << "a command made before the stop";
    void* out = nullptr;
    // The factory still exists, but making a command fails with a code of its own, unlike the busy
    // code from Execute.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IExecuteCommand, &out), CO_E_SERVER_STOPPING);
    EXPECT_EQ(out, nullptr);
    waiting.Reset();
    early.Reset();
    late.Reset();
    st::SetAgileReferenceMaker(nullptr);
    st::SetWorkerStarter(nullptr);
    factory.Reset();
    CoUninitialize();
}

}  // namespace
