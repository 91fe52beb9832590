#pragma once

// Filters typed as plain words instead of keywords: an extension, a kind word in English or
// Chinese, a day word, "this" and a period, or a size bound.

#include <string>
#include <string_view>

#include "app/search/search_form.h"

namespace quorl::app {

// Reads the plain filter words of a typed text into `form` (normally a default one) and hands back
// the other words in `rest`, joined by single blanks. Sets only the kind and extensions, the date
// preset and the size preset and size text. True when at least one word was taken as a filter.
bool ApplyPlainWords(std::wstring_view text, SearchForm& form, std::wstring& rest);

// Reads a folded word such as ">10mb" or "<=500k" as a size bound into the form's size preset, and
// for a bound without a preset into its size text; false when the word is no size bound the query
// parser can read.
bool ApplySizeWord(std::wstring_view word, SearchForm& form);

}  // namespace quorl::app
