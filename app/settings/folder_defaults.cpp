/*
 * Keeps a sort choice and a view mode per folder and converts both records to and from members of
 * app.json. Folder paths pass through MakeFolderKey before they reach a map, so setting, looking
 * up and loading agree on one spelling. The file holds the maps inverted: each choice has its own
 * array of folder keys, and the member's name tells the choice. Writing and reading use the same
 * cached name tables, in which the position of a name encodes its choice. For views, the empty
 * path means This PC and is kept outside the map.
 */
#include "app/settings/folder_defaults.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "app/settings/app_settings_members.h"
#include "common/json.h"
#include "common/path_text.h"

namespace quorl::app {

namespace {

// The position is the column number, which sort_default_column stores as such. Reordering the
// names would change the meaning of saved files.
constexpr std::array<std::wstring_view, kSortColumnCount> kSortColumnNames = {
    L"name", L"modified", L"type", L"size", L"path", L"created", L"accessed",
};

constexpr std::wstring_view kViewDefaultMember = L"folder_view_default";
constexpr std::wstring_view kViewThisPcMember = L"folder_view_this_pc";
constexpr std::wstring_view kSortColumnMember = L"sort_default_column";
constexpr std::wstring_view kSortDirectionMember = L"sort_default_direction";

// Besides validating input, this guards the array indexing in SortDefaultsKeyName and
// FolderSortDefaults::AppendJson.
bool IsSortChoice(int32_t column, int32_t direction) {
    return column >= 0 && column < kSortColumnCount && direction >= 0 && direction < kSortDirectionCount;
}

// The member names are built once and kept for the life of the process, so that the member table
// of a settings text can refer to them.
const std::array<std::wstring, kViewModeCount>& ViewMemberNames() {
    static const std::array<std::wstring, kViewModeCount> names = [] {
        std::array<std::wstring, kViewModeCount> built;
        for (uint8_t mode = 0; mode < kViewModeCount; ++mode) built[mode] = ViewDefaultsKeyName(mode);
        return built;
    }();
    return names;
}

const std::array<std::wstring, kSortColumnCount * kSortDirectionCount>& SortMemberNames() {
    static const std::array<std::wstring, kSortColumnCount * kSortDirectionCount> names = [] {
        std::array<std::wstring, kSortColumnCount * kSortDirectionCount> built;
        for (int32_t column = 0; column < kSortColumnCount; ++column) {
            for (int32_t direction = 0; direction < kSortDirectionCount; ++direction) {
                // Size descending, column 3 and direction 1, lands in slot 3 * 2 + 1 = 7.
                // AppendJson and ReadJson compute the same slot, so the formula must change in all
                // three places together.
                built[column * kSortDirectionCount + direction] = SortDefaultsKeyName(column, direction);
            }
        }
        return built;
    }();
    return names;
}

// The keys are pointers to strings owned by the caller's map, which saves copying the paths; the
// map must not lose those entries until this returns. An empty list gives an empty array.
void AppendKeyArray(std::wstring& out, std::wstring_view member, const std::vector<const std::wstring*>& keys) {
    out += L",\n  \"";
    out += member;
    out += L"\":[";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) out += L',';
        out += L'"';
        JsonAppendEscaped(*keys[i], out);
        out += L'"';
    }
    out += L']';
}

}  // namespace

// "C:/Data/" becomes "C:\Data", while "C:\" stays whole because the trimming stops at three units.
// Callers take an empty result as "cannot be remembered".
std::wstring MakeFolderKey(std::wstring_view path) {
    if (path.empty() || path.starts_with(L"quorl:")) return {};
    // Such a key would be written as a lone \u escape, which the strict readers of app.json refuse,
    // so every folder after it in the same member would lose its choice.
    if (!FitsInFolderKey(path)) return {};
    // The prefix has to go before the shape tests, since a path that still begins with "\\?\"
    // would pass as a UNC path and give the same folder a second key.
    std::wstring key = StripLongPathPrefix(path);
    // Done before the tests below, which look only for backslashes; otherwise "C:/Data" would be
    // refused.
    for (wchar_t& unit : key) {
        if (unit == L'/') unit = L'\\';
    }
    const bool drive = key.size() >= 3 && key[1] == L':' && key[2] == L'\\';
    const bool unc = key.starts_with(L"\\\\");
    if (!drive && !unc) return {};
    while (key.size() > 3 && key.back() == L'\\') key.pop_back();
    return key;
}

std::wstring ViewDefaultsKeyName(uint8_t mode) {
    return L"folder_view_" + std::wstring(ui::ViewModeName(ui::NormalizeViewModeByte(mode)));
}

