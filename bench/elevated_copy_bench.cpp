// What a copy through the elevated helper costs against the same copy in this process, in the same
// run: 2,000 files of 64 KiB in one folder, copied as one request
//   in process    by the program's engine (Enqueue on a started manager, timed to its result)
//   helper        through the main program's ElevatedSession and the real quorl_elevated beside
//                 this program, timed from the request to its final result; the helper is started
//                 once before the first timed run, as the first authorized request of a session
//                 starts it, and that start is printed on its own
// alternately, five times each. Prints the median and the fastest of each and the ratio of the
// helper to the engine (goal: 1.2). Built as quorl.exe beside a copy of quorl_elevated.exe, since
// the session starts only the helper beside a quorl.exe; run by hand under Wine with the folder to
// work in as its argument. Everything it makes there is removed at the end. It never fails on speed.

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "ops/elevated_client/authorized_requests.h"
#include "ops/elevated_client/elevated_session.h"
#include "ops/ops_manager.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kFiles = 2000;
constexpr DWORD kFileBytes = 64 * 1024;
constexpr int kRounds = 5;

bool WriteFileBytes(const std::wstring& path, const std::vector<char>& bytes) {
    const quorl::common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD done = 0;
    return file && WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

void RemoveFolder(const std::wstring& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// -1 when the copy failed.
double InProcessCopy(const std::vector<std::wstring>& sources, const std::wstring& dest) {
    const quorl::common::UniqueKernelHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    quorl::ops::OpsManager manager;
    manager.Start([event = changed.Get()] { SetEvent(event); });
    quorl::ops::OpRequest request;
    request.type = quorl::ops::OpType::Copy;
    request.sources = sources;
    request.dest = dest;
    const double start = NowMs();
    if (manager.Enqueue(std::move(request)) == 0) return -1;
    while (manager.TakeOperationResults().empty()) WaitForSingleObject(changed.Get(), INFINITE);
    const double elapsed = NowMs() - start;
    const quorl::ops::OpStatus status = manager.GetStatus();
    manager.Stop();
    if (status.phase != quorl::ops::kPhaseFinished) {
        std::fwprintf(stderr, L"in-process copy failed: %ls\n", status.message.c_str());
        return -1;
    }
    return elapsed;
}

double HelperCopy(quorl::ops::ElevatedSession& session, const std::vector<std::wstring>& sources,
                  const std::wstring& dest) {
    std::atomic<bool> cancel{false};
    const double start = NowMs();
    const quorl::ops::ShellTransferResult result =
        quorl::ops::BuildAuthorizedTransferRequest(session, sources, dest, false, nullptr, cancel, 0, {}, std::wstring());
    const double elapsed = NowMs() - start;
    if (FAILED(result.hr) || result.completed.size() != sources.size()) {
        std::fwprintf(stderr, L"helper copy failed: 0x%08lx %ls (%zu pairs)\n", static_cast<unsigned long>(result.hr),
                      result.message.c_str(), result.completed.size());
        return -1;
    }
    return elapsed;
}

void Print(const char* label, const Timing& timing) {
    std::printf("%-34s median %8.1f ms   fastest %8.1f ms\n", label, timing.median_ms, timing.min_ms);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fwprintf(stderr, L"usage: quorl.exe <folder to work in>\n");
        return 1;
    }
    const std::wstring root = std::wstring(argv[1]) + L"\\quorl-elevated-bench";
    RemoveFolder(root);
    const std::wstring source = root + L"\\src";
    std::filesystem::create_directories(source);
    std::vector<char> bytes(kFileBytes);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
    std::vector<std::wstring> sources;
    for (int i = 0; i < kFiles; ++i) {
        sources.push_back(source + L"\\f" + std::to_wstring(i) + L".bin");
        if (!WriteFileBytes(sources.back(), bytes)) {
            std::fwprintf(stderr, L"could not write %ls\n", sources.back().c_str());
            RemoveFolder(root);
            return 1;
        }
    }

    quorl::ops::ElevatedSession session(::ShellExecuteExW);
    int code = 0;
    {
        std::lock_guard lock(session.Mutex());
        const double start = NowMs();
        const HRESULT started = session.EnsureStarted(nullptr, {});
        const double elapsed = NowMs() - start;
        if (FAILED(started)) {
            std::fwprintf(stderr, L"the helper did not start: 0x%08lx\n", static_cast<unsigned long>(started));
            code = 1;
        } else {
            std::printf("%-34s %8.1f ms\n", "helper start to hello", elapsed);
        }
    }
    std::vector<double> engine;
    std::vector<double> helper;
    for (int round = 0; code == 0 && round < kRounds; ++round) {
        const std::wstring dest = root + L"\\dst";
        const double in_process = InProcessCopy(sources, dest);
        RemoveFolder(dest);
        const double through_helper = HelperCopy(session, sources, dest);
        RemoveFolder(dest);
        if (in_process < 0 || through_helper < 0) {
            code = 1;
            break;
        }
        engine.push_back(in_process);
        helper.push_back(through_helper);
    }
    session.Shutdown();
    if (code == 0) {
        const Timing e = Summary(engine);
        const Timing h = Summary(helper);
        Print("in process, 2,000 x 64 KiB", e);
        Print("through the helper", h);
        std::printf("helper / in process: median %.2f, fastest %.2f (goal 1.2)\n", h.median_ms / e.median_ms,
                    h.min_ms / e.min_ms);
    }
    RemoveFolder(root);
    return code;
}
