#pragma once

// The index host's configuration file "index-config.json": reading it into the record the engine
// works from and writing a record back. The file is written only by code that runs elevated or as
// the service: the installer, the configuration commands, and the engine at its start when the
// file lacks the exclusion groups.

#include <string>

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

// Writes the record (WriteIndexConfigJson) to "%ProgramData%\Quorl\index-config.json" through a
// temporary file renamed over it, then clears the older location: its "config.json" is deleted and
// its folder removed when empty and not the configured index folder. Refused for a record whose
// load failed, so a file that could not be read is never replaced by defaults. False, with the
// message (when asked for) saying why and the thread's last error set, when nothing was written;
// the file then holds what it held before.
bool SaveIndexConfig(const IndexConfig& config, std::wstring* error = nullptr);

}  // namespace quorl::index
