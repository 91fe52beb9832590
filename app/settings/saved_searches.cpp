#include "app/settings/saved_searches.h"

#include <windows.h>

#include <optional>
#include <utility>

#include "common/data_folder.h"
#include "common/json.h"
#include "common/text_file.h"
#include "common/text_trim.h"

namespace quorl::app {
namespace {

// Mode names are compared exactly: "Name" is not a mode.
std::optional<SavedSearchMode> ParseMode(std::wstring_view text) {
    if (text == L"name") return SavedSearchMode::kName;
    if (text == L"content") return SavedSearchMode::kContent;
    if (text == L"duplicates") return SavedSearchMode::kDuplicates;
    return std::nullopt;
}

std::optional<SavedSearch> ReadSavedSearch(std::wstring_view object_text) {
    const std::optional<SavedSearchMode> mode = ParseMode(JsonGetString(object_text, L"mode"));
    if (!mode) return std::nullopt;
    SavedSearch search;
    search.mode = *mode;
    search.name = JsonGetString(object_text, L"name");
    search.root = JsonGetString(object_text, L"root");
    search.query = JsonGetString(object_text, L"query");
    search.recursive = JsonGetBool(object_text, L"recursive", true);
    if (!search.Normalize()) return std::nullopt;
    return search;
}

}  // namespace

bool SavedSearch::Normalize() {
    name = TrimBlanks(name);
    root = TrimBlanks(root);
    if (name.empty() || name.size() > kMaxSavedSearchNameLength) return false;
    if (root.empty() || root.size() > kMaxSavedSearchRootLength) return false;
    if (query.size() > kMaxSavedSearchQueryLength) return false;
    return !query.empty() || mode == SavedSearchMode::kDuplicates;
}

std::wstring SavedSearchesPath() {
    const std::wstring folder = GetUserDataDirectory();
    if (folder.empty()) return {};
    return folder + L"\\" + std::wstring(kSavedSearchesFileName);
}

void ForEachSearchObject(std::wstring_view file_text, const std::function<bool(std::wstring_view)>& visit) {
    const int64_t value = JsonFindMemberIn(file_text, L"searches");
    if (value < 0 || file_text[static_cast<size_t>(value)] != L'[') return;
    bool in_string = false;
    int depth = 0;
    size_t start = 0;
    for (size_t i = static_cast<size_t>(value) + 1; i < file_text.size(); ++i) {
        const wchar_t unit = file_text[i];
        if (in_string) {
            if (unit == L'\\') {
                ++i;
            } else if (unit == L'"') {
                in_string = false;
            }
            continue;
        }
        if (unit == L'"') {
            in_string = true;
        } else if (unit == L'{') {
            if (depth == 0) start = i;
            ++depth;
        } else if (unit == L'}' && depth > 0) {
            if (--depth == 0 && !visit(file_text.substr(start, i - start + 1))) return;
        } else if (unit == L']' && depth == 0) {
            return;
        }
    }
}

std::vector<std::wstring> ExtractSearchObjects(std::wstring_view file_text) {
    std::vector<std::wstring> objects;
    ForEachSearchObject(file_text, [&objects](std::wstring_view object) {
        objects.emplace_back(object);
        return true;
    });
    return objects;
}

bool SavedSearchStore::Load() {
    const std::wstring path = SavedSearchesPath();
    if (path.empty()) return false;
    return LoadFile(path);
}

bool SavedSearchStore::LoadFile(const std::wstring& path) {
    std::wstring text;
    // A failure that sets no error of its own (an oversized file) must not be taken for a missing
    // file because of an error left over from an earlier call.
    SetLastError(ERROR_SUCCESS);
    if (!ReadTextFile(path, text)) {
        const DWORD error = GetLastError();
        searches_.clear();
        return error == ERROR_FILE_NOT_FOUND;
    }
    if (JsonGetInt(text, L"schema", 0) != 1) return false;
    std::vector<SavedSearch> loaded;
    // The objects are read in place and the walk ends at the hundredth accepted entry, so a large
    // file costs neither a copy of every object nor a read of those past the cap.
    ForEachSearchObject(text, [&loaded](std::wstring_view object_text) {
        if (std::optional<SavedSearch> search = ReadSavedSearch(object_text)) loaded.push_back(std::move(*search));
        return loaded.size() < kMaxSavedSearches;
    });
    searches_ = std::move(loaded);
    return true;
}

}  // namespace quorl::app
