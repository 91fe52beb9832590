#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorl {

// One row of the about page.
struct AboutRow {
    std::wstring label;
    std::wstring value;
};

// The notes of one version, ready to show.
struct ReleaseNote {
    std::wstring version;             // such as "1.0.53"
    bool is_current = false;          // version is this program's version
    std::vector<std::wstring> lines;  // displayable lines, inline formatting removed
    std::vector<bool> bullets;        // per line: a list item (true) or a heading or paragraph
};

// String-table ids of the about page.
inline constexpr int kAboutVersionLabel = 2046;
inline constexpr int kAboutBuiltLabel = 2047;
inline constexpr int kAboutBuildIdLabel = 2048;
inline constexpr int kAboutWindowsLabel = 2049;
inline constexpr int kAboutLocationLabel = 2050;
inline constexpr int kAboutIndexServiceLabel = 2051;
inline constexpr int kAboutDisplayLabel = 2052;
inline constexpr int kAboutDisplayValueFormat = 2053;
inline constexpr int kAboutIndexRunning = 2054;
inline constexpr int kAboutIndexInstalled = 2055;
inline constexpr int kAboutIndexNotInstalled = 2056;

// RCDATA ids of the release notes: entry k of ReleaseNoteVersions() has its Simplified-Chinese notes
// under kReleaseNotesChineseId + k and its English notes under kReleaseNotesEnglishId + k.
inline constexpr int kReleaseNotesChineseId = 29100;
inline constexpr int kReleaseNotesEnglishId = 29200;

// The versions with release notes, newest first, ending with nullptr.
const wchar_t* const* ReleaseNoteVersions();

// The rows of the about page in the UI language; display_scale 1.0 is 100 %.
std::vector<AboutRow> AboutText(bool index_service_running, bool index_service_installed, float display_scale);

// "Quorl" and one "label: value" line per row, each ending with CRLF.
std::wstring FormatInfoText(const std::vector<AboutRow>& rows);

// Puts the text on the clipboard as CF_UNICODETEXT; false when the clipboard could not take it.
bool CopyTextToClipboard(HWND owner, const std::wstring& text);

// The values of HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion that describe Windows.
struct WindowsVersionValues {
    std::wstring product_name;
    std::wstring display_version;  // DisplayVersion, or ReleaseId when that is missing
    std::wstring build_number;     // CurrentBuildNumber
    DWORD ubr = 0;
};

// Reads the values from the 64-bit registry view; what cannot be read stays empty (UBR 0).
WindowsVersionValues ReadWindowsVersionValues();

// "Windows 11 Pro 23H2 (22631.2861)" and the like; at least "Windows".
std::wstring FormatWindowsVersion(const WindowsVersionValues& values);

// The Windows version text, read on the first call and reused afterwards.
std::wstring WindowsVersionText();

// The local build time "yyyy-MM-dd HH:mm" of a build id, or empty when the id has no valid time.
std::wstring BuildTimeTextFor(std::wstring_view build_id);

// The local time of this build, or empty.
std::wstring BuildTimeText();

// The folder of the running program, or empty.
std::wstring ProgramFolder();

// The release notes in the current UI language (English falls back to Chinese per version).
const std::vector<ReleaseNote>& ReleaseNotes();

// Builds a table from the program's resources: English ids first when english is set.
std::vector<ReleaseNote> LoadReleaseNotes(bool english);

// The Simplified-Chinese table with every line converted to Traditional Chinese.
std::vector<ReleaseNote> TraditionalReleaseNotes(const std::vector<ReleaseNote>& simplified);

ReleaseNote ParseReleaseNote(const std::wstring& version, const std::wstring& markdown);

// Removes bold markers, back-quotes and link targets from one line.
std::wstring StripInlineMarkdown(const std::wstring& line);

// Removes leading spaces, tabs, CRs and U+FEFF, and trailing spaces, tabs and CRs.
std::wstring TrimBlank(const std::wstring& text);

}  // namespace quorl
