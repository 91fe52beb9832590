/*
 * Reads the user's network shortcuts from a local folder into a list of entries, merges such lists
 * and judges from the firewall whether network discovery is allowed. ReadSystemNetworkLocations
 * enters COM, and ReadShortcutFolder then checks the folder, walks it and sorts the result, while
 * ReadNetworkShortcut loads each link. A link to a folder on a share is replaced by its target;
 * the others stay entries for the link file. A cancelled or failed read returns a fresh list, so
 * entries gathered before it are dropped.
 */
#include "app/places/network_locations_reader.h"

#include <windows.h>
#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/places/firewall_policy.h"
#include "common/unique_handle.h"
#include "fs/drive_type.h"
#include "ops/com_apartment.h"

namespace quorl {

namespace {

// Shell link texts can be as long as the longest path.
constexpr DWORD kShortcutTextLength = 32768;
// Folders this long need the long-path prefix for the paths built inside them.
constexpr size_t kLongFolderLength = 248;
constexpr wchar_t kDiscoveryRuleGroup[] = L"@FirewallAPI.dll,-32752";

struct FreeTaskMemory {
    void operator()(wchar_t* text) const noexcept { CoTaskMemFree(text); }
};

bool IsAsciiLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// Lengths are passed explicitly, so the views need no terminator. A failed comparison returns 0
// and counts as not equal.
bool EqualsOrdinalIgnoringCase(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// A name of at least five characters ending in `suffix` (".lnk", ".url"), in any letter case.
bool HasShortcutSuffix(const std::wstring& name, std::wstring_view suffix) {
    // Five characters leave at least one for the shown name once the suffix is cut off: "a.lnk"
    // passes and ".lnk" does not.
    return name.size() >= 5 && EqualsOrdinalIgnoringCase(std::wstring_view(name).substr(name.size() - 4), suffix);
}

bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Only a folder on a local drive is read: one on a share or on a mapped network drive would make
// the worker wait on a server.
bool IsLocalShortcutFolder(const std::wstring& folder) {
    std::wstring check = NormalizeNetworkPath(folder);
    // Takes the prefix off a drive path, so "\\?\C:\Links" is checked as "C:\Links". A path that
    // still starts with two backslashes afterwards is a share or a device and is refused.
    if (check.size() >= 6 && StartsWith(check, L"\\\\?\\") && IsAsciiLetter(check[4]) && check[5] == L':') {
        check.erase(0, 4);
    }
    if (StartsWith(check, L"\\\\")) return false;
    if (check.size() < 3 || !IsAsciiLetter(check[0]) || check[1] != L':' || check[2] != L'\\') return false;
    return fs::DriveTypeOf(check[0]) != DRIVE_REMOTE;
}

std::wstring JoinShortcutPath(const std::wstring& folder, const std::wstring& name) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/') path += L'\\';
    path += name;
    return path;
}

bool IsPlainFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// The error field carries both HRESULTs, which are negative when they fail, and plain Windows
// error codes, which are positive.
NetworkLocationList FailedRead(int32_t error) {
    NetworkLocationList list;
    list.error = error;
    return list;
}

NetworkLocationList CancelledRead() {
    NetworkLocationList list;
    list.cancelled = true;
    return list;
}

// The row of one directory entry of the folder, when it is a shortcut the view lists.
void AddShortcutEntry(const std::wstring& folder, const WIN32_FIND_DATAW& found,
                      std::vector<NetworkLocationEntry>& entries) {
    const std::wstring name = found.cFileName;
    // Links to other places in the file system are skipped before anything in them is opened, as
    // following one could lead off the local drive.
    if (name == L"." || name == L".." || (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return;
    const std::wstring path = JoinShortcutPath(folder, name);
    NetworkLocationEntry entry;
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // A folder shortcut: a folder that holds the link under a fixed name.
        const std::wstring target = path + L"\\target.lnk";
        // The row takes the folder's name, because the link inside is called target.lnk in every
        // such folder.
        if (IsPlainFile(GetFileAttributesW(target.c_str())) && ReadNetworkShortcut(target, name, entry)) {
            entries.push_back(std::move(entry));
        }
    } else if (HasShortcutSuffix(name, L".lnk")) {
        // A link that cannot be loaded adds no row, and the walk goes on with the next entry.
        if (ReadNetworkShortcut(path, name.substr(0, name.size() - 4), entry)) entries.push_back(std::move(entry));
    } else if (HasShortcutSuffix(name, L".url")) {
        // A .url file is listed without being opened, under its own path.
        entries.push_back(NetworkLocationEntry{name.substr(0, name.size() - 4), path, true});
    }
}

// Reads the folder once COM is entered; the caller leaves it again.
NetworkLocationList ReadShortcutFolder(const std::wstring& folder_override, const std::function<bool()>& cancel) {
    const auto stop = [&cancel] { return cancel && cancel(); };
    NetworkLocationList list;
    // The firewall is asked only when the system's folder is read; with an override the state
    // keeps its default.
    if (folder_override.empty()) list.discovery_state = CheckNetworkDiscoveryFirewall();

    std::wstring folder = folder_override;
    if (folder.empty()) {
        wchar_t* known = nullptr;
        // DONT_VERIFY returns the path even when the folder does not exist, so that case is
        // settled by the attribute check below and gives an empty list instead of an error.
        const HRESULT hr = SHGetKnownFolderPath(FOLDERID_NetHood, KF_FLAG_DONT_VERIFY, nullptr, &known);
        // Takes ownership before the result is checked, so the text is freed on the failure path
        // too.
        const std::unique_ptr<wchar_t, FreeTaskMemory> owned(known);
        if (FAILED(hr) || known == nullptr) return FailedRead(FAILED(hr) ? hr : E_FAIL);
        folder = known;
    }
    if (!IsLocalShortcutFolder(folder)) return FailedRead(ERROR_BAD_PATHNAME);
    // Added after the locality check and before the first file call, so the paths joined below
    // inherit it.
    if (folder.size() >= kLongFolderLength && !StartsWith(folder, L"\\\\?\\")) folder.insert(0, L"\\\\?\\");

    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        // A user who never added a network location has no such folder.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return list;
        return FailedRead(static_cast<int32_t>(error));
    }
    // Both bits are tested at once: the folder must be a directory and must not be a reparse
    // point, which could lead elsewhere.
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY) {
        return FailedRead(ERROR_BAD_PATHNAME);
    }

