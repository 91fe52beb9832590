// The search trace of one query, from the request to its answer. The trace reads its variable once
// per process, so the query runs in a child process of this program; the child finds its folder in
// QUORL_TRACE_TEST_DIR and skips when it is absent, as in a run of the whole program.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "index/host/client.h"
#include "index/host/host_state.h"
#include "index/host/query_requests.h"
#include "index/host/search_queue.h"
#include "index/host/search_worker.h"
#include "tests/index/engine/query_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace quorl::index {
namespace {

constexpr uint64_t kTracedStamp = 12;

bool InTraceChild() { return GetEnvironmentVariableW(L"QUORL_TRACE_TEST_DIR", nullptr, 0) > 0; }

TEST(QueryTraceChild, AnswersOneQuery) {
    if (!InTraceChild()) GTEST_SKIP() << "only in a child";
    test::QueryBase base;
    Engine engine;
    const int32_t root = base.Add(engine, -1, L"C:", true);
    base.Add(engine, root, L"a.txt", false);
    base.Install(engine, false, false);
    engine.commit_count = kTracedStamp;
    HostState& state = TheHostState();
    state.engine = &engine;
    state.stop.Start();

    const auto client = std::make_shared<Client>(INVALID_HANDLE_VALUE);
    FileNameQuery query;
    query.text = L"nopinyin: txt";
    ASSERT_TRUE(QueueQuery(client, 1, query, false));
    SearchJob job;
    ASSERT_TRUE(TheSearchQueue().Take(job, state.stop));
    EXPECT_EQ(ServeSearchJob(std::move(job), TheSearchQueue(), RunClientQuery), SearchJobEnd::Answered);
    state.engine = nullptr;
    state.stop.ClearRunFlag();
}

// The event and the fields after it of each line: counter, frequency, process id, event, number,
// text.
std::vector<std::string> EventsOf(const std::string& bytes) {
    std::vector<std::string> events;
    size_t start = 0;
    for (size_t end = bytes.find("\r\n"); end != std::string::npos; end = bytes.find("\r\n", start)) {
        const std::string line = bytes.substr(start, end - start);
        start = end + 2;
        size_t field = 0;
        for (int comma = 0; comma < 3 && field != std::string::npos; ++comma) {
            field = line.find(',', field);
            if (field != std::string::npos) ++field;
        }
        events.push_back(field == std::string::npos ? line : line.substr(field));
    }
    return events;
}

TEST(QueryTrace, AQueryIsTracedAsQueuedBegunAndDoneWithTheChangeStamp) {
    quorl::test::TempDir dir;
    const std::wstring path = dir.Child(L"trace.txt");
    const quorl::test::ScopedEnvironment trace(L"QUORL_SEARCH_TRACE", path.c_str());
    const quorl::test::ScopedEnvironment folder(L"QUORL_TRACE_TEST_DIR", dir.Path().c_str());
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring command = std::wstring(L"\"") + self + L"\" --gtest_filter=QueryTraceChild.AnswersOneQuery";
    const quorl::test::ChildResult child = quorl::test::RunChildProcess(command, 60000);
    ASSERT_TRUE(child.started);
    ASSERT_EQ(child.exit_code, 0u);

    std::string bytes;
    ASSERT_TRUE(quorl::test::ReadBytes(path, bytes));
    const std::vector<std::string> expected = {
        "filename_query_queued,12,\"\"",
        "filename_query_begin,12,\"\"",
        "filename_query_done,12,\"\"",
    };
    EXPECT_EQ(EventsOf(bytes), expected);
}

}  // namespace
}  // namespace quorl::index
