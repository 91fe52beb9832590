// Runs long seeded-mutation passes over one of the engine's readers, by hand:
//
//     index_engine_fuzz INPUT [--seed N] [--rounds N] [--seconds S] [--round R]
//                             [--seed-file PATH] [--save-seed PATH]
//
// Each round draws its mutations from a generator seeded with the seed and the round number, so
// `--seed N --round R` replays one round alone. A failure prints both and exits with 1; a crash
// prints them before the process dies. The tests run short passes of the same kind; this program
// is for hours, and also builds natively with the address and undefined-behaviour sanitizers
// (scripts/fuzz_native.sh).

#include "tests/index/engine/fuzz/fuzz_harness.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <string>

#ifdef _WIN32
#include <windows.h>
#elif defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
#else
#include <csignal>
#endif

namespace {

// Replaces the global allocation functions so that request sizes can be watched, keeps a table of
// named inputs, and drives one chosen input through numbered rounds. RunFuzz reads the flags,
// makes the target and lets it prepare its seed, then either writes that seed to a file or loops
// over the rounds. The allocation peak belongs to the whole process: an AllocationWatch clears it,
// operator new raises it while a watch lives, and the watch reports it. The crash hook runs
// outside the loop's scope, so what it prints is kept in globals set before each round starts.
std::atomic<int> g_watches{0};
std::atomic<size_t> g_largest{0};

// Raises the peak by compare-exchange: a failed exchange reloads seen, so the loop ends once this
// size is stored or another thread has stored one at least as large. With 100 recorded, a request
// of 64 changes nothing and one of 4096 replaces it. It runs inside operator new, so it must not
// allocate.
void NoteAllocation(size_t size) {
    if (g_watches.load(std::memory_order_relaxed) == 0) return;
    size_t seen = g_largest.load(std::memory_order_relaxed);
    while (size > seen && !g_largest.compare_exchange_weak(seen, size)) {
    }
}

}  // namespace

// The replacement pair allocates with malloc and frees with free; GCC, seeing only the inlined
// free, would take it for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // Noted before malloc, so a huge request counts even if it then fails. Array new reaches this
    // function too through its default form.
    NoteAllocation(size);
    // malloc(0) may return null without having failed, while operator new must return a usable
    // pointer, so zero becomes one.
    if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, size_t) noexcept { std::free(memory); }
#pragma GCC diagnostic pop

namespace quorl::index::fuzz {

namespace {

// The description is held by pointer and must outlive the table; the registrations pass string
// literals.
struct FuzzEntry {
    const char* about;
    FuzzFactory make;
};

// Built on first use, because registrations in other source files may run before this file's own
// globals are constructed.
std::map<std::string, FuzzEntry>& Inputs() {
    static std::map<std::string, FuzzEntry> inputs;
    return inputs;
}

// What a crash report names: the round under way.
const char* g_input = "";
uint64_t g_seed = 0;
std::atomic<uint64_t> g_round{0};

void PrintCrashedRound() {
    std::fprintf(stderr, "[fuzz] crashed in input %s, seed %llu, round %llu\n", g_input,
                 static_cast<unsigned long long>(g_seed), static_cast<unsigned long long>(g_round.load()));
    std::fflush(stderr);
}

#ifdef _WIN32
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS*) {
    PrintCrashedRound();
    // Passes the exception on, so the process still dies in the system's usual way.
    return EXCEPTION_CONTINUE_SEARCH;
}
void NoteCrashes() { SetUnhandledExceptionFilter(OnUnhandledException); }
#elif defined(__SANITIZE_ADDRESS__)
// The sanitizer has its own fault handlers; its death callback adds the line without replacing
// them.
void NoteCrashes() { __sanitizer_set_death_callback(PrintCrashedRound); }
#else
extern "C" void OnFatalSignal(int signal) {
    PrintCrashedRound();
    // Without the reset, the raised signal would enter this handler again instead of ending the
    // process with its original signal.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
void NoteCrashes() {
    std::signal(SIGSEGV, OnFatalSignal);
    // An uncaught exception and a failed assert both end in abort, so they are reported here too.
    std::signal(SIGABRT, OnFatalSignal);
}
#endif

// Each step can be undone modulo 2^64, so different inputs give different results while close
// inputs end up far apart.
uint64_t SplitMix(uint64_t value) {
    value += 0x9E3779B97F4A7C15ull;
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

// For one seed, no two rounds share a generator seed. The seed is mixed before the xor: with a
// plain xor, seed 1 round 2 and seed 2 round 1 would both become 3.
uint64_t RoundSeed(uint64_t seed, uint64_t round) { return SplitMix(SplitMix(seed) ^ round); }

int Usage() {
    std::fprintf(stderr,
                 "usage: index_engine_fuzz INPUT [--seed N] [--rounds N] [--seconds S] [--round R]\n"
                 "                         [--seed-file PATH] [--save-seed PATH]\n"
                 "  --rounds and --seconds end the pass at whichever comes first (default 10000 rounds);\n"
                 "  --round runs that one round of the seed; --save-seed writes the good input and exits.\n"
                 "inputs:\n");
    for (const auto& [name, entry] : Inputs()) std::fprintf(stderr, "  %-9s %s\n", name.c_str(), entry.about);
    return 2;
}

// Base 0 reads "0x10" as 16 and "010" as 8. The end pointer must have moved and rest on the
// terminator, so an empty text and "12k" are refused.
bool ParseNumber(const char* text, uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 0);
    return end != text && *end == '\0';
}

}  // namespace

FuzzRegistration::FuzzRegistration(const char* name, const char* about, FuzzFactory make) {
    // A second registration under the same name replaces the first.
    Inputs()[name] = {about, make};
}

AllocationWatch::AllocationWatch() {
    // The peak is shared, so a watch made while another lives clears what the first has seen; hold
    // one at a time.
    g_largest = 0;
    ++g_watches;
}

AllocationWatch::~AllocationWatch() { --g_watches; }

// The largest single request, not a sum: three requests of 1000 bytes give 1000.
size_t AllocationWatch::Largest() const { return g_largest.load(); }

int RunFuzz(int argc, char** argv) {
    if (argc < 2) return Usage();
    const auto found = Inputs().find(argv[1]);
    if (found == Inputs().end()) return Usage();
    uint64_t seed = 1, rounds = 10000, seconds = 0, only_round = 0;
    bool one_round = false, rounds_given = false;
    FuzzOptions options;
    std::string save_seed;
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (flag == "--seed-file") {
            options.seed_file = value;
        } else if (flag == "--save-seed") {
            save_seed = value;
        } else {
            uint64_t number = 0;
            if (!ParseNumber(value, number)) return Usage();
            if (flag == "--seed") {
                seed = number;
            } else if (flag == "--rounds") {
                rounds = number;
                rounds_given = true;
            } else if (flag == "--seconds") {
                seconds = number;
            } else if (flag == "--round") {
                only_round = number;
                one_round = true;
            } else {
                return Usage();
            }
        }
    }
    // --seconds alone lifts the default of 10000 rounds, so that only the clock ends the pass.
    if (seconds != 0 && !rounds_given) rounds = UINT64_MAX;

