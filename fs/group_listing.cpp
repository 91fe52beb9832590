#include "fs/group_listing.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <utility>

#include "common/file_time.h"
#include "common/path_text.h"

namespace quorl::app {

namespace {

constexpr uint64_t kOneDay = 864'000'000'000ull;
constexpr uint64_t kOneWeek = 7 * kOneDay;

// The last group mode; anything above it means no grouping.
constexpr unsigned int kGroupListingLastGroupMode = 6;

// The C library's locale is never changed, so its case folding touches only A to Z; these helpers
// say so explicitly instead of relying on it.
wchar_t GroupListingAsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }
wchar_t AsciiUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - (L'a' - L'A')) : c; }

std::wstring GroupListingAsciiLowered(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = GroupListingAsciiLower(c);
    return out;
}

// --- Pinyin initials -----------------------------------------------------------------------------

constexpr wchar_t kFirstHan = 0x4E00;
constexpr wchar_t kLastHan = 0x9FA5;

// The first character, in pinyin order, of each initial letter; the letters I, U and V start no
// reading.
constexpr wchar_t kPinyinBoundaries[] = {0x5416, 0x516B, 0x5693, 0x5491, 0x59B8, 0x53D1, 0x65EE, 0x94EA,
                                         0x8BA5, 0x5494, 0x5783, 0x5452, 0x62CF, 0x5662, 0x5991, 0x4E03,
                                         0x5465, 0x4EE8, 0x4ED6, 0x5C72, 0x5915, 0x4E2B, 0x5E00};
constexpr char kPinyinLetters[] = "ABCDEFGHJKLMNOPQRSTWXYZ";
static_assert(sizeof(kPinyinLetters) - 1 == std::size(kPinyinBoundaries));

// One cached letter per character; 0 means not computed yet. Threads that race store the same
// letter, so relaxed access is enough.
std::atomic<uint8_t> g_pinyin_initials[kLastHan - kFirstHan + 1];

