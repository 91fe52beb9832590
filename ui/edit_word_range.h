#pragma once

// Word classes and word ranges of the engine-drawn EDIT controls: a double-click selects the run
// of neighbouring characters that share the class of the clicked one, so that Chinese, Japanese
// and Korean text splits at script changes rather than only at spaces.

#include <cstdint>
#include <string_view>

namespace quorl::ui {

// Classes of code points for word selection.
enum EditCharClassValue : int {
    kEditClassSpace = 1,
    kEditClassWord = 2,
    kEditClassHan = 3,
    kEditClassKana = 4,
    kEditClassHangul = 5,
    kEditClassPunctuation = 6,
};

// The class of one code point.
int EditCharClass(uint32_t codePoint);

// The class of the character at `index` of `text` (0 <= index < text.size()): a combining mark
// takes the class of the character it belongs to, and either half of a surrogate pair the class
// of the pair's code point.
int EditCharClassAt(std::wstring_view text, int32_t index);

struct EditWordSpan {
    int32_t start = 0;
    int32_t end = 0;
};

// The run of units around `index` that share its class; (0, 0) for an empty text. An index past
// the end means the last unit and a negative one the first.
EditWordSpan EditWordRange(std::wstring_view text, int32_t index);

}  // namespace quorl::ui
