#include "index/host/stress_data.h"

#include <string>

namespace quorl::index {

void AddStressData(const AddIndexEntry& add) {
    const std::wstring folder = std::wstring(kStressFolder) + L"\\";
    add(folder + L".codex", L".codex", true, 0, 0);
    for (uint32_t n = 0; n < kStressFileCount; ++n) {
        const std::wstring name = L"stress-item-" + std::to_wstring(n) + L".txt";
        // A time this small lies before 1970; the engine stores it as no time at all.
        add(folder + name, name, false, uint64_t{n} * kStressSizeStep, n);
    }
}

}  // namespace quorl::index