wchar_t PinyinInitial(wchar_t c) {
    std::atomic<uint8_t>& slot = g_pinyin_initials[c - kFirstHan];
    const uint8_t cached = slot.load(std::memory_order_relaxed);
    if (cached != 0) return static_cast<wchar_t>(cached);
    int low = 0;
    int high = static_cast<int>(std::size(kPinyinBoundaries)) - 1;
    int found = -1;
    while (low <= high) {
        const int mid = (low + high) / 2;
        // A failed comparison returns 0, which counts as less.
        const int result = CompareStringEx(L"zh-CN", 0, &c, 1, &kPinyinBoundaries[mid], 1, nullptr, nullptr, 0);
        if (result == CSTR_EQUAL || result == CSTR_GREATER_THAN) {
            found = mid;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    const uint8_t letter = found < 0 ? static_cast<uint8_t>('#') : static_cast<uint8_t>(kPinyinLetters[found]);
    slot.store(letter, std::memory_order_relaxed);
    return static_cast<wchar_t>(letter);
}

int NameGroupOf(const std::wstring& name) {
    if (name.empty()) return 4;
    wchar_t c = name[0];
    if (c >= L'0' && c <= L'9') return 0;
    if (c >= kFirstHan && c <= kLastHan) c = PinyinInitial(c);
    c = AsciiUpper(c);
    if (c >= L'A' && c <= L'H') return 1;
    if (c >= L'I' && c <= L'P') return 2;
    if (c >= L'Q' && c <= L'Z') return 3;
    return 4;
}

int SizeGroupOf(const fs::DirEntry& entry) {
    if (IsFolderLikeEntry(entry)) return 0;
    const uint64_t size = entry.size;
    if (size == 0) return 1;
    if (size < 16'384ull) return 2;
    if (size < 1'048'576ull) return 3;
    if (size < 134'217'728ull) return 4;
    if (size < 1'073'741'824ull) return 5;
    if (size < 4'294'967'296ull) return 6;
    return 7;
}

int TagGroupOf(const fs::DirEntry& entry, const GroupContext& context) {
    if (!context.tags) return 0;
    const TagGroupMap& map = *context.tags;
    if (map.items.empty()) return map.untagged_index;
    const auto found = map.items.find(GroupListingAsciiLowered(entry.name));
    return found == map.items.end() ? map.untagged_index : found->second;
}

const FILETIME& TimeForColumn(const fs::DirEntry& entry, int column) {
    if (column == 5) return entry.created;
    if (column == 6) return entry.accessed;
    return entry.modified;
}

// Local midnight of a date as UTC, 0 when the date cannot be converted. The local file time is
// returned too, since the day of the week is counted from it.
uint64_t LocalMidnightToUtc(WORD year, WORD month, WORD day, uint64_t* local_out = nullptr) {
    SYSTEMTIME midnight{};
    midnight.wYear = year;
    midnight.wMonth = month;
    midnight.wDay = day;
    FILETIME local{};
    FILETIME utc{};
    if (!SystemTimeToFileTime(&midnight, &local)) return 0;
    if (local_out) *local_out = FileTimeValue(local);
    if (!LocalFileTimeToFileTime(&local, &utc)) return 0;
    return FileTimeValue(utc);
}

// --- Scope stack and tag snapshot ----------------------------------------------------------------

thread_local GroupScope* t_top_scope = nullptr;

std::mutex g_snapshot_mutex;
std::shared_ptr<const TagCatalogSnapshot> g_snapshot;
// Counts publications; guarded by the mutex.
uint64_t g_snapshot_serial = 0;

}  // namespace

bool IsFolderLikeEntry(const fs::DirEntry& entry) {
    return entry.is_directory || (!entry.link_target_path.empty() && entry.link_target_is_directory);
}

std::wstring_view EntryExtension(const fs::DirEntry& entry) {
    const std::wstring_view name = entry.name;
    const size_t dot = name.rfind(L'.');
    if (dot == std::wstring_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

int CompareEntryExtensions(const fs::DirEntry& a, const fs::DirEntry& b) {
    const std::wstring_view ea = EntryExtension(a);
    const std::wstring_view eb = EntryExtension(b);
    const size_t common = std::min(ea.size(), eb.size());
    for (size_t i = 0; i < common; ++i) {
        const wchar_t ca = GroupListingAsciiLower(ea[i]);
        const wchar_t cb = GroupListingAsciiLower(eb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (ea.size() == eb.size()) return 0;
    return ea.size() < eb.size() ? -1 : 1;
}

GroupScope::GroupScope(unsigned int mode, const std::wstring& folder_path)
    : mode_(mode <= kGroupListingLastGroupMode ? static_cast<uint8_t>(mode) : 0), hidden_(t_top_scope) {
    if (mode_ == 2) context_ = DateGroupBoundaries(1);
    if (mode_ == 5) context_.tags = BuildTagGroupMap(folder_path);
    t_top_scope = this;
}

GroupScope::~GroupScope() { t_top_scope = hidden_; }

const GroupScope* ActiveGroupScope() {
    const GroupScope* top = t_top_scope;
    return (top && top->Mode() != 0) ? top : nullptr;
}

int GroupOf(const fs::DirEntry& entry, uint8_t mode, const GroupContext& context) {
    switch (mode) {
        case 1:
            return NameGroupOf(entry.name);
        case 2:
            return DateGroupOf(FileTimeValue(TimeForColumn(entry, context.time_column)), context);
        case 3:
            return IsFolderLikeEntry(entry) ? 0 : 1;
        case 4:
            return SizeGroupOf(entry);
        case 5:
            return TagGroupOf(entry, context);
        default:
            return 0;
    }
}

std::wstring GroupKeyOf(const fs::DirEntry& entry, uint8_t mode, const GroupContext& context) {
    if (mode == 6) return L"l:" + GroupListingAsciiLowered(EntryFolderPart(entry));
    const int group = GroupOf(entry, mode, context);
    if (mode == 3 && group == 1) return L"t:" + GroupListingAsciiLowered(EntryExtension(entry));
    constexpr wchar_t kModeLetters[] = L"-ndtsgl";
    const wchar_t letter = mode <= kGroupListingLastGroupMode ? kModeLetters[mode] : kModeLetters[0];
    return std::wstring(1, letter) + std::to_wstring(group);
}

int CompareGroups(const fs::DirEntry& a, const fs::DirEntry& b, uint8_t mode, const GroupContext& context,
                  int column, int direction) {
    if (mode == 0) return 0;
    if (mode == 6) {
        const std::wstring_view fa = EntryFolderPart(a);
        const std::wstring_view fb = EntryFolderPart(b);
        // An empty view may have no data pointer, which the system call would refuse.
        const int result = CompareStringOrdinal(fa.empty() ? L"" : fa.data(), static_cast<int>(fa.size()),
                                                fb.empty() ? L"" : fb.data(), static_cast<int>(fb.size()), TRUE);
        if (result == CSTR_LESS_THAN) return -1;
        if (result == CSTR_GREATER_THAN) return 1;
        return 0;
    }
    int ga = 0;
    int gb = 0;
    if (mode == 2) {
        // The sort column picks the time, so that the groups match the times the rows show.
        ga = DateGroupOf(FileTimeValue(TimeForColumn(a, column)), context);
        gb = DateGroupOf(FileTimeValue(TimeForColumn(b, column)), context);
    } else {
        ga = GroupOf(a, mode, context);
        gb = GroupOf(b, mode, context);
    }
    // Groups follow the direction only when sorting by the column that matches the mode. Date groups
    // are numbered newest first, so an ascending sort by a time reverses them.
    bool reversed = false;
    switch (mode) {
        case 1: reversed = column == 0 && direction == 1; break;
        case 2: reversed = (column == 1 || column == 5 || column == 6) && direction == 0; break;
        case 3: reversed = column == 2 && direction == 1; break;
        case 4: reversed = column == 3 && direction == 1; break;
        default: break;
    }
    if (ga != gb) {
        // Folders stay on top of type and size groups in both directions.
        if ((mode == 3 || mode == 4) && (ga == 0 || gb == 0)) return ga == 0 ? -1 : 1;
        const int result = ga < gb ? -1 : 1;
        return reversed ? -result : result;
    }
    if (mode == 3 && ga == 1) {
        const int result = CompareEntryExtensions(a, b);
        return reversed ? -result : result;
    }
    return 0;
}

GroupContext DateGroupBoundaries(int time_column) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return DateGroupBoundariesFor(now, time_column);
}

GroupContext DateGroupBoundariesFor(const SYSTEMTIME& local_now, int time_column) {
    GroupContext context;
    context.time_column = time_column;
    auto& b = context.boundaries;
    uint64_t local_today = 0;
    const uint64_t today = LocalMidnightToUtc(local_now.wYear, local_now.wMonth, local_now.wDay, &local_today);
    // The days that are counted from today have no value either when today has none.
    if (today != 0) {
        b[0] = today;
        b[7] = today + kOneDay;
        b[1] = today - kOneDay;
        // 1 January 1601, day 0 of file time, was a Monday; Sunday counts as 0.
        const uint64_t day_of_week = (local_today / kOneDay + 1) % 7;
        b[2] = today - ((day_of_week + 6) % 7) * kOneDay;
        b[3] = b[2] - kOneWeek;
    }
    b[4] = LocalMidnightToUtc(local_now.wYear, local_now.wMonth, 1);
    if (local_now.wMonth == 1) {
        b[5] = LocalMidnightToUtc(static_cast<WORD>(local_now.wYear - 1), 12, 1);
    } else {
        b[5] = LocalMidnightToUtc(local_now.wYear, static_cast<WORD>(local_now.wMonth - 1), 1);
    }
    b[6] = LocalMidnightToUtc(local_now.wYear, 1, 1);
    return context;
}

int DateGroupOf(uint64_t file_time, const GroupContext& context) {
    const auto& b = context.boundaries;
    if (file_time >= b[7]) return 0;
    if (file_time >= b[0]) return 1;
    if (file_time >= b[1]) return 2;
    if (file_time >= b[2]) return 3;
    if (file_time >= b[3]) return 4;
    if (file_time >= b[4]) return 5;
    if (file_time >= b[5]) return 6;
    if (file_time < b[6]) return 8;
    return 7;
}

std::wstring_view EntryFolderPart(const fs::DirEntry& entry) {
    const std::wstring_view path = entry.path;
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring_view::npos) return {};
    return path.substr(0, separator);
}

std::wstring EntryLocationText(const fs::DirEntry& entry) {
    std::wstring text = StripLongPathPrefix(EntryFolderPart(entry));
    if (text.size() == 2 && text[1] == L':') text.push_back(L'\\');
    return text;
}

std::shared_ptr<const TagGroupMap> BuildTagGroupMap(const std::wstring& folder_path) {
    auto map = std::make_shared<TagGroupMap>();
    const std::shared_ptr<const TagCatalogSnapshot> snapshot = GetTagCatalogSnapshot();
    if (!snapshot) return map;
    map->untagged_index = static_cast<int32_t>(snapshot->tags.size());
    if (folder_path.empty() || folder_path.starts_with(L"quorl:")) return map;
    std::wstring folder = GroupListingAsciiLowered(folder_path);
    while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    for (const auto& [path, tag_index] : snapshot->tagged_paths) {
        const size_t separator = path.rfind(L'\\');
        if (separator == std::wstring::npos) continue;
        if (std::wstring_view(path).substr(0, separator) != folder) continue;
        // The first tag in catalog order that holds an item wins.
        map->items.emplace(path.substr(separator + 1), tag_index);
    }
    return map;
}

std::shared_ptr<const TagCatalogSnapshot> GetTagCatalogSnapshot() {
    std::lock_guard lock(g_snapshot_mutex);
    return g_snapshot;
}

std::shared_ptr<const TagCatalogSnapshot> GetTagCatalogSnapshot(uint64_t* serial) {
    std::lock_guard lock(g_snapshot_mutex);
    if (serial) *serial = g_snapshot ? g_snapshot_serial : 0;
    return g_snapshot;
}

void SetTagCatalogSnapshot(std::shared_ptr<const TagCatalogSnapshot> snapshot) {
    // The old snapshot is released outside the lock; a worker may still hold it.
    {
        std::lock_guard lock(g_snapshot_mutex);
        g_snapshot.swap(snapshot);
        ++g_snapshot_serial;
    }
}

void GroupListingStable(std::vector<fs::DirEntry>& listing, std::vector<std::wstring>* parallel, unsigned int mode,
                        int column, int direction) {
    const size_t count = listing.size();
    if (mode == 0 || mode > kGroupListingLastGroupMode || count < 2) return;
    const auto group_mode = static_cast<uint8_t>(mode);
    // Without a folder path no tag map can be made, so tag groups leave the order as it is.
    const GroupContext context = group_mode == 2 ? DateGroupBoundaries(column) : GroupContext{};
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        return CompareGroups(listing[x], listing[y], group_mode, context, column, direction) < 0;
    });
    std::vector<fs::DirEntry> grouped;
    grouped.reserve(count);
    for (size_t index : order) grouped.push_back(std::move(listing[index]));
    listing = std::move(grouped);
    if (parallel && parallel->size() == count) {
        std::vector<std::wstring> moved;
        moved.reserve(count);
        for (size_t index : order) moved.push_back(std::move((*parallel)[index]));
        *parallel = std::move(moved);
    }
}

bool GroupSortsBefore(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction) {
    const GroupScope* scope = ActiveGroupScope();
    return scope && CompareGroups(a, b, scope->Mode(), scope->Context(), column, direction) < 0;
}

bool InSameGroup(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction) {
    const GroupScope* scope = ActiveGroupScope();
    return !scope || CompareGroups(a, b, scope->Mode(), scope->Context(), column, direction) == 0;
}

}  // namespace quorl::app
