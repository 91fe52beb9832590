#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

// Files larger than this are refused on reading and never produced on writing, so a damaged or
// foreign file cannot exhaust memory.
inline constexpr uint64_t kMaxTextFileBytes = 64ull * 1024 * 1024;

// Reads a whole UTF-8 text file (a byte-order mark is accepted). On false the out text is empty.
bool ReadTextFile(const std::wstring& path, std::wstring& out);

// Replaces the target with the text in UTF-8 through "<target>.tmp": written through, flushed,
// then renamed over the target. On false the target keeps its previous content, no temporary file
// is left behind, and GetLastError() says why.
bool WriteFileAtomically(const std::wstring& target, std::wstring_view text);

}  // namespace quorl
