#pragma once

// Which paths one request of a client may see: the folder checks of a feed, index-feed or
// folder-totals request, each path checked once and forgotten with the request.

#include <windows.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace quorl::index {

class PathVisibility {
public:
    // `token` stays owned by the client and must outlive this object; null when none was captured,
    // which hides every path while filtering is on.
    PathVisibility(bool filtering, HANDLE token) : filtering_(filtering), token_(token) {}

    // True without filtering; otherwise whether the client could list the folder, asked of the
    // system once per exact path text.
    bool IsVisible(const std::wstring& path);

    bool Filtering() const noexcept { return filtering_; }

    // Whether the record's folder, and the folder of its second path when it has one, are visible.
    bool IsRecordVisible(std::wstring_view path, std::wstring_view secondPath);

private:
    bool filtering_;
    HANDLE token_;
    std::unordered_map<std::wstring, bool> answers_;
};

}  // namespace quorl::index
