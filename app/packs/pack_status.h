#pragma once

// What the preview packs page shows of the four enhancement packs (0 media "ffmpeg", 1 images,
// 2 raw photos, 3 archives), and the probe that finds it out: the pack programs on disk, the
// switches of "packs.json", the packs folder and its size, and an "ffmpeg.exe" on the search path.
// The probe reads files and searches the path, so it never runs inside a frame; the settings
// controller runs it on a worker and the page copies its last result.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorl::app {

inline constexpr int32_t kPackCount = 4;

// The switches of "packs.json".
struct PackSettings {
    // Indexed by pack number: ffmpeg, images, raw, archive.
    std::array<bool, kPackCount> enabled{true, true, true, true};
    bool ffmpeg_use_custom = false;
    std::wstring ffmpeg_custom_path;
    bool auto_update = true;
    int32_t download_source = 0;
    bool remove_on_uninstall = true;
};

// An installed pack as its "installed.json" and its version folder show it.
struct InstalledPackInfo {
    // The pack's main program is on disk.
    bool found = false;
    std::wstring version;
    // The installed version folder.
    std::wstring folder;
};

// One pack on the page.
struct PackStatus {
    bool found = false;
    // The full path of the pack's main program when it is found.
    std::wstring program_path;
    std::wstring version;
    bool enabled = true;
    bool installing = false;
    // 0 to 1 while installing.
    float progress = 0.0f;
    // The text under the pack; kept from one probe to the next.
    std::wstring message;
};

struct PackPageState {
    // Which FFmpeg the media previews use: 0 none, 1 the media pack, 2 the user's FFmpeg.
    int32_t media_source = 0;
    // A release of the pack exists; true for every pack of this build.
    std::array<bool, kPackCount> published{true, true, true, true};
    bool use_custom_ffmpeg = false;
    bool remove_on_uninstall = true;
    bool auto_update = true;
    int32_t installed_count = 0;
    // Bytes in the packs folder.
    uint64_t packs_size = 0;
    std::wstring custom_ffmpeg_path;
    // An "ffmpeg.exe" found on the search path.
    std::wstring system_ffmpeg_path;
    std::wstring packs_folder;
    std::array<PackStatus, kPackCount> packs;
};

// "%LOCALAPPDATA%\Quorl\packs"; empty when the variable is missing or too long.
std::wstring PacksDirectory();
// The pack's folder name ("ffmpeg", "images", "raw", "archive"); empty outside 0..3.
std::wstring_view PackName(int32_t pack);
// The pack's main program ("ffmpeg.exe", "quorl-imgpack.exe", "quorl-rawpack.exe", "7z.exe").
std::wstring_view PackProgramName(int32_t pack);

// The switches in a "packs.json" text: the flags that default to true stay true unless their value
// begins with false, "ffmpeg_use_custom" is true only when its value begins with true, a
// "download_source" outside 0..2 reads as 0.
PackSettings ParsePackSettings(std::wstring_view text);
// The switches of the file in the packs folder; the defaults when it cannot be read.
PackSettings LoadPackSettings();

// The version folder named by a pack folder's "installed.json" and the version it records; an
// empty folder when the record cannot be read or names no plain folder.
std::wstring ReadInstalledPack(const std::wstring& pack_folder, std::wstring* version);
// Whether the pack's main program lies in its installed version folder.
InstalledPackInfo PackExecutablePath(int32_t pack);
// The path names a file (not a folder) called "ffmpeg.exe" in any letter case.
bool IsFfmpegExe(const std::wstring& path);
// The bytes of the files under the folder, four levels deep at most, without entering links.
uint64_t DirectorySize(const std::wstring& folder, int32_t depth = 0);

// The full probe: a new state with the messages of `previous` carried over.
PackPageState ProbePackPageState(const PackPageState& previous);

}  // namespace quorl::app
