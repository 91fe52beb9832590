/*
 * Reports which optional packs are installed and how they are configured, by reading files under
 * the packs directory. ProbePackPageState ties it together: it loads the settings from packs.json,
 * resolves each pack through its installed.json to a program file, then picks the media source and
 * adds up the folder size. Nothing is cached, so every probe reads the disk again and walks the
 * packs tree. Missing or unreadable files lead to empty or default results rather than errors.
 */
#include "app/packs/pack_status.h"

#include <windows.h>

#include <cwctype>
#include <vector>

#include "common/json.h"
#include "common/text_file.h"

namespace quorl::app {

namespace {

// Both tables and the enabled switches share one index, so a pack must keep the same position in
// all of them.
constexpr const wchar_t* kPackNames[kPackCount] = {L"ffmpeg", L"images", L"raw", L"archive"};
constexpr const wchar_t* kPackPrograms[kPackCount] = {L"ffmpeg.exe", L"quorl-imgpack.exe", L"quorl-rawpack.exe",
                                                      L"7z.exe"};

bool IsFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The raw text of a member's value, for the switches that read the start of it.
std::wstring_view RawMember(std::wstring_view text, std::wstring_view key) {
    const int64_t at = JsonFindMemberIn(text, key);
    // A negative position means the member was not found and must be caught before the cast to an
    // unsigned offset.
    if (at < 0) return {};
    size_t offset = static_cast<size_t>(at);
    std::wstring_view value;
    if (!JsonRawValueAt(text, offset, value)) return {};
    return value;
}

// Only a value that starts with false switches off; a missing member or an unreadable value counts
// as on.
bool DefaultOn(std::wstring_view text, std::wstring_view key) { return !RawMember(text, key).starts_with(L"false"); }

// Reads leading digits and ignores what follows, so "2.9" gives 2. Empty text, negative numbers
// and anything above 2 give 0.
int32_t ReadDownloadSource(std::wstring_view value) {
    bool negative = false;
    size_t i = 0;
    if (i < value.size() && value[i] == L'-') {
        negative = true;
        ++i;
    }
    int64_t number = 0;
    // The limit of 1000 keeps number at 9999 or less, so a long run of digits cannot overflow:
    // "123456" stops at 1234 and ends as 0.
    for (; i < value.size() && value[i] >= L'0' && value[i] <= L'9' && number < 1000; ++i) {
        number = number * 10 + (value[i] - L'0');
    }
    if (negative) number = -number;
    return number >= 0 && number <= 2 ? static_cast<int32_t>(number) : 0;
}

}  // namespace

std::wstring PacksDirectory() {
    std::vector<wchar_t> buffer(32768);
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer.data(), static_cast<DWORD>(buffer.size()));
    // Zero means the variable is unset or empty; a length beyond the buffer is the size needed,
    // not text that was copied.
    if (length == 0 || length > 32767) return {};
    return std::wstring(buffer.data(), length) + L"\\Quorl\\packs";
}

std::wstring_view PackName(int32_t pack) { return pack >= 0 && pack < kPackCount ? kPackNames[pack] : L""; }

std::wstring_view PackProgramName(int32_t pack) {
    return pack >= 0 && pack < kPackCount ? kPackPrograms[pack] : L"";
}

PackSettings ParsePackSettings(std::wstring_view text) {
    PackSettings settings;
    settings.enabled[0] = DefaultOn(text, L"ffmpeg_enabled");
    settings.enabled[1] = DefaultOn(text, L"images_enabled");
    settings.enabled[2] = DefaultOn(text, L"raw_enabled");
    settings.enabled[3] = DefaultOn(text, L"archive_enabled");
    settings.auto_update = DefaultOn(text, L"auto_update");
    settings.remove_on_uninstall = DefaultOn(text, L"remove_on_uninstall");
    settings.ffmpeg_use_custom = RawMember(text, L"ffmpeg_use_custom").starts_with(L"true");
    settings.ffmpeg_custom_path = JsonGetString(text, L"ffmpeg_custom_path");
    settings.download_source = ReadDownloadSource(RawMember(text, L"download_source"));
    return settings;
}

PackSettings LoadPackSettings() {
    const std::wstring folder = PacksDirectory();
    std::wstring text;
    if (folder.empty() || !ReadTextFile(folder + L"\\packs.json", text)) return PackSettings();
    return ParsePackSettings(text);
}

