#pragma once

// Process-wide COM security. The program serves a class object (the tag verb) to other processes;
// without its own settings COM would admit whoever the machine's defaults admit. Set once at
// start-up, before anything marshals an interface: only the user and SYSTEM may call in, and
// servers the program calls may identify it but not act as it.

#include <windows.h>

#include <string>
#include <string_view>

namespace quorl::app {

// "O:<sid>G:<sid>D:P(A;;0x3;;;<sid>)(A;;0x3;;;SY)": local and remote execute rights for the user
// and SYSTEM and nobody else; empty for an empty SID.
std::wstring ComAccessSddl(std::wstring_view user_sid);

// The descriptor of ComAccessSddl, self-relative, freed with LocalFree; null when it cannot be
// built.
PSECURITY_DESCRIPTOR BuildComAccessDescriptor(std::wstring_view user_sid);

// CoInitializeSecurity with that descriptor for the current user and identify-level
// impersonation. Its HRESULT; E_ACCESSDENIED when the user's SID cannot be read.
HRESULT InitializeProcessComSecurity();

}  // namespace quorl::app
