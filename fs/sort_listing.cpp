/*
 * Orders the rows of a folder listing. A whole-listing sort first works out each row's size value
 * and name key, then sorts a list of row indices and moves the rows into place at the end. Sorting
 * and single-pair tests share the same decision chain: active group, folder placement, chosen
 * column, then name as the tie-break. The folder placement mode is one process-wide value, read
 * once at the start of each sort. Merging does not sort; it lays a fresh listing over the visible
 * order and relies on the group order of the rows it is given.
 */
#include "fs/sort_listing.h"

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <numeric>

#include "fs/group_listing.h"

namespace quorl::app {

namespace {

// One byte written by the UI thread and read by any sort; the atomic only keeps the access defined.
std::atomic<uint8_t> g_folder_sort_mode{kFoldersFirst};

// Counted in bytes, because LCMapStringEx measures a sort key's buffer in bytes even though the
// parameter is typed as a wide string.
constexpr int kNameSortKeyStackBytes = 512;
constexpr DWORD kNameSortKeyFlags = LCMAP_SORTKEY | SORT_DIGITSASNUMBERS | NORM_IGNORECASE;
static_assert(kNameSortKeyFlags == 0x409);

// Folds only A to Z, whatever the locale, so "É" and "é" stay different. Map keys built elsewhere
// must be folded the same way or lookups by name miss.
wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + (L'a' - L'A')) : c; }

std::wstring AsciiLowered(std::wstring_view text) {
    std::wstring out(text);
    for (wchar_t& c : out) c = AsciiLower(c);
    return out;
}

int Sign(int value) { return (value > 0) - (value < 0); }