    WIN32_FIND_DATAW found{};
    common::UniqueFind find(FindFirstFileW(JoinShortcutPath(folder, L"*").c_str(), &found));
    if (!find) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return list;
        return FailedRead(static_cast<int32_t>(error));
    }
    size_t seen = 0;
    DWORD end_error = ERROR_SUCCESS;
    for (;;) {
        // Asked before every entry, since loading a link may take a while.
        if (stop()) return CancelledRead();
        // The count includes skipped entries, "." and ".." among them. Exactly
        // kMaxNetworkShortcutEntries are accepted; one more fails the whole read instead of
        // returning a shortened list.
        if (++seen > kMaxNetworkShortcutEntries) return FailedRead(ERROR_BUFFER_OVERFLOW);
        AddShortcutEntry(folder, found, list.entries);
        if (!FindNextFileW(find.Get(), &found)) {
            // Saved at once, because the cancel callback below runs other code that may overwrite
            // the thread's last error.
            end_error = GetLastError();
            break;
        }
    }

    if (stop()) return CancelledRead();
    // Any other ending means the walk broke off early, and a partial list must not pass for a
    // complete one.
    if (end_error != ERROR_NO_MORE_FILES) return FailedRead(static_cast<int32_t>(end_error));
    // Names that differ only in letter case compare as equal and keep the order in which the
    // folder returned them.
    std::stable_sort(list.entries.begin(), list.entries.end(),
                     [](const NetworkLocationEntry& a, const NetworkLocationEntry& b) {
                         return CompareStringOrdinal(a.name.data(), static_cast<int>(a.name.size()), b.name.data(),
                                                     static_cast<int>(b.name.size()), TRUE) == CSTR_LESS_THAN;
                     });
    return list;
}

}  // namespace

NetworkLocationList ReadSystemNetworkLocations(const std::wstring& folder_override,
                                               const std::function<bool()>& cancel) {
    if (cancel && cancel()) return CancelledRead();
    // The apartment leaves COM at the end only when it entered it; a thread already in another
    // apartment keeps it.
    const ops::ComApartment apartment;
    // RPC_E_CHANGED_MODE means that COM is already running on this thread in another mode, which
    // is good enough for the shell links.
    if (FAILED(apartment.Result()) && apartment.Result() != RPC_E_CHANGED_MODE) return FailedRead(apartment.Result());
    // The callee releases its COM objects before it returns, and only then does `apartment` leave
    // COM.
    return ReadShortcutFolder(folder_override, cancel);
}

