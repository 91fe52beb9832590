/*
 * Gathers the facts for a program information page and turns embedded Markdown release notes into
 * plain display lines. The page rows come from build constants, the registry, the module path and
 * the caller's service and scale values; the same rows can be flattened to text and put on the
 * clipboard. Notes run from a resource through decoding and a line-by-line parse into tables that
 * are built once and kept for the life of the process. The UI language is read on each request and
 * picks the table, with the Traditional one derived from the Simplified one.
 */
#include "core/about.h"

#include "common/fill_text.h"
#include "common/unique_handle.h"
#include "core/chinese_text.h"
#include "core/ui_language.h"
#include "core/version.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>

namespace quorl {
namespace {

// The position in this list selects the resources: "1.0.54" stands at 2 and so uses ids 29102 and
// 29202. Putting a version in front moves every later one up by one id, so the resources must be
// renumbered with it. The closing nullptr is what ends the loop in LoadReleaseNotes.
constexpr const wchar_t* kReleaseNoteVersions[] = {
    L"1.0.56", L"1.0.55", L"1.0.54", L"1.0.53", L"1.0.52", L"1.0.51", L"1.0.50", L"1.0.49", nullptr,
};

constexpr wchar_t kCurrentVersionKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

using common::UniqueGlobalMemory;

// Keeps the clipboard open for one copy and closes it on every path out.
class ClipboardSession {
public:
    explicit ClipboardSession(HWND owner) : open_(OpenClipboard(owner) != FALSE) {}
    ~ClipboardSession() {
        // Closes only what this object opened; a failed open leaves nothing to close.
        if (open_) CloseClipboard();
    }
    // A copy would close the clipboard a second time, so copying is ruled out.
    ClipboardSession(const ClipboardSession&) = delete;
    ClipboardSession& operator=(const ClipboardSession&) = delete;
    bool IsOpen() const { return open_; }

private:
    bool open_;
};

// Reads a REG_SZ value into a buffer of capacity UTF-16 units; empty when it cannot be read.
std::wstring ReadRegistryString(HKEY key, const wchar_t* name, size_t capacity) {
    // The capacity counts the terminating null, so 128 leaves room for 127 characters. A longer
    // value makes the read fail and comes back empty, not cut off.
    std::wstring buffer(capacity, L'\0');
    DWORD bytes = static_cast<DWORD>(capacity * sizeof(wchar_t));
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, buffer.data(), &bytes) != ERROR_SUCCESS) {
        return {};
    }
    // The buffer still has its full capacity, padded with nulls. Cutting at the first null keeps
    // the padding out of text appended later and lets empty() recognize an empty value.
    buffer.resize(wcsnlen(buffer.c_str(), capacity));
    return buffer;
}

// U+FEFF counts as blank at the start because DecodeNotes keeps a byte-order mark as a character.
// A line feed is not in the set, since ParseReleaseNote has already split the text there.
bool IsLeadingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == 0xFEFF; }
bool IsTrailingBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r'; }

bool StartsWith(const std::wstring& text, std::wstring_view prefix) {
    // substr clamps the length, so a text shorter than the prefix compares unequal and does not
    // throw.
    return std::wstring_view(text).substr(0, prefix.size()) == prefix;
}

// Decodes UTF-8 notes; invalid sequences become U+FFFD rather than failing the whole text.
std::wstring DecodeNotes(const char* bytes, DWORD size) {
    // The first call only measures. Both calls need the same flags and input, or the size measured
    // here would not fit the second one.
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), nullptr, 0);
    if (units <= 0) return {};
    std::wstring text(static_cast<size_t>(units), L'\0');
    const int written = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(size), text.data(), units);
    if (written <= 0) return {};
    text.resize(static_cast<size_t>(written));
    return text;
}

std::wstring LoadNotesResource(HMODULE module, int id) {
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    const auto* bytes = static_cast<const char*>(LockResource(loaded));
    // Resource bytes carry no terminating null, so the length has to come from the resource
    // itself. The memory belongs to the module and is not freed here; the decoded text is a copy.
    const DWORD size = SizeofResource(module, info);
    if (!bytes || size == 0) return {};
    return DecodeNotes(bytes, size);
}

