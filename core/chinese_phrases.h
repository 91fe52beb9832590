#pragma once

#include <span>

namespace quorl::ui {

// A phrase row as written in the source, before the table is sorted.
struct PhraseSource {
    const wchar_t* simplified;
    const wchar_t* traditional;
};

// The groups the phrase table is made of. Each group has its own rule, which the tests check:
// Taiwan terms differ from a character-by-character conversion; the words equal it; the literals
// are complete zh-TW texts that write 為 and 啟; the single characters only ever match a whole text.
std::span<const PhraseSource> TaiwanTermPhrases();
std::span<const PhraseSource> CharacterEquivalentPhrases();
std::span<const PhraseSource> LiteralPhrases();
std::span<const PhraseSource> SingleCharacterPhrases();

}  // namespace quorl::ui
