/*
 * Applies tag jobs to the catalog so that a job delivered twice takes effect once.
 * ApplyShellTagJobs walks a batch and gathers toasts and failures. For each job whose tag exists,
 * JobLedger::Apply has Admit check the id, switches the tag on or off through the catalog and
 * records the outcome with MarkApplied.
 */
#include "app/places/shell_tag_ledger.h"

#include <cstring>

#include "app/places/places_catalog.h"

namespace quorl::app::shell_tags {

bool JobLedger::IdLess::operator()(const GUID& a, const GUID& b) const {
    return std::memcmp(&a, &b, sizeof(GUID)) < 0;
}

// Returns 0 for a refused job, 1 for a new one now entered, and 2 for a repeat, the only case that
// fills `stored` from the ledger.
int32_t JobLedger::Admit(const TagJob& job, uint64_t now, int32_t& stored) {
    stored = 0;
    if (!IsValidJob(job)) return 0;
    // The first test keeps the unsigned subtraction from wrapping; the second refuses a deadline
    // further off than a job may live.
    if (now >= job.deadline || job.deadline - now > kJobLifetimeMs) return 0;
    // Expired entries go before the limits are checked, so they take up no room. Dropping them
    // forgets nothing needed, as the same job sent again now fails the deadline test above.
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->second.job.deadline <= now) {
            total_cost_ -= it->second.cost;
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    const auto found = entries_.find(job.id);
    if (found != entries_.end()) {
        // An id reused with different contents is refused, not answered with the other job's
        // result.
        if (!(found->second.job == job)) return 0;
        stored = found->second.result;
        return 2;
    }
    const uint64_t cost = JobCost(job);
    if (entries_.size() >= kMaxLedgerEntries || total_cost_ + cost > kMaxLedgerBytes) return 0;
    // The result stays 0 until MarkApplied, so repeating a job whose change failed reports failure
    // and does not retry it.
    entries_.emplace(job.id, Entry{job, 0, cost});
    total_cost_ += cost;
    return 1;
}

void JobLedger::MarkApplied(const TagJob& job, int32_t result) {
    const auto found = entries_.find(job.id);
    if (found != entries_.end() && found->second.job == job) found->second.result = result;
}

int32_t JobLedger::Apply(PlacesCatalog& catalog, const TagJob& job,
                         const std::function<void(std::vector<TagAdsUpdate>&&)>& on_updates, uint64_t now,
                         bool& adding, bool& repeated) {
    adding = false;
    repeated = false;
    const std::wstring id = catalog.ResolveTagId(job.tag_id);
    if (id.empty() || catalog.FindTag(id) == nullptr || catalog.load_failed) return 0;
    int32_t stored = 0;
    const int32_t admitted = Admit(job, now, stored);
    if (admitted == 2) {
        repeated = true;
        return stored;
    }
    if (admitted == 0) return 0;
    // Coverage 2 removes the tag and other values add it; being a toggle, a job run twice would
    // undo itself, hence the ledger.
    adding = catalog.TagCoverage(id, job.paths) != 2;
    std::vector<TagAdsUpdate> updates;
    if (!catalog.ApplyTagById(id, job.paths, adding, &updates)) return 0;
    MarkApplied(job, 1);
    if (on_updates) on_updates(std::move(updates));
    return 1;
}

JobLedger& ProcessJobLedger() {
    static JobLedger ledger;
    return ledger;
}

AppliedShellTagJobs ApplyShellTagJobs(PlacesCatalog& catalog, JobLedger& ledger, std::vector<TagJob> jobs,
                                      int32_t failures, bool shell_tag_menu,
                                      const std::function<void(std::vector<TagAdsUpdate>&&)>& on_updates,
                                      uint64_t now) {
    AppliedShellTagJobs out;
    out.failures = failures;
    for (const TagJob& job : jobs) {
        const std::wstring id = catalog.ResolveTagId(job.tag_id);
        const TagEntry* tag = id.empty() ? nullptr : catalog.FindTag(id);
        if (tag == nullptr || !shell_tag_menu) {
            out.failures += 1;
            continue;
        }
        // Copied because Apply changes the catalog before the toast needs the name.
        const std::wstring name = tag->name;
        bool adding = false;
        bool repeated = false;
        const int32_t result = ledger.Apply(catalog, job, on_updates, now, adding, repeated);
        // A repeat of a successful job adds neither a toast nor a failure.
        if (result == 1 && !repeated) {
            out.toasts.push_back({name, adding, static_cast<int32_t>(job.paths.size())});
        } else if (result == 0) {
            out.failures += 1;
        }
    }
    return out;
}

}  // namespace quorl::app::shell_tags