// Parsed on the first call and then shared. The static lives until the program ends, so references
// handed out by ReleaseNotes stay valid.
const std::vector<ReleaseNote>& SimplifiedNotes() {
    static const std::vector<ReleaseNote> notes = LoadReleaseNotes(false);
    return notes;
}

const std::vector<ReleaseNote>& EnglishNotes() {
    static const std::vector<ReleaseNote> notes = LoadReleaseNotes(true);
    return notes;
}

}  // namespace

const wchar_t* const* ReleaseNoteVersions() { return kReleaseNoteVersions; }

std::vector<AboutRow> AboutText(bool index_service_running, bool index_service_installed, float display_scale) {
    using ui::LocalizedString;
    std::vector<AboutRow> rows;
    rows.push_back({LocalizedString(kAboutVersionLabel),
                    std::wstring(kProgramVersion) + L" \u00B7 " + kArchitecture});
    // This row is left out when the build id yields no time, so the rows after it have no fixed
    // position.
    if (std::wstring built = BuildTimeText(); !built.empty()) {
        rows.push_back({LocalizedString(kAboutBuiltLabel), std::move(built)});
    }
    rows.push_back({LocalizedString(kAboutBuildIdLabel), kBuildId});
    rows.push_back({LocalizedString(kAboutWindowsLabel), WindowsVersionText()});
    rows.push_back({LocalizedString(kAboutLocationLabel), ProgramFolder()});
    // Running is tested first, so a running service is shown as running whatever the installed
    // flag says.
    const int service_text = index_service_running     ? kAboutIndexRunning
                             : index_service_installed ? kAboutIndexInstalled
                                                       : kAboutIndexNotInstalled;
    rows.push_back({LocalizedString(kAboutIndexServiceLabel), LocalizedString(service_text)});

    // std::lround rounds halves away from zero, so 0.996 shows 100 and not 99.
    const long percent = std::lround(static_cast<double>(display_scale) * 100.0);
    rows.push_back({LocalizedString(kAboutDisplayLabel),
                    FillText(LocalizedString(kAboutDisplayValueFormat), {std::to_wstring(percent)}, 128)});
    return rows;
}

std::wstring FormatInfoText(const std::vector<AboutRow>& rows) {
    std::wstring text = kProductName;
    text += L"\r\n";
    for (const AboutRow& row : rows) {
        text += row.label;
        text += L": ";
        text += row.value;
        text += L"\r\n";
    }
    return text;
}

bool CopyTextToClipboard(HWND owner, const std::wstring& text) {
    ClipboardSession clipboard(owner);
    if (!clipboard.IsOpen()) return false;
    // Emptying frees the old contents and must come before the new data is set. From here on a
    // failure leaves the clipboard empty, not as it was.
    if (!EmptyClipboard()) return false;
    // CF_UNICODETEXT must end in a null, which is counted here: "ab" takes 3 units, 6 bytes.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    // SetClipboardData requires movable memory, which is why the block has to be locked to get a
    // pointer for the copy.
    UniqueGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory) return false;
    void* target = GlobalLock(memory.Get());
    if (!target) return false;
    std::memcpy(target, text.c_str(), bytes);
    GlobalUnlock(memory.Get());
    // Ownership passes only when this call succeeds; until then the block still belongs to this
    // function.
    if (!SetClipboardData(CF_UNICODETEXT, memory.Get())) return false;
    // The clipboard owns the memory from here on.
    memory.Release();
    return true;
}

WindowsVersionValues ReadWindowsVersionValues() {
    WindowsVersionValues values;
    common::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kCurrentVersionKey, 0, KEY_READ | KEY_WOW64_64KEY, key.Put()) !=
        ERROR_SUCCESS) {
        return values;
    }
    values.product_name = ReadRegistryString(key.Get(), L"ProductName", 128);
    values.display_version = ReadRegistryString(key.Get(), L"DisplayVersion", 64);
    if (values.display_version.empty()) values.display_version = ReadRegistryString(key.Get(), L"ReleaseId", 64);
    values.build_number = ReadRegistryString(key.Get(), L"CurrentBuildNumber", 32);
    DWORD ubr = 0;
    DWORD size = sizeof(ubr);
    if (RegGetValueW(key.Get(), nullptr, L"UBR", RRF_RT_REG_DWORD, nullptr, &ubr, &size) == ERROR_SUCCESS) {
        values.ubr = ubr;
    }
    return values;
}

