#pragma once

// One client's decided folders, kept between its queries. Only the search worker reads and writes
// it, so it has no lock.

#include <cstdint>
#include <unordered_map>

#include "index/host/dir_visibility.h"

namespace quorl::index {

// Answers older than this are dropped when the next query starts, so a change of rights is seen.
inline constexpr uint64_t kVisibilityCacheLifetimeMs = 600000;

class ClientVisibility final : public DirVisibility {
public:
    int IsVisible(int32_t folder) const noexcept override;

    void SetVisible(int32_t folder, bool visible) { answers_[folder] = visible; }
    void Clear() noexcept { answers_.clear(); }
    bool Empty() const noexcept { return answers_.empty(); }
    size_t Size() const noexcept { return answers_.size(); }

    // Called as a query starts, with the tick count: a cache never reset, or reset more than the
    // lifetime ago, is emptied and restarts its age now.
    void StartQuery(uint64_t nowMs);

    // Called with the node epoch of a query's result. Answers belong to the node ids of one epoch,
    // so another non-zero epoch empties the cache. False when answers of the older epoch were
    // dropped: the result was filtered with them and must be thrown away.
    bool AdoptEpoch(uint64_t epoch);

    uint64_t Epoch() const noexcept { return epoch_; }
    uint64_t ResetTime() const noexcept { return reset_time_; }

private:
    std::unordered_map<int32_t, bool> answers_;
    uint64_t epoch_ = 0;       // 0 = none yet
    uint64_t reset_time_ = 0;  // 0 = never
};

// A view for a last run that must not wait any longer: what is still undecided counts as hidden.
class KnownVisibleOnly final : public DirVisibility {
public:
    explicit KnownVisibleOnly(const DirVisibility& decided) : decided_(decided) {}
    int IsVisible(int32_t folder) const noexcept override { return decided_.IsVisible(folder) == 1 ? 1 : 0; }

private:
    const DirVisibility& decided_;
};

}  // namespace quorl::index
