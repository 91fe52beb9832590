#include "app/panes/pending_selections.h"

#include <windows.h>

#include <algorithm>

#include "common/path_text.h"

namespace quorl::app {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

// A drive root ("C:\") keeps its separator; anything longer loses its trailing ones.
void DropTrailingSeparators(std::wstring& path) {
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
}

bool EqualIgnoringCase(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) return false;
    if (a.empty()) return true;
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// The cheap comparison that settles the usual case, two spellings of a folder that differ only in
// the extended prefix, letter case or a trailing separator, without building the display forms.
std::wstring QuickForm(std::wstring_view path) {
    if (path.starts_with(kExtendedPrefix) && !path.starts_with(kExtendedUncPrefix)) {
        path.remove_prefix(kExtendedPrefix.size());
    }
    std::wstring text(path);
    DropTrailingSeparators(text);
    return text;
}

// The form in which the records keep folders and targets: the long-path prefix made plain, "/"
// turned into "\" and trailing "\" dropped.
std::wstring NormalizePendingPath(std::wstring_view path) {
    std::wstring text = StripLongPathPrefix(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    DropTrailingSeparators(text);
    return text;
}

}  // namespace

bool SameLocationPath(std::wstring_view a, std::wstring_view b) {
    if (EqualIgnoringCase(QuickForm(a), QuickForm(b))) return true;
    return EqualIgnoringCase(NormalizePendingPath(a), NormalizePendingPath(b));
}

bool PendingSelection::Matches(std::wstring_view name, std::wstring_view full_path) const {
    if (!resolved) return false;
    if (name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring_view::npos) {
        return false;
    }
    const size_t slash = target.find_last_of(L'\\');
    const std::wstring_view leaf =
        slash == std::wstring::npos ? std::wstring_view(target) : std::wstring_view(target).substr(slash + 1);
    if (!EqualIgnoringCase(leaf, name)) return false;
    // The name alone could match an item of the same name in another folder of a mixed listing;
    // the folder must hold it as well.
    std::wstring expected = folder;
    if (!expected.ends_with(L'\\')) expected += L'\\';
    expected += name;
    if (!SameLocationPath(expected, target)) return false;
    if (!full_path.empty()) return SameLocationPath(full_path, target);
    return true;
}

void PendingSelections::Prune(uint64_t view_serial, std::wstring_view folder) {
    std::erase_if(records, [&](const PendingSelection& record) {
        return record.view_serial != view_serial || !SameLocationPath(record.folder, folder);
    });
}

void PendingSelections::Add(uint64_t op_id, std::wstring_view folder, uint64_t view_serial) {
    Prune(view_serial, folder);
    if (op_id == 0 || folder.empty()) return;
    PendingSelection record;
    record.op_id = op_id;
    record.folder = NormalizePendingPath(folder);
    record.view_serial = view_serial;
    records.push_back(std::move(record));
}

bool PendingSelections::Resolve(uint64_t op_id, std::wstring_view pane_folder, uint64_t view_serial,
                                std::wstring_view created_path) {
    Prune(view_serial, pane_folder);
    const auto record = std::find_if(records.begin(), records.end(),
                                     [op_id](const PendingSelection& r) { return r.op_id == op_id; });
    if (record == records.end()) return false;

    std::wstring created = NormalizePendingPath(created_path);
    const size_t slash = created.find_last_of(L'\\');
    // A name must follow the last separator; a bare root or a server name is no created item.
    if (slash != std::wstring::npos && slash + 1 < created.size()) {
        // The parent of an item directly on a drive is the drive root with its separator.
        const std::wstring_view parent = std::wstring_view(created).substr(0, slash == 2 ? 3 : slash);
        if (SameLocationPath(parent, record->folder)) {
            record->target = std::move(created);
            record->resolved = true;
            return true;
        }
    }
    records.erase(record);
    return false;
}

void PendingSelections::RemoveOperation(uint64_t op_id) {
    std::erase_if(records, [op_id](const PendingSelection& record) { return record.op_id == op_id; });
}

bool PendingSelections::AwaitsOperation(uint64_t op_id, std::wstring_view pane_location,
                                        std::wstring_view folder) const {
    if (op_id == 0 || folder.empty() || !SameLocationPath(pane_location, folder)) return false;
    return std::any_of(records.begin(), records.end(), [&](const PendingSelection& record) {
        return record.op_id == op_id && SameLocationPath(record.folder, folder);
    });
}

void PendingSelections::RemoveUnresolved(uint64_t op_id) {
    std::erase_if(records,
                  [op_id](const PendingSelection& record) { return record.op_id == op_id && !record.resolved; });
}

std::optional<PendingSelection> PendingSelections::FindFlagged(std::wstring_view folder, uint64_t view_serial) {
    Prune(view_serial, folder);
    for (const PendingSelection& record : records) {
        if (record.resolved) return record;
    }
    return std::nullopt;
}

std::optional<PendingSelectionMatch> PendingSelections::Match(std::wstring_view folder, uint64_t view_serial,
                                                              std::span<const PendingSelectionRow> rows, bool enabled,
                                                              bool suppress) {
    Prune(view_serial, folder);
    if (!enabled || suppress) return std::nullopt;
    for (const PendingSelection& record : records) {
        if (!record.resolved) continue;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (record.Matches(rows[i].name, rows[i].full_path)) return PendingSelectionMatch{record.op_id, i};
        }
    }
    return std::nullopt;
}

}  // namespace quorl::app
