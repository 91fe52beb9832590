#pragma once

// The filter through which runtime event files enter a diagnostics package, and the small JSON
// helpers that it and the support report share. Only well-formed event lines pass, and of each
// line only known keys with integer, boolean or short plain-string values: free text such as
// paths and names never leaves the machine by way of a package.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace quorl::diag {

// Longer event lines are rejected whole.
inline constexpr size_t kMaxEventLineBytes = 32768;
// Longest event name and string value that the filter copies.
inline constexpr size_t kMaxEventTextChars = 80;
// Longest data key that the filter copies.
inline constexpr size_t kMaxEventDataKeyChars = 48;

// True when the text has 1 to max_chars units, each a letter a-z or A-Z, a digit, or one of
// "+", "-", ".", ":" and "_".
bool IsSafeEventText(std::wstring_view text, size_t max_chars);

// Strict UTF-8 decoding after an optional byte-order mark; invalid UTF-8 or more than INT_MAX
// bytes give an empty text.
inline std::wstring Utf8ToWide(std::string_view bytes) {
    std::wstring text;
    if (!quorl::Utf8ToWide(bytes, text)) text.clear();
    return text;
}

// The low byte of each UTF-16 unit. Only ever given ASCII text.
std::string NarrowAscii(const wchar_t* text, size_t length);
inline std::string NarrowAscii(std::wstring_view text) { return NarrowAscii(text.data(), text.size()); }

// The integer value of a top-level member of a JSON object text, exactly as written (a minus
// sign included): an optional "-" and 1 to 20 digits. Anything else (a missing member, a string,
// a fraction, an exponent, more digits, a malformed object) gives the default.
std::string JsonIntegerText(std::wstring_view json, std::wstring_view key, std::string default_text);

// The members of an object text whose keys are safe (at most 48 units) and whose values are
// whole integers or the literals true and false, as one compact object text. Everything else is
// dropped; a malformed key ends the scan with what was already kept.
std::string SanitizeEventData(std::wstring_view object_text);

// Filters the bytes of one runtime event file: every non-empty line that is a well-formed event
// becomes one compact line of known members with plain values; every other non-empty line is
// dropped and counted in rejected_lines. Each output line ends with a line feed.
std::string ParseEventLine(const char* data, size_t size, uint64_t& rejected_lines);

}  // namespace quorl::diag
