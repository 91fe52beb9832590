#pragma once

// Small path and text helpers shared by crash capture, the diagnostics export, its deletion and
// the support report.

#include <string>
#include <string_view>

namespace quorl::diag {

// The first part, a backslash unless the first part is empty or already ends in one, then the
// second part. A forward slash is not taken for a separator: every path here is built from
// backslash-separated parts. Every path of the crash folder and of an export is built with it.
std::wstring JoinPath(std::wstring_view first, std::wstring_view second);

}  // namespace quorl::diag

namespace quorl::diag::detail {

// Case-sensitive suffix test; the diagnostics name rules are exact.
inline bool EndsWith(std::wstring_view text, std::wstring_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The localized form of an inline pair of a Simplified-Chinese and an English literal. Under
// Traditional Chinese a literal without its own phrase row is converted by phrases and
// characters, so that no user ever sees Simplified text in a Traditional interface.
std::wstring LocalizedPair(const wchar_t* chinese, const wchar_t* english);

}  // namespace quorl::diag::detail
