#pragma once

// Whether an item may be sent to the Recycle Bin where it lies. Only fixed local volumes keep a
// Recycle Bin; elsewhere the shell would delete the item for good, so the delete command sends
// such items to a confirmed permanent delete instead and the recycling code refuses them.

#include <windows.h>

#include <functional>
#include <string>

namespace quorl::ops {

// The two system questions the answer rests on, so that fixtures can stand for drives this
// machine does not have.
struct VolumeQueries {
    // The volume root that holds the path (GetVolumePathNameW): 0 and the root, or the error.
    std::function<DWORD(const std::wstring& path, std::wstring& volume)> volume_path;
    std::function<UINT(const std::wstring& volume)> drive_type;
};
VolumeQueries SystemVolumeQueries();

// False for network paths and for volumes whose type is not fixed, with *error left 0; false with
// *error set when the volume cannot be determined; true for a fixed drive. `error` may be null.
bool IsRecycleSafeLocation(const std::wstring& path, DWORD* error);
bool IsRecycleSafeLocationFrom(const VolumeQueries& queries, const std::wstring& path, DWORD* error);

}  // namespace quorl::ops
