#pragma once

// Tag batches that the shell tag verb of another process hands to the primary instance over
// WM_COPYDATA (dwData QTAG).

#include <windows.h>

namespace quorl::app {

// A parsed tag batch. The tag store gives it its fields when it reads the batch text.
struct TagBatch {};

// True, with `out` filled, when the message is a valid tag batch. No batch format is read yet, so
// no message parses and every QTAG message goes on to the launch formats, which refuse it.
bool ParseTagBatch(const COPYDATASTRUCT* message, TagBatch& out);

}  // namespace quorl::app
