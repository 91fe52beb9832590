#pragma once

// The one formatter of the string tables' format texts.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quorl {

// Fills the places of a string-table format text ("%s", "%d", "%zu", "%llu", "%.1f" and the
// like) in order with the values, which the caller formats ("%%" is a percent sign); a place
// without a value is left empty. The text is cut to fit a buffer of `capacity` characters with its
// terminator (0: not cut), never inside a surrogate pair. Every table format goes through here.
std::wstring FillText(std::wstring_view format, std::initializer_list<std::wstring_view> values, size_t capacity);

}  // namespace quorl
