/*
 * Checks the state a host process keeps: the role and names it is given, its single-instance mutex
 * and its reader threads. The role tests configure a fresh state and read back what it took over,
 * including a caller filter that needs both the test role and an environment variable. The mutex
 * and thread tests use real kernel objects and second threads, because ownership and joining
 * cannot be observed from one thread.
 */
#include "index/host/host_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/worker_thread.h"
#include "tests/support/scoped_environment.h"

namespace quorl::index {
namespace {

TEST(HostState, TheCallerFilterIsOnOnlyInTheTestHostWithExactlyOne) {
    struct Case {
        const char* name;
        const wchar_t* value;
        bool on_in_test_host;
    };
    const Case cases[] = {
        {"absent", nullptr, false}, {"one", L"1", true},   {"zero", L"0", false},
        {"empty", L"", false},      {"two ones", L"11", false}, {"blank first", L" 1", false},
        {"longer than the buffer", L"1111", false},
    };
    const struct {
        const char* name;
        bool service;
        bool test;
    } roles[] = {{"service", true, false}, {"user-mode host", false, false}, {"test host", false, true}};
    for (const Case& row : cases) {
        // Has to be set before the reads below, and lasts for one row; nullptr stands for a
        // variable that is not set.
        const test::ScopedEnvironment filter(L"QUORL_INDEX_TEST_CALLER_FILTER", row.value);
        // The reader knows nothing of roles and reports the variable alone; the role is applied by
        // ConfigureHostRole, so a service with the value 1 still ends with the filter off.
        EXPECT_EQ(ReadTestCallerFilter(), row.on_in_test_host) << row.name;
        for (const auto& role : roles) {
            HostState state;
            ConfigureHostRole(state, role.service, role.test, L"pipe", L"mutex");
            EXPECT_EQ(TestCallerFilterOn(state), role.test && row.on_in_test_host) << row.name << ", " << role.name;
            EXPECT_EQ(state.caller_filter, role.test && row.on_in_test_host) << row.name << ", " << role.name;
            EXPECT_EQ(state.service, role.service);
            EXPECT_EQ(state.test, role.test);
        }
    }
}

TEST(HostState, TheRoleTakesOverTheNames) {
    HostState state;
    // An unconfigured state already has the default pipe name, and no stop event yet.
    EXPECT_EQ(state.pipe_name, L"\\\\.\\pipe\\QuorlIndex");
    EXPECT_FALSE(state.stop.IsRunning());
    EXPECT_EQ(state.stop.StopEvent(), nullptr);
    ConfigureHostRole(state, false, true, L"\\\\.\\pipe\\QuorlIndex.Test.abc", L"Local\\Quorl.Index.Test.abc");
    EXPECT_EQ(state.pipe_name, L"\\\\.\\pipe\\QuorlIndex.Test.abc");
    EXPECT_EQ(state.mutex_name, L"Local\\Quorl.Index.Test.abc");
}

TEST(HostState, TheSingleInstanceMutexIsReleasedBeforeItIsClosed) {
    const std::wstring name = L"Local\\Quorl.Index.StateTest." + std::to_wstring(GetCurrentProcessId());
    UniqueOwnedMutex held(CreateMutexW(nullptr, TRUE, name.c_str()));
    ASSERT_TRUE(held);
    // This second handle keeps the mutex alive after the first is closed, so its final state can
    // still be examined.
    const common::UniqueKernelHandle other(OpenMutexW(SYNCHRONIZE, FALSE, name.c_str()));
    ASSERT_TRUE(other);
    DWORD while_held = 0;
    // A mutex lets its owner in again, so a wait on this thread would succeed at once; only
    // another thread can see that it is held.
    std::thread([&] { while_held = WaitForSingleObject(other.Get(), 0); }).join();
    EXPECT_EQ(while_held, static_cast<DWORD>(WAIT_TIMEOUT));

    held.Reset();
    DWORD after = 0;
    std::thread([&] {
        after = WaitForSingleObject(other.Get(), 0);
        if (after == WAIT_OBJECT_0 || after == WAIT_ABANDONED) ReleaseMutex(other.Get());
    }).join();
    EXPECT_EQ(after, static_cast<DWORD>(WAIT_OBJECT_0)) << "a mutex closed while owned is abandoned, not released";
}

TEST(HostState, JoiningTheReadersWaitsForEveryThreadAndEmptiesTheList) {
    HostState state;
    // Manual reset, so that one SetEvent lets all four readers through.
    const common::UniqueKernelHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(go);
    std::atomic<int> ended{0};
    constexpr int kReaders = 4;
    for (int i = 0; i < kReaders; ++i) {
        ReaderThread reader;
        reader.thread = common::StartWorkerThread([&] {
            WaitForSingleObject(go.Get(), INFINITE);
            ended.fetch_add(1);
        });
        ASSERT_TRUE(reader.thread);
        state.reader_threads.push_back(std::move(reader));
    }
    EXPECT_EQ(ended.load(), 0);
    SetEvent(go.Get());
    JoinReaderThreads(state);
    EXPECT_EQ(ended.load(), kReaders);
    EXPECT_TRUE(state.reader_threads.empty());

    common::UniqueKernelHandle none;
    // Joining an empty handle must return at once and leave it empty.
    JoinThread(none);
    EXPECT_FALSE(none);
}

}  // namespace
}  // namespace quorl::index
