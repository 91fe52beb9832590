#pragma once

// The switch of the index engine's diagnostics counters and samples.

namespace quorl::index {

// True when the environment variable QUORL_INDEX_DIAGNOSTICS holds exactly the one character '1'.
// Read once per process; later changes of the variable are not seen.
bool IndexDiagnosticsEnabled();

}  // namespace quorl::index
