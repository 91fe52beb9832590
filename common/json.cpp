/*
 * Reads JSON by walking the text with an index and writes it by appending to a string. The getters
 * go through JsonFindMemberIn, which checks the object's grammar and gives the offset of one
 * value's first unit; they then decode at that offset without checking the grammar again.
 * JsonSkipValue and SkipContainer call each other to pass nested values and hand the depth down.
 * The raw readers rest on JsonSkipRawValue and JsonFindMatchingBracket, which look only at quotes,
 * brackets, separators and white space. No result is kept between calls, so reading ten members
 * walks the object ten times.
 */
#include "common/json.h"

namespace quorl {
namespace {

bool IsJsonSpace(wchar_t unit) {
    return unit == L' ' || unit == L'\r' || unit == L'\n' || unit == L'\t';
}

bool IsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

int HexValue(wchar_t unit) {
    if (unit >= L'0' && unit <= L'9') return unit - L'0';
    if (unit >= L'a' && unit <= L'f') return unit - L'a' + 10;
    if (unit >= L'A' && unit <= L'F') return unit - L'A' + 10;
    return -1;
}

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool AtEnd(const JsonCursor& cursor) { return cursor.position >= cursor.length; }

// The next unit, or 0 at the end. A NUL unit in the text behaves the same, because no rule that
// uses this ever accepts one.
wchar_t Peek(const JsonCursor& cursor) { return AtEnd(cursor) ? L'\0' : cursor.text[cursor.position]; }

void SkipCursorSpace(JsonCursor& cursor) {
    while (!AtEnd(cursor) && IsJsonSpace(cursor.text[cursor.position])) ++cursor.position;
}

// Decodes a string body from position, just after the opening quote, through the closing quote.
// On true position is just after the closing quote; on false it is where decoding stopped.
bool DecodeStringBody(const wchar_t* text, uint64_t length, uint64_t& position, std::wstring* out) {
    while (position < length) {
        const wchar_t unit = text[position];
        if (unit == L'"') {
            ++position;
            return true;
        }
        // Control units must come escaped, so a raw line break or NUL inside a string makes it
        // fail.
        if (unit < 0x20) return false;
        if (unit != L'\\') {
            if (out) out->push_back(unit);
            ++position;
            continue;
        }
        // The subtraction cannot wrap, because position < length holds here. A backslash that is
        // the last unit fails before the unit after it would be read.
        if (length - position < 2) return false;
        wchar_t decoded = 0;
        uint64_t consumed = 2;
        switch (text[position + 1]) {
            case L'"': decoded = L'"'; break;
            case L'\\': decoded = L'\\'; break;
            case L'/': decoded = L'/'; break;
            case L'b': decoded = 0x08; break;
            case L'f': decoded = 0x0C; break;
            case L'n': decoded = 0x0A; break;
            case L'r': decoded = 0x0D; break;
            case L't': decoded = 0x09; break;
            case L'u': {
                if (length - position < 6) return false;
                unsigned value = 0;
                for (uint64_t i = 2; i < 6; ++i) {
                    const int digit = HexValue(text[position + i]);
                    if (digit < 0) return false;
                    value = value * 16 + static_cast<unsigned>(digit);
                }
                // Four digits reach at most 0xFFFF, which is one UTF-16 unit: 0041 gives 4 * 16 +
                // 1 = 65, an "A". A supplementary character arrives as two escapes, appended one
                // after the other; whether they pair up is left to the caller.
                decoded = static_cast<wchar_t>(value);
                consumed = 6;
                break;
            }
            default: return false;
        }
        if (out) out->push_back(decoded);
        position += consumed;
    }
    return false;
}

// A valid pair is stepped over as a whole, so a low surrogate met at the top of the loop has no
// partner: D83D DE00 passes, DE00 D83D fails at its first unit.
bool HasOnlyPairedSurrogates(std::wstring_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsLowSurrogate(text[i])) return false;
        if (IsHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !IsLowSurrogate(text[i + 1])) return false;
            ++i;
        }
    }
    return true;
}

