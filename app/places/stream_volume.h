#pragma once

// Whether a volume keeps named streams, asked once per volume. A volume without them (FAT, many
// Samba shares, Wine's drives) takes "file:Quorl.Tag" for a file of that literal name, so no stream
// is read, written or removed there. The question goes through a replaceable reader so that the
// guards above it can be proved on a volume that lies about its flags.

#include <cstdint>
#include <string>

namespace quorl::app {

// Reads the file-system flags of the volume whose root is given ("C:\", "\\?\UNC\server\share\");
// false when the volume cannot be asked.
using VolumeFlagsReader = bool (*)(const std::wstring& root, uint32_t* flags);

// The reader used from now on; null restores GetVolumeInformationW. Forgets every cached answer.
void SetVolumeFlagsReader(VolumeFlagsReader reader);

// Whether the volume that holds the path reports FILE_NAMED_STREAMS. The flags of each volume are
// read once and kept; a volume that cannot be asked counts as one without streams and is asked
// again next time.
bool VolumeHasNamedStreams(const std::wstring& path);

// Whether the volume that holds the path was found and answered, and its flags lack
// FILE_NAMED_STREAMS; false for a volume that cannot be asked. Shares the reader and its answers
// with VolumeHasNamedStreams.
bool VolumeLacksNamedStreams(const std::wstring& path);

}  // namespace quorl::app
