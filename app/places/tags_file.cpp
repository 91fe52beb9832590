/*
 * Builds and reads the text of the catalog's tag files. Writing goes from WriteTagsJson through
 * BuildTagsJson to AppendTagObject, and the readers take the same members back out of the text.
 * Colours are written as bare hexadecimal numbers, which standard JSON does not allow, so
 * JsonGetColor has to parse them itself. Generations are written as strings of digits, the form
 * ReadTagsGeneration accepts.
 */
#include "app/places/tags_file.h"

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <limits>

#include "app/places/catalog_file.h"
#include "app/places/places_file.h"
#include "common/data_folder.h"
#include "common/json.h"

namespace quorl::app {

namespace {

bool IsJsonBlank(wchar_t unit) { return unit == L' ' || unit == L'\t' || unit == L'\r' || unit == L'\n'; }

}  // namespace

void AppendCatalogColour(uint32_t rgb, std::wstring& out) {
    wchar_t text[12] = {};
    // The mask drops anything above 24 bits: 0xFFEF4444 is written as 0xEF4444. That is 8
    // characters and a null, which fits the 12 of the buffer.
    std::swprintf(text, std::size(text), L"0x%06X", rgb & 0xFFFFFFu);
    out += text;
}

void AppendTagObject(const TagEntry& tag, std::wstring& out) {
    out += L"{\"id\":\"";
    JsonAppendEscaped(tag.id, out);
    out += L"\",\"name\":\"";
    JsonAppendEscaped(tag.name, out);
    out += L"\",\"rgb\":";
    AppendCatalogColour(tag.rgb, out);
    out += L",\"paths\":";
    WriteJsonStringArray(tag.paths, out);
    out += L'}';
}

std::wstring BuildTagsJson(const std::vector<TagEntry>& tags, uint64_t generation) {
    // Both generation members get the same number. As a string it keeps all 64 bits, which a
    // reader that stores numbers as doubles would round above 2^53.
    const std::wstring g = std::to_wstring(generation);
    std::wstring text;
    text += L"{\n\"save_generation\":\"" + g + L"\",\n";
    text += L"  \"version\":2,\n";
    text += L"  \"tags_generation\":\"" + g + L"\",\n";
    text += L"  \"tags\":[\n";
    for (size_t i = 0; i < tags.size(); ++i) {
        text += L"    ";
        AppendTagObject(tags[i], text);
        if (i + 1 < tags.size()) text += L',';
        text += L'\n';
    }
    text += L"  ]\n}\n";
    return text;
}

bool WriteTagsJson(const std::vector<TagEntry>& tags, uint64_t generation) {
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) return false;
    const std::wstring text = BuildTagsJson(tags, generation);
    const std::wstring pending = folder + L"\\tags.pending.json";
    if (WriteCatalogJson(folder + L"\\tags.json", text, 1)) {
        // Once the tags file is written, a pending file left by an earlier failure is out of date
        // and must not outlive it.
        DeleteFileW(pending.c_str());
        return true;
    }
    // Kept because the pending write and its file calls can change the last error. The result
    // stays false even when the pending file is written.
    const DWORD error = GetLastError();
    // The pending file is the newest copy the next start finds when the tags file stays behind.
    WriteCatalogJson(pending, text, 1);
    SetLastError(error);
    return false;
}

uint32_t JsonGetColor(std::wstring_view object) {
    const int64_t at = JsonFindMemberIn(object, L"rgb");
    if (at < 0) return 0xEF4444;
    const size_t start = static_cast<size_t>(at);
    if (start + 2 < object.size() && object[start] == L'0' && (object[start + 1] == L'x' || object[start + 1] == L'X')) {
        uint32_t value = 0;
        // Reading stops at the first character that is not a hexadecimal digit, such as the comma
        // after the number. Each digit shifts the value by 4 bits, so of more than eight digits
        // only the last eight count.
        for (size_t i = start + 2; i < object.size(); ++i) {
            const wchar_t unit = object[i];
            uint32_t digit = 0;
            if (unit >= L'0' && unit <= L'9') {
                digit = static_cast<uint32_t>(unit - L'0');
            } else if (unit >= L'a' && unit <= L'f') {
                digit = static_cast<uint32_t>(unit - L'a' + 10);
            } else if (unit >= L'A' && unit <= L'F') {
                digit = static_cast<uint32_t>(unit - L'A' + 10);
            } else {
                break;
            }
            value = (value << 4) | digit;
        }
        return value;
    }
    // A decimal number is the other accepted form: 255 gives 0x0000FF.
    return static_cast<uint32_t>(JsonGetInt(object, L"rgb", 0));
}

// `out` stays 0 on each false return, so the result alone tells a missing member from a bad one.
bool ReadTagsGeneration(std::wstring_view text, uint64_t& out) {
    out = 0;
    if (JsonFindMemberIn(text, L"tags_generation") < 0) return true;
    const std::wstring value = JsonGetString(text, L"tags_generation");
    if (value.empty()) return false;
    uint64_t number = 0;
    for (const wchar_t unit : value) {
        if (unit < L'0' || unit > L'9') return false;
        const uint64_t digit = static_cast<uint64_t>(unit - L'0');
        // Tests for overflow before multiplying. The maximum is 18446744073709551615: after
        // 1844674407370955161 a digit 5 still passes here and is refused below as all bits set,
        // while a 6 is refused here.
        if (number > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
        number = number * 10 + digit;
    }
    // All bits set is never a generation: the next one would wrap to 0.
    if (number == std::numeric_limits<uint64_t>::max()) return false;
    out = number;
    return true;
}

uint64_t ReadSaveGeneration(std::wstring_view text) {
    const std::wstring value = JsonGetString(text, L"save_generation");
    if (value.empty()) return 0;
    // Less strict than ReadTagsGeneration: wcstoull stops at the first character that is no digit,
    // gives 0 when there is no number, and gives the largest value on overflow.
    return std::wcstoull(value.c_str(), nullptr, 10);
}

std::vector<TagEntry> ReadTagsFileTags(std::wstring_view text, bool& explicitly_empty) {
    explicitly_empty = false;
    const int64_t at = JsonFindMemberIn(text, L"tags");
    // Tells a list that was really emptied from one that yields no tags for another reason. "[ ]"
    // sets the flag; a missing member, or an array whose objects are all dropped below, leaves it
    // false although the result is empty too.
    if (at >= 0 && static_cast<size_t>(at) < text.size() && text[static_cast<size_t>(at)] == L'[') {
        size_t next = static_cast<size_t>(at) + 1;
        while (next < text.size() && IsJsonBlank(text[next])) ++next;
        explicitly_empty = next < text.size() && text[next] == L']';
    }
    std::vector<TagEntry> tags;
    for (const std::wstring& object : JsonArrayObjects(text, L"tags")) {
        TagEntry tag;
        tag.id = JsonGetString(object, L"id");
        tag.name = JsonGetString(object, L"name");
        if (tag.id.empty() || tag.name.empty()) continue;
        tag.rgb = JsonGetColor(object);
        tag.paths = JsonGetStringArray(object, L"paths");
        tags.push_back(std::move(tag));
    }
    return tags;
}

}  // namespace quorl::app
