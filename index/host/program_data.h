#pragma once

// The machine-wide data folder that the index host and its configuration commands keep their files
// in, and the configuration file inside it. The folder is secured on every call: the configuration
// and the service's logs there are read by every user, but only the service and administrators may
// change them, so a folder that another user made first must not keep that user's rights.

#include <string>

namespace quorl::index {

// Owner Administrators, group SYSTEM, a protected DACL of full access for SYSTEM and
// Administrators, and, for the variant users may read, read access for Authenticated Users; all
// inherited by what is created inside.
inline constexpr wchar_t kSecureFolderSddl[] = L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
inline constexpr wchar_t kSecureReadableFolderSddl[] =
    L"O:BAG:SYD:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;AU)";

// The shell folder of a CSIDL as SHGetFolderPathW gives it now, or empty when the call fails.
std::wstring KnownFolderPath(int csidl);

// Creates the folder with the secure descriptor unless it exists, then sets that descriptor's
// owner, group and protected DACL on it. True when that succeeds, and when it is refused with
// ERROR_ACCESS_DENIED (a caller without administrator rights keeps the folder as it is); false when
// the folder cannot be made or opened, or is a file or a reparse point.
bool EnsureSecureDirectory(const std::wstring& path, bool users_may_read);

// The common application data folder + "\Quorl", secured with read access for Authenticated Users;
// empty when the shell folder is unavailable or securing fails.
std::wstring ProgramDataDirectory();

// ProgramDataDirectory() + "\index-config.json", or empty when that folder is empty.
std::wstring IndexConfigPath();
// The configuration file in a data folder that ProgramDataDirectory already gave, for a caller
// that needs both and should secure the folder once.
std::wstring IndexConfigPathIn(const std::wstring& folder);

// Points ProgramDataDirectory at `folder` (which it still creates and secures) for the rest of the
// process, or back at the machine's folder when it is empty, so that tests of the files kept there
// leave the machine's own alone.
void SetProgramDataDirectoryForTesting(std::wstring folder);

}  // namespace quorl::index
