#pragma once

// Whether a file is worth showing as text: the check behind the tray's text compare.

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorl::text {

// Reads the first 8192 bytes of the file and returns true unless they look like binary data. A
// file that cannot be opened or read is not text. Safe to call on any thread.
bool IsTextFile(const std::wstring& path);

// The judgement on a file's first bytes: text unless they hold a NUL byte outside UTF-16, or
// more than one in ten are control characters that text does not use.
bool LooksLikeText(const uint8_t* data, size_t size);

}  // namespace quorl::text
