// What logging a context menu's timing line costs the UI thread: TimingLog::Push of one
// ctx_menu line, against a bare push of the same line onto a std::deque under a std::mutex (kept
// at the same 128 lines, so that both queues stay as large), in the same run. The goal is at most
// twice the bare push, both while the log's writer thread writes to disk and while it is held up
// as by a disk that does not answer (the writer hook of the tests), when every push also drops
// the oldest line.
//
// Each round times 64 pushes between two performance-counter readings, 2,000 batches per case, with
// the lines formatted beforehand (formatting is not part of the push); the cases rotate their
// order from round to round. Printed: the median and the 99th percentile per push of each case and
// the ratio of each log case's median to the bare push's. Run by hand under Wine; it never fails
// on speed.
//
// The program first measures the other half of the context-menu cost, a right click on 1,000
// selected rows up to the item menu's first shown picture against FluentMenu::Popup of the same
// prebuilt entries (bench/context_menu_open.cpp).

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/commands/ctx_menu_timing.h"
#include "app/commands/timing_log.h"
#include "bench/context_menu_open.h"
#include "common/unique_handle.h"

namespace {

constexpr int kBatch = 64;
constexpr int kBatches = 2000;
constexpr int kRounds = 7;

double g_ticksPerNs = 0;

int64_t Ticks() {
    LARGE_INTEGER value;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

// The line of a menu of 1,000 selected text files with a few refreshes.
std::string SampleLine() {
    quorl::CtxMenuOpenRecord record;
    record.key = L".txt";
    record.inputToOpen = 14;
    record.rowsOpen = 19;
    record.seeded = true;
    record.liveAfterOpen = 212;
    record.refreshes = 3;
    record.grew = 2;
    record.trace = "120:21 212:24 380:24";
    record.rowsFinal = 24;
    return quorl::FormatCtxMenuLine(record, GetTickCount64());
}

// The bare queue the log is measured against.
struct BareQueue {
    std::mutex mutex;
    std::deque<std::string> lines;

    void Push(std::string line) {
        std::lock_guard lock(mutex);
        if (lines.size() >= quorl::kTimingLogQueueLimit) lines.pop_front();
        lines.push_back(std::move(line));
    }
};

// Holds the log's writer on its first line until released.
struct HeldWriter {
    quorl::common::UniqueKernelHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    quorl::common::UniqueKernelHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> armed{false};

    static void Hook(void* context) {
        auto* held = static_cast<HeldWriter*>(context);
        if (!held->armed.exchange(false)) return;
        SetEvent(held->entered.Get());
        WaitForSingleObject(held->release.Get(), INFINITE);
    }
};

// Per-push nanoseconds of each batch of pushes of prepared lines.
template <typename PushLine>
void TimeBatches(const std::string& line, PushLine&& push, std::vector<double>& samples) {
    std::vector<std::string> prepared(kBatch * kBatches, line);
    size_t next = 0;
    for (int b = 0; b < kBatches; ++b) {
        const int64_t start = Ticks();
        for (int i = 0; i < kBatch; ++i) push(std::move(prepared[next++]));
        const int64_t end = Ticks();
        samples.push_back(static_cast<double>(end - start) / g_ticksPerNs / kBatch);
    }
}

struct Summary {
    double median = 0;
    double p99 = 0;
};

Summary Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {samples[samples.size() / 2], samples[samples.size() * 99 / 100]};
}

void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    quorl::common::UniqueFind find(FindFirstFileW((folder + L"\\*").c_str(), &data));
    if (find) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring child = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(find.Get(), &data));
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

int main() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    g_ticksPerNs = static_cast<double>(frequency.QuadPart) / 1e9;

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"quorl-context-menu-bench-" + std::to_wstring(GetCurrentProcessId());
    SetEnvironmentVariableW(L"QUORL_CTX_TIMING_DIR", folder.c_str());

    if (RunRightClickHalf() != 0) return 1;

    const std::string line = SampleLine();
    std::printf("line of %zu bytes, %d batches of %d pushes per case and round, %d rounds\n", line.size(), kBatches,
                kBatch, kRounds);

    std::vector<double> bare, writing, held;
    HeldWriter holder;
    quorl::TimingLog::SetWriterHookForTesting(&HeldWriter::Hook, &holder);
    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step < 3; ++step) {
            switch ((round + step) % 3) {
                case 0: {
                    BareQueue queue;
                    TimeBatches(line, [&](std::string l) { queue.Push(std::move(l)); }, bare);
                    break;
                }
                case 1: {
                    quorl::TimingLog log(L"ctx-menu-", L"QUORL_CTX_TIMING_DIR");
                    TimeBatches(line, [&](std::string l) { log.Push(std::move(l)); }, writing);
                    break;
                }
                default: {
                    ResetEvent(holder.entered.Get());
                    ResetEvent(holder.release.Get());
                    holder.armed = true;
                    quorl::TimingLog log(L"ctx-menu-", L"QUORL_CTX_TIMING_DIR");
                    log.Push(line);
                    WaitForSingleObject(holder.entered.Get(), INFINITE);
                    TimeBatches(line, [&](std::string l) { log.Push(std::move(l)); }, held);
                    SetEvent(holder.release.Get());
                    break;
                }
            }
        }
    }
    quorl::TimingLog::SetWriterHookForTesting(nullptr, nullptr);
    RemoveTree(folder);

    const Summary b = Summarise(bare);
    const Summary w = Summarise(writing);
    const Summary h = Summarise(held);
    std::printf("bare mutex and deque      median %7.1f ns  p99 %7.1f ns\n", b.median, b.p99);
    std::printf("TimingLog, writer writing median %7.1f ns  p99 %7.1f ns  %.2fx the bare push\n", w.median, w.p99,
                w.median / b.median);
    std::printf("TimingLog, writer held    median %7.1f ns  p99 %7.1f ns  %.2fx the bare push\n", h.median, h.p99,
                h.median / b.median);
    std::printf("goal: at most 2x the bare push in both cases\n");
    return 0;
}
