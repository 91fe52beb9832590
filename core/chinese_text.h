#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

// One row of the phrase table: a Simplified-Chinese text and its Traditional (Taiwan) form.
struct TraditionalPhrase {
    const wchar_t* simplified = nullptr;
    uint32_t length = 0;  // UTF-16 units of simplified
    const wchar_t* traditional = nullptr;
};

// One row of the character table: one Simplified UTF-16 unit and its Traditional unit.
struct TraditionalCharacter {
    uint16_t simplified;
    uint16_t traditional;
};

// The order of the phrase table: unit by unit as unsigned 16-bit values, a prefix before the longer
// text. Both the table's build and its binary search use it.
constexpr bool PhraseTextLess(std::wstring_view a, std::wstring_view b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < common; ++i) {
        const auto ua = static_cast<uint16_t>(a[i]);
        const auto ub = static_cast<uint16_t>(b[i]);
        if (ua != ub) return ua < ub;
    }
    return a.size() < b.size();
}

// The phrase table, sorted by PhraseTextLess of the Simplified text, without duplicates.
std::span<const TraditionalPhrase> PhraseTable();

// The character table, sorted strictly ascending by the Simplified unit; no row maps a unit to itself.
std::span<const TraditionalCharacter> CharacterTable();

// The phrase table regrouped for conversion: rows ordered by the low byte of their first unit and,
// within one low byte, longest first, with one bucket {first, end} of rows per low-byte value.
struct PhraseIndex {
    struct Bucket {
        uint32_t first = 0;
        uint32_t end = 0;
    };
    std::vector<const TraditionalPhrase*> rows;
    std::array<Bucket, 256> buckets{};
};

// Builds the phrase index on the first call (thread-safe) and returns it; it lives until exit.
const PhraseIndex& BuildPhraseIndex();

// The row whose Simplified text equals the whole text, or nullptr.
const TraditionalPhrase* FindTraditionalPhrase(std::wstring_view text);

// The Traditional unit of one Simplified unit, or the unit itself when the table has no row.
wchar_t ToTraditionalCharacter(wchar_t unit);

// Converts Simplified-Chinese text to Traditional Chinese: a whole-text phrase row first, then
// the longest phrase at each position, then the character table.
std::wstring ToTraditionalChinese(std::wstring_view text);

// A UTF-16 unit of the CJK ideograph ranges U+3400-U+9FFF and U+F900-U+FAFF.
constexpr bool IsChineseUnit(wchar_t unit) {
    const auto u = static_cast<uint16_t>(unit);
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}
bool ContainsChinese(std::wstring_view text);

// --- Messages composed in Simplified Chinese by other processes ---------------------------------

// Separates independent parts of a composed message.
inline constexpr std::wstring_view kMessagePartSeparator = L" \u00B7 ";
// Starts the untranslated detail (paths, codes) of a message.
inline constexpr std::wstring_view kMessageDetailSeparator = L" | ";

// A Chinese message or template with its English counterpart.
struct MessagePair {
    const wchar_t* chinese;
    const wchar_t* english;
};

// The known messages and the message templates, in the order they are tried.
std::span<const MessagePair> MessageTable();
std::span<const MessagePair> MessageTemplateTable();

enum class PlaceholderKind {
    kNumber,  // "{n}": digits and commas only
    kAny,     // any other brace placeholder: any text
};

// A template cut into literal pieces and placeholders; pieces.size() == placeholders.size() + 1.
struct MessageTemplate {
    std::vector<std::wstring_view> pieces;
    std::vector<PlaceholderKind> placeholders;
};

MessageTemplate ParseMessageTemplate(std::wstring_view message_template);

// The captured texts when the message fits the template, in placeholder order; no value otherwise.
std::optional<std::vector<std::wstring>> MatchMessageTemplate(std::wstring_view message_template,
                                                              std::wstring_view message);

// The template with its placeholders replaced, left to right, by the captures.
std::wstring FillMessageTemplate(std::wstring_view message_template, const std::vector<std::wstring>& captures);

// The Chinese text converted to Traditional when traditional is set, else the English text.
std::wstring PickMessageText(const MessagePair& pair, bool traditional);

// The translation of a whole text by the message table or the templates, or no value.
std::optional<std::wstring> TranslatePhrase(std::wstring_view text, bool traditional);

// One " · " part of a message in the target language; unknown Chinese stays Chinese under en-US.
std::wstring TranslateMessagePart(std::wstring_view part, bool traditional);

// True when every part of the text that holds Chinese can be translated.
bool IsTranslatableMessage(std::wstring_view text);

// Translates a Simplified-Chinese message into the UI language; unchanged under zh-CN.
std::wstring TranslateChineseMessage(std::wstring_view message);

// Translates the part before the first " | " when all of it can be translated, and keeps the rest.
std::wstring TranslateMessageHead(std::wstring_view message);

}  // namespace quorl::ui