// Column 1 with direction 1 gives "sort_by_folder_modified_desc".
std::wstring SortDefaultsKeyName(int32_t column, int32_t direction) {
    if (!IsSortChoice(column, direction)) return {};
    return L"sort_by_folder_" + std::wstring(kSortColumnNames[static_cast<size_t>(column)]) +
           (direction == 0 ? L"_asc" : L"_desc");
}

// --- Sort defaults --------------------------------------------------------------------------------

bool FolderSortDefaults::Set(std::wstring_view path, int32_t column, int32_t direction) {
    if (!IsSortChoice(column, direction)) return false;
    std::wstring key = MakeFolderKey(path);
    if (key.empty()) return false;
    const SortChoice choice{column, direction};
    // An existing entry is left alone by try_emplace, so its old choice can still be compared
    // below. Because the map ignores case, setting "C:\data" after "C:\Data" updates that one
    // entry and keeps the first spelling.
    const auto [position, inserted] = by_folder.try_emplace(std::move(key), choice);
    if (inserted) return true;
    if (position->second == choice) return false;
    position->second = choice;
    return true;
}

std::optional<SortChoice> FolderSortDefaults::Lookup(std::wstring_view path) const {
    const std::wstring key = MakeFolderKey(path);
    if (key.empty()) return std::nullopt;
    const auto found = by_folder.find(key);
    if (found == by_folder.end()) return std::nullopt;
    return found->second;
}

void FolderSortDefaults::Reset(int32_t column, int32_t direction) {
    by_folder.clear();
    // The pair is judged as a whole: column 9 with direction 1 gives 0 and 0, not name descending.
    const bool valid = IsSortChoice(column, direction);
    default_column = valid ? column : 0;
    default_direction = valid ? direction : 0;
}

void FolderSortDefaults::AppendJson(std::wstring& out) const {
    out += L",\n  \"sort_default_column\":";
    out += std::to_wstring(default_column);
    out += L",\n  \"sort_default_direction\":";
    out += std::to_wstring(default_direction);
    // One pass sorts the folders into their fourteen members; each list keeps the map's order.
    std::array<std::vector<const std::wstring*>, kSortColumnCount * kSortDirectionCount> members;
    for (const auto& [key, choice] : by_folder) {
        // The map is a public member, so an entry need not have come through Set. An invalid
        // choice would index outside the array.
        if (!IsSortChoice(choice.first, choice.second)) continue;
        members[static_cast<size_t>(choice.first * kSortDirectionCount + choice.second)].push_back(&key);
    }
    for (size_t i = 0; i < members.size(); ++i) {
        // Choices that no folder holds are left out, unlike the view modes, whose arrays are
        // written even when empty.
        if (!members[i].empty()) AppendKeyArray(out, SortMemberNames()[i], members[i]);
    }
}

void FolderSortDefaults::ReadJson(std::wstring_view app_json) {
    // Builds a table for this record's members alone. A caller that reads the whole file can build
    // one table from FolderDefaultsMemberNames and use the other overload.
    std::vector<std::wstring_view> wanted{kSortColumnMember, kSortDirectionMember};
    for (const std::wstring& name : SortMemberNames()) wanted.push_back(name);
    ReadJson(SettingsMembers(app_json, wanted));
}

void FolderSortDefaults::ReadJson(const SettingsMembers& members) {
    by_folder.clear();
    default_column = 0;
    default_direction = 0;
    const int32_t direction = members.GetInt(kSortDirectionMember, 0);
    const int32_t column = members.GetInt(kSortColumnMember, 0);
    // One bad half discards both, so a valid direction is not combined with a replaced column.
    if (IsSortChoice(column, direction)) {
        default_column = column;
        default_direction = direction;
    }
    // The walk follows column and direction numbers, not the order of members in the file. A
    // folder listed under both name ascending and size descending therefore ends with size
    // descending.
    for (int32_t column_index = 0; column_index < kSortColumnCount; ++column_index) {
        for (int32_t direction_index = 0; direction_index < kSortDirectionCount; ++direction_index) {
            const SortChoice choice{column_index, direction_index};
            members.ForEachArrayElementString(
                SortMemberNames()[static_cast<size_t>(column_index * kSortDirectionCount + direction_index)],
                [&](std::wstring&& path) {
                    // Keys are normalised again on reading, so "C:/Data/" in the file still meets
                    // a lookup of "C:\Data", and paths that give no key are dropped.
                    std::wstring key = MakeFolderKey(path);
                    // A folder listed under two choices keeps the later one.
                    if (!key.empty()) by_folder.insert_or_assign(std::move(key), choice);
                });
        }
    }
}

