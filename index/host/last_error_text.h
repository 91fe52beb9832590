#pragma once

// Messages that name the Windows error behind a failure, so that a person reading the message (or
// a support report holding it) knows why a write was refused.

#include <string>
#include <string_view>

namespace quorl::index {

// The text, then the calling thread's last error code in full-width parentheses ("（5）") and,
// when the system has a message for the code, "：" and that message without its trailing white
// space. The thread's last error is the same afterwards.
std::wstring FormatLastErrorText(std::wstring_view text);

}  // namespace quorl::index
