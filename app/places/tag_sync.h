#pragma once

// The tag stream sync: the complete tag sets of changed files are recorded in the journal first,
// then written into the files' streams on a worker, at most 64 a drain; a write that failed stays
// in the journal for the next chain, and every drain reports its problems to the windows. All
// drains of the process take turns, so that the pools of two window groups never publish the
// pending writes over each other.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/places/tag_ads_failure.h"
#include "app/places/tag_stream.h"

namespace quorl::app {

// The most stream writes one drain makes; the rest are reported "pending" and the next drain follows.
inline constexpr size_t kTagAdsWritesPerDrain = 64;

// What the windows receive for each drain: a sequence number, only ever increasing over the process
// (the first report is 1), and the drain's failures. The handler owns the record.
struct TagAdsReport {
    uint64_t sequence = 0;
    std::vector<TagAdsFailure> failures;
};

// The next report sequence number of the process.
uint64_t NextTagAdsReportSequence();

// Shared by the drains of one chain, kept alive by the jobs that reference it.
struct DrainState {
    // The writes that failed in this chain by path key; the chain does not try them again.
    std::map<std::wstring, TagAdsFailure> failed;
    // Runs a job on a worker.
    std::function<void(std::function<void()>)> post;
    // Receives the report of each drain, also an empty one.
    std::function<void(std::vector<TagAdsFailure>)> done;
};

// Starts a chain: a new DrainState and its first drain with the updates. No updates resumes
// whatever the journal still holds.
void StartDrain(std::vector<TagAdsUpdate> updates, std::function<void(std::function<void()>)> post,
                std::function<void(std::vector<TagAdsFailure>)> done);

// Hands one drain of the chain to its post function. The drain reports through `done`, and when it
// left writes "pending", schedules the next drain without updates.
void ScheduleDrain(const std::shared_ptr<DrainState>& state, std::vector<TagAdsUpdate> updates);

// One drain: merges the updates into the journal, writes it, writes up to 64 streams that `failed`
// does not list, writes the journal again with what is left and reports. Returns the paths that
// got a failure in this drain. A write refused because the volume keeps no named streams is final:
// its entry leaves the journal and it is reported once. Drains of the whole process run one at a
// time.
std::vector<std::wstring> DrainTagAds(const std::vector<TagAdsUpdate>& updates, std::vector<TagAdsFailure>& failures,
                                      std::map<std::wstring, TagAdsFailure>& failed);

// Adds a failure of the path to the drain's lists and returns it. An error of 0 is stored as
// ERROR_GEN_FAILURE; for "stream-write", no_stream_support says whether the path's volume was found
// and lacks FILE_NAMED_STREAMS (asked through the volume reader of the stream code).
const TagAdsFailure& RecordTagAdsFailure(std::vector<TagAdsFailure>& failures, std::vector<std::wstring>& paths,
                                         const std::wstring& path, uint32_t kind, uint32_t error);

// The stream writer the drains use from now on; empty restores WriteTagStream. For tests that count
// a drain's writes where no volume keeps streams.
using TagStreamWriter = std::function<bool(const std::wstring& path, const std::vector<TagStreamRecord>& records)>;
void SetTagStreamWriterForTesting(TagStreamWriter writer);

}  // namespace quorl::app
