/*
 * Rebuilds runtime event lines from nothing but approved parts, so that no input text is passed
 * through unexamined. ParseEventLine cuts the bytes at line feeds and hands each line to
 * FilterLine, which checks the whole JSON object before it copies known members in a fixed order.
 * The nested data object goes through SanitizeEventData, which accepts unknown keys but only
 * integer and boolean values. Integers at both levels are judged by JsonIntegerText, and text must
 * pass IsSafeEventText before NarrowAscii reduces it to bytes. The functions share no state beyond
 * the output string and the rejection counter.
 */
#include "core/event_filter.h"

#include <windows.h>

#include "common/json.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace quorl::diag {

namespace {

// None of these characters needs escaping in JSON, so accepted text can be put between quotes as
// it is. Adding a quote, a backslash or a non-ASCII character here would break the output lines.
bool IsSafeUnit(wchar_t unit) {
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9') ||
           unit == L'+' || unit == L'-' || unit == L'.' || unit == L':' || unit == L'_';
}

bool IsJsonSpace(wchar_t unit) { return unit == L' ' || unit == L'\t' || unit == L'\r' || unit == L'\n'; }

bool IsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }

// Where the raw value starting at position ends: the first comma, closing bracket or closing
// brace outside strings and outside any nested container, or the end of the text.
size_t RawValueEnd(std::wstring_view text, size_t position) {
    size_t depth = 0;
    bool in_string = false;
    for (; position < text.size(); ++position) {
        const wchar_t unit = text[position];
        if (in_string) {
            if (unit == L'\\') {
                // Skips the escaped character, so that \" does not end the string. After a
                // backslash at the very end position runs past the text, which is why the function
                // finally returns text.size() and not position.
                ++position;
            } else if (unit == L'"') {
                in_string = false;
            }
            continue;
        }
        switch (unit) {
            case L'"': in_string = true; break;
            case L'[':
            case L'{': ++depth; break;
            case L']':
            case L'}':
                if (depth == 0) return position;
                --depth;
                break;
            case L',':
                if (depth == 0) return position;
                break;
            default: break;
        }
    }
    return text.size();
}

// Appends the filtered form of one line that is known to be non-empty and short enough; false
// when the line is rejected.
bool FilterLine(std::string_view bytes, std::string& out) {
    const std::wstring text = Utf8ToWide(bytes);
    JsonCursor cursor(text);
    size_t start = 0;
    JsonSkipSpace(text, start);
    // Invalid UTF-8 decodes to an empty text and is rejected here, together with blank lines and
    // values that are not objects.
    if (start >= text.size() || text[start] != L'{') return false;
    cursor.position = start;
    if (!JsonSkipValue(cursor, 0)) return false;
    size_t end = static_cast<size_t>(cursor.position);
    JsonSkipSpace(text, end);
    // Only white space may follow the object, so two objects on one line cause the whole line to
    // be rejected.
    if (end != text.size()) return false;

    const std::wstring event = JsonGetString(text, L"event", L"");
    // The event name is the one required member: if it is missing, it reads as empty and fails the
    // check. Nothing has been appended to out up to this point.
    if (!IsSafeEventText(event, kMaxEventTextChars)) return false;

    out += "{\"event\":\"";
    out += NarrowAscii(event);
    out += '"';
    static constexpr const wchar_t* kStringKeys[] = {L"utc", L"component", L"version", L"build", L"level", L"evidence"};
    for (const wchar_t* key : kStringKeys) {
        const std::wstring value = JsonGetString(text, key, L"");
        // An unsafe or missing optional value costs only this member and not the line.
        if (!IsSafeEventText(value, kMaxEventTextChars)) continue;
        out += ",\"";
        out += NarrowAscii(key, wcslen(key));
        out += "\":\"";
        out += NarrowAscii(value);
        out += '"';
    }
    static constexpr const wchar_t* kIntegerKeys[] = {L"schema", L"tick_ms",     L"session", L"pid",
                                                       L"tid",    L"seq",         L"occurrences", L"severity"};
    for (const wchar_t* key : kIntegerKeys) {
        std::string value = JsonIntegerText(text, key, "null");
        // JsonIntegerText otherwise returns just digits with an optional minus sign, so "null"
        // cannot be confused with a real value.
        if (value == "null") continue;
        out += ",\"";
        out += NarrowAscii(key, wcslen(key));
        out += "\":";
        out += value;
    }
    out += ",\"data\":";
    const std::wstring data = JsonFindBracketed(text, L"data", L'{');
    // The data member is written even when no object was found, so each output line has one.
    out += data.empty() ? std::string("{}") : SanitizeEventData(data);
    out += "}\n";
    return true;
}

}  // namespace

