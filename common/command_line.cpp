/*
 * Builds one argument by holding back each run of backslashes until the next character, or the
 * end, shows whether it must be doubled.
 */
#include "common/command_line.h"

namespace quorl {

std::wstring QuoteCommandLineArgument(std::wstring_view text) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t ch : text) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash before a quote becomes three: two for itself and one escaping the quote.
        quoted.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        quoted += ch;
        backslashes = 0;
    }
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring CommandLineArgument(std::wstring_view text) {
    if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring_view::npos) return std::wstring(text);
    return QuoteCommandLineArgument(text);
}

}  // namespace quorl
