#pragma once

// Word classes and word ranges of the engine-drawn EDIT controls: a double-click selects the run
// of neighbouring characters that share the class of the clicked one, so that Chinese, Japanese
// and Korean text splits at script changes rather than only at spaces.

#include <cstdint>
#include <string_view>

namespace quorl::ui {

// Character classes for double-click word selection.
enum class EditCharClass : uint8_t {
    Space = 1,
    Word = 2,
    Han = 3,
    Kana = 4,
    Hangul = 5,
    Punctuation = 6,
};

// The class of one code point.
EditCharClass EditCodePointClass(uint32_t codePoint);

// The class of the character at `index`, stepping back over combining marks to the character they
// belong to and reading either half of a surrogate pair as the pair's code point. An index out of
// range is clamped to the text.
EditCharClass EditCharClassAt(std::wstring_view text, int32_t index);

// A range of character positions, start inclusive, end exclusive.
struct EditRange {
    int32_t start = 0;
    int32_t end = 0;
};

// The run of units around `index` that share its class; (0, 0) for an empty text. An index past
// the end means the last unit and a negative one the first.
EditRange EditWordRange(std::wstring_view text, int32_t index);

}  // namespace quorl::ui
