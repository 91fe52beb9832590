#pragma once

// The search trace: one line per query, index change and merge event for whoever studies the
// index's timing. Its file is opened by the index host, which does not exist yet, so until then the
// trace writes nothing and its callers cost a call.

#include <cstdint>
#include <string_view>

namespace quorl::index {

inline void TraceSearchEvent(const char* /*event*/, uint64_t /*number*/, std::wstring_view /*text*/) noexcept {}

}  // namespace quorl::index
