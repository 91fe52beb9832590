/*
 * Loading picks the current or the older file, checks that the text is one JSON object and builds
 * a complete record before handing it over. Any failure goes through FailConfigLoad, which marks
 * the caller's record, and SaveIndexConfig refuses a record so marked. A missing file is no
 * failure: it gives the defaults, and such a record can be saved. Saving writes the new file first
 * and only then clears the older location, so a failed write leaves the older file in place.
 */
#include "index/host/index_config.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "common/text_file.h"
#include "index/host/index_config_json.h"
#include "index/host/last_error_text.h"
#include "index/host/program_data.h"

namespace quorl::index {

namespace {

constexpr wchar_t kNoDataFolderText[] = L"无法定位 ProgramData 索引目录";
constexpr wchar_t kUnreadableText[] = L"无法读取索引配置";
constexpr wchar_t kDamagedText[] = L"索引配置为空或损坏";
constexpr wchar_t kLoadFailedText[] = L"索引配置读取失败，禁止覆盖";
constexpr wchar_t kSaveFailedText[] = L"保存索引配置失败";

// Where the configuration lived before it moved up beside the other files of the data folder.
constexpr wchar_t kOlderFolderName[] = L"\\Index";
constexpr wchar_t kOlderFileName[] = L"\\config.json";
// What a file that does not list the groups its writer knew is taken to have known: every group
// but "node_modules", which came last.
constexpr std::wstring_view kAssumedKnownGroups[] = {L"windows", L"temp", L"old", L"programdata"};
// Groups switched on when the file's writer could not have known them. "programdata" is a known
// group but not among these, so it is on only when a file lists it.
constexpr std::wstring_view kDefaultGroups[] = {L"windows", L"temp", L"old", L"node_modules"};

// Touches no member but load_failed. The last error is set at the end because assigning the
// message may allocate and so change it.
bool FailConfigLoad(IndexConfig& config, std::wstring* error, const wchar_t* text, DWORD code) {
    config.load_failed = true;
    if (error != nullptr) *error = text;
    SetLastError(code);
    return false;
}

// Only the two "not found" codes count as missing. A file that exists but is locked or denied must
// fail the load, or defaults could later be saved over it. The call overwrites the thread's last
// error.
bool FileIsMissing(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}

bool IsJsonSpace(wchar_t unit) { return unit == L' ' || unit == L'\r' || unit == L'\n' || unit == L'\t'; }

// Empty text, blank text and a top-level array or value are turned down here, before any member is
// looked up.
bool LooksLikeOneObject(std::wstring_view text) {
    size_t first = 0;
    while (first < text.size() && IsJsonSpace(text[first])) ++first;
    if (first == text.size() || text[first] != L'{') return false;
    return JsonIsObjectText(text, false);
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::vector<std::wstring> CleanExcludedPaths(std::vector<std::wstring> paths) {
    std::vector<std::wstring> kept;
    for (std::wstring& path : paths) {
        // "D:/Work//" becomes "D:\Work". Stripping stops at three characters so that a root such
        // as "C:\" keeps its backslash; "C:" alone would mean the drive's current folder.
        std::replace(path.begin(), path.end(), L'/', L'\\');
        while (path.size() > 3 && path.back() == L'\\') path.pop_back();
        if (!path.empty()) kept.push_back(std::move(path));
    }
    std::sort(kept.begin(), kept.end(), [](const std::wstring& a, const std::wstring& b) {
        return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()),
                                    TRUE) == CSTR_LESS_THAN;
    });
    // std::unique drops only neighbours, so it relies on the sort above using the same case-blind
    // order. "C:\Temp" and "c:\temp" leave one entry, and which spelling survives is not fixed.
    kept.erase(std::unique(kept.begin(), kept.end(),
                           [](const std::wstring& a, const std::wstring& b) { return EqualIgnoringCase(a, b); }),
               kept.end());
    return kept;
}

bool Contains(const std::vector<std::wstring>& list, std::wstring_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The groups of a file that names them. A group the file's writer did not know yet comes up in
// its default state, while one it knew and the user turned off stays off.
std::vector<std::wstring> ReadExclusionGroups(std::wstring_view text) {
    std::vector<std::wstring> groups;
    // Unknown names and repeats are dropped; the rest keep the file's order.
    for (std::wstring& name : JsonGetStringArray(text, L"system_exclusion_groups")) {
        const bool known = std::find(std::begin(kKnownExclusionGroups), std::end(kKnownExclusionGroups), name) !=
                           std::end(kKnownExclusionGroups);
        if (known && !Contains(groups, name)) groups.push_back(std::move(name));
    }
    std::vector<std::wstring> writer_knew;
    // A list that is present but empty differs from a missing one: it says the writer knew no
    // group, so all the default groups come up.
    if (text.find(L"\"system_exclusion_known\"") != std::wstring_view::npos) {
        writer_knew = JsonGetStringArray(text, L"system_exclusion_known");
    } else {
        writer_knew.assign(std::begin(kAssumedKnownGroups), std::end(kAssumedKnownGroups));
    }
    // A file listing only "temp", without a known list, gives "temp" and "node_modules": "windows"
    // and "old" were known and left out, so they stay off.
    for (const std::wstring_view group : kDefaultGroups) {
        if (!Contains(writer_knew, group) && !Contains(groups, group)) groups.emplace_back(group);
    }
    return groups;
}

}  // namespace

bool ParseIndexConfig(const std::wstring& path, const std::wstring& default_index_folder, IndexConfig& config,
                      std::wstring* error) {
    // Everything is read into a separate record and moved over at the end, so a failed load leaves
    // the caller's members as they were.
    IndexConfig fresh;
    fresh.index_path = default_index_folder;
    std::wstring text;
    if (!ReadTextFile(path, text)) {
        // Taken before FileIsMissing, whose own query replaces the last error.
        const DWORD code = GetLastError();
        if (FileIsMissing(path)) {
            config = std::move(fresh);
            return true;
        }
        // The substitute code keeps a failed load from reporting success as its last error.
        return FailConfigLoad(config, error, kUnreadableText, code != ERROR_SUCCESS ? code : ERROR_READ_FAULT);
    }
    if (!LooksLikeOneObject(text)) return FailConfigLoad(config, error, kDamagedText, ERROR_INVALID_DATA);

    // The lower bound is applied while the value is still signed: -3 becomes 1, where a bare cast
    // would give 4294967293.
    fresh.version = static_cast<uint32_t>(std::max<int32_t>(1, JsonGetInt(text, L"version", 1)));
    fresh.generation = std::max<uint64_t>(1, JsonGetUint64(text, L"generation", 1));
    fresh.include_fixed_ntfs = JsonGetBool(text, L"include_fixed_ntfs", true);
    fresh.include_removable_ntfs = JsonGetBool(text, L"include_removable_ntfs", true);
    std::wstring index_path = JsonGetString(text, L"index_path", default_index_folder);
    if (!index_path.empty()) fresh.index_path = std::move(index_path);
    for (const std::wstring& id : JsonGetStringArray(text, L"excluded_volume_ids")) {
        fresh.excluded_volume_ids.insert(NormalizeComparePath(id));
    }
    fresh.excluded_paths = CleanExcludedPaths(JsonGetStringArray(text, L"excluded_paths"));
    fresh.exclude_system = JsonGetBool(text, L"exclude_system", true);
    // Without this member the record keeps its initial groups and the flag stays unset, which lets
    // a caller tell an old file from one that lists no groups.
    if (text.find(L"\"system_exclusion_groups\"") != std::wstring::npos) {
        fresh.system_exclusion_groups = ReadExclusionGroups(text);
        fresh.system_exclusion_groups_present = true;
    }
    config = std::move(fresh);
    return true;
}

bool LoadIndexConfig(IndexConfig& config, std::wstring* error) {
    const std::wstring folder = ProgramDataDirectory();
    std::wstring path = IndexConfigPathIn(folder);
    if (folder.empty() || path.empty()) {
        return FailConfigLoad(config, error, kNoDataFolderText, ERROR_PATH_NOT_FOUND);
    }
    // Only a missing file leads to the older location. If the data folder itself is missing, the
    // older folder inside it is missing too, and ParseIndexConfig gives the defaults either way.
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
        path = folder + kOlderFolderName + kOlderFileName;
    }
    return ParseIndexConfig(path, folder + kOlderFolderName, config, error);
}

bool SaveIndexConfig(const IndexConfig& config, std::wstring* error) {
    if (config.load_failed) {
        // The file could not be read: writing this record would replace what it held with defaults.
        if (error != nullptr) *error = kLoadFailedText;
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    const std::wstring folder = ProgramDataDirectory();
    const std::wstring path = IndexConfigPathIn(folder);
    if (folder.empty() || path.empty()) {
        if (error != nullptr) *error = kNoDataFolderText;
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!WriteFileAtomically(path, WriteIndexConfigJson(config))) {
        if (error != nullptr) *error = FormatLastErrorText(kSaveFailedText);
        return false;
    }

    // The older location is left behind only when it holds nothing else: it is also the default
    // index folder, and a folder that is a link is not followed into.
    const std::wstring older = folder + kOlderFolderName;
    const DWORD attributes = GetFileAttributesW(older.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // The results of both removals are ignored: the new file is already in place and
        // LoadIndexConfig prefers it. RemoveDirectoryW fails on a folder that is not empty, so
        // other files there survive.
        DeleteFileW((older + kOlderFileName).c_str());
        if (!EqualIgnoringCase(config.index_path, older)) RemoveDirectoryW(older.c_str());
    }
    return true;
}

}  // namespace quorl::index