// The position must not be past the end, or the subtraction would wrap. For truex the walk stops
// before the x, and the caller fails there because it looks for a comma, a closer or the end.
bool SkipLiteral(JsonCursor& cursor, std::wstring_view literal) {
    if (cursor.length - cursor.position < literal.size()) return false;
    if (std::wstring_view(cursor.text + cursor.position, literal.size()) != literal) return false;
    cursor.position += literal.size();
    return true;
}

bool SkipDigits(JsonCursor& cursor) {
    if (!IsDigit(Peek(cursor))) return false;
    while (IsDigit(Peek(cursor))) ++cursor.position;
    return true;
}

// A leading zero stands alone: for 012 the walk returns true after the 0, and the caller then
// meets 1 where a comma or closer must be. A point and an exponent each need a digit after them,
// so "1." and "1e+" fail here.
bool SkipNumber(JsonCursor& cursor) {
    if (Peek(cursor) == L'-') ++cursor.position;
    if (!IsDigit(Peek(cursor))) return false;
    if (Peek(cursor) == L'0') {
        ++cursor.position;
        // The sign has been passed by now, so -0x1F is accepted as well. Without allow_hex the
        // walk stops before the x, which the caller then refuses.
        if (cursor.allow_hex && (Peek(cursor) == L'x' || Peek(cursor) == L'X')) {
            ++cursor.position;
            if (HexValue(Peek(cursor)) < 0) return false;
            while (HexValue(Peek(cursor)) >= 0) ++cursor.position;
            return true;
        }
    } else {
        SkipDigits(cursor);
    }
    if (Peek(cursor) == L'.') {
        ++cursor.position;
        if (!SkipDigits(cursor)) return false;
    }
    if (Peek(cursor) == L'e' || Peek(cursor) == L'E') {
        ++cursor.position;
        if (Peek(cursor) == L'+' || Peek(cursor) == L'-') ++cursor.position;
        if (!SkipDigits(cursor)) return false;
    }
    return true;
}

// The cursor must stand on the opening bracket, since that unit is read without a check and picks
// the closer to look for.
bool SkipContainer(JsonCursor& cursor, int depth) {
    const bool is_object = cursor.text[cursor.position] == L'{';
    const wchar_t closer = is_object ? L'}' : L']';
    ++cursor.position;
    // The empty container is settled before the loop because each round of the loop demands a
    // value. That is also why a trailing comma fails: in [1,] the second round finds "]" where a
    // value must start.
    if (JsonExpect(cursor, closer)) return true;
    for (;;) {
        if (is_object) {
            // Read without an output, so a nested key with a lone surrogate passes here, whereas
            // JsonFindMember refuses one among the names it compares.
            if (!JsonReadString(cursor, nullptr)) return false;
            if (!JsonExpect(cursor, L':')) return false;
        }
        if (!JsonSkipValue(cursor, depth + 1)) return false;
        if (JsonExpect(cursor, closer)) return true;
        if (!JsonExpect(cursor, L',')) return false;
    }
}

// Takes the -1 of a failed lookup as "no match", so callers can pass a lookup result straight in.
// The sign is tested before the cast, which would turn -1 into a huge offset.
bool StartsWithAt(std::wstring_view text, int64_t offset, std::wstring_view prefix) {
    if (offset < 0 || static_cast<uint64_t>(offset) > text.size()) return false;
    return text.substr(static_cast<size_t>(offset)).starts_with(prefix);
}

// JsonReadStringAt with its outcome, which the getters need to tell an empty string from a failure.
bool ReadStringAt(std::wstring_view text, size_t& offset, std::wstring& out) {
    JsonCursor cursor(text, true);
    // Steps back onto the opening quote, because JsonReadString consumes it itself. Offset 0 has
    // no unit before it, so the cursor starts at the end and the read fails.
    cursor.position = offset == 0 ? text.size() : offset - 1;
    if (JsonReadString(cursor, &out)) {
        offset = static_cast<size_t>(cursor.position);
        return true;
    }
    offset = text.size();
    return false;
}

