/*
 * Finds the run of text that a double-click selects. EditWordRange clamps the index, takes the
 * class of the character there and widens the range both ways while neighbouring units have the
 * same class. Classes come from EditCodePointClass, reached through UnitClass, which joins
 * surrogate pairs first. Nothing is kept between calls.
 */
#include "ui/graphics/edit_word_range.h"

#include <cwctype>

namespace quorl::ui {
namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool IsCombiningMark(wchar_t unit) {
    return (unit >= 0x0300 && unit <= 0x036F) || (unit >= 0x1AB0 && unit <= 0x1AFF) || unit == 0x200D ||
           (unit >= 0x20D0 && unit <= 0x20FF) || (unit >= 0xFE00 && unit <= 0xFE0F);
}

bool InRange(uint32_t c, uint32_t first, uint32_t last) { return c >= first && c <= last; }

// The class of the unit at `index` with the surrogate rules only: a combining mark there is
// classified by itself.
EditCharClass UnitClass(std::wstring_view text, size_t index) {
    const wchar_t unit = text[index];
    if (IsHighSurrogate(unit) && index + 1 < text.size() && IsLowSurrogate(text[index + 1])) {
        // For example, D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000, which is classed as
        // Han.
        const uint32_t c = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                           (static_cast<uint32_t>(text[index + 1]) - 0xDC00);
        return EditCodePointClass(c);
    }
    // The recursion goes one step only, as the high half then finds its low half. Both halves thus
    // get one class, which keeps a range from splitting a pair.
    if (IsLowSurrogate(unit) && index > 0 && IsHighSurrogate(text[index - 1])) return UnitClass(text, index - 1);
    return EditCodePointClass(unit);
}

}  // namespace

// The first match wins, so the order matters: 0x3000 (Space) and 0x3005 to 0x3007 (Han) also lie
// in the punctuation range 0x3000 to 0x303F tested later.
EditCharClass EditCodePointClass(uint32_t c) {
    if (c == 0x3000 || c == 0x00A0 || (c < 0x10000 && std::iswspace(static_cast<wint_t>(c)))) return EditCharClass::Space;
    if (InRange(c, 0x3040, 0x30FF) || InRange(c, 0x31F0, 0x31FF) || InRange(c, 0xFF66, 0xFF9F)) return EditCharClass::Kana;
    if (InRange(c, 0xAC00, 0xD7AF) || InRange(c, 0x1100, 0x11FF) || InRange(c, 0x3130, 0x318F)) {
        return EditCharClass::Hangul;
    }
    if (InRange(c, 0x4E00, 0x9FFF) || InRange(c, 0x3400, 0x4DBF) || InRange(c, 0xF900, 0xFAFF) ||
        InRange(c, 0x3005, 0x3007) || InRange(c, 0x2E80, 0x2FDF) || InRange(c, 0x20000, 0x3FFFF)) {
        return EditCharClass::Han;
    }
    if (c == L'_' || InRange(c, L'a', L'z') || InRange(c, L'A', L'Z') || InRange(c, L'0', L'9')) return EditCharClass::Word;
    if (InRange(c, 0x3000, 0x303F) || InRange(c, 0xFF00, 0xFF0F) || InRange(c, 0xFF1A, 0xFF20) ||
        InRange(c, 0xFF3B, 0xFF40) || InRange(c, 0xFF5B, 0xFF65) || c < 0x80 || c > 0xFFFF) {
        return EditCharClass::Punctuation;
    }
    if (std::iswalnum(static_cast<wint_t>(c))) return EditCharClass::Word;
    return EditCharClass::Punctuation;
}

EditCharClass EditCharClassAt(std::wstring_view text, int32_t index) {
    if (text.empty()) return EditCharClass::Punctuation;
    // A negative index is caught before the cast, which would turn it into a huge value and select
    // the last unit.
    size_t at = index < 0 ? 0 : static_cast<size_t>(index);
    if (at >= text.size()) at = text.size() - 1;
    // A combining mark belongs to the character before it.
    while (at > 0 && IsCombiningMark(text[at])) --at;
    return UnitClass(text, at);
}

EditRange EditWordRange(std::wstring_view text, int32_t index) {
    if (text.empty()) return {};
    const int32_t n = static_cast<int32_t>(text.size());
    const int32_t at = index < 0 ? 0 : (index > n - 1 ? n - 1 : index);
    const EditCharClass cls = EditCharClassAt(text, at);
    int32_t start = at;
    while (start > 0 && UnitClass(text, static_cast<size_t>(start - 1)) == cls) --start;
    // Starting past the clicked unit keeps the range at least one unit long. In "ab, cd", index 1
    // gives {0, 2} and index 2, the comma, gives {2, 3}.
    int32_t end = at + 1;
    while (end < n && UnitClass(text, static_cast<size_t>(end)) == cls) ++end;
    return {start, end};
}

}  // namespace quorl::ui
