#include "app/panes/location_texts.h"

#include <windows.h>

#include <cstdio>
#include <iterator>
#include <stdexcept>

#include "app/panes/window_ops/virtual_location.h"
#include "app/panes/window_tabs.h"
#include "common/fill_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

// Sizes are printed by mingw's own printf, not by whichever C runtime the system provides: the
// runtimes round "%.1f" of an exact half differently, and a size must read the same under Wine as
// on Windows.
#if !defined(__USE_MINGW_ANSI_STDIO) || !__USE_MINGW_ANSI_STDIO
#error "byte sizes need mingw's printf (__USE_MINGW_ANSI_STDIO)"
#endif

namespace quorl {

std::wstring FormatLocalFileTime(uint64_t file_time, const std::wstring& fallback) {
    if (file_time == 0) return fallback;
    FILETIME utc{static_cast<DWORD>(file_time), static_cast<DWORD>(file_time >> 32)};
    FILETIME local{};
    SYSTEMTIME time{};
    if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToSystemTime(&local, &time)) return fallback;
    wchar_t text[32] = {};
    std::swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u", static_cast<unsigned>(time.wYear),
                  static_cast<unsigned>(time.wMonth), static_cast<unsigned>(time.wDay),
                  static_cast<unsigned>(time.wHour), static_cast<unsigned>(time.wMinute));
    return text;
}

namespace {

constexpr int32_t kTextThisPc = 1048;
constexpr int32_t kTextSettings = 1000;
constexpr int32_t kTextStarred = 1049;
constexpr int32_t kTextRecent = 1050;
constexpr int32_t kTextRecycleBin = 1312;
constexpr int32_t kTextSearch = 1051;
constexpr int32_t kTextTag = 1052;
constexpr int32_t kTextNothingSelected = 1066;
constexpr int32_t kTextOneSelected = 1067;
constexpr int32_t kTextCountSelected = 1068;

}  // namespace

namespace {

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

bool IsLetter(wchar_t c, wchar_t upper) { return c == upper || c == upper + (L'a' - L'A'); }

}  // namespace

