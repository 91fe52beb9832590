#pragma once

// What every program of ours does at its entry: it narrows where DLLs are loaded from and leaves
// the folder it was started in, so that a DLL or program planted in a folder the user opened or
// browses is never loaded or started by name.

#include <string>

namespace quorl::diag {

// DLLs are looked for only in the system folder and the program's own folder
// (SetDefaultDllDirectories with LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR),
// and SetDllDirectoryW(L"") takes the current folder out of the search of any LoadLibrary call made
// without such flags. The first thing an entry point does. True when both calls succeeded.
bool HardenDllSearch();

// Makes the program's own folder the current folder, or the system folder when that cannot be set;
// returns the folder set, or an empty text when neither could be. Paths given on the command line
// relative to the starting folder must be made full before this runs.
std::wstring LeaveStartingFolder();

}  // namespace quorl::diag
