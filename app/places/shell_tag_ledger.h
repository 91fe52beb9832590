#pragma once

// The UI thread's record of the tag-verb jobs it has applied, and the step that applies the jobs
// the verb server queued. A job reaches the ledger once; the ledger keeps it until its deadline so
// that the same job handed over twice is applied once, and bounds what Explorer can make it hold.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/places/shell_tag_server.h"
#include "app/places/tag_stream.h"

namespace quorl::app {
class PlacesCatalog;
}

namespace quorl::app::shell_tags {

inline constexpr size_t kMaxLedgerEntries = 256;
inline constexpr uint64_t kMaxLedgerBytes = 0x1000000;

class JobLedger {
public:
    // 1 when the job is (or was already) applied, 0 otherwise; `adding` tells which way it went,
    // `repeated` that the job had been admitted before.
    int32_t Apply(PlacesCatalog& catalog, const TagJob& job,
                  const std::function<void(std::vector<TagAdsUpdate>&&)>& on_updates, uint64_t now, bool& adding,
                  bool& repeated);
    // 1 admitted, 2 the same job was admitted before (`stored` its result), 0 refused.
    int32_t Admit(const TagJob& job, uint64_t now, int32_t& stored);
    // Stores the result in the job's entry when the entry holds an equal job.
    void MarkApplied(const TagJob& job, int32_t result);

    size_t size() const { return entries_.size(); }
    uint64_t total_cost() const { return total_cost_; }

private:
    struct Entry {
        TagJob job;
        int32_t result = 0;
        uint64_t cost = 0;
    };
    // The 16 bytes of the id compared as unsigned bytes, first byte first.
    struct IdLess {
        bool operator()(const GUID& a, const GUID& b) const;
    };

    std::map<GUID, Entry, IdLess> entries_;
    uint64_t total_cost_ = 0;
};

// The process's one ledger; UI thread only.
JobLedger& ProcessJobLedger();

// A confirmation to show for one applied job: the tag's name, the direction and the job's count.
struct AppliedTagToast {
    std::wstring tag_name;
    bool adding = false;
    int32_t count = 0;
};

// What one tick's jobs came to: one confirmation per applied job and the number of failures,
// which the caller reports in one message.
struct AppliedShellTagJobs {
    std::vector<AppliedTagToast> toasts;
    int32_t failures = 0;
};

// Applies the jobs in order through the ledger; `failures` starts with the server's count. A job
// whose tag is gone, with the setting off, or that the ledger refuses counts as a failure.
AppliedShellTagJobs ApplyShellTagJobs(PlacesCatalog& catalog, JobLedger& ledger, std::vector<TagJob> jobs,
                                      int32_t failures, bool shell_tag_menu,
                                      const std::function<void(std::vector<TagAdsUpdate>&&)>& on_updates,
                                      uint64_t now);

}  // namespace quorl::app::shell_tags
