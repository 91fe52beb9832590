/*
 * Takes one typed character at a time and finds the row it leads to. Match first decides whether
 * the character extends the text or repeats its single letter, then searches circularly from the
 * row after the caret. The text, tick and last match carry over between calls, so calls must share
 * one millisecond clock.
 */
#include "app/input/type_ahead_buffer.h"

#include <windows.h>

namespace quorl {

bool NameStartsWith(std::wstring_view name, std::wstring_view prefix) {
    if (name.size() < prefix.size()) return false;
    if (prefix.empty()) return true;
    const int length = static_cast<int>(prefix.size());
    return CompareStringOrdinal(name.data(), length, prefix.data(), length, TRUE) == CSTR_EQUAL;
}

int32_t TypeAheadBuffer::Match(wchar_t ch, uint64_t now, int32_t current, int32_t count,
                               const std::function<std::wstring_view(int32_t)>& name_at) {
    if (ch < 32 || count <= 0) return -1;
    // A caret that is not on the last match was moved by other means, so its old text no longer
    // applies.
    if (now - tick > kResetMs || current != last_match) text.clear();

    const wchar_t typed[1] = {ch};
    int32_t start = current;
    if (text.size() == 1 && CompareStringOrdinal(text.data(), 1, typed, 1, TRUE) == CSTR_EQUAL) {
        // The same letter again: the text stays one letter and the search moves on past the caret.
        tick = now;
        if (start < 0 || start >= count) start = -1;
    } else {
        text.push_back(ch);
        tick = now;
        // A longer text tries the caret's own row first, so the selection stays put while its name
        // still fits.
        if (text.size() >= 2 && current >= 0 && current < count && NameStartsWith(name_at(current), text)) {
            last_match = current;
            return current;
        }
        if (start >= count) start = -1;
    }

    for (int32_t i = 1; i <= count; ++i) {
        // With count 5 and start 3 this visits 4, 0, 1, 2, 3, the caret's row last; start -1
        // begins at 0. The sum is 64-bit because start + i can pass INT32_MAX.
        const int32_t position = static_cast<int32_t>((static_cast<int64_t>(start) + i) % count);
        if (position < 0) continue;
        if (NameStartsWith(name_at(position), text)) {
            last_match = position;
            return position;
        }
    }
    return -1;
}

}  // namespace quorl
