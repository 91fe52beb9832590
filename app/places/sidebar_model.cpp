/*
 * Turns known shell folders, drive locations and OneDrive registry entries into sidebar rows. The
 * folder and account builders put paths through fs::ToExtendedPath before storing them as
 * locations, and a path that comes back empty gives no location or no row. FillDriveFreeSpace is a
 * separate pass over finished rows, since it asks about whatever location each one already holds.
 * Its query lives in a process-wide atomic pointer, the only mutable state shared here.
 */
#include "app/places/sidebar_model.h"

#define SECURITY_WIN32
#include <objbase.h>
#include <secext.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>

#include "app/panes/location_texts.h"
#include "common/critical_errors.h"
#include "common/size_and_date_text.h"
#include "core/ui_language.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// Never null, because ReplaceDiskSpaceQuery swaps null for the system function; FillDriveFreeSpace
// therefore calls it unchecked.
std::atomic<DiskSpaceQuery> g_disk_space{&GetDiskFreeSpaceExW};

constexpr int32_t kTextLocalDisk = 1054;
constexpr int32_t kTextPersonal = 1986;
constexpr wchar_t kOneDriveAccountsKey[] = L"Software\\Microsoft\\OneDrive\\Accounts";
constexpr wchar_t kOneDriveGlyph[] = L"\uE753";
constexpr uint32_t kOneDriveColour = 0x2B88D8;

struct KnownFolderMemoryFree {
    void operator()(wchar_t* memory) const { CoTaskMemFree(memory); }
};

struct RegistryKeyClose {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using UniqueRegistryKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyClose>;

// The user's name as OneDrive titles its accounts with it; empty when neither call gives one.
std::wstring OneDriveUserName() {
    wchar_t name[256] = {};
    ULONG size = 256;
    // The display name is often unavailable, for instance on a local account, so the logon name is
    // the fallback. Each call gets its own size variable because the call overwrites it.
    if (GetUserNameExW(NameDisplay, name, &size) && name[0] != L'\0') return name;
    DWORD plain_size = 256;
    name[0] = L'\0';
    if (GetUserNameW(name, &plain_size) && name[0] != L'\0') return name;
    return {};
}

bool SameLocationIgnoringCase(const std::wstring& a, const std::wstring& b) {
    // Ordinal comparison folds case without the user's locale, so the same two paths match on
    // every machine.
    return a.size() == b.size() &&
           CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
               CSTR_EQUAL;
}

}  // namespace

// The exchange returns the old query in one atomic step, so a caller can restore it by passing the
// result back.
DiskSpaceQuery ReplaceDiskSpaceQuery(DiskSpaceQuery query) {
    return g_disk_space.exchange(query != nullptr ? query : &GetDiskFreeSpaceExW);
}