// --- View defaults --------------------------------------------------------------------------------

bool FolderViewDefaults::SetViewMode(std::wstring_view path, uint8_t mode) {
    // Tested before the path is looked at, so the limit holds for This PC as well.
    if (mode >= kViewModeCount) return false;
    if (path.empty()) {
        // An unset optional is unequal to every mode, so the first choice for This PC counts as a
        // change.
        if (this_pc == mode) return false;
        this_pc = mode;
        return true;
    }
    std::wstring key = MakeFolderKey(path);
    if (key.empty()) return false;
    const auto [position, inserted] = by_folder.try_emplace(std::move(key), mode);
    if (inserted) return true;
    if (position->second == mode) return false;
    position->second = mode;
    return true;
}

std::optional<uint8_t> FolderViewDefaults::Lookup(std::wstring_view path) const {
    if (path.empty()) return this_pc;
    const std::wstring key = MakeFolderKey(path);
    if (key.empty()) return std::nullopt;
    const auto found = by_folder.find(key);
    if (found == by_folder.end()) return std::nullopt;
    return found->second;
}

void FolderViewDefaults::Reset(int32_t mode) {
    by_folder.clear();
    // Normalising comes before the narrowing; cast first, 256 would turn into the valid mode 0.
    default_mode = static_cast<uint8_t>(ui::NormalizeViewMode(mode));
}

void FolderViewDefaults::AppendJson(std::wstring& out) const {
    out += L",\n  \"folder_view_default\":";
    out += std::to_wstring(static_cast<int>(ui::NormalizeViewModeByte(default_mode)));
    out += L",\n  \"folder_view_this_pc\":";
    // The -1 stands for "no view of its own". ReadJson uses the same number for a missing member
    // and leaves this_pc unset for it.
    out += this_pc ? std::to_wstring(static_cast<int>(ui::NormalizeViewModeByte(*this_pc))) : std::wstring(L"-1");
    std::array<std::vector<const std::wstring*>, kViewModeCount> members;
    for (const auto& [key, mode] : by_folder) {
        // Skips modes that have no array; the index would otherwise run past the end of members.
        if (mode < kViewModeCount) members[mode].push_back(&key);
    }
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) AppendKeyArray(out, ViewMemberNames()[mode], members[mode]);
}

void FolderViewDefaults::ReadJson(std::wstring_view app_json) {
    std::vector<std::wstring_view> wanted{kViewDefaultMember, kViewThisPcMember};
    for (const std::wstring& name : ViewMemberNames()) wanted.push_back(name);
    ReadJson(SettingsMembers(app_json, wanted));
}

void FolderViewDefaults::ReadJson(const SettingsMembers& members) {
    by_folder.clear();
    this_pc.reset();
    default_mode = static_cast<uint8_t>(ui::NormalizeViewMode(members.GetInt(kViewDefaultMember, kDefaultViewMode)));
    const int32_t this_pc_mode = members.GetInt(kViewThisPcMember, -1);
    // Checked while still 32 bits wide, for the same reason as in Reset: 256 would narrow to 0.
    if (this_pc_mode >= 0 && this_pc_mode < kViewModeCount) this_pc = static_cast<uint8_t>(this_pc_mode);
    for (uint8_t mode = 0; mode < kViewModeCount; ++mode) {
        // These lists are read after folder_view_this_pc, so an empty path found in one overrides
        // that member. SetViewMode puts no empty key into the map, so the entry moves to the
        // member of its own at the next write. For a folder listed under two modes, the higher
        // mode wins.
        members.ForEachArrayString(ViewMemberNames()[mode], [&](std::wstring&& path) {
            // Older files stored the view of This PC as an empty path in the mode's list.
            if (path.empty()) {
                this_pc = mode;
                return true;
            }
            std::wstring key = MakeFolderKey(path);
            if (!key.empty()) by_folder.insert_or_assign(std::move(key), mode);
            return true;
        });
    }
}

// Member names for the settings reader, which builds one table for the whole file.
std::vector<std::wstring_view> FolderDefaultsMemberNames() {
    // The views stay valid after the return because they point to constants and to the static name
    // tables. A member that either ReadJson asks for belongs in this list, since the caller's
    // table is built from it.
    std::vector<std::wstring_view> names{kViewDefaultMember, kViewThisPcMember, kSortColumnMember,
                                         kSortDirectionMember};
    for (const std::wstring& name : ViewMemberNames()) names.push_back(name);
    for (const std::wstring& name : SortMemberNames()) names.push_back(name);
    return names;
}

}  // namespace quorl::app
