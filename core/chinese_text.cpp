/*
 * Converts Simplified Chinese to Traditional with two sorted tables, one of phrases and one of
 * single characters. ToTraditionalChinese first looks up the whole text by binary search, then
 * walks it from left to right, trying phrases through an index bucketed by low byte and falling
 * back to the character table. The index is built once, on first use, and points into the phrase
 * table.
 */
#include "core/chinese_text.h"

#include <algorithm>
#include <mutex>

namespace quorl::ui {
namespace {

// Built from opencc's character dictionary when the program is built (see
// cmake/generate_chinese_characters.cmake); the program carries the table, not the dictionary.
constexpr TraditionalCharacter kCharacterTable[] = {
#include "chinese_characters.inc"
};

constexpr bool IsCharacterTableValid() {
    for (size_t i = 0; i < std::size(kCharacterTable); ++i) {
        if (kCharacterTable[i].simplified == kCharacterTable[i].traditional) return false;
        // ToTraditionalCharacter searches by bisection, so an unsorted or repeated key could hide
        // a row.
        if (i > 0 && kCharacterTable[i - 1].simplified >= kCharacterTable[i].simplified) return false;
    }
    return true;
}
static_assert(std::size(kCharacterTable) == 2604, "the character table must have 2,604 rows");
static_assert(IsCharacterTableValid(), "the character table must be strictly ascending without identity rows");

std::wstring_view ChineseTextSimplifiedOf(const TraditionalPhrase& row) { return {row.simplified, row.length}; }

// Gives a bucket number from 0 to 255: 文 (U+6587) falls into bucket 0x87. Different characters can
// share a bucket, so a full comparison must follow.
uint8_t LowByte(wchar_t unit) { return static_cast<uint8_t>(static_cast<uint16_t>(unit) & 0xFF); }

}  // namespace

std::span<const TraditionalCharacter> CharacterTable() { return kCharacterTable; }

const PhraseIndex& BuildPhraseIndex() {
    static const PhraseIndex index = [] {
        PhraseIndex built;
        const auto table = PhraseTable();
        built.rows.reserve(table.size());
        for (const TraditionalPhrase& row : table) built.rows.push_back(&row);
        // Longest first lets the conversion stop at its first match, so 文件夹 is tried before 文件.
        std::stable_sort(built.rows.begin(), built.rows.end(),
                         [](const TraditionalPhrase* a, const TraditionalPhrase* b) {
                             const uint8_t la = LowByte(a->simplified[0]);
                             const uint8_t lb = LowByte(b->simplified[0]);
                             if (la != lb) return la < lb;
                             return a->length > b->length;
                         });
        // Relies on the sort having put equal low bytes together. Buckets without rows keep {0,
        // 0}, an empty range.
        for (uint32_t i = 0; i < built.rows.size();) {
            const uint8_t low = LowByte(built.rows[i]->simplified[0]);
            uint32_t end = i;
            while (end < built.rows.size() && LowByte(built.rows[end]->simplified[0]) == low) ++end;
            built.buckets[low] = {i, end};
            i = end;
        }
        return built;
    }();
    return index;
}

const TraditionalPhrase* FindTraditionalPhrase(std::wstring_view text) {
    const auto table = PhraseTable();
    const auto it = std::lower_bound(table.begin(), table.end(), text,
                                     [](const TraditionalPhrase& row, std::wstring_view key) {
                                         return PhraseTextLess(ChineseTextSimplifiedOf(row), key);
                                     });
    // The search yields the first row not below the text, which may be a different one: 文 alone
    // lands on 文件, and the length check rejects it.
    if (it == table.end() || it->length != text.size() || ChineseTextSimplifiedOf(*it) != text) return nullptr;
    return &*it;
}

wchar_t ToTraditionalCharacter(wchar_t unit) {
    const auto key = static_cast<uint16_t>(unit);
    const auto table = CharacterTable();
    const auto it = std::lower_bound(table.begin(), table.end(), key,
                                     [](const TraditionalCharacter& row, uint16_t k) { return row.simplified < k; });
    if (it == table.end() || it->simplified != key) return unit;
    return static_cast<wchar_t>(it->traditional);
}

std::wstring ToTraditionalChinese(std::wstring_view text) {
    if (text.empty()) return {};
    // The sole route to single-character rows; for longer rows it is a shortcut to what the loop
    // would find.
    if (const TraditionalPhrase* whole = FindTraditionalPhrase(text)) return whole->traditional;

    const PhraseIndex& index = BuildPhraseIndex();
    std::wstring out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        const PhraseIndex::Bucket bucket = index.buckets[LowByte(text[pos])];
        const TraditionalPhrase* match = nullptr;
        for (uint32_t i = bucket.first; i < bucket.end; ++i) {
            const TraditionalPhrase* row = index.rows[i];
            // Single characters are names shown alone; inside a text the character table decides.
            if (row->length <= 1 || row->length > text.size() - pos) continue;
            if (text.compare(pos, row->length, ChineseTextSimplifiedOf(*row)) == 0) {
                match = row;
                break;
            }
        }
        // Output is never scanned again: 文档 becomes 文件 and stays so, though 文件 as input gives 檔案.
        // Converting a text twice would therefore change its meaning. In 打开文件夹, pos goes from 0 to
        // 2 to 5, giving 開啟資料夾.
        if (match) {
            out += match->traditional;
            pos += match->length;
        } else {
            out += ToTraditionalCharacter(text[pos]);
            ++pos;
        }
    }
    return out;
}

// Punctuation such as ： (U+FF1A) does not count, and an empty text gives false.
bool ContainsChinese(std::wstring_view text) { return std::any_of(text.begin(), text.end(), IsChineseUnit); }

}  // namespace quorl::ui
