#include "app/panes/typed_location.h"

#include <windows.h>

#include <shlobj.h>

#include <array>
#include <memory>
#include <vector>

namespace quorl {

namespace {

// The ideographic space is whitespace too, so that text typed with an East Asian input method
// trims like text typed without one.
bool IsTypedWhitespace(wchar_t ch) { return ch == L'\t' || ch == L' ' || ch == 0x3000; }

std::wstring_view TrimTyped(std::wstring_view text) {
    while (!text.empty() && IsTypedWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsTypedWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// Only ASCII letters fold: every name compared here is ASCII, and folding beyond it would let
// look-alike letters of other scripts match.
wchar_t FoldAscii(wchar_t ch) { return ch >= L'A' && ch <= L'Z' ? static_cast<wchar_t>(ch - L'A' + L'a') : ch; }

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

struct TerminalName {
    std::wstring_view name;
    int32_t kind;
    const wchar_t* executable;
};

constexpr std::array<TerminalName, 4> kTerminals{{
    {L"cmd", 1, L"cmd.exe"},
    {L"powershell", 2, L"powershell.exe"},
    {L"pwsh", 3, L"pwsh.exe"},
    {L"wt", 4, L"wt.exe"},
}};

enum class ShellName { kOther, kThisPc, kRecycleBin };

struct KnownShellName {
    std::wstring_view name;
    ShellName meaning;
};

// These two folders have no file-system path, so the shell cannot turn them into one; they are
// recognised here and go to the pane's own locations.
constexpr std::array<KnownShellName, 4> kKnownShellNames{{
    {L"MyComputerFolder", ShellName::kThisPc},
    {L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}", ShellName::kThisPc},
    {L"RecycleBinFolder", ShellName::kRecycleBin},
    {L"::{645FF040-5081-101B-9F08-00AA002F954E}", ShellName::kRecycleBin},
}};

ShellName ClassifyShellName(std::wstring_view name) {
    for (const KnownShellName& known : kKnownShellNames) {
        if (EqualsIgnoringCase(name, known.name)) return known.meaning;
    }
    return ShellName::kOther;
}

// The text with its environment variables expanded, or the text itself when the expansion fails.
std::wstring ExpandEnvironment(const std::wstring& text) {
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0) return text;
    std::vector<wchar_t> buffer(needed);
    const DWORD written = ExpandEnvironmentStringsW(text.c_str(), buffer.data(), needed);
    // A variable that changed between the two calls can make the second answer larger than the
    // buffer; the text is then left as typed rather than cut.
    if (written == 0 || written > needed) return text;
    return std::wstring(buffer.data(), written - 1);
}

struct CoTaskMemDeleter {
    void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

}  // namespace

TerminalCommand ParseTerminalCommand(std::wstring_view text) {
    text = TrimTyped(text);
    size_t word_end = 0;
    while (word_end < text.size() && !IsTypedWhitespace(text[word_end])) ++word_end;
    std::wstring_view word = text.substr(0, word_end);
    if (word.size() > 4 && EqualsIgnoringCase(word.substr(word.size() - 4), L".exe")) word.remove_suffix(4);
    TerminalCommand command;
    for (const TerminalName& terminal : kTerminals) {
        if (!EqualsIgnoringCase(word, terminal.name)) continue;
        command.kind = terminal.kind;
        command.arguments = std::wstring(TrimTyped(text.substr(word_end)));
        break;
    }
    return command;
}

const wchar_t* TerminalProgramName(int32_t kind) {
    for (const TerminalName& terminal : kTerminals) {
        if (terminal.kind == kind) return terminal.executable;
    }
    return nullptr;
}

TypedLocation ResolveTypedLocation(std::wstring_view typed) {
    std::wstring_view cleaned = TrimTyped(typed);
    while (!cleaned.empty() && cleaned.front() == L'"') cleaned.remove_prefix(1);
    while (!cleaned.empty() && cleaned.back() == L'"') cleaned.remove_suffix(1);
    cleaned = TrimTyped(cleaned);

    TypedLocation result;
    result.text = std::wstring(cleaned);
    if (result.text.find(L'%') != std::wstring::npos) {
        std::wstring expanded = ExpandEnvironment(result.text);
        // A variable that is not defined expands to itself, so an unchanged text stays unresolved.
        if (expanded != result.text) {
            result.text = std::move(expanded);
            result.resolved = true;
        }
    }

    constexpr std::wstring_view kShellPrefix = L"shell:";
    const std::wstring& text = result.text;
    if (!StartsWithIgnoringCase(text, kShellPrefix)) return result;

    const size_t separator = text.find_first_of(L"\\/", kShellPrefix.size());
    const std::wstring shell_name = text.substr(0, separator);
    std::wstring rest = separator == std::wstring::npos ? std::wstring() : text.substr(separator);
    for (wchar_t& ch : rest) {
        if (ch == L'/') ch = L'\\';
    }
    while (!rest.empty() && rest.back() == L'\\') rest.pop_back();

    const std::wstring_view name = std::wstring_view(shell_name).substr(kShellPrefix.size());
    switch (ClassifyShellName(name)) {
    case ShellName::kThisPc:
        // This PC has no children that a typed path could name; anything after it is left to the
        // caller's ordinary path handling.
        result.resolved = rest.empty();
        if (rest.empty()) result.text.clear();
        return result;
    case ShellName::kRecycleBin:
        result.resolved = rest.empty();
        if (rest.empty()) result.text = L"quorl:recycle";
        return result;
    case ShellName::kOther:
        break;
    }

    std::wstring path = name.empty() ? std::wstring() : ShellFolderPath(shell_name);
    if (path.empty()) {
        result.resolved = false;
        return result;
    }
    if (!rest.empty()) {
        if (path.back() == L'\\') path.pop_back();
        path += rest;
    }
    result.resolved = true;
    result.text = std::move(path);
    return result;
}

std::wstring ShellFolderPath(const std::wstring& name) {
    PIDLIST_ABSOLUTE raw = nullptr;
    if (FAILED(SHParseDisplayName(name.c_str(), nullptr, &raw, 0, nullptr)) || raw == nullptr) return {};
    const std::unique_ptr<ITEMIDLIST, CoTaskMemDeleter> list(raw);
    // The longest path the system can hand back, extended-length form included.
    std::vector<wchar_t> buffer(32768, L'\0');
    if (!SHGetPathFromIDListEx(list.get(), buffer.data(), static_cast<DWORD>(buffer.size()), GPFIDL_DEFAULT)) {
        return {};
    }
    buffer.back() = L'\0';
    std::wstring path(buffer.data());
    // Only a drive or network path can be navigated to. Some shell implementations answer an item
    // without a file-system path with its parsing name ("::{...}") and report success.
    const bool drive = path.size() >= 3 && path[1] == L':' && path[2] == L'\\';
    const bool network = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
    if (!drive && !network) return {};
    return path;
}

}  // namespace quorl
