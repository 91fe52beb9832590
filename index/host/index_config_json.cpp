#include "index/host/index_config_json.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/json.h"

namespace quorl::index {

namespace {

void AppendName(std::wstring& out, std::wstring_view name) {
    out += L"  \"";
    out += name;
    out += L"\":";
}

void AppendBool(std::wstring& out, bool value) { out += value ? L"true" : L"false"; }

// A list of paths: empty on the member's line, otherwise one element a line below it.
void AppendStringList(std::wstring& out, const std::vector<std::wstring>& values) {
    out += L'[';
    if (values.empty()) {
        out += L']';
        return;
    }
    for (size_t i = 0; i < values.size(); ++i) {
        out += L"\n    ";
        JsonAppendQuoted(values[i], out);
        if (i + 1 < values.size()) out += L',';
    }
    out += L"\n  ]";
}

// A list of group names on the member's line. The names are plain lower-case words, so escaping
// leaves them as they are; it still runs, because a name holding a quote or a backslash would
// otherwise damage the file, and a damaged file stops the index service until it is mended.
template <typename Names>
void AppendNameList(std::wstring& out, const Names& names) {
    out += L'[';
    bool first = true;
    for (const auto& name : names) {
        if (!first) out += L',';
        first = false;
        JsonAppendQuoted(name, out);
    }
    out += L']';
}

bool LessIgnoringCase(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

}  // namespace

std::wstring WriteIndexConfigJson(const IndexConfig& config) {
    std::vector<std::wstring> volume_ids(config.excluded_volume_ids.begin(), config.excluded_volume_ids.end());
    std::sort(volume_ids.begin(), volume_ids.end());
    std::vector<std::wstring> paths = config.excluded_paths;
    // Stable, so that two paths differing only in case keep the record's order and the same record
    // always gives the same text.
    std::stable_sort(paths.begin(), paths.end(), LessIgnoringCase);

    std::wstring out = L"{\n";
    AppendName(out, L"version");
    out += std::to_wstring(config.version) + L",\n";
    AppendName(out, L"generation");
    out += std::to_wstring(config.generation) + L",\n";
    AppendName(out, L"include_fixed_ntfs");
    AppendBool(out, config.include_fixed_ntfs);
    out += L",\n";
    AppendName(out, L"include_removable_ntfs");
    AppendBool(out, config.include_removable_ntfs);
    out += L",\n";
    AppendName(out, L"index_path");
    JsonAppendQuoted(config.index_path, out);
    out += L",\n";
    AppendName(out, L"excluded_volume_ids");
    AppendStringList(out, volume_ids);
    out += L",\n";
    AppendName(out, L"excluded_paths");
    AppendStringList(out, paths);
    out += L",\n";
    AppendName(out, L"exclude_system");
    AppendBool(out, config.exclude_system);
    out += L",\n";
    AppendName(out, L"system_exclusion_groups");
    AppendNameList(out, config.system_exclusion_groups);
    out += L",\n";
    AppendName(out, L"system_exclusion_known");
    AppendNameList(out, kKnownExclusionGroups);
    out += L"\n}\n";
    return out;
}

}  // namespace quorl::index
