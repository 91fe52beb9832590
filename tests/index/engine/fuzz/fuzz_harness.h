#pragma once

// The fuzz program's frame: each input (a reader and a seed of good bytes) registers a target; the
// main runs seeded rounds of one, each round with a generator of its own, so that the seed and the
// round number of any failure replay it exactly.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

namespace quorl::index::fuzz {

struct FuzzOptions {
    // A file holding the good bytes, for an input whose seed cannot be made where the program runs.
    std::string seed_file;
};

class FuzzTarget {
public:
    virtual ~FuzzTarget() = default;
    // Makes the good input; false with `error` set when it cannot.
    virtual bool Prepare(const FuzzOptions& options, std::string& error) = 0;
    // The good input's bytes, for --save-seed.
    virtual std::string SeedBytes() const = 0;
    // Reads one mutation of the good input. Returns what went wrong, empty when the reader kept its
    // rules; `accepted` says whether the reader took the bytes (rather than failing with its error).
    virtual std::string Round(std::mt19937_64& random, bool& accepted) = 0;
};

using FuzzFactory = std::unique_ptr<FuzzTarget> (*)();

// Declared at namespace scope in an input's source: adds the input under `name`.
struct FuzzRegistration {
    FuzzRegistration(const char* name, const char* about, FuzzFactory make);
};

// The largest single allocation made while a watch is open on any thread; a round that reads
// an on-disk count must not size a buffer beyond the bytes it was given.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    size_t Largest() const;
};

}  // namespace quorl::index::fuzz
