#pragma once

// Small JSON reader and writer over UTF-16 text that never builds a document tree.
//
// Readers look up one member of one object text, return the unit offset of its value and decode it
// in place; nested objects and arrays are read by cutting their raw text out and asking again.
// Writers build strings themselves and pass every string value through JsonAppendEscaped.
//
// Two separate families exist. The strict readers (cursor operations, member lookups, getters)
// validate everything they pass over, so a damaged file reads as if every member were missing and
// callers fall back to their defaults. The raw readers only find the extent of a value and
// validate nothing. White space is exactly space, carriage return, line feed and tab. Offsets are
// unit indices; -1 means not found or malformed. Nothing here throws, logs or reads outside the
// text it is given, and any thread may call it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// Containers nested deeper than this fail the strict readers, which bounds their recursion.
inline constexpr int kJsonMaxDepth = 64;

// A view of UTF-16 text (not owned) and the position of the next unit to read.
struct JsonCursor {
    const wchar_t* text = nullptr;
    uint64_t length = 0;
    uint64_t position = 0;
    // Accepts numbers written as 0x followed by hexadecimal digits while skipping values. The
    // settings files may hold them; validation of stricter records clears it.
    bool allow_hex = false;

    JsonCursor() = default;
    JsonCursor(const wchar_t* text_units, uint64_t unit_count, bool hex = false)
        : text(text_units), length(unit_count), allow_hex(hex) {}
    explicit JsonCursor(std::wstring_view view, bool hex = false)
        : text(view.data()), length(view.size()), allow_hex(hex) {}

    // True when, from the position on, the text is exactly one well-formed object with only white
    // space around it. The position is left where the check stopped.
    bool IsWholeObject();
};

// --- Strict readers ------------------------------------------------------------------------------

// Skips white space and consumes the unit when it comes next; otherwise returns false with the
// position on the first unit that is not white space.
bool JsonExpect(JsonCursor& cursor, wchar_t unit);

// Reads one string token after optional white space, decoding its escapes into out when given.
// With an output, a decoded text holding an unpaired surrogate fails (pairs may be raw or two
// escapes); without one that check is skipped, which is how values are validated while skipped.
// On false the output is empty.
bool JsonReadString(JsonCursor& cursor, std::wstring* out = nullptr);

// Skips one value of any kind, validating it. Fails at once when depth exceeds kJsonMaxDepth; the
// values inside a container are skipped with depth + 1. Literals and numbers are taken by their
// own units alone, so what follows them is left to the caller.
bool JsonSkipValue(JsonCursor& cursor, int depth);

// Offset of the value of the first member named key (exact units) of the object at the cursor.
// The whole object is validated, and only white space may follow it to the end of the text;
// anything malformed gives -1, as does a missing key or an empty object.
int64_t JsonFindMember(JsonCursor& cursor, std::wstring_view key);

// JsonFindMember over the whole text with hexadecimal numbers allowed.
int64_t JsonFindMemberIn(std::wstring_view text, std::wstring_view key);

// True when the text is exactly one well-formed object with only white space around it.
bool JsonIsObjectText(std::wstring_view text, bool allow_hex);

// --- Member getters on the whole text of one object (hexadecimal numbers allowed) ----------------

// True or false when the value begins with "true" or "false"; otherwise the default.
bool JsonGetBool(std::wstring_view text, std::wstring_view key, bool default_value);

// The leading decimal integer of the value, wrapping modulo 2^32, so 12.7 reads as 12 and 0x10 as
// 0. The default when the member is missing or its value does not start with a digit or "-" and a
// digit (a string holding digits gives the default).
int32_t JsonGetInt(std::wstring_view text, std::wstring_view key, int32_t default_value);

// The leading decimal integer of the value as an unsigned 64-bit number, saturating at its
// largest value; a negative value gives 0. The default when the member is missing or its value
// does not start with a digit or "-" and a digit.
uint64_t JsonGetUint64(std::wstring_view text, std::wstring_view key, uint64_t default_value);

