#pragma once

// What the user reads when one item of a delete could not be deleted.

#include <string>

#include "ops/shell_transfer_result.h"

namespace quorl::ops {

// The text for the failed result of one item, in the UI language: a plain sentence for a refusal,
// an item in use, an unsafe Recycle Bin location and a declined Windows prompt; else the result's
// own message, the system's text of the code, or the code itself.
std::wstring DescribeDeleteFailure(const ShellTransferResult& result);

}  // namespace quorl::ops
