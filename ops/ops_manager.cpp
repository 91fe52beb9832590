/*
 * Stops the threads on destruction and numbers tasks through one atomic counter.
 */
#include "ops/ops_manager.h"

namespace quorl::ops {

OpsManager::~OpsManager() { Stop(); }

uint64_t OpsManager::NextSequence() { return sequence_.fetch_add(1); }

}  // namespace quorl::ops