    std::unique_ptr<FuzzTarget> target = found->second.make();
    std::string error;
    if (!target->Prepare(options, error)) {
        std::fprintf(stderr, "[fuzz] %s: no seed: %s\n", argv[1], error.c_str());
        return 2;
    }
    if (!save_seed.empty()) {
        const std::string bytes = target->SeedBytes();
        std::ofstream out(save_seed, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // write may only fill the stream's buffer, so success is known after the flush. A file
        // that could not be opened is caught here as well.
        if (!out.flush()) {
            std::fprintf(stderr, "[fuzz] cannot write %s\n", save_seed.c_str());
            return 2;
        }
        std::printf("[fuzz] %s: wrote %zu seed bytes to %s\n", argv[1], bytes.size(), save_seed.c_str());
        return 0;
    }

    g_input = argv[1];
    g_seed = seed;
    NoteCrashes();
    const auto start = std::chrono::steady_clock::now();
    const auto elapsed = [&start] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    uint64_t done = 0, accepted = 0;
    const uint64_t first = one_round ? only_round : 0;
    // --round 7 gives the range 7 to 8, end excluded, whatever --rounds says.
    const uint64_t last = one_round ? only_round + 1 : rounds;
    std::printf("[fuzz] %s: seed %llu\n", argv[1], static_cast<unsigned long long>(seed));
    std::fflush(stdout);
    for (uint64_t round = first; round < last; ++round) {
        // The clock is read on multiples of 16 only: if the time runs out during round 17, the
        // rounds up to 31 still run. A single replayed round ignores the limit.
        if (!one_round && seconds != 0 && (round & 15) == 0 && elapsed() >= static_cast<double>(seconds)) break;
        // Stored before the work, so a crash names the round under way and not the last one
        // finished.
        g_round = round;
        std::mt19937_64 random(RoundSeed(seed, round));
        bool took = false;
        const std::string failure = target->Round(random, took);
        ++done;
        if (took) ++accepted;
        // A refused input is no failure; only a broken rule returns text.
        if (!failure.empty()) {
            std::printf("[fuzz] FAILED: input %s, seed %llu, round %llu: %s\n"
                        "[fuzz] replay: index_engine_fuzz %s --seed %llu --round %llu\n",
                        argv[1], static_cast<unsigned long long>(seed), static_cast<unsigned long long>(round),
                        failure.c_str(), argv[1], static_cast<unsigned long long>(seed),
                        static_cast<unsigned long long>(round));
            return 1;
        }
    }
    std::printf("[fuzz] %s: seed %llu, %llu rounds in %.1f s, %llu read, %llu refused, no fault\n", argv[1],
                static_cast<unsigned long long>(seed), static_cast<unsigned long long>(done), elapsed(),
                static_cast<unsigned long long>(accepted), static_cast<unsigned long long>(done - accepted));
    return 0;
}

}  // namespace quorl::index::fuzz

int main(int argc, char** argv) { return quorl::index::fuzz::RunFuzz(argc, argv); }
