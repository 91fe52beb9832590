#pragma once

// Reading the index host's configuration file "index-config.json" into the record the engine works
// from, and the folders its system-exclusion groups stand for. The file is written by the host's
// configuration commands; the engine only reads it.

#include <string>
#include <vector>

#include "app/index_clients/index_volumes.h"

namespace quorl::index {

// Fills the record from "%ProgramData%\Quorl\index-config.json", from the older
// "%ProgramData%\Quorl\Index\config.json" when that file does not exist, or with the defaults when
// neither exists. False when the data folder cannot be located or an existing file cannot be read or
// parsed: the record then keeps its members, `load_failed` is set, the message (when asked for) says
// why and the thread's last error is set.
bool LoadIndexConfig(IndexConfig& config, std::wstring* error = nullptr);

// Reads one configuration file, `default_index_folder` standing in for a missing or empty
// "index_path". The worker of LoadIndexConfig, with the same results.
bool ParseIndexConfig(const std::wstring& path, const std::wstring& default_index_folder, IndexConfig& config,
                      std::wstring* error = nullptr);

// The folders that the configuration's system-exclusion groups stand for. The groups' folders are
// not resolved yet, so no folder is excluded by them and the list is empty.
std::vector<std::wstring> SystemExclusionPaths(const IndexConfig& config);

}  // namespace quorl::index
