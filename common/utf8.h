#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// Decodes UTF-8 (a leading byte-order mark is skipped). Any invalid sequence fails the whole
// conversion, so a damaged file is never half decoded. Empty input gives an empty text.
bool Utf8ToWide(const char* data, size_t size, std::wstring& out);
inline bool Utf8ToWide(std::string_view bytes, std::wstring& out) {
    return Utf8ToWide(bytes.data(), bytes.size(), out);
}

// Encodes UTF-16 as UTF-8 without a byte-order mark; an unpaired surrogate fails.
bool WideToUtf8(std::wstring_view text, std::vector<char>& out);

}  // namespace quorl
