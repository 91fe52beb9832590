#pragma once

// The NTFS images that make_ntfs_images.sh leaves beside the test programs, read as plain files.

#include <windows.h>
#include <winioctl.h>

#include <string>

#include "common/unique_handle.h"

namespace quorl::index::test {

// The image's path in the running program's folder.
std::wstring ImagePath(const wchar_t* name);

common::UniqueFile OpenImage(const wchar_t* name);

// What FSCTL_GET_NTFS_VOLUME_DATA answers, taken from the boot sector instead.
bool VolumeDataFromBootSector(HANDLE image, NTFS_VOLUME_DATA_BUFFER& data);

}  // namespace quorl::index::test
