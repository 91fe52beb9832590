#include "app/commands/template_command_line.h"

#include "common/command_line.h"

#include <windows.h>

#include <algorithm>

namespace quorl {

namespace {

constexpr DWORD kCommandLineCapacity = 2048;

// The text with environment variables expanded; unchanged when the expansion fails or would not
// fit a command line of 2048 characters.
std::wstring ExpandTemplateCommandText(std::wstring_view text) {
    if (text.empty()) return std::wstring();
    const std::wstring source(text);
    std::wstring expanded(kCommandLineCapacity, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(source.c_str(), expanded.data(), kCommandLineCapacity);
    if (length == 0 || length > kCommandLineCapacity) return source;
    expanded.resize(length - 1);
    return expanded;
}

}  // namespace

std::wstring TemplateCommandLine(std::wstring_view command, std::wstring_view newPath) {
    const size_t placeholder = command.find(L"%1");
    if (placeholder == std::wstring_view::npos) {
        return ExpandTemplateCommandText(command) + L" " + QuoteCommandLineArgument(newPath);
    }
    std::wstring_view before = command.substr(0, placeholder);
    std::wstring_view after = command.substr(placeholder + 2);
    std::wstring argument;
    const bool inQuotes = std::count(before.begin(), before.end(), L'"') % 2 == 1;
    if (!inQuotes) {
        argument = QuoteCommandLineArgument(newPath);
    } else if (before.ends_with(L'"') && after.starts_with(L'"')) {
        // "%1" stands for the whole argument: its quotes give way to the quoted path.
        before.remove_suffix(1);
        after.remove_prefix(1);
        argument = QuoteCommandLineArgument(newPath);
    } else {
        // Part of a longer quoted argument ("--out=%1"): its quotes already hold the path, which
        // cannot contain a double quote. Backslashes right before the closing quote are doubled so
        // that they do not escape it.
        argument.assign(newPath);
        if (after.starts_with(L'"')) {
            const size_t kept = argument.find_last_not_of(L'\\');
            const size_t trailing = argument.size() - (kept == std::wstring::npos ? 0 : kept + 1);
            argument.append(trailing, L'\\');
        }
    }
    return ExpandTemplateCommandText(before) + argument + ExpandTemplateCommandText(after);
}

}  // namespace quorl
