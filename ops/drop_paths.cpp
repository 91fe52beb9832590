/*
 * Answers what a drop may do with its paths: the effect to apply, whether one path lies in
 * another, and how paths are handed to a program that is started with them. Containment is tested
 * on normalized paths, while the file kind tests look at the text alone. FirstFolderPath is the
 * one function here that asks the file system itself. Text comparisons ignore case unit by unit
 * through towlower.
 */
#include "ops/drop_paths.h"

#include <windows.h>
#include <ole2.h>

#include <cwctype>

#include "common/command_line.h"

namespace quorl::ui {

namespace {

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) return false;
    }
    return true;
}

bool EndsWithIgnoringCase(std::wstring_view text, std::wstring_view end) {
    return text.size() >= end.size() && EqualIgnoringCase(text.substr(text.size() - end.size()), end);
}

}  // namespace


// The effect is chosen first from the keys, the source's preference or the volumes, and only then
// checked against what the source allows.
DWORD ChooseDropEffect(DWORD key_state, const std::wstring& first_path, const std::wstring& destination, DWORD allowed,
                       DWORD preferred) {
    DWORD chosen = DROPEFFECT_NONE;
    if ((key_state & MK_CONTROL) != 0) {
        chosen = (key_state & MK_SHIFT) != 0 ? DROPEFFECT_LINK : DROPEFFECT_COPY;
    } else if ((key_state & MK_SHIFT) != 0) {
        chosen = DROPEFFECT_MOVE;
    } else if ((preferred & 3) == DROPEFFECT_COPY || (preferred & 3) == DROPEFFECT_MOVE) {
        chosen = preferred & 3;
    } else {
        const std::wstring from = VolumeRootOf(first_path);
        const std::wstring to = VolumeRootOf(destination);
        // Drive letters and share names carry no case: c:\a and C:\b lie on one volume.
        chosen = !from.empty() && EqualIgnoringCase(from, to) ? DROPEFFECT_MOVE : DROPEFFECT_COPY;
    }
    if ((allowed & chosen) != 0) return chosen;
    // A move onto a source that allows only copy and link ends here as a copy, the first fallback
    // it allows.
    for (const DWORD fallback : {DWORD{DROPEFFECT_COPY}, DWORD{DROPEFFECT_MOVE}, DWORD{DROPEFFECT_LINK}}) {
        if ((allowed & fallback) != 0) return fallback;
    }
    return DROPEFFECT_NONE;
}

bool PathListContains(const std::vector<std::wstring>& paths, std::wstring_view path) {
    std::vector<std::wstring> normalized;
    normalized.reserve(paths.size());
    for (const std::wstring& listed : paths) normalized.push_back(NormalizeDropPath(listed));
    return PathListContainsNormalized(normalized, path);
}

bool PathListContainsNormalized(const std::vector<std::wstring>& normalized, std::wstring_view path) {
    const std::wstring target = NormalizeDropPath(path);
    if (target.empty()) return false;
    for (const std::wstring& entry : normalized) {
        if (entry.empty() || entry.size() > target.size()) continue;
        if (!EqualIgnoringCase(std::wstring_view(target).substr(0, entry.size()), entry)) continue;
        if (entry.size() == target.size() || target[entry.size()] == L'\\' || entry.back() == L'\\') return true;
    }
    return false;
}

std::wstring JoinPathsAsArguments(const std::vector<std::wstring>& paths, bool for_terminal) {
    std::wstring out;
    for (const std::wstring& path : paths) {
        std::wstring shown = ShellPathForm(path);
        if (shown.empty()) continue;
        // Semicolons are escaped before quoting, so that QuoteCommandLineArgument sees the final
        // text, backslashes included: a;b goes in as a\;b.
        if (for_terminal) {
            std::wstring escaped;
            for (const wchar_t ch : shown) {
                if (ch == L';') escaped += L'\\';
                escaped += ch;
            }
            shown = std::move(escaped);
        }
        if (!out.empty()) out += L' ';
        out += QuoteCommandLineArgument(shown);
    }
    return out;
}

bool IsBatchFilePath(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring_view::npos ? path : path.substr(slash + 1);
    return EndsWithIgnoringCase(name, L".bat") || EndsWithIgnoringCase(name, L".cmd");
}

// Returns the whole offending path, so that the caller can name it. Units below 0x20 include tab
// and line breaks; 0x7F is the delete character.
std::wstring FirstPathRefusedAsArgument(const std::vector<std::wstring>& paths, bool batch_target) {
    for (const std::wstring& path : paths) {
        for (const wchar_t ch : path) {
            if (ch == L'"' || ch < 0x20 || ch == 0x7F) return path;
            if (batch_target && (ch == L'%' || ch == L'!')) return path;
        }
    }
    return std::wstring();
}

bool IsExecutablePath(std::wstring_view path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last separator belongs to a folder: in C:\app.exe\readme the dot is at 6
    // and the separator at 10, so the file has no extension.
    if (dot == std::wstring_view::npos || (slash != std::wstring_view::npos && dot < slash)) return false;
    const std::wstring_view extension = path.substr(dot);
    for (const wchar_t* known : {L".exe", L".com", L".bat", L".cmd"}) {
        if (EqualIgnoringCase(extension, known)) return true;
    }
    return false;
}

bool IsShortcutPath(std::wstring_view path) { return path.size() >= 4 && EndsWithIgnoringCase(path, L".lnk"); }

std::wstring FirstFolderPath(const std::vector<std::wstring>& paths) {
    for (const std::wstring& path : paths) {
        if (path.empty()) continue;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        // A path whose attributes cannot be read is passed over like a file, and the search goes
        // on with the next one.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return path;
    }
    return std::wstring();
}

}  // namespace quorl::ui
