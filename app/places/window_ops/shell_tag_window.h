#pragma once

// The tag verb's two steps of the main timer's tick: applying what the verb server queued, with
// its confirmations, and keeping Explorer's registration in line with the setting and the tags.

#include <cstdint>

namespace quorl {

struct AppState;

// Applies the jobs the verb server queued since the last tick: one confirmation per applied job,
// one message for every invocation that could not be carried out. A tick that took jobs or failed
// invocations moves the end of a tag-only run 1.5 s on.
void ApplyDueBatches(AppState& state, uint64_t now);

namespace app {

// Every 2 seconds: the registration under HKEY_CURRENT_USER written, repaired or removed.
void SyncShellTagMenu(AppState& state, uint64_t now);

}  // namespace app

}  // namespace quorl