// Unit by unit with ASCII letters folded; a prefix goes first.
int CompareIgnoringAsciiCase(std::wstring_view a, std::wstring_view b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const wchar_t ca = AsciiLower(a[i]);
        const wchar_t cb = AsciiLower(b[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

int CompareOrdinal(std::wstring_view a, std::wstring_view b) { return Sign(a.compare(b)); }

// Characters whose locale sort keys agree with the natural order the listing would otherwise use.
bool QualifiesForSortKey(wchar_t c) {
    // A single unit outside these ranges disqualifies the name. Surrogates (0xD800 to 0xDFFF) are
    // in none of them, so one emoji in one name makes the whole sort compare names with
    // StrCmpLogicalW instead of keys.
    if (c >= 0x0020 && c <= 0x007E) return true;
    if (c >= 0x00C0 && c <= 0x017F) return c != 0x00D7 && c != 0x00F7;
    if (c >= 0x3041 && c <= 0x3096) return true;  // Hiragana
    if (c >= 0x30A1 && c <= 0x30FA) return true;  // Katakana
    if (c >= 0x3400 && c <= 0x4DBF) return true;  // CJK extension A
    if (c >= 0x4E00 && c <= 0x9FFF) return true;  // CJK unified ideographs
    if (c >= 0xAC00 && c <= 0xD7A3) return true;  // Hangul syllables
    if (c >= 0x300A && c <= 0x3011) return true;
    switch (c) {
        case 0x00B7: case 0x2014: case 0x2018: case 0x2019: case 0x201C: case 0x201D: case 0x2026:
        case 0x3000: case 0x3001: case 0x3002: case 0xFF01: case 0xFF08: case 0xFF09: case 0xFF0C:
        case 0xFF1A: case 0xFF1B: case 0xFF1F: case 0xFF5E:
            return true;
        default:
            return false;
    }
}

// Each step can be undone, so different inputs give different outputs. Spreading the bits matters
// because the results are summed, and small changes in two raw values could otherwise cancel out.
uint64_t SplitMix64Finalise(uint64_t z) {
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    z ^= z >> 31;
    return z;
}

uint64_t Fnv1aOfUnits(std::wstring_view text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (wchar_t unit : text) {
        const auto value = static_cast<uint16_t>(unit);
        // Low byte first by explicit shifts, so the hash does not depend on how the machine stores
        // a wide character.
        for (uint8_t byte : {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}

void SortListingWith(std::vector<fs::DirEntry>& listing, int column, int direction, const FolderSizeMap* sizes,
                     const SortCheck* check) {
    const size_t count = listing.size();
    if (count < 2) return;

    std::vector<SortSizeValue> size_values;
    if (sizes) {
        size_values.resize(count);
        for (size_t i = 0; i < count; ++i) {
            const fs::DirEntry& entry = listing[i];
            SortSizeValue& value = size_values[i];
            // Only real folders take their size from the map; files and drive rows keep the size
            // in their own entry. A folder the map lacks is marked unknown rather than zero, which
            // keeps it apart from an empty folder.
            if (entry.is_directory && entry.drive_type == 0) {
                const auto found = sizes->find(AsciiLowered(entry.name));
                if (found != sizes->end()) {
                    value.size = found->second;
                } else {
                    value.known = false;
                }
            } else {
                value.size = entry.size;
            }
        }
    }

    // Keys are used only when every name has one, so that all comparisons of the sort agree.
    std::vector<NameSortKey> keys(count);
    // An empty name gets an empty key and counts as success, so it does not switch keys off. As
    // there are at least two rows here, an empty vector afterwards can only mean that some name
    // had no key.
    for (size_t i = 0; i < count; ++i) {
        if (!MakeNameSortKey(listing[i].name, keys[i])) {
            keys.clear();
            break;
        }
    }
    const bool use_keys = !keys.empty();

    // The mode and scope are fetched once, before sorting. If the mode were read in each
    // comparison, a change by the UI thread halfway through could make the comparisons contradict
    // each other.
    const uint8_t folders_first_mode = GetFolderSortMode();
    const GroupScope* scope = ActiveGroupScope();
    const bool call_check = check && *check;

    // Sorting indices leaves the rows where they are, so x and y still address the matching size
    // values and keys. It also means that a check that throws has disturbed nothing but this
    // vector.
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t{0});
    // A merge sort stays within bounds even if a system comparison were not transitive.
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        if (call_check) (*check)();
        const fs::DirEntry& a = listing[x];
        const fs::DirEntry& b = listing[y];
        if (scope) {
            const int groups = CompareGroups(a, b, scope->Mode(), scope->Context(), column, direction);
            if (groups != 0) return groups < 0;
        }
        return CompareEntries(a, b, column, direction, folders_first_mode, sizes ? &size_values[x] : nullptr,
                              sizes ? &size_values[y] : nullptr, use_keys ? &keys[x] : nullptr,
                              use_keys ? &keys[y] : nullptr);
    });

    std::vector<fs::DirEntry> sorted;
    sorted.reserve(count);
    // The indices are a permutation, so each row is moved from exactly once. The check is no
    // longer called from here on, so a cancellation cannot strike between moves.
    for (size_t index : order) sorted.push_back(std::move(listing[index]));
    listing = std::move(sorted);
}

}  // namespace

uint8_t FolderSortModeFromSetting(int32_t value) {
    if (value == 1) return kFoldersFollowDirection;
    if (value == 2) return kFoldersMixed;
    return kFoldersFirst;
}

void SetFolderSortMode(uint8_t mode) { g_folder_sort_mode.store(mode, std::memory_order_relaxed); }

uint8_t GetFolderSortMode() { return g_folder_sort_mode.load(std::memory_order_relaxed); }

bool CompareEntries(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction, uint8_t folders_first_mode,
                    const SortSizeValue* size_a, const SortSizeValue* size_b, const NameSortKey* key_a,
                    const NameSortKey* key_b) {
    const bool descending = direction == 1;
    const bool folder_a = IsFolderLikeEntry(a);
    const bool folder_b = IsFolderLikeEntry(b);
    // These returns come before the direction is applied. With a folder as a and a file as b in
    // descending order, the first mode answers true and the second false, putting files on top;
    // the mixed mode falls through to the column.
    if (folder_a != folder_b) {
        if (folders_first_mode == kFoldersFirst) return folder_a;
        if (folders_first_mode == kFoldersFollowDirection) return descending ? !folder_a : folder_a;
    }

    int c = 0;
    switch (column) {
        case 0:
            c = CompareNames(a, b, key_a, key_b);
            break;
        case 1:
            c = CompareFileTime(&a.modified, &b.modified);
            break;
        case 5:
            c = CompareFileTime(&a.created, &b.created);
            break;
        case 6:
            c = CompareFileTime(&a.accessed, &b.accessed);
            break;
        case 2:
            if (a.drive_type != 0 && b.drive_type != 0) {
                c = static_cast<int>(a.drive_type) - static_cast<int>(b.drive_type);
            } else {
                c = CompareEntryExtensions(a, b);
            }
            break;
        case 3: {
            const bool have_sizes = size_a && size_b;
            // Unknown folder sizes stay at the end whichever way the column is sorted.
            if (have_sizes && size_a->known != size_b->known) return size_a->known;
            // Two unknown folders both carry size 0 here, so they tie and are ordered by name.
            const uint64_t sa = have_sizes ? size_a->size : a.size;
            const uint64_t sb = have_sizes ? size_b->size : b.size;
            // Compared rather than subtracted: a difference of 4,294,967,296 bytes cut down to an
            // int would be 0 and look like a tie.
            c = sa < sb ? -1 : (sa > sb ? 1 : 0);
            break;
        }
        case 4:
            c = CompareIgnoringAsciiCase(a.path, b.path);
            break;
        default:
            // An unknown column makes rows of the same folder kind equal, so the stable sort keeps
            // their existing order.
            return false;
    }
    // The tie-break is added before the sign is flipped, so in a descending sort rows with equal
    // dates also run from Z to A.
    if (c == 0 && column != 0) c = CompareNames(a, b, key_a, key_b);
    if (descending) c = -c;
    return c < 0;
}

int CompareNames(const fs::DirEntry& a, const fs::DirEntry& b, const NameSortKey* key_a, const NameSortKey* key_b) {
    // Drive rows go by their root, the drive letter, not by the label shown as the name.
    if (a.drive_type != 0 && b.drive_type != 0) {
        const int c = CompareIgnoringAsciiCase(a.path, b.path);
        if (c != 0) return c;
    }
    if (key_a && key_b) {
        // Bytes decide first, and when one key is the start of the other, the shorter goes first.
        // Digits are keyed as numbers, so "file2" comes before "file10".
        const size_t common = std::min(key_a->size(), key_b->size());
        const int c = common == 0 ? 0 : std::memcmp(key_a->data(), key_b->data(), common);
        if (c != 0) return Sign(c);
        if (key_a->size() != key_b->size()) return key_a->size() < key_b->size() ? -1 : 1;
    } else {
        const int c = StrCmpLogicalW(a.name.c_str(), b.name.c_str());
        if (c != 0) return Sign(c);
    }
    // Names equal but for case still need one fixed order.
    return CompareOrdinal(a.name, b.name);
}

bool MakeNameSortKey(const std::wstring& name, NameSortKey& key) {
    // LCMapStringEx rejects a source length of zero, so the empty name is settled without it.
    if (name.empty()) {
        key.clear();
        return true;
    }
    if (!std::all_of(name.begin(), name.end(), QualifiesForSortKey)) return false;
    const int length = static_cast<int>(name.size());
    BYTE buffer[kNameSortKeyStackBytes];
    const int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kNameSortKeyFlags, name.c_str(), length,
                                      reinterpret_cast<LPWSTR>(buffer), kNameSortKeyStackBytes, nullptr, nullptr, 0);
    if (written > 0) {
        key.assign(reinterpret_cast<const char*>(buffer), static_cast<size_t>(written));
        return true;
    }
    // The stack buffer serves ordinary names without a second call. When it does not suffice, a
    // call with no buffer returns the size needed, and the mapping is repeated straight into the
    // key.
    const int needed = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kNameSortKeyFlags, name.c_str(), length, nullptr, 0,
                                     nullptr, nullptr, 0);
    if (needed <= 0) return false;
    key.assign(static_cast<size_t>(needed), '\0');
    return LCMapStringEx(LOCALE_NAME_USER_DEFAULT, kNameSortKeyFlags, name.c_str(), length,
                         reinterpret_cast<LPWSTR>(key.data()), needed, nullptr, nullptr, 0) == needed;
}

