#include "ops/ops_manager.h"

#include "common/path_text.h"

namespace quorl::ops {

std::wstring DisplayPath(const std::wstring& path) { return StripLongPathPrefix(path); }

OpsManager::~OpsManager() { Stop(); }

uint64_t OpsManager::NextSequence() { return sequence_.fetch_add(1); }

}  // namespace quorl::ops