bool IsSafeEventText(std::wstring_view text, size_t max_chars) {
    if (text.empty() || text.size() > max_chars) return false;
    for (const wchar_t unit : text) {
        if (!IsSafeUnit(unit)) return false;
    }
    return true;
}

std::string NarrowAscii(const wchar_t* text, size_t length) {
    std::string narrow(length, '\0');
    // The mask would turn U+0141 into "A", so text from the input must be checked before it comes
    // here.
    for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(text[i] & 0xFF);
    return narrow;
}

std::string JsonIntegerText(std::wstring_view json, std::wstring_view key, std::string default_text) {
    JsonCursor cursor(json);
    const int64_t found = JsonFindMember(cursor, key);
    if (found < 0) return default_text;
    const size_t start = static_cast<size_t>(found);
    size_t position = start;
    if (position < json.size() && json[position] == L'-') ++position;
    const size_t digits_start = position;
    while (position < json.size() && IsDigit(json[position])) ++position;
    const size_t digits = position - digits_start;
    // Twenty digits are enough for the largest unsigned 64-bit value, 18446744073709551615. The
    // digits are copied and not converted, so nothing can overflow.
    if (digits < 1 || digits > 20) return default_text;
    if (position < json.size()) {
        const wchar_t next = json[position];
        // For 12.5 the scan stops at the point, which is no permitted follower, so the default is
        // returned instead of a cut-off 12.
        if (next != L',' && next != L'}' && !IsJsonSpace(next)) return default_text;
    }
    return NarrowAscii(json.data() + start, position - start);
}

std::string SanitizeEventData(std::wstring_view object_text) {
    std::string out = "{";
    bool first = true;
    // Steps over the opening brace, which the caller must supply. For {} the next character is no
    // quote, so the loop ends at once and the result is {} again.
    size_t position = 1;
    for (;;) {
        JsonSkipSpace(object_text, position);
        if (position >= object_text.size() || object_text[position] != L'"') break;
        ++position;
        std::wstring key;
        if (!JsonReadStringBody(object_text, position, key)) break;
        JsonSkipSpace(object_text, position);
        if (position >= object_text.size() || object_text[position] != L':') break;
        ++position;
        JsonSkipSpace(object_text, position);

        const size_t value_start = position;
        const size_t value_end = RawValueEnd(object_text, position);
        size_t trimmed_end = value_end;
        while (trimmed_end > value_start && IsJsonSpace(object_text[trimmed_end - 1])) --trimmed_end;
        const std::wstring_view raw = object_text.substr(value_start, trimmed_end - value_start);

        std::string value;
        if (raw == L"true" || raw == L"false") {
            value = NarrowAscii(raw);
        } else {
            // Reading the value back as the only member of a tiny object lets the strict reader
            // decide what a whole integer is, so no second number grammar exists here.
            std::wstring probe = L"{\"v\":";
            probe += raw;
            probe += L'}';
            // A raw 12 becomes {"v":12} and yields 12, while 1.5, a string or a nested container
            // yields "null" and is dropped below.
            value = JsonIntegerText(probe, L"v", "null");
        }
        if (value != "null" && IsSafeEventText(key, kMaxEventDataKeyChars)) {
            if (!first) out += ',';
            // Cleared only when a member is really written, so dropped members leave no stray
            // comma: {"a":"x","b":2} becomes {"b":2}.
            first = false;
            out += '"';
            out += NarrowAscii(key);
            out += "\":";
            out += value;
        }
        if (value_end >= object_text.size() || object_text[value_end] == L'}') break;
        position = value_end + 1;
    }
    out += '}';
    return out;
}

std::string ParseEventLine(const char* data, size_t size, uint64_t& rejected_lines) {
    std::string out;
    size_t start = 0;
    while (start < size) {
        const char* line_feed = static_cast<const char*>(memchr(data + start, '\n', size - start));
        const size_t end = line_feed ? static_cast<size_t>(line_feed - data) : size;
        const std::string_view line(data + start, end - start);
        // Without a final line feed end equals size, so start moves past size and the loop ends
        // after this last line.
        start = end + 1;
        if (line.empty()) continue;
        const size_t kept = out.size();
        // The length is tested first, so an overlong line is not even decoded. The counter is only
        // increased, never reset, so a caller can add up several files.
        if (line.size() > kMaxEventLineBytes || !FilterLine(line, out)) {
            // Keeps a rejected line from leaving half an object behind, should FilterLine ever
            // fail after it has begun to append.
            out.resize(kept);
            ++rejected_lines;
        }
    }
    return out;
}

}  // namespace quorl::diag
