#pragma once

#include <string>

namespace quorl::diag {

// What one diagnostics export copies, from where to where, and what its support report looks at.
// The main program fills it for the per-user data folder; the index host, running elevated, fills
// it for the machine-wide data folder.
struct ExportOptions {
    // The data folder whose Diagnostics\Runtime and Diagnostics\Crashes are exported.
    std::wstring source_root;
    // The folder that receives the export; it must exist and be empty.
    std::wstring destination;
    // Exports the crash folder with its minidumps. Off unless the user asked for it, because a
    // dump may hold private data; without it no crash file is exported.
    bool include_dumps = false;
    // Lets the support report also collect the service state and the drives.
    bool collect_system_info = false;
    // The folder of the program files, for the report's list of binaries; empty for none.
    std::wstring program_folder;
    // The index configuration file, for the report; empty when the machine data folder is unknown.
    std::wstring index_config_path;
};

}  // namespace quorl::diag
