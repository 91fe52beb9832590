#pragma once

// What the seeded mutation passes over a whole volume scan share: the scanning thread's largest
// allocation, the failure events the scans leave in the runtime log, and the checks a volume built
// from whatever the device answered must pass.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "index/engine/engine.h"
#include "tests/support/temp_dir.h"

namespace quorl::index::test_volume_mutation {

// Notes the largest allocation the calling thread makes while the watch lives; the allocations of
// other threads (the log's writer) are left alone.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    size_t Largest() const;
};

// One failure event of a scan as the log holds it.
struct ScanFailure {
    std::string event;
    uint64_t drive = 0;
    uint64_t phase = 0;
    uint64_t records = 0;
    uint64_t error = 0;
    uint64_t occurrences = 0;  // how many times the failure was recorded since the last look
};

// A runtime log of its own while it lives. The log writes a failure that recurs with the same
// error only once, and keeps its latest occurrence and count in the critical file, so failures are
// read from there: the entries whose count went up since the last look.
class ScanFailureLog {
public:
    ScanFailureLog();
    ~ScanFailureLog();
    ScanFailureLog(const ScanFailureLog&) = delete;
    ScanFailureLog& operator=(const ScanFailureLog&) = delete;

    // The scan failures recorded since the last call, each at its latest occurrence; false when
    // the log could not be flushed.
    bool TakeFailures(std::vector<ScanFailure>& failures);

private:
    quorl::test::TempDir dir_;
    std::map<std::pair<std::string, uint64_t>, uint64_t> counts_;  // by event and error
};

// The nodes a scan that succeeded must have built below the volume node, by file reference:
// every reference of `required` has a node; every node's reference is a key of `names` and its
// name one of the names given there; a node is a folder only when its reference is among
// `any_folder`, and each reference of `all_folder` has a folder node.
struct ExpectedTree {
    std::set<uint64_t> required;
    std::map<uint64_t, std::set<std::wstring>> names;
    std::set<uint64_t> any_folder;
    std::set<uint64_t> all_folder;
    bool without_details = false;  // every size and time is 0
};

// Checks the one volume a scan appended: its node count, the indexed count and the reference pairs
// against the build tables, the volume node first, every other node below an earlier one, and the
// nodes against `expected`. Empty when all holds, else what did not.
std::string CheckBuiltVolume(const Engine& engine, wchar_t drive, uint64_t root_reference,
                             const ExpectedTree& expected);

// Whether the tree builder keeps a record of this name out of the index: the engine's own files.
bool IsEngineFileName(const std::wstring& name);

}  // namespace quorl::index::test_volume_mutation
