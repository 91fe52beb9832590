#include "ops/command_text.h"

#include <string_view>

#include "common/command_line.h"
#include "common/path_text.h"

namespace quorl::ops {

namespace {

bool IsItemPlaceholder(wchar_t ch) { return std::wstring_view(L"1LlVv*").find(ch) != std::wstring_view::npos; }

}  // namespace

std::wstring ExpandCommandTemplate(const std::wstring& commandTemplate, const std::wstring& itemPath) {
    const std::wstring replacement = QuoteCommandLineArgument(StripLongPathPrefix(itemPath));
    std::wstring expanded;
    const size_t size = commandTemplate.size();
    for (size_t i = 0; i < size;) {
        const wchar_t ch = commandTemplate[i];
        // The replacement brings its own quotes; the template's would close and reopen them.
        if (ch == L'"' && i + 3 < size && commandTemplate[i + 1] == L'%' && IsItemPlaceholder(commandTemplate[i + 2]) &&
            commandTemplate[i + 3] == L'"') {
            expanded += replacement;
            i += 4;
        } else if (ch == L'%' && i + 1 < size && IsItemPlaceholder(commandTemplate[i + 1])) {
            expanded += replacement;
            i += 2;
        } else {
            expanded += ch;
            ++i;
        }
    }
    return expanded;
}

bool SplitCommandLine(const std::wstring& commandLine, std::wstring& program, std::wstring& parameters) {
    program.clear();
    parameters.clear();
    if (commandLine.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring::npos) return false;
    size_t start = commandLine.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return false;
    size_t end = 0;
    if (commandLine[start] == L'"') {
        const size_t closing = commandLine.find(L'"', start + 1);
        if (closing == std::wstring::npos || closing == start + 1) return false;
        program = commandLine.substr(start + 1, closing - start - 1);
        end = closing + 1;
    } else {
        end = commandLine.find_first_of(L" \t", start);
        if (end == std::wstring::npos) end = commandLine.size();
        program = commandLine.substr(start, end - start);
    }
    const size_t rest = commandLine.find_first_not_of(L" \t", end);
    if (rest != std::wstring::npos) parameters = commandLine.substr(rest);
    return true;
}

std::wstring TerminalFolderArgument(const std::wstring& folder) {
    std::wstring escaped;
    for (const wchar_t ch : StripLongPathPrefix(folder)) {
        if (ch == L';') escaped += L'\\';
        escaped += ch;
    }
    return L"-d " + QuoteCommandLineArgument(escaped);
}

}  // namespace quorl::ops
