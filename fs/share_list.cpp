// The disk shares of a server, the listing of a bare "\\server" path.

#include <windows.h>
#include <lm.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "fs/enumerate.h"
#include "fs/enumerate_internal.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

struct NetBufferFree {
    void operator()(void* buffer) const noexcept { NetApiBufferFree(buffer); }
};
using NetBuffer = std::unique_ptr<void, NetBufferFree>;

// The two highest bits of a share type mark special (administrative) and temporary shares; the
// rest says what kind of resource is shared.
constexpr DWORD kShareKindMask = ~static_cast<DWORD>(STYPE_SPECIAL | STYPE_TEMPORARY);

}  // namespace

namespace internal {

void AppendShareRows(const std::wstring& server, const SHARE_INFO_1* shares, DWORD count, std::vector<DirEntry>& out) {
    for (DWORD i = 0; i < count; ++i) {
        const SHARE_INFO_1& share = shares[i];
        if ((share.shi1_type & kShareKindMask) != STYPE_DISKTREE) continue;
        const std::wstring name = share.shi1_netname ? share.shi1_netname : L"";
        // Names ending in '$' are the administrative and hidden shares.
        if (name.empty() || name.back() == L'$') continue;
        DirEntry row;
        row.name = name;
        row.path = ToExtendedPath(L"\\\\" + server + L"\\" + name);
        row.attributes = FILE_ATTRIBUTE_DIRECTORY;
        row.is_directory = true;
        out.push_back(std::move(row));
    }
}

}  // namespace internal

void ListShares(const std::wstring& server, std::vector<DirEntry>& out) {
    std::wstring unc = L"\\\\" + server;
    LPBYTE raw = nullptr;
    DWORD read = 0;
    DWORD total = 0;
    const NET_API_STATUS result = NetShareEnum(unc.data(), 1, &raw, MAX_PREFERRED_LENGTH, &read, &total, nullptr);
    NetBuffer buffer(raw);
    if (result != NERR_Success) throw std::runtime_error("NetShareEnum failed, error=" + std::to_string(result));
    internal::AppendShareRows(server, reinterpret_cast<const SHARE_INFO_1*>(raw), read, out);
}

}  // namespace quorl::fs
