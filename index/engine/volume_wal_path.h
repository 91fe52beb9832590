#pragma once

// Where a volume's delta log lives: a folder per volume below the index directory's "Volumes",
// named by the same hash of the key as the folders of the shard store.

#include <string>
#include <string_view>

namespace quorl::index {

// 16 upper-case hexadecimal digits of the 64-bit FNV-1a hash of the key's UTF-16 units, each unit
// a-z upper-cased first; "aggregate" gives 9ACBEFD40DDAC9E8.
std::wstring ShardDirectoryId(std::wstring_view key);

// The wal-a.log of the key's shard paths under the index directory + "\Volumes", the key
// normalised first; makes the two folders on the way (no others). Empty when the index directory
// or the normalised key is empty.
std::wstring VolumeWalPath(std::wstring_view volume_key);

}  // namespace quorl::index
