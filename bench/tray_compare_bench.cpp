// The staging tray's byte comparison of two equal large files: CompareFileContents as the compare
// thread runs it (blocks of 1 MiB, its cancel flag read before every block) against a bare loop
// that reads both files in 1 MiB blocks with ReadFile and compares them with memcmp, over the same
// files, the two taking turns. Run by hand under Wine; prints medians and their ratio and never
// fails on speed. The files are made in the temporary folder (or the folder given second) and
// deleted at the end.
//
//   tray_compare_bench [size in MiB, default 1024] [folder]

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/file_tools/tray_compare_job.h"
#include "bench/bench_clock.h"
#include "common/unique_handle.h"

namespace {

constexpr DWORD kBlock = 1024 * 1024;
constexpr int kRounds = 15;

quorl::common::UniqueFile OpenRead(const std::wstring& path) {
    return quorl::common::UniqueFile(CreateFileW(path.c_str(), GENERIC_READ,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
}

// Writes `mib` blocks of the same pseudo-random bytes to both paths.
bool MakeEqualFiles(const std::wstring& left, const std::wstring& right, uint64_t mib) {
    std::vector<uint8_t> block(kBlock);
    uint64_t seed = 0x9E3779B97F4A7C15ULL;
    for (const std::wstring* path : {&left, &right}) {
        quorl::common::UniqueFile file(
            CreateFileW(path->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        uint64_t state = seed;
        for (uint64_t i = 0; i < mib; ++i) {
            for (size_t j = 0; j < block.size(); j += 8) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                std::memcpy(block.data() + j, &state, 8);
            }
            DWORD written = 0;
            if (!WriteFile(file.Get(), block.data(), kBlock, &written, nullptr) || written != kBlock) return false;
        }
    }
    return true;
}

bool FillBlock(HANDLE file, uint8_t* block, DWORD& filled) {
    filled = 0;
    while (filled < kBlock) {
        DWORD read = 0;
        if (!ReadFile(file, block + filled, kBlock - filled, &read, nullptr)) return false;
        if (read == 0) break;
        filled += read;
    }
    return true;
}

// The least that any comparison of the two files must do.
int32_t BareCompare(const std::wstring& left, const std::wstring& right) {
    const quorl::common::UniqueFile a = OpenRead(left);
    const quorl::common::UniqueFile b = OpenRead(right);
    if (!a || !b) return quorl::kTrayCompareFailed;
    std::vector<uint8_t> x(kBlock);
    std::vector<uint8_t> y(kBlock);
    while (true) {
        DWORD fa = 0;
        DWORD fb = 0;
        if (!FillBlock(a.Get(), x.data(), fa) || !FillBlock(b.Get(), y.data(), fb)) return quorl::kTrayCompareFailed;
        if (fa != fb || std::memcmp(x.data(), y.data(), fa) != 0) return quorl::kTrayCompareDifferent;
        if (fa < kBlock) return quorl::kTrayCompareIdentical;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const uint64_t mib = argc > 1 ? std::wcstoull(argv[1], nullptr, 10) : 1024;
    std::wstring folder;
    if (argc > 2) {
        folder = argv[2];
    } else {
        wchar_t temp[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, temp);
        folder = temp;
    }
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    const std::wstring left = folder + L"quorl-tray-compare-left.bin";
    const std::wstring right = folder + L"quorl-tray-compare-right.bin";
    if (mib == 0 || !MakeEqualFiles(left, right, mib)) {
        std::printf("could not write two files of %llu MiB in %ls\n", static_cast<unsigned long long>(mib),
                    folder.c_str());
        DeleteFileW(left.c_str());
        DeleteFileW(right.c_str());
        return 1;
    }

    // One pass of each first, so that both read the files from the same cache state.
    const std::atomic<bool> cancel{false};
    bool verdicts_ok = quorl::CompareFileContents(left, right, cancel) == quorl::kTrayCompareIdentical &&
                       BareCompare(left, right) == quorl::kTrayCompareIdentical;
    std::vector<double> tray;
    std::vector<double> bare;
    for (int round = 0; round < kRounds; ++round) {
        double start = quorl::bench::NowMs();
        verdicts_ok &= quorl::CompareFileContents(left, right, cancel) == quorl::kTrayCompareIdentical;
        tray.push_back(quorl::bench::NowMs() - start);
        start = quorl::bench::NowMs();
        verdicts_ok &= BareCompare(left, right) == quorl::kTrayCompareIdentical;
        bare.push_back(quorl::bench::NowMs() - start);
    }
    DeleteFileW(left.c_str());
    DeleteFileW(right.c_str());

    const quorl::bench::Timing t = quorl::bench::Summary(tray);
    const quorl::bench::Timing b = quorl::bench::Summary(bare);
    std::printf("Two equal files of %llu MiB, %d alternating rounds\n", static_cast<unsigned long long>(mib), kRounds);
    std::printf("  tray compare (cancel checks) median %.1f ms  fastest %.1f ms\n", t.median_ms, t.min_ms);
    std::printf("  bare ReadFile + memcmp       median %.1f ms  fastest %.1f ms\n", b.median_ms, b.min_ms);
    std::printf("  ratio of medians %.3f (goal at most 1.05)\n", b.median_ms > 0 ? t.median_ms / b.median_ms : 0.0);
    std::printf("  verdicts %s\n", verdicts_ok ? "identical as expected" : "WRONG");
    return verdicts_ok ? 0 : 1;
}
