/*
 * Accepts the request to sync watches and does nothing with it.
 */
#include "app/visible_watches.h"

namespace quorl {

void SyncVisibleWatches(AppState&) {}

}  // namespace quorl
