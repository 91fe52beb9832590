// What the copy and move engine costs over the bare copy calls, in the same run:
//   small files   10,000 files of 4 KiB in one folder, copied by the engine (each through its side
//                 name and the rename to its own name), against a bare CopyFileW loop over the
//                 same files into an existing folder
//   large file    one 1 GiB file, copied by the engine, against a bare loop of 1 MiB ReadFile and
//                 WriteFile calls
// once with the system's copy call where there is one and once with the copy layer's own copy
// forced. Prints the median and the fastest of each and the ratios of the engine to the bare
// loops (goals: 1.5 for the small files, 1.05 for the large one). Run by hand under Wine with the
// folder to work in (on the file system of $HOME, for example Z:\root\quorl-bench) as its
// argument; everything it makes there is removed at the end. It never fails on speed.
//
// Each engine copy goes through Enqueue and the manager's worker to its result record, as a
// command's copy does.

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/bench_clock.h"
#include "common/unique_handle.h"
#include "ops/ops_manager.h"
#include "ops/platform/copy_file.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kSmallFiles = 10000;
constexpr DWORD kSmallBytes = 4096;
constexpr uint64_t kLargeBytes = 1ull << 30;
constexpr DWORD kChunk = 1 << 20;

bool WriteBytes(const std::wstring& path, const std::vector<char>& bytes, uint64_t total) {
    const quorl::common::UniqueFile file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    bool ok = true;
    for (uint64_t written = 0; ok && written < total;) {
        const DWORD part = static_cast<DWORD>(std::min<uint64_t>(bytes.size(), total - written));
        DWORD done = 0;
        ok = WriteFile(file.Get(), bytes.data(), part, &done, nullptr) && done == part;
        written += part;
    }
    return ok;
}

