#pragma once

// Who may open an instance of the index pipe. A host that filters its callers (the service, or a
// test host with the caller filter) lets SYSTEM and Administrators do anything and every
// authenticated user read and write, since it serves all of them and filters each one's results.
// A host that runs as its user lets only that user in.

#include <windows.h>

namespace quorl::index {

// The filtering host's descriptor in SDDL.
inline constexpr wchar_t kSharedPipeSddl[] = L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;GRGW;;;AU)";

// The attributes to create an instance with: the shared descriptor when `filtering`, otherwise the
// current user's alone. Each is built once and kept for the life of the process. Null, which gives
// the instance default security, when the descriptor could not be built; the listener's check of
// each client's user still turns away everyone else then.
SECURITY_ATTRIBUTES* PipeInstanceSecurity(bool filtering);

}  // namespace quorl::index
