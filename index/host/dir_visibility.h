#pragma once

// Which folders one client of the index host may see. The host decides a folder with the client's
// token between two runs of a query and records the answer here; the query reads the answers while
// it runs, so reading never blocks and never asks the system.

#include <cstdint>
#include <unordered_map>

namespace quorl::index {

class DirVisibility {
public:
    // -1 while the client's access to the folder node is undecided, 0 when the client may not see
    // it, 1 when it may.
    int IsVisible(int32_t folder) const noexcept {
        const auto found = answers_.find(folder);
        if (found == answers_.end()) return -1;
        return found->second ? 1 : 0;
    }

    void SetVisible(int32_t folder, bool visible) { answers_[folder] = visible; }
    void Clear() noexcept { answers_.clear(); }
    bool Empty() const noexcept { return answers_.empty(); }

private:
    std::unordered_map<int32_t, bool> answers_;
};

}  // namespace quorl::index
