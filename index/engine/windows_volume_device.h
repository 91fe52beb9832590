#pragma once

// The real volume device behind WindowsVolumeAccess.

#include <cstdint>
#include <memory>

#include "index/engine/volume_device.h"

namespace quorl::index {

// Opens "\\.\X:" as the mode says; null with the open's error in `error`.
std::unique_ptr<VolumeDevice> OpenWindowsVolume(wchar_t drive_letter, VolumeOpenMode mode, uint32_t& error);

}  // namespace quorl::index
