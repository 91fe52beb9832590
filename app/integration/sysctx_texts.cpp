/*
 * Takes menu texts and command lines apart by scanning strings, and keeps no state between calls.
 * A command line is trimmed, expanded and cut down to a file path, and a trailing resource index
 * is removed last. The missing-program check builds on that path and asks the file system only
 * when it starts with a drive letter, a colon and a slash.
 */
#include "app/integration/sysctx_texts.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace quorl::app::sysctx {

namespace {

constexpr DWORD kProgramTextCapacity = 520;

// The command line with environment variables expanded, when that fits 520 characters.
std::wstring ExpandProgramText(const std::wstring& text) {
    wchar_t expanded[kProgramTextCapacity];
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded, kProgramTextCapacity);
    // The returned length counts the terminating NUL, so exactly 520 still fits. A larger value is
    // the size that would have been needed, and the text is then used unexpanded.
    if (length == 0 || length > kProgramTextCapacity) return text;
    return std::wstring(expanded);
}

bool IsAbsoluteProgramPath(std::wstring_view path) {
    return path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

}  // namespace

// Reads pairs from left to right: "Save && E&xit" gives "Save & Exit", and "&&&File" gives
// "&File". A single mark at the end is dropped too.
std::wstring StripAccelerators(std::wstring_view text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'&') {
            out.push_back(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == L'&') {
            out.push_back(L'&');
            ++i;
        }
    }
    return out;
}

std::wstring ExtractProgramPath(std::wstring_view commandLine) {
    size_t start = 0;
    while (start < commandLine.size() && std::iswspace(commandLine[start])) ++start;
    if (start == commandLine.size()) return std::wstring();
    const std::wstring text = ExpandProgramText(std::wstring(commandLine.substr(start)));

    std::wstring path;
    if (!text.empty() && text.front() == L'"') {
        // Without a closing quote the rest of the text is the path.
        const size_t close = text.find(L'"', 1);
        path = text.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    } else {
        std::wstring lower = text;
        for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
        // The earliest of the four endings wins, whatever their order in the list, so an unquoted
        // path keeps its spaces: "C:\My Apps\a.exe /x b.dll" is cut after ".exe". Without such an
        // ending the first space cuts, and without a space the whole text stays.
        size_t end = std::wstring::npos;
        for (const wchar_t* ending : {L".exe", L".dll", L".ico", L".cpl"}) {
            const size_t found = lower.find(ending);
            if (found != std::wstring::npos) end = std::min(end, found + 4);
        }
        if (end == std::wstring::npos) end = text.find(L' ');
        path = text.substr(0, end);
    }
    if (!path.empty() && path.front() == L'@') path.erase(0, 1);

    // A resource or icon index after the last comma (",0", ",-101") is not part of the file.
    const size_t comma = path.rfind(L',');
    // For the quoted "C:\a\b.dll,-101" the comma is at 10, the minus is accepted only right behind
    // it, and the path is resized to its first 10 characters. One other character after the comma
    // keeps the text whole, as in "a,b.txt".
    if (comma != std::wstring::npos && comma >= 3 && comma + 1 < path.size()) {
        bool index = true;
        for (size_t i = comma + 1; i < path.size(); ++i) {
            const wchar_t c = path[i];
            if (!(std::iswdigit(c) || (i == comma + 1 && c == L'-'))) {
                index = false;
                break;
            }
        }
        if (index) path.resize(comma);
    }
    return path;
}

bool IsMissingProgram(std::wstring_view commandLine) {
    const std::wstring path = ExtractProgramPath(commandLine);
    if (!IsAbsoluteProgramPath(path)) return false;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace quorl::app::sysctx