// The decoded string value, or the default when the member is missing, is not a string or does
// not decode. Unpaired surrogates are returned as they are.
std::wstring JsonGetString(std::wstring_view text, std::wstring_view key, std::wstring_view default_value = {});

// Every string of an array value in text order, including the strings (keys too) of nested arrays
// and objects up to the first closing bracket met outside a string. Other values are ignored. A
// string that does not decode adds an empty string and ends the list. Empty when the member is
// missing or not an array.
std::vector<std::wstring> JsonGetStringArray(std::wstring_view text, std::wstring_view key);

// Reads the string token (with the surrogate check) whose opening quote is the unit just before
// offset and sets offset just after its closing quote. On failure, and for offset 0, returns an
// empty text and sets offset to the text's length.
std::wstring JsonReadStringAt(std::wstring_view text, size_t& offset);

// Decodes a string body starting at offset, just after its opening quote, and moves offset past
// the closing quote. Unpaired surrogates are kept. On false the output is empty and offset is where
// decoding stopped.
bool JsonReadStringBody(std::wstring_view text, size_t& offset, std::wstring& out);

// The balanced text, brackets included, of the value of the first member named key of the
// object text when that value begins with bracket ('{' or '['); otherwise empty.
std::wstring JsonFindBracketed(std::wstring_view text, std::wstring_view key, wchar_t bracket);
// JsonFindBracketed for an object value.
std::wstring JsonFindObject(std::wstring_view text, std::wstring_view key);

// The text between the brackets of the array value of the first member named key of the object
// text, as JsonFindBracketed cuts it out. False, with the inner text untouched, when the member is
// missing, its value is no array, or the object does not read.
bool JsonArrayMemberText(std::wstring_view text, std::wstring_view key, std::wstring& inner);

// --- Raw readers: they find extents and validate nothing -----------------------------------------

// Advances offset past white space.
void JsonSkipSpace(std::wstring_view text, size_t& offset);

// Moves offset past white space and one value: a quoted run (a backslash hides the unit after it),
// a balanced bracket run, or a run of units up to ",", "}", "]", white space or the end. On false
// offset is where the walk stopped.
bool JsonSkipRawValue(std::wstring_view text, size_t& offset);

// JsonSkipRawValue that also returns the value's raw text, a view into text. On false the view is
// empty.
bool JsonRawValueAt(std::wstring_view text, size_t& offset, std::wstring_view& out);

// Index of the bracket that closes the "[" or "{" at index, skipping quoted runs, or -1 when the
// unit there is no opening bracket, a closer does not match, or the text ends first.
int64_t JsonFindMatchingBracket(std::wstring_view text, size_t index);

// Calls the callback with the raw text (a view into array_text) of every element of an array text
// that starts with "[" at its first unit. Commas between elements are optional. False when the
// text is no array or an element cannot be passed; callbacks already made stay made.
bool JsonForEachRawElement(std::wstring_view array_text, const std::function<void(std::wstring_view)>& callback);

// Splits an array given without its brackets into the raw texts of its object elements, in order;
// elements of other kinds are passed over. The walk puts the brackets back, steps over each value
// with JsonSkipRawValue and one comma after it, and ends at the first "]" met between values. False
// when a value cannot be passed or the text ends before that bracket; the list holds the objects
// found up to there.
bool JsonSplitObjects(std::wstring_view inner, std::vector<std::wstring>& objects);

// --- Writer --------------------------------------------------------------------------------------

// Appends value to out escaped for use between quotes. Every surrogate unit is written as a \u
// escape, so the written text never holds a raw surrogate that the UTF-8 conversion of the file
// could refuse; a supplementary character becomes two escapes, which JsonReadString joins again.
void JsonAppendEscaped(std::wstring_view value, std::wstring& out);

// Appends value escaped and between double quotes: one JSON string.
void JsonAppendQuoted(std::wstring_view value, std::wstring& out);

}  // namespace quorl
