#pragma once

// What the user has typed to find a row by its name, one buffer per main window. Typing the same
// letter again walks through the rows that start with it; more letters narrow the name; a pause of
// more than a second, or a caret moved elsewhere, starts a new text. No window state: the rows come
// in through a callback, so the rules are checked on plain lists.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quorl {

struct TypeAheadBuffer {
    // A pause longer than this between two characters starts a new text.
    static constexpr uint64_t kResetMs = 1000;

    std::wstring text;
    // GetTickCount64 of the last character taken; 0 before the first.
    uint64_t tick = 0;
    // The visible position the last search selected, -1 for none.
    int32_t last_match = -1;

    void Reset() {
        text.clear();
        tick = 0;
        last_match = -1;
    }

    // Takes the character `ch` typed at `now`, with the caret at visible position `current` (-1
    // for none) among `count` visible rows, whose names `name_at` gives by position. Returns the
    // visible position to select, or -1 when no row starts with the text (the text keeps the
    // character, so that a longer name still has to start with all of it).
    int32_t Match(wchar_t ch, uint64_t now, int32_t current, int32_t count,
                  const std::function<std::wstring_view(int32_t)>& name_at);
};

// Whether `name` starts with `prefix`, ignoring case the way the file system does.
bool NameStartsWith(std::wstring_view name, std::wstring_view prefix);

}  // namespace quorl
