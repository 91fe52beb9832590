#include "ops/command_text.h"

#include <string_view>
#include <utility>

#include "common/command_line.h"
#include "common/path_text.h"
#include "ops/program_lookup.h"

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

bool SplitCommandLine(const std::wstring& commandLine, std::wstring& program, std::wstring& arguments) {
    program.clear();
    arguments.clear();
    const size_t start = commandLine.find_first_not_of(L" \t");
    if (start == std::wstring::npos) return false;
    if (commandLine.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring::npos) return false;
    size_t end = 0;
    if (commandLine[start] == L'"') {
        const size_t closing = commandLine.find(L'"', start + 1);
        if (closing == std::wstring::npos || closing == start + 1) return false;
        end = closing + 1;
        if (end < commandLine.size() && commandLine[end] != L' ' && commandLine[end] != L'\t') return false;
        if (!ResolveExecutable(commandLine.substr(start + 1, closing - start - 1), program)) return false;
    } else {
        // Windows would take the first prefix that names a program; a program planted at a shorter
        // prefix would then run in place of the one meant, so the line must name exactly one.
        size_t found = 0;
        size_t candidateEnd = start;
        while (candidateEnd != std::wstring::npos && found < 2) {
            candidateEnd = commandLine.find_first_of(L" \t", candidateEnd + 1);
            const size_t length = (candidateEnd == std::wstring::npos ? commandLine.size() : candidateEnd) - start;
            // A name that ends in a blank is the shorter one again: the system drops trailing blanks.
            const wchar_t last = commandLine[start + length - 1];
            if (last == L' ' || last == L'\t') continue;
            std::wstring resolved;
            if (!ResolveExecutable(commandLine.substr(start, length), resolved)) continue;
            if (++found == 1) {
                program = std::move(resolved);
                end = start + length;
            }
        }
        if (found != 1) {
            program.clear();
            return false;
        }
    }
    const size_t rest = commandLine.find_first_not_of(L" \t", end);
    if (rest != std::wstring::npos) arguments = commandLine.substr(rest);
    return true;
}

std::wstring TerminalArguments(const std::wstring& folder) {
    std::wstring escaped;
    for (const wchar_t ch : StripLongPathPrefix(folder)) {
        if (ch == L'"') return std::wstring();
        if (ch == L';') escaped += L'\\';
        escaped += ch;
    }
    return L"-d " + QuoteCommandLineArgument(escaped);
}

}  // namespace quorl::ops