std::wstring FormatWindowsVersion(const WindowsVersionValues& values) {
    std::wstring text = values.product_name.empty() ? std::wstring(L"Windows") : values.product_name;
    // Windows 11 still calls itself "Windows 10" in ProductName; its builds start at 22000.
    const unsigned long build = std::wcstoul(values.build_number.c_str(), nullptr, 10);
    if (build >= 22000) {
        // Only the ten characters of the match are replaced, so the edition survives: "Windows 10
        // Pro" with build 22631 becomes "Windows 11 Pro".
        if (const size_t at = text.find(L"Windows 10"); at != std::wstring::npos) text.replace(at, 10, L"Windows 11");
    }
    if (!values.display_version.empty()) {
        text += L' ';
        text += values.display_version;
    }
    if (!values.build_number.empty()) {
        text += L" (";
        text += values.build_number;
        // Zero also stands for a UBR that could not be read, so the text then shows "(22631)"
        // without a second number.
        if (values.ubr != 0) {
            text += L'.';
            text += std::to_wstring(values.ubr);
        }
        text += L')';
    }
    return text;
}

std::wstring WindowsVersionText() {
    static const std::wstring text = FormatWindowsVersion(ReadWindowsVersionValues());
    return text;
}

std::wstring BuildTimeTextFor(std::wstring_view build_id) {
    // Expects the form 20240305T091500Z, with T at index 8 and Z at index 15. The length test
    // comes first because it makes both indexes valid; anything after the Z is ignored.
    if (build_id.size() < 16 || build_id[8] != L'T' || build_id[15] != L'Z') return {};
    // swscanf needs a terminated string, which a string_view does not promise.
    const std::wstring stamp(build_id.substr(0, 15));
    unsigned short year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The field widths split the unbroken digits: "20240305T091500" gives 2024, 3, 5, 9, 15 and 0.
    // Fewer than six fields read means no time at all.
    if (std::swscanf(stamp.c_str(), L"%4hu%2hu%2huT%2hu%2hu%2hu", &year, &month, &day, &hour, &minute, &second) != 6) {
        return {};
    }
    SYSTEMTIME utc = {};
    utc.wYear = year;
    utc.wMonth = month;
    utc.wDay = day;
    utc.wHour = hour;
    utc.wMinute = minute;
    utc.wSecond = second;
    SYSTEMTIME local = {};
    // The null argument selects the time zone currently set in Windows. If the conversion fails,
    // the UTC values are formatted instead.
    if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
    wchar_t text[32] = {};
    const int written = std::swprintf(text, std::size(text), L"%04u-%02u-%02u %02u:%02u", unsigned{local.wYear},
                                      unsigned{local.wMonth}, unsigned{local.wDay}, unsigned{local.wHour},
                                      unsigned{local.wMinute});
    if (written <= 0) return {};
    return text;
}

std::wstring BuildTimeText() { return BuildTimeTextFor(kBuildId); }

std::wstring ProgramFolder() {
    wchar_t path[520] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
    // A path that fills the buffer was cut off.
    if (length == 0 || length >= std::size(path)) return {};
    const std::wstring full(path, length);
    const size_t slash = full.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return full;
    // The separator is dropped too: "C:\Apps\x.exe" gives "C:\Apps".
    return full.substr(0, slash);
}

const std::vector<ReleaseNote>& ReleaseNotes() {
    const std::vector<ReleaseNote>& simplified = SimplifiedNotes();
    const std::vector<ReleaseNote>& english = EnglishNotes();
    switch (ui::CurrentUiLanguage()) {
        case ui::UiLanguage::kEnUs: return english;
        case ui::UiLanguage::kZhTw: {
            // Converted on the first request in this language and then kept, so the other
            // languages do not pay for the conversion.
            static const std::vector<ReleaseNote> traditional = TraditionalReleaseNotes(simplified);
            return traditional;
        }
        default: return simplified;
    }
}