void SortListing(std::vector<fs::DirEntry>& listing, int column, int direction, const SortCheck* check) {
    SortListingWith(listing, column, direction, nullptr, check);
}

void SortListingBySize(std::vector<fs::DirEntry>& listing, int direction, const FolderSizeMap& sizes,
                       const SortCheck* check) {
    SortListingWith(listing, 3, direction, &sizes, check);
}

// Works without keys or a size map, so names go through StrCmpLogicalW and folders compare by the
// size in their own entry.
bool EntrySortsBefore(const fs::DirEntry& a, const fs::DirEntry& b, int column, int direction) {
    if (const GroupScope* scope = ActiveGroupScope()) {
        const int groups = CompareGroups(a, b, scope->Mode(), scope->Context(), column, direction);
        if (groups != 0) return groups < 0;
    }
    return CompareEntries(a, b, column, direction, GetFolderSortMode());
}

uint64_t FolderSizeMapFingerprint(const FolderSizeMap& sizes) {
    // Addition gives the same sum in any order, which matters because an unordered map may iterate
    // equal contents differently. Overflow simply wraps. Equal fingerprints do not prove equal
    // maps.
    uint64_t fingerprint = sizes.size();
    for (const auto& [name, size] : sizes) {
        fingerprint += SplitMix64Finalise(Fnv1aOfUnits(name) ^ (size + 0x9E3779B97F4A7C15ull));
    }
    return fingerprint;
}

