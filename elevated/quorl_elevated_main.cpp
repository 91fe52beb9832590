// The entry of quorl_elevated. The helper runs with administrator rights from the program's folder,
// which an installation for one user leaves writable by that user: before anything else can load a
// library, the search is narrowed to the system folder, and the starting folder is left.

#include <windows.h>

#include "elevated/helper_state.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    ::SetDllDirectoryW(L"");
    wchar_t system_folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(system_folder, MAX_PATH);
    if (length > 0 && length < MAX_PATH) ::SetCurrentDirectoryW(system_folder);
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    return quorl::elevated::HostMain();
}