namespace app {

std::array<float, 4> SidebarColour(uint32_t rgb) {
    // For example, 0x2B88D8 splits into 43, 136 and 216, giving about 0.169, 0.533 and 0.847.
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

SidebarRow MakeKnownFolderRow(const KNOWNFOLDERID& id, const std::wstring& glyph, const std::wstring& key,
                              const std::array<float, 4>& icon_colour, const wchar_t* title) {
    SidebarRow row;
    row.glyph = glyph;
    row.key = key;
    row.icon_colour = icon_colour;
    wchar_t* raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    // The shell's buffer is the caller's also when the call fails.
    const std::unique_ptr<wchar_t, KnownFolderMemoryFree> folder(raw);
    std::wstring path;
    if (SUCCEEDED(result) && folder && folder.get()[0] != L'\0') path = fs::ToExtendedPath(folder.get());
    // A folder whose path cannot be put in extended form is treated as one the shell did not know,
    // rather than as a row for This PC.
    if (path.empty()) {
        row.title = key;
        return row;
    }
    // The title is derived from row.location because path has been moved from.
    row.location = std::move(path);
    row.title = title != nullptr ? std::wstring(title) : LocationDisplayName(row.location);
    return row;
}

void FillDriveFreeSpace(std::vector<SidebarRow>& rows) {
    const common::CriticalErrorsSilenced silenced;
    // Loaded once, so a replacement during the loop cannot mix two queries' answers in one pass.
    const DiskSpaceQuery query = g_disk_space.load();
    for (SidebarRow& row : rows) {
        // Cleared before anything can skip the row, so a refilled row never keeps figures from an
        // earlier pass.
        row.detail.clear();
        row.used_fraction = 0.0f;
        row.low_space = false;
        // An empty path would be taken for the current directory's drive.
        if (row.location.empty()) continue;
        ULARGE_INTEGER available{};
        ULARGE_INTEGER total{};
        if (!query(row.location.c_str(), &available, &total, nullptr)) continue;
        const uint64_t size = total.QuadPart;
        // Capped at the total so that size - free below cannot wrap around.
        const uint64_t free = std::min<uint64_t>(available.QuadPart, size);
        row.detail = FormatByteSize(free, false, kByteSizeCompact) + L" / " + FormatByteSize(size, false, kByteSizeCompact);
        // A volume of size zero keeps its text but skips the division by zero.
        if (size == 0) continue;
        // With 100 GB in total and 5 GB free this gives 0.95, and the row counts as low because 5
        // * 10 < 100; at 10 GB free it does not.
        row.used_fraction = static_cast<float>(static_cast<double>(size - free) / static_cast<double>(size));
        // Compared in integers, so that exactly a tenth free is never taken for less.
        row.low_space = static_cast<unsigned __int128>(free) * 10 < size;
    }
}

std::wstring ReadRegistryString(HKEY key, const std::wstring& subkey, const std::wstring& value) {
    wchar_t buffer[1024];
    // Counted in bytes, both here and when the call returns it.
    DWORD size = sizeof(buffer);
    if (RegGetValueW(key, subkey.c_str(), value.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS ||
        size < sizeof(wchar_t)) {
        return {};
    }
    // The returned size includes the terminator: "abc" arrives as 8 bytes, so 4 units, and the
    // loop below drops the last.
    std::wstring text(buffer, size / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0') text.pop_back();
    return text;
}

std::wstring DriveRowTitle(wchar_t letter, const std::wstring& volume_label) {
    const std::wstring name = volume_label.empty() ? ui::LocalizedString(kTextLocalDisk) : volume_label;
    return name + L" (" + letter + L":)";
}

std::vector<SidebarRow> ListOneDriveAccounts() {
    std::vector<SidebarRow> rows;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kOneDriveAccountsKey, 0, KEY_READ, &opened) != ERROR_SUCCESS) return rows;
    const UniqueRegistryKey accounts(opened);
    const std::wstring user = OneDriveUserName();
    // This order is the row order, and it also decides which account keeps a folder that several
    // name: the first.
    std::vector<std::wstring> subkeys = {L"Personal", L"Business"};
    for (int number = 1; number <= 16; ++number) subkeys.push_back(std::to_wstring(number));
    for (const std::wstring& subkey : subkeys) {
        const std::wstring folder = ReadRegistryString(accounts.get(), subkey, L"UserFolder");
        // Covers both a missing subkey and one without a folder, so the numbers may have gaps.
        if (folder.empty()) continue;
        std::wstring location = fs::ToExtendedPath(folder);
        if (location.empty()) continue;
        const bool known = std::any_of(rows.begin(), rows.end(), [&location](const SidebarRow& row) {
            return SameLocationIgnoringCase(row.location, location);
        });
        if (known) continue;
        std::wstring label;
        if (subkey == L"Personal") {
            label = ui::LocalizedString(kTextPersonal);
        } else {
            label = ReadRegistryString(accounts.get(), subkey, L"DisplayName");
            if (label.empty()) label = ReadRegistryString(accounts.get(), subkey, L"UserName");
        }
        SidebarRow row;
        // Without a user name the label is left unused and the folder's own display name becomes
        // the title.
        if (user.empty()) {
            row.title = LocationDisplayName(location);
        } else {
            row.title = label.empty() ? user : user + L" - " + label;
        }
        row.glyph = kOneDriveGlyph;
        row.key = L"1D";
        row.icon_colour = SidebarColour(kOneDriveColour);
        // Moved last, since the duplicate check and the title above still read location.
        row.location = std::move(location);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace app
}  // namespace quorl