std::vector<fs::DirEntry> MergeKeepingOrder(const std::vector<fs::DirEntry>& previous,
                                            const std::vector<fs::DirEntry>& fresh,
                                            const std::vector<RenamePair>& renames, int column, int direction) {
    const size_t count = fresh.size();
    std::unordered_map<std::wstring, size_t> fresh_index;
    fresh_index.reserve(count);
    // If two fresh names fold to the same text, emplace keeps the first index; the other row is
    // never matched and is placed as new.
    for (size_t i = 0; i < count; ++i) fresh_index.emplace(AsciiLowered(fresh[i].name), i);
    std::unordered_map<std::wstring, std::wstring> renamed_to;
    for (const auto& [old_name, new_name] : renames) renamed_to[AsciiLowered(old_name)] = new_name;

    const GroupScope* scope = ActiveGroupScope();
    // Dereferences the scope, so each call must first test that grouping is active.
    auto group_order = [&](const fs::DirEntry& a, const fs::DirEntry& b) {
        return CompareGroups(a, b, scope->Mode(), scope->Context(), column, direction);
    };

    std::vector<bool> taken(count, false);
    std::vector<size_t> kept;
    kept.reserve(std::min(previous.size(), count));
    for (const fs::DirEntry& old_entry : previous) {
        const std::wstring lowered = AsciiLowered(old_entry.name);
        auto found = fresh_index.find(lowered);
        if (found == fresh_index.end()) {
            const auto rename = renamed_to.find(lowered);
            if (rename == renamed_to.end()) continue;
            found = fresh_index.find(AsciiLowered(rename->second));
            if (found == fresh_index.end()) continue;
        }
        const size_t index = found->second;
        // Two old rows can lead to one fresh row. With a and b listed before and a renamed over b,
        // a claims the fresh b, and the old b is then skipped instead of adding it twice.
        if (taken[index]) continue;
        // An entry that moved to another group is placed like a new one.
        if (scope && group_order(old_entry, fresh[index]) != 0) continue;
        taken[index] = true;
        kept.push_back(index);
    }

    std::vector<fs::DirEntry> merged;
    merged.reserve(count);
    // Marks the first new row not yet placed and only moves forward. Without grouping, a previous
    // order of c, a and a fresh listing of a, b, c gives c, a, b. With grouping, the fresh rows
    // must already be in group order, since the inner loop stops at the first one not belonging to
    // an earlier group.
    size_t next = 0;
    auto skip_taken = [&] {
        while (next < count && taken[next]) ++next;
    };
    skip_taken();
    for (size_t index : kept) {
        // New entries of earlier groups go before the first kept entry of a later group.
        while (next < count && scope && group_order(fresh[next], fresh[index]) < 0) {
            merged.push_back(fresh[next]);
            ++next;
            skip_taken();
        }
        merged.push_back(fresh[index]);
    }
    for (; next < count; ++next) {
        // Rows after this point may already have been placed as kept ones, so the test is needed
        // for each fresh row to appear exactly once.
        if (!taken[next]) merged.push_back(fresh[next]);
    }
    return merged;
}

}  // namespace quorl::app
