#pragma once

// The status line of an update install attempt, for the status bar and the about page.

#include <string>

#include "app/packs/software_update.h"

namespace quorl {

class AppState;

// The install status of the window's process: the installer's; in a test run the one its update
// test state names ("connecting", "downloading" with 3 of 8 MiB, "downloading-unknown" with 3 MiB
// of an unknown size, "verifying", "waiting", "launching", "installing"; idle for anything else).
app::UpdateInstallStatus CurrentUpdateInstallStatus(const AppState& state);

// The line for an attempt: empty for phase 0 and unknown phases; while downloading with a known
// size, the percentage and both sizes in MiB, else the received size alone.
std::wstring UpdateInstallStatusText(const app::UpdateInstallStatus& status);

// The largest p from 0 to 100 with done ≥ ⌈total·p/100⌉, computed without overflow; -1 when there
// is no percentage (total 0, or done past total).
int32_t UpdateInstallPercent(uint64_t done, uint64_t total);

}  // namespace quorl
