#include "app/places/tag_batch.h"

namespace quorl::app {

bool ParseTagBatch(const COPYDATASTRUCT*, TagBatch&) { return false; }

}  // namespace quorl::app