std::wstring FormatByteSize(uint64_t bytes, bool empty_for_zero, int32_t style) {
    if (empty_for_zero && bytes == 0) return {};
    static constexpr const char* kSpacedUnits[] = {"B", "KB", "MB", "GB", "TB"};
    static constexpr const char* kCompactUnits[] = {"B", "K", "M", "G", "TB"};
    double x = static_cast<double>(bytes);
    int unit = 0;
    while (x >= 1024.0 && unit < 4) {
        x /= 1024.0;
        ++unit;
    }
    char buffer[64];
    const unsigned long long count = bytes;
    if (style == kByteSizeCompact) {
        if (unit == 0) {
            std::snprintf(buffer, sizeof buffer, "%lluB", count);
        } else {
            std::snprintf(buffer, sizeof buffer, x >= 10.0 ? "%.0f%s" : "%.1f%s", x, kCompactUnits[unit]);
        }
    } else if (unit == 0) {
        std::snprintf(buffer, sizeof buffer, "%llu %s", count, kSpacedUnits[0]);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.1f %s", x, kSpacedUnits[unit]);
    }
    // The text is ASCII, so each byte is one unit.
    std::wstring text;
    for (const char* c = buffer; *c != '\0'; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    return text;
}

std::wstring PlainPathsInText(std::wstring_view input) {
    std::wstring text(input);
    for (const std::wstring_view prefix : {std::wstring_view(L"\\\\?\\"), std::wstring_view(L"\\??\\")}) {
        size_t search = 0;
        for (;;) {
            const size_t found = text.find(prefix, search);
            if (found == std::wstring::npos) break;
            const size_t after = found + prefix.size();
            const size_t rest = text.size() - after;
            if (rest >= 4 && IsLetter(text[after], L'U') && IsLetter(text[after + 1], L'N') &&
                IsLetter(text[after + 2], L'C') && text[after + 3] == L'\\') {
                text.replace(found, prefix.size() + 4, L"\\\\");
                search = found + 2;
            } else if (rest >= 3 && text[after + 1] == L':' && text[after + 2] == L'\\') {
                text.erase(found, prefix.size());
                search = found;
            } else {
                search = after;
            }
        }
    }
    return text;
}

bool IsUncServerPath(std::wstring_view path) {
    std::wstring_view rest;
    if (path.starts_with(L"\\\\?\\")) {
        // The extended form names a server only through "UNC\"; "\\?\C:\" is a drive.
        const std::wstring_view after = path.substr(4);
        if (after.size() < 4 || !IsLetter(after[0], L'U') || !IsLetter(after[1], L'N') || !IsLetter(after[2], L'C') ||
            after[3] != L'\\') {
            return false;
        }
        rest = after.substr(4);
    } else if (path.starts_with(L"\\\\")) {
        rest = path.substr(2);
    } else {
        return false;
    }
    while (!rest.empty() && (rest.back() == L'\\' || rest.back() == L'/')) rest.remove_suffix(1);
    return !rest.empty() && rest.find_first_of(L"\\/") == std::wstring_view::npos;
}

std::wstring LocationDisplayName(const std::wstring& path) {
    if (path.empty()) return ui::LocalizedString(kTextThisPc);
    std::wstring kind;
    std::wstring argument;
    if (ParseVirtualLocation(path, &kind, &argument)) {
        if (kind == L"settings") return ui::LocalizedString(kTextSettings);
        if (kind == L"starred") return ui::LocalizedString(kTextStarred);
        if (kind == L"recent") return ui::LocalizedString(kTextRecent);
        if (kind == L"recycle") return ui::LocalizedString(kTextRecycleBin);
        if (kind == L"search") return ui::LocalizedString(kTextSearch);
        if (kind == L"tag") return argument.empty() ? ui::LocalizedString(kTextTag) : argument;
    }
    std::wstring_view text = path;
    if (text.size() > 1 && text.back() == L'\\') text.remove_suffix(1);
    const size_t separator = text.find_last_of(L"\\/");
    if (separator != std::wstring_view::npos && separator + 1 < text.size()) {
        return std::wstring(text.substr(separator + 1));
    }
    return std::wstring(text);
}

std::wstring SelectionSummaryText(const app::Tab& pane) {
    int32_t selected = 0;
    if (pane.select_all) {
        selected = pane.placeholder ? 0 : pane.RowCountClamped();
    } else {
        selected = static_cast<int32_t>(pane.selected_rows.size());
    }
    if (selected <= 0) return ui::LocalizedString(kTextNothingSelected);
    if (selected == 1 && pane.listing && pane.caret >= 0 && static_cast<uint64_t>(pane.caret) < pane.RowCount()) {
        const fs::DirEntry entry = pane.EntryAt(static_cast<uint64_t>(pane.caret));
        return FillText(ui::LocalizedString(kTextOneSelected),
                        {entry.name, FormatByteSize(entry.size, true, kByteSizeSpaced)}, 256);
    }
    std::wstring text = FillText(ui::LocalizedString(kTextCountSelected), {std::to_wstring(selected)}, 64);
    if (!pane.content_results && pane.listing) {
        uint64_t bytes = 0;
        int32_t files = 0;
        pane.SelectionStats(&bytes, &files, nullptr);
        if (files > 0) text += L"  \u00B7  " + FormatByteSize(bytes, true, kByteSizeSpaced);
    }
    return text;
}

std::wstring ComparablePath(std::wstring path) {
    for (wchar_t& c : path) {
        if (c == L'/') c = L'\\';
    }
    constexpr std::wstring_view unc = L"\\\\?\\UNC\\";
    if (path.size() > unc.size() - 1 && EqualIgnoringCase(std::wstring_view(path).substr(0, unc.size()), unc)) {
        path.replace(0, unc.size(), L"\\\\");
    }
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return path;
}

bool SamePath(const std::wstring& a, const std::wstring& b) { return EqualIgnoringCase(ComparablePath(a), ComparablePath(b)); }

}  // namespace quorl

namespace quorl::app {

std::wstring ChildNameOnPath(const std::wstring& old_path, const std::wstring& new_path) {
    if (old_path.empty() || new_path.empty() || fs::IsVirtualPath(old_path) || fs::IsVirtualPath(new_path)) return {};
    const std::wstring old_folder = fs::ToExtendedPath(old_path);
    const std::wstring new_folder = fs::ToExtendedPath(new_path);
    if (old_folder.empty() || new_folder.empty() || EqualIgnoringCase(old_folder, new_folder)) return {};
    try {
        std::wstring current = old_folder;
        for (;;) {
            std::wstring parent = fs::ParentDirectory(current);
            if (EqualIgnoringCase(parent, current)) return {};
            if (EqualIgnoringCase(parent, new_folder)) {
                const size_t separator = current.find_last_of(L"\\/");
                return separator == std::wstring::npos ? current : current.substr(separator + 1);
            }
            current = std::move(parent);
        }
    } catch (const std::runtime_error&) {
        // A path that cannot be normalised has no parent to go up to.
        return {};
    }
}

}  // namespace quorl::app