// Returns the pack folder joined with the recorded dir, without checking that it exists: dir "1.2"
// under "raw" gives "raw\1.2". The version is written only when the record is accepted, and may be
// null if the caller does not want it.
std::wstring ReadInstalledPack(const std::wstring& pack_folder, std::wstring* version) {
    if (pack_folder.empty()) return {};
    std::wstring text;
    if (!ReadTextFile(pack_folder + L"\\installed.json", text)) return {};
    const std::wstring dir = JsonGetString(text, L"dir");
    // The record names a folder inside the pack folder, never a path that leads out of it.
    if (dir.empty() || dir == L"." || dir == L".." || dir.find_first_of(L"\\/:") != std::wstring::npos) return {};
    if (version != nullptr) *version = JsonGetString(text, L"version");
    return pack_folder + L"\\" + dir;
}

InstalledPackInfo PackExecutablePath(int32_t pack) {
    InstalledPackInfo info;
    const std::wstring packs = PacksDirectory();
    // An empty name marks a pack number out of range, since every valid pack has one.
    if (packs.empty() || PackName(pack).empty()) return info;
    info.folder = ReadInstalledPack(packs + L"\\" + std::wstring(PackName(pack)), &info.version);
    // The folder and version stay filled when the program file is missing, so callers must test
    // found and not the folder.
    if (!info.folder.empty()) info.found = IsFile(info.folder + L"\\" + std::wstring(PackProgramName(pack)));
    return info;
}

bool IsFfmpegExe(const std::wstring& path) {
    if (path.empty()) return false;
    const size_t slash = path.find_last_of(L"\\/");
    const std::wstring_view name = slash == std::wstring::npos ? std::wstring_view(path)
                                                               : std::wstring_view(path).substr(slash + 1);
    // Compares the last path component without regard to case or locale, 10 being the length of
    // the literal. "C:\tools\FFmpeg.EXE" passes if that file exists; what the file contains is not
    // examined.
    return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), L"ffmpeg.exe", 10, TRUE) == CSTR_EQUAL &&
           IsFile(path);
}

uint64_t DirectorySize(const std::wstring& folder, int32_t depth) {
    // Ends the recursion: starting from depth 0, files up to four folders below the start are
    // counted, and deeper ones are left out of the total.
    if (depth > 4) return 0;
    WIN32_FIND_DATAW data{};
    const HANDLE find = FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) return 0;
    uint64_t total = 0;
    do {
        const std::wstring_view name = data.cFileName;
        // Skipping the two dot entries prevents endless recursion, and skipping reparse points
        // keeps links from leading out of the tree or back into it.
        if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            total += DirectorySize(folder + L"\\" + data.cFileName, depth + 1);
        } else {
            // The cast has to come before the shift, or the high half would be lost in 32 bits.
            // High 1 and low 5 give 4294967301.
            total += static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return total;
}

PackPageState ProbePackPageState(const PackPageState& previous) {
    PackPageState state;
    state.packs_folder = PacksDirectory();
    const PackSettings settings = LoadPackSettings();
    for (int32_t pack = 0; pack < kPackCount; ++pack) {
        PackStatus& status = state.packs[pack];
        // The message is the one thing carried over from the previous state; the rest is read
        // afresh.
        status.message = previous.packs[pack].message;
        const InstalledPackInfo info = PackExecutablePath(pack);
        status.found = info.found;
        status.version = info.version;
        if (info.found) status.program_path = info.folder + L"\\" + std::wstring(PackProgramName(pack));
        status.enabled = settings.enabled[pack];
        // Counts packs whose program exists, including those switched off in the settings.
        if (info.found) ++state.installed_count;
    }
    state.use_custom_ffmpeg = settings.ffmpeg_use_custom;
    state.custom_ffmpeg_path = settings.ffmpeg_custom_path;
    state.remove_on_uninstall = settings.remove_on_uninstall;
    state.auto_update = settings.auto_update;
    // The source is 1 for the installed ffmpeg pack, 2 for the custom program and 0 for none. A
    // custom path that fails the check gives 0 even when the pack is installed; there is no
    // fallback.
    if (!state.use_custom_ffmpeg) {
        state.media_source = state.packs[0].found ? 1 : 0;
    } else {
        state.media_source = IsFfmpegExe(state.custom_ffmpeg_path) ? 2 : 0;
    }
    wchar_t found[MAX_PATH] = {};
    // The system search is reported separately and has no influence on media_source.
    if (SearchPathW(nullptr, L"ffmpeg.exe", nullptr, MAX_PATH, found, nullptr) > 0 && IsFfmpegExe(found)) {
        state.system_ffmpeg_path = found;
    }
    if (!state.packs_folder.empty()) state.packs_size = DirectorySize(state.packs_folder);
    return state;
}

}  // namespace quorl::app
