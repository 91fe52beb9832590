#include "app/panes/pending_selections.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "common/path_text.h"

namespace quorl::app {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";

// A drive root ("C:\") keeps its separator; anything longer loses its trailing ones.
void DropTrailingSeparators(std::wstring& path) {
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
}

bool EqualPendingIgnoringCase(std::wstring_view a, std::wstring_view b) {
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

// The text after the last separator of a normalised path.
std::wstring_view LeafOf(std::wstring_view path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring_view::npos ? path : path.substr(slash + 1);
}

// A listing row's name can name an item: not empty, not "." or "..", and without separators.
bool IsPlainRowName(std::wstring_view name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring_view::npos;
}

// A key under which two names that are equal ignoring case always agree: ASCII letters are folded,
// and every other character, with the ASCII letters that one of them upper-cases to ("\u0131" to
// "I", "\u017F" to "S"), becomes one placeholder. Names that share a key are compared properly.
std::wstring LooseNameKey(std::wstring_view name) {
    std::wstring key(name);
    for (wchar_t& c : key) {
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c >= 0x80 || c == L'i' || c == L's') c = 0xFFFF;
    }
    return key;
}

}  // namespace

bool SameLocationPath(std::wstring_view a, std::wstring_view b) {
    if (EqualPendingIgnoringCase(QuickForm(a), QuickForm(b))) return true;
    return EqualPendingIgnoringCase(NormalizePendingPath(a), NormalizePendingPath(b));
}

namespace {

// Whether `name` (a plain row name) and the row's full path, when it has one, are the item at the
// normalised path `item` in `folder`.
bool IsItemRow(std::wstring_view folder, std::wstring_view item, std::wstring_view name, std::wstring_view full_path) {
    if (!EqualPendingIgnoringCase(LeafOf(item), name)) return false;
    // The name alone could match an item of the same name in another folder of a mixed listing;
    // the folder must hold it as well.
    std::wstring expected(folder);
    if (!expected.ends_with(L'\\')) expected += L'\\';
    expected += name;
    if (!SameLocationPath(expected, item)) return false;
    if (!full_path.empty()) return SameLocationPath(full_path, item);
    return true;
}

// Whether the normalised path names an item directly in the folder; a bare root or a server name
// is no item.
bool LiesDirectlyIn(std::wstring_view path, std::wstring_view folder) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring_view::npos || slash + 1 >= path.size()) return false;
    // The parent of an item directly on a drive is the drive root with its separator.
    return SameLocationPath(path.substr(0, slash == 2 ? 3 : slash), folder);
}

// The items of one record by the keys of their names, so that a listing of many rows is matched
// against a paste of many items in one pass over the rows. Position 0 is the record's target, and
// position i + 1 its further item i.
class ItemIndex {
public:
    explicit ItemIndex(const PendingSelection& record) : record_(record) {
        if (!record.resolved) return;
        Add(record.target, 0);
        for (size_t i = 0; i < record.more_targets.size(); ++i) Add(record.more_targets[i], i + 1);
    }
    void Add(std::wstring_view item, size_t position) {
        positions_[LooseNameKey(LeafOf(item))].push_back(position);
    }
    // The position of the item a listing row is, if any.
    std::optional<size_t> ItemOf(std::wstring_view name, std::wstring_view full_path) const {
        if (!IsPlainRowName(name)) return std::nullopt;
        const auto found = positions_.find(LooseNameKey(name));
        if (found == positions_.end()) return std::nullopt;
        for (const size_t position : found->second) {
            if (IsItemRow(record_.folder, Item(position), name, full_path)) return position;
        }
        return std::nullopt;
    }
    // Whether the normalised path is an item already.
    bool Holds(std::wstring_view path) const {
        const auto found = positions_.find(LooseNameKey(LeafOf(path)));
        if (found == positions_.end()) return false;
        return std::any_of(found->second.begin(), found->second.end(),
                           [&](size_t position) { return SameLocationPath(Item(position), path); });
    }

private:
    const std::wstring& Item(size_t position) const {
        return position == 0 ? record_.target : record_.more_targets[position - 1];
    }

    const PendingSelection& record_;
    std::unordered_map<std::wstring, std::vector<size_t>> positions_;
};

}  // namespace

bool PendingSelection::Matches(std::wstring_view name, std::wstring_view full_path) const {
    if (!resolved || !IsPlainRowName(name)) return false;
    if (IsItemRow(folder, target, name, full_path)) return true;
    return std::any_of(more_targets.begin(), more_targets.end(),
                       [&](const std::wstring& item) { return IsItemRow(folder, item, name, full_path); });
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
    if (LiesDirectlyIn(created, record->folder)) {
        record->target = std::move(created);
        record->resolved = true;
        return true;
    }
    records.erase(record);
    return false;
}

bool PendingSelections::ResolveItems(uint64_t op_id, std::wstring_view pane_folder, uint64_t view_serial,
                                     std::span<const std::wstring> created_paths) {
    Prune(view_serial, pane_folder);
    const auto record = std::find_if(records.begin(), records.end(),
                                     [op_id](const PendingSelection& r) { return r.op_id == op_id; });
    if (record == records.end()) return false;
    ItemIndex known(*record);
    for (const std::wstring& path : created_paths) {
        std::wstring created = NormalizePendingPath(path);
        // A transfer that had to be handed on reports the items done before and after the hand-over
        // apart; an item told twice is one item.
        if (!LiesDirectlyIn(created, record->folder) || known.Holds(created)) continue;
        if (!record->resolved) {
            record->target = std::move(created);
            record->resolved = true;
            known.Add(record->target, 0);
        } else {
            record->more_targets.push_back(std::move(created));
            known.Add(record->more_targets.back(), record->more_targets.size());
        }
    }
    return record->resolved;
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
        const ItemIndex index(record);
        PendingSelectionMatch match;
        match.op_id = record.op_id;
        size_t focused_item = SIZE_MAX;
        for (size_t i = 0; i < rows.size(); ++i) {
            const std::optional<size_t> item = index.ItemOf(rows[i].name, rows[i].full_path);
            if (!item) continue;
            match.rows.push_back(i);
            if (*item < focused_item) {
                focused_item = *item;
                match.row = i;
            }
        }
        if (!match.rows.empty()) return match;
    }
    return std::nullopt;
}

}  // namespace quorl::app