bool IsRawValueEnd(wchar_t unit) { return unit == L',' || unit == L'}' || unit == L']' || IsJsonSpace(unit); }

}  // namespace

bool JsonCursor::IsWholeObject() {
    SkipCursorSpace(*this);
    // JsonSkipValue alone would also accept an array, a string or a bare number.
    if (Peek(*this) != L'{') return false;
    if (!JsonSkipValue(*this, 0)) return false;
    SkipCursorSpace(*this);
    return AtEnd(*this);
}

bool JsonExpect(JsonCursor& cursor, wchar_t unit) {
    SkipCursorSpace(cursor);
    if (AtEnd(cursor) || cursor.text[cursor.position] != unit) return false;
    ++cursor.position;
    return true;
}

bool JsonReadString(JsonCursor& cursor, std::wstring* out) {
    if (out) out->clear();
    SkipCursorSpace(cursor);
    if (Peek(cursor) != L'"') return false;
    uint64_t position = cursor.position + 1;
    bool ok = DecodeStringBody(cursor.text, cursor.length, position, out);
    // Stored on failure too, so the cursor shows where decoding stopped. The surrogate check comes
    // later, so a text failing only that check leaves the cursor past its closing quote.
    cursor.position = position;
    if (ok && out && !HasOnlyPairedSurrogates(*out)) ok = false;
    if (!ok && out) out->clear();
    return ok;
}

bool JsonSkipValue(JsonCursor& cursor, int depth) {
    // Tested before the kind of value is known, so scalars count as well: a container at depth 64
    // passes only when it is empty, because its values would be at depth 65.
    if (depth > kJsonMaxDepth) return false;
    SkipCursorSpace(cursor);
    if (AtEnd(cursor)) return false;
    switch (cursor.text[cursor.position]) {
        case L'"': return JsonReadString(cursor, nullptr);
        case L'{':
        case L'[': return SkipContainer(cursor, depth);
        case L't': return SkipLiteral(cursor, L"true");
        case L'f': return SkipLiteral(cursor, L"false");
        case L'n': return SkipLiteral(cursor, L"null");
        // Whatever starts no other value lands here, a stray closer or comma included, and fails
        // SkipNumber's test for a first digit.
        default: return SkipNumber(cursor);
    }
}

// Walks the members itself instead of calling SkipContainer, because it needs each name decoded
// and each value's offset. A match does not end the walk: damage after the wanted member must
// still give -1.
int64_t JsonFindMember(JsonCursor& cursor, std::wstring_view key) {
    if (!JsonExpect(cursor, L'{')) return -1;
    if (JsonExpect(cursor, L'}')) return -1;
    int64_t found = -1;
    std::wstring name;
    for (;;) {
        if (!JsonReadString(cursor, &name)) return -1;
        if (!JsonExpect(cursor, L':')) return -1;
        // The space goes first so that the offset lands on the value itself, which the getters
        // rely on: in {"a": 12} the value of a is at offset 6, not 5.
        SkipCursorSpace(cursor);
        // The test for found < 0 makes the first of several members with the same name win.
        if (found < 0 && name == key) found = static_cast<int64_t>(cursor.position);
        // Depth 1 is what SkipContainer would pass for the members of an outermost object, so
        // lookups and IsWholeObject share one nesting limit.
        if (!JsonSkipValue(cursor, 1)) return -1;
        if (JsonExpect(cursor, L'}')) break;
        if (!JsonExpect(cursor, L',')) return -1;
    }
    SkipCursorSpace(cursor);
    if (!AtEnd(cursor)) return -1;
    return found;
}

int64_t JsonFindMemberIn(std::wstring_view text, std::wstring_view key) {
    JsonCursor cursor(text, true);
    return JsonFindMember(cursor, key);
}