void RemoveTree(const std::wstring& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

// One copy as a command makes it: queued with Enqueue on a started manager, timed until its
// result record arrives (the worker journals nothing here: the manager has no journal path).
double EngineCopy(const std::wstring& source, const std::wstring& dest, uint64_t) {
    const quorl::common::UniqueKernelHandle changed(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    quorl::ops::OpsManager manager;
    manager.Start([event = changed.Get()] { SetEvent(event); });
    quorl::ops::OpRequest request;
    request.type = quorl::ops::OpType::Copy;
    request.sources = {source};
    request.dest = dest;
    const double start = NowMs();
    if (manager.Enqueue(std::move(request)) == 0) {
        std::fwprintf(stderr, L"the copy was refused\n");
        return 0;
    }
    while (manager.TakeOperationResults().empty()) WaitForSingleObject(changed.Get(), INFINITE);
    const double elapsed = NowMs() - start;
    const quorl::ops::OpStatus status = manager.GetStatus();
    manager.Stop();
    if (status.phase != quorl::ops::kPhaseFinished) {
        std::fwprintf(stderr, L"engine copy failed: %ls\n", status.message.c_str());
    }
    return elapsed;
}

double BareSmallCopy(const std::wstring& folder, const std::wstring& dest) {
    CreateDirectoryW(dest.c_str(), nullptr);
    const double start = NowMs();
    for (int i = 0; i < kSmallFiles; ++i) {
        const std::wstring name = L"\\f" + std::to_wstring(i) + L".bin";
        if (!CopyFileW((folder + name).c_str(), (dest + name).c_str(), TRUE)) {
            std::fwprintf(stderr, L"CopyFileW failed: %lu\n", GetLastError());
            break;
        }
    }
    return NowMs() - start;
}

double BareLargeCopy(const std::wstring& source, const std::wstring& target) {
    const double start = NowMs();
    {
        const quorl::common::UniqueFile in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        const quorl::common::UniqueFile out(
            CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        std::vector<char> buffer(kChunk);
        for (;;) {
            DWORD read = 0;
            if (!ReadFile(in.Get(), buffer.data(), kChunk, &read, nullptr) || read == 0) break;
            DWORD written = 0;
            if (!WriteFile(out.Get(), buffer.data(), read, &written, nullptr)) break;
        }
        // The engine's copy flushes its target too.
        FlushFileBuffers(out.Get());
    }
    return NowMs() - start;
}

void Print(const char* label, const Timing& timing) {
    std::printf("  %-34s median %9.1f ms  fastest %9.1f ms\n", label, timing.median_ms, timing.min_ms);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring root;
    if (argc > 1) {
        root = argv[1];
    } else {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"quorl-copy-bench";
    }
    const int smallRounds = argc > 2 ? _wtoi(argv[2]) : 3;
    const int largeRounds = argc > 3 ? _wtoi(argv[3]) : 1;
    RemoveTree(root);
    std::filesystem::create_directories(root + L"\\src\\small");
    std::filesystem::create_directories(root + L"\\dst");

    std::vector<char> bytes(kChunk);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 131 + 7);
    for (int i = 0; i < kSmallFiles; ++i) {
        WriteBytes(root + L"\\src\\small\\f" + std::to_wstring(i) + L".bin",
                   std::vector<char>(bytes.begin(), bytes.begin() + kSmallBytes), kSmallBytes);
    }
    WriteBytes(root + L"\\src\\big.bin", bytes, kLargeBytes);

    std::printf("copy_engine_bench: %d files of %lu bytes, one file of %llu bytes; system CopyFile2 %s\n",
                kSmallFiles, static_cast<unsigned long>(kSmallBytes), static_cast<unsigned long long>(kLargeBytes),
                quorl::ops::SystemCopyFile2() != nullptr ? "bound" : "not exported");
    uint64_t seq = 1;
    for (const bool forced : {false, true}) {
        SetEnvironmentVariableW(L"QUORL_TEST_COPY_FALLBACK", forced ? L"1" : nullptr);
        std::vector<double> engineSmall, bareSmall, engineLarge, bareLarge;
        for (int round = 0; round < smallRounds; ++round) {
            const std::wstring dest = root + L"\\dst";
            // Alternating which goes first spreads the cache's warm-up over both.
            if (round % 2 == 0) {
                engineSmall.push_back(EngineCopy(root + L"\\src\\small", dest, seq++));
                bareSmall.push_back(BareSmallCopy(root + L"\\src\\small", dest + L"\\bare"));
            } else {
                bareSmall.push_back(BareSmallCopy(root + L"\\src\\small", dest + L"\\bare"));
                engineSmall.push_back(EngineCopy(root + L"\\src\\small", dest, seq++));
            }
            RemoveTree(dest + L"\\small");
            RemoveTree(dest + L"\\bare");
        }
        for (int round = 0; round < largeRounds; ++round) {
            const std::wstring dest = root + L"\\dst";
            bareLarge.push_back(BareLargeCopy(root + L"\\src\\big.bin", dest + L"\\bare.bin"));
            engineLarge.push_back(EngineCopy(root + L"\\src\\big.bin", dest, seq++));
            RemoveTree(dest + L"\\bare.bin");
            RemoveTree(dest + L"\\big.bin");
        }
        std::printf("%s:\n", forced ? "own copy forced (QUORL_TEST_COPY_FALLBACK=1)" : "system copy where present");
        const Timing es = Summary(engineSmall), bs = Summary(bareSmall), el = Summary(engineLarge),
                     bl = Summary(bareLarge);
        Print("engine, 10,000 small files", es);
        Print("bare CopyFileW loop", bs);
        Print("engine, 1 GiB file", el);
        Print("bare 1 MiB ReadFile/WriteFile", bl);
        std::printf("  ratio small files %.2f (goal 1.5), large file %.2f (goal 1.05), by medians\n",
                    es.median_ms / bs.median_ms, el.median_ms / bl.median_ms);
    }
    RemoveTree(root);
    return 0;
}
