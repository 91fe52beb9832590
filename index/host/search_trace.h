#pragma once

// The search trace: one line per query, index change, merge and shutdown step for whoever studies
// where the index host's time goes. The file is named by the environment variable
// QUORL_SEARCH_TRACE; without it each event costs one check of a once-read value. The engine includes
// this header, so it declares the routine and nothing else of the host.

#include <cstdint>
#include <string_view>

namespace quorl::index {

// Appends one line with a performance-counter stamp, the process id, the event's ASCII name, the
// number and the text to the trace file. Any thread may call it; it never fails visibly. The
// variable is read on the first call of the process: setting it later changes nothing.
void TraceSearchEvent(const char* event, uint64_t number, std::wstring_view text) noexcept;

}  // namespace quorl::index