std::vector<ReleaseNote> LoadReleaseNotes(bool english) {
    HMODULE module = GetModuleHandleW(nullptr);
    std::vector<ReleaseNote> notes;
    // Resource ids are computed from k and not from the number of notes collected, so a skipped
    // version does not shift the ones after it. The result can therefore be shorter than the
    // version list, and the two must not be matched by index; use note.version.
    for (int k = 0; kReleaseNoteVersions[k]; ++k) {
        std::wstring text;
        if (english) text = LoadNotesResource(module, kReleaseNotesEnglishId + k);
        // Versions without English notes show their Chinese ones.
        if (text.empty()) text = LoadNotesResource(module, kReleaseNotesChineseId + k);
        if (text.empty()) continue;
        ReleaseNote note = ParseReleaseNote(kReleaseNoteVersions[k], text);
        if (!note.lines.empty()) notes.push_back(std::move(note));
    }
    return notes;
}

std::vector<ReleaseNote> TraditionalReleaseNotes(const std::vector<ReleaseNote>& simplified) {
    std::vector<ReleaseNote> notes = simplified;
    for (ReleaseNote& note : notes) {
        // Lines are replaced one for one, which keeps the copied bullets entries lined up with
        // them.
        for (std::wstring& line : note.lines) line = ui::ToTraditionalChinese(line);
    }
    return notes;
}

ReleaseNote ParseReleaseNote(const std::wstring& version, const std::wstring& markdown) {
    ReleaseNote note;
    note.version = version;
    note.is_current = version == kProgramVersion;
    size_t start = 0;
    // The bound includes size() so that the last line is read whether or not a line feed follows
    // it. For "a\n" the second round starts at 2, finds an empty line and moves start to 3, which
    // ends the loop.
    while (start <= markdown.size()) {
        size_t end = markdown.find(L'\n', start);
        if (end == std::wstring::npos) end = markdown.size();
        // Trimming also removes the CR of a CRLF ending and a byte-order mark, either of which
        // would hide the markers tested below.
        std::wstring line = TrimBlank(markdown.substr(start, end - start));
        start = end + 1;
        // Images and comments may stand on lines of their own; neither is shown.
        if (line.empty() || StartsWith(line, L"![") || StartsWith(line, L"<!--")) continue;
        bool bullet = false;
        // The blank after the marker is required, so "**New** tab" is a paragraph although it
        // starts with an asterisk, while "* New tab" is a list item.
        if (line.size() >= 2 && (line[0] == L'-' || line[0] == L'*' || line[0] == L'+') && line[1] == L' ') {
            bullet = true;
            line.erase(0, 2);
        } else if (line[0] == L'#') {
            // Headings are shown like paragraphs.
            line.erase(0, line.find_first_not_of(L'#'));
        }
        std::wstring shown = StripInlineMarkdown(line);
        if (shown.empty()) continue;
        // lines and bullets grow together, so that the same index describes the same line in both.
        note.lines.push_back(std::move(shown));
        note.bullets.push_back(bullet);
    }
    return note;
}

// Copies the line in one pass and leaves out the markup: "Use **[docs](u)** or `x`" becomes "Use
// docs or x". A single asterisk is ordinary text and stays.
std::wstring StripInlineMarkdown(const std::wstring& line) {
    std::wstring out;
    out.reserve(line.size());
    size_t i = 0;
    while (i < line.size()) {
        const wchar_t c = line[i];
        if (c == L'*' && i + 1 < line.size() && line[i + 1] == L'*') {
            i += 2;
        } else if (c == L'`') {
            ++i;
        } else if (c == L'[') {
            // A link keeps its text and loses its target.
            const size_t middle = line.find(L"](", i + 1);
            // A missing "](" is passed on as npos, so the one test below covers both a missing
            // middle and a missing closing parenthesis. The bracket is then kept as plain text.
            const size_t close = middle == std::wstring::npos ? middle : line.find(L')', middle + 2);
            if (close == std::wstring::npos) {
                out += c;
                ++i;
            } else {
                // For "[a](b)" i is 0, middle 2 and close 5: one character is copied from index 1,
                // and the scan goes on at 6.
                out.append(line, i + 1, middle - (i + 1));
                i = close + 1;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return TrimBlank(out);
}

std::wstring TrimBlank(const std::wstring& text) {
    size_t first = 0;
    while (first < text.size() && IsLeadingBlank(text[first])) ++first;
    // last stops at first, so a text of blanks alone gives an empty result and the length cannot
    // wrap below zero.
    size_t last = text.size();
    while (last > first && IsTrailingBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace quorl
