#pragma once

// The volume and ownership texts that the details panel lists for a file or folder.

#include <array>
#include <string>

namespace quorl {

// Five texts for the path, in this order: the volume's label, its file system, the bytes free and
// the bytes in all on the volume (decimal digits, which the panel formats in the UI language), and
// the owner's account ("DOMAIN\name"). All empty when the path's attributes cannot be read; a text
// whose source cannot be read is empty on its own.
std::array<std::wstring, 5> DriveProperties(const std::wstring& path);

}  // namespace quorl