// False means that the link could not be loaded, and `entry` is then untouched. Once it is loaded
// the result is true, even when its target cannot be read or browsed.
bool ReadNetworkShortcut(const std::wstring& link_path, const std::wstring& name, NetworkLocationEntry& entry) {
    Microsoft::WRL::ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link))) || !link) {
        return false;
    }
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file)) || FAILED(file->Load(link_path.c_str(), STGM_READ))) return false;
    // The fallback row: it names the link file, with the last field true. The early returns below
    // keep it, and only a browsable target replaces it with the share path and false.
    entry = NetworkLocationEntry{name, link_path, true};

    // Only a plain link to a folder on a share is browsed; a link with arguments means a program.
    std::vector<wchar_t> text(kShortcutTextLength, L'\0');
    if (FAILED(link->GetArguments(text.data(), static_cast<int>(text.size()))) || text[0] != L'\0') return true;
    WIN32_FIND_DATAW data{};
    text[0] = L'\0';
    // The raw path is the text stored in the link. `data` starts zeroed, so a link without stored
    // attributes does not count as a folder.
    if (FAILED(link->GetPath(text.data(), static_cast<int>(text.size()), &data, SLGP_RAWPATH))) return true;
    text.back() = L'\0';
    const std::wstring target(text.data());
    if (IsBrowsableShareTarget(target, data.dwFileAttributes)) entry = NetworkLocationEntry{name, target, false};
    return true;
}

// Accepts "\\server\share" as it is and "\\server\share\docs" only with the directory attribute.
// "\\server", "\\server\" and "\\server\\docs" fail for want of a share name, and the "\\?\" and
// "\\.\" forms are no share paths.
bool IsBrowsableShareTarget(const std::wstring& target, uint32_t attributes) {
    const std::wstring path = NormalizeNetworkPath(target);
    if (!StartsWith(path, L"\\\\") || StartsWith(path, L"\\\\?\\") || StartsWith(path, L"\\\\.\\")) return false;
    // The search starts at 2 to step over the leading backslashes; a hit at 2 itself means that
    // the server name is empty.
    const size_t share = path.find(L'\\', 2);
    if (share == std::wstring::npos || share == 2 || share + 1 >= path.size()) return false;
    if (path[share + 1] == L'\\') return false;
    // Below the share only a folder is browsed; the share itself always is.
    if (path.find(L'\\', share + 1) != std::wstring::npos) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
}

// Gives a definite state only when every active profile agrees, and unknown otherwise.
DiscoveryRuleState CheckNetworkDiscoveryFirewall() {
    const std::unique_ptr<FirewallPolicy> policy = OpenFirewallPolicy();
    if (!policy) return kDiscoveryUnknown;
    long types = 0;
    if (FAILED(policy->CurrentProfileTypes(types))) return kDiscoveryUnknown;
    int verdicts = 0;
    int enabled = 0;
    int disabled = 0;
    for (const long profile : {1L, 2L, 4L}) {
        if ((types & profile) == 0) continue;
        // Counted before the questions are asked, so a profile with its firewall off or without an
        // answer prevents agreement. With domain and private active (3) and only domain enabled,
        // `enabled` is 1 against 2 verdicts, and the state is unknown.
        ++verdicts;
        VARIANT_BOOL firewall_on = VARIANT_FALSE;
        if (policy->FirewallEnabled(profile, firewall_on) != S_OK || firewall_on == VARIANT_FALSE) continue;
        VARIANT_BOOL group_on = VARIANT_FALSE;
        // Compared with S_OK rather than tested with FAILED, so a success code such as S_FALSE
        // counts as no answer.
        if (policy->IsRuleGroupEnabled(profile, kDiscoveryRuleGroup, group_on) != S_OK) continue;
        if (group_on == VARIANT_TRUE) {
            ++enabled;
        } else {
            ++disabled;
        }
    }
    // With no active profile all the counters are 0 and would match, hence the test for at least
    // one verdict.
    if (verdicts > 0 && enabled == verdicts) return kDiscoveryEnabled;
    if (verdicts > 0 && disabled == verdicts) return kDiscoveryDisabled;
    return kDiscoveryUnknown;
}

// Keeps the first entry for each path, so `first` wins over `second` and the order of both is
// preserved. Duplicates inside one list are dropped as well.
std::vector<NetworkLocationEntry> MergeNetworkLocations(const std::vector<NetworkLocationEntry>& first,
                                                        const std::vector<NetworkLocationEntry>& second) {
    std::vector<NetworkLocationEntry> merged;
    std::vector<std::wstring> keys;
    for (const std::vector<NetworkLocationEntry>* list : {&first, &second}) {
        for (const NetworkLocationEntry& entry : *list) {
            if (entry.path.empty()) continue;
            // The normalized path serves only for comparison; the merged entry keeps the path as
            // it was given.
            std::wstring key = NormalizeNetworkPath(entry.path);
            if (std::any_of(keys.begin(), keys.end(),
                            [&key](const std::wstring& taken) { return EqualsOrdinalIgnoringCase(taken, key); })) {
                continue;
            }
            keys.push_back(std::move(key));
            merged.push_back(entry);
        }
    }
    return merged;
}

}  // namespace quorl