bool JsonIsObjectText(std::wstring_view text, bool allow_hex) {
    JsonCursor cursor(text, allow_hex);
    return cursor.IsWholeObject();
}

bool JsonGetBool(std::wstring_view text, std::wstring_view key, bool default_value) {
    const int64_t offset = JsonFindMemberIn(text, key);
    // A prefix is enough, because the lookup has validated the value and only the whole literal
    // can begin this way.
    if (StartsWithAt(text, offset, L"true")) return true;
    if (StartsWithAt(text, offset, L"false")) return false;
    return default_value;
}

int32_t JsonGetInt(std::wstring_view text, std::wstring_view key, int32_t default_value) {
    const int64_t found = JsonFindMemberIn(text, key);
    if (found < 0) return default_value;
    size_t position = static_cast<size_t>(found);
    bool negative = false;
    if (position < text.size() && text[position] == L'-') {
        negative = true;
        ++position;
    }
    if (position >= text.size() || !IsDigit(text[position])) return default_value;
    uint32_t value = 0;
    while (position < text.size() && IsDigit(text[position])) {
        // Unsigned arithmetic makes the wrap well defined: 4294967297 ends as 1. Negating the
        // unsigned value below also brings -2147483648 through without signed overflow.
        value = value * 10u + static_cast<uint32_t>(text[position] - L'0');
        ++position;
    }
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

uint64_t JsonGetUint64(std::wstring_view text, std::wstring_view key, uint64_t default_value) {
    const int64_t found = JsonFindMemberIn(text, key);
    if (found < 0) return default_value;
    size_t position = static_cast<size_t>(found);
    const bool negative = position < text.size() && text[position] == L'-';
    if (negative) ++position;
    if (position >= text.size() || !IsDigit(text[position])) return default_value;
    // Tested after the digit check, so a malformed value still gives the default; -0 and -5 both
    // end here.
    if (negative) return 0;
    constexpr uint64_t kLargest = ~uint64_t{0};
    uint64_t value = 0;
    for (; position < text.size() && IsDigit(text[position]); ++position) {
        const auto digit = static_cast<uint64_t>(text[position] - L'0');
        // Rearranged from value * 10 + digit > kLargest so that the test itself cannot overflow.
        // With value 1844674407370955161 a next digit 5 passes and gives exactly the largest
        // value, while a 6 saturates.
        if (value > (kLargest - digit) / 10u) return kLargest;
        value = value * 10u + digit;
    }
    return value;
}

std::wstring JsonGetString(std::wstring_view text, std::wstring_view key, std::wstring_view default_value) {
    const int64_t found = JsonFindMemberIn(text, key);
    if (!StartsWithAt(text, found, L"\"")) return std::wstring(default_value);
    size_t position = static_cast<size_t>(found) + 1;
    std::wstring value;
    // JsonReadString would refuse a lone surrogate; the body reader keeps it, and the lookup has
    // not checked for one in a value.
    if (!JsonReadStringBody(text, position, value)) return std::wstring(default_value);
    return value;
}

std::vector<std::wstring> JsonGetStringArray(std::wstring_view text, std::wstring_view key) {
    std::vector<std::wstring> strings;
    const int64_t found = JsonFindMemberIn(text, key);
    if (!StartsWithAt(text, found, L"[")) return strings;
    size_t position = static_cast<size_t>(found) + 1;
    // Looks for quotes and does not track nesting: ["a",{"k":"b"},"c"] gives a, k, b and c, but
    // ["a",["b"],"c"] ends after b at the inner "]".
    for (;;) {
        JsonSkipSpace(text, position);
        while (position < text.size() && text[position] == L',') {
            ++position;
            JsonSkipSpace(text, position);
        }
        if (position >= text.size() || text[position] == L']') break;
        if (text[position] != L'"') {
            // One unit at a time passes numbers, literals, colons and the braces and openers of
            // nested values.
            ++position;
            continue;
        }
        ++position;
        std::wstring value;
        const bool ok = ReadStringAt(text, position, value);
        // Added before the outcome is tested, so a string that fails leaves an empty entry as the
        // last one.
        strings.push_back(std::move(value));
        if (!ok) break;
    }
    return strings;
}

std::wstring JsonReadStringAt(std::wstring_view text, size_t& offset) {
    std::wstring value;
    ReadStringAt(text, offset, value);
    return value;
}

bool JsonReadStringBody(std::wstring_view text, size_t& offset, std::wstring& out) {
    out.clear();
    uint64_t position = offset;
    const bool ok = DecodeStringBody(text.data(), text.size(), position, &out);
    offset = static_cast<size_t>(position);
    if (!ok) out.clear();
    return ok;
}

std::wstring JsonFindBracketed(std::wstring_view text, std::wstring_view key, wchar_t bracket) {
    const int64_t found = JsonFindMemberIn(text, key);
    if (found < 0 || static_cast<uint64_t>(found) >= text.size() || text[static_cast<size_t>(found)] != bracket) {
        return {};
    }
    const int64_t close = JsonFindMatchingBracket(text, static_cast<size_t>(found));
    if (close < 0) return {};
    // Both ends are included, hence the + 1: in {"a":[1]} the brackets are at 5 and 7, which cuts
    // out the 3 units of [1].
    return std::wstring(text.substr(static_cast<size_t>(found), static_cast<size_t>(close - found + 1)));
}

std::wstring JsonFindObject(std::wstring_view text, std::wstring_view key) {
    return JsonFindBracketed(text, key, L'{');
}

bool JsonArrayMemberText(std::wstring_view text, std::wstring_view key, std::wstring& inner) {
    const std::wstring array = JsonFindBracketed(text, key, L'[');
    // A failed lookup gives an empty text, while a found array has at least its two brackets. So
    // [] returns true with an empty inner text, which callers can tell from a missing member.
    if (array.size() < 2) return false;
    inner.assign(array, 1, array.size() - 2);
    return true;
}

void JsonSkipSpace(std::wstring_view text, size_t& offset) {
    while (offset < text.size() && IsJsonSpace(text[offset])) ++offset;
}

bool JsonSkipRawValue(std::wstring_view text, size_t& offset) {
    JsonSkipSpace(text, offset);
    if (offset >= text.size()) return false;
    const wchar_t first = text[offset];
    if (first == L'"') {
        size_t position = offset + 1;
        while (position < text.size()) {
            if (text[position] == L'\\') {
                // May step beyond the end when the backslash is the last unit; the loop then stops
                // and the offset is set to the text's length.
                position += 2;
            } else if (text[position] == L'"') {
                offset = position + 1;
                return true;
            } else {
                ++position;
            }
        }
        offset = text.size();
        return false;
    }
    if (first == L'[' || first == L'{') {
        const int64_t close = JsonFindMatchingBracket(text, offset);
        if (close < 0) return false;
        offset = static_cast<size_t>(close) + 1;
        return true;
    }
    size_t position = offset;
    while (position < text.size() && !IsRawValueEnd(text[position])) ++position;
    // Refuses a value of no units, such as a comma where an element should start. Success
    // therefore means the offset has moved, which keeps the loops of the array walkers from
    // standing still.
    if (position == offset) return false;
    offset = position;
    return true;
}

bool JsonRawValueAt(std::wstring_view text, size_t& offset, std::wstring_view& out) {
    out = {};
    JsonSkipSpace(text, offset);
    // Taken after the white space, so the returned view starts on the value's first unit.
    const size_t start = offset;
    if (!JsonSkipRawValue(text, offset)) return false;
    out = text.substr(start, offset - start);
    return true;
}

// Keeps a stack of the closers still due, so kinds must match and not just counts: "[{]}" gives -1
// at the "]", where "}" is due. The stack is on the heap, so deep nesting costs memory and no
// recursion.
int64_t JsonFindMatchingBracket(std::wstring_view text, size_t index) {
    if (index >= text.size() || (text[index] != L'[' && text[index] != L'{')) return -1;
    std::vector<wchar_t> expected;
    bool in_string = false;
    for (size_t i = index; i < text.size(); ++i) {
        const wchar_t unit = text[i];
        if (in_string) {
            if (unit == L'\\') {
                // Skips the escaped unit, so that an escaped quote does not end the string and let
                // brackets inside it count.
                ++i;
            } else if (unit == L'"') {
                in_string = false;
            }
            continue;
        }
        switch (unit) {
            case L'"': in_string = true; break;
            case L'[': expected.push_back(L']'); break;
            case L'{': expected.push_back(L'}'); break;
            case L']':
            case L'}':
                if (expected.empty() || expected.back() != unit) return -1;
                expected.pop_back();
                if (expected.empty()) return static_cast<int64_t>(i);
                break;
            default: break;
        }
    }
    return -1;
}

bool JsonForEachRawElement(std::wstring_view array_text, const std::function<void(std::wstring_view)>& callback) {
    if (array_text.size() < 2 || array_text[0] != L'[') return false;
    size_t position = 1;
    for (;;) {
        JsonSkipSpace(array_text, position);
        if (position >= array_text.size()) return false;
        if (array_text[position] == L']') return true;
        const size_t start = position;
        if (!JsonSkipRawValue(array_text, position)) return false;
        if (callback) callback(array_text.substr(start, position - start));
        JsonSkipSpace(array_text, position);
        // Takes one comma at most: [1 2] passes as two elements, but in [1,,2] the second comma
        // starts the next round and fails as an empty value.
        if (position < array_text.size() && array_text[position] == L',') ++position;
    }
}

bool JsonSplitObjects(std::wstring_view inner, std::vector<std::wstring>& objects) {
    // Cleared before inner is copied, so inner must not be a view into one of the strings in this
    // list.
    objects.clear();
    std::wstring array;
    array.reserve(inner.size() + 2);
    array.push_back(L'[');
    array.append(inner);
    array.push_back(L']');
    const std::wstring_view text(array);
    size_t position = 1;
    for (;;) {
        JsonSkipSpace(text, position);
        if (position >= text.size()) return false;
        if (text[position] == L']') return true;
        const size_t start = position;
        if (!JsonSkipRawValue(text, position)) return false;
        // Copied into strings of their own, because the text being walked is a local that ends
        // with this call.
        if (text[start] == L'{') objects.emplace_back(text.substr(start, position - start));
        JsonSkipSpace(text, position);
        if (position < text.size() && text[position] == L',') ++position;
    }
}

// The value must not be a view into out, since appending can move out's storage during the loop.
void JsonAppendEscaped(std::wstring_view value, std::wstring& out) {
    static constexpr wchar_t kHexDigits[] = L"0123456789abcdef";
    for (const wchar_t unit : value) {
        switch (unit) {
            case L'\\': out += L"\\\\"; break;
            case L'"': out += L"\\\""; break;
            case 0x0A: out += L"\\n"; break;
            case 0x0D: out += L"\\r"; break;
            case 0x09: out += L"\\t"; break;
            case 0x08: out += L"\\b"; break;
            case 0x0C: out += L"\\f"; break;
            default:
                if (unit < 0x20 || IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
                    const unsigned code = unit;
                    out += L"\\u";
                    // Four digits are written highest first, zeros included, because
                    // DecodeStringBody reads exactly four after the u.
                    out.push_back(kHexDigits[(code >> 12) & 0xF]);
                    out.push_back(kHexDigits[(code >> 8) & 0xF]);
                    out.push_back(kHexDigits[(code >> 4) & 0xF]);
                    out.push_back(kHexDigits[code & 0xF]);
                } else {
                    out.push_back(unit);
                }
                break;
        }
    }
}

void JsonAppendQuoted(std::wstring_view value, std::wstring& out) {
    out += L'"';
    JsonAppendEscaped(value, out);
    out += L'"';
}

}  // namespace quorl
