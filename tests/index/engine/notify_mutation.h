#pragma once

// Seeded damage to directory-change buffers, shared by the test program's short pass and the fuzz
// program's long ones: a mutation of the seed buffer, and the rules the reader and the whole
// application of a buffer keep whatever the bytes.

#include <random>
#include <string>

#include "tests/index/engine/notify_buffer_builder.h"

namespace quorl::index::testing {

// A few edits of the seed's bytes, now and then a cut, an insertion or a stretch repeated.
NotifyBytes MutateNotifyBuffer(const NotifyBytes& seed, std::mt19937_64& random);

// Reads the records; what went wrong, empty when the reader kept its rules (it ended, every
// record and its name lie inside the bytes, records move forward by at least 16 bytes).
// `accepted` says whether it read to the end rather than stopping at damage.
std::string ReaderKeepsItsRules(const NotifyBytes& bytes, bool& accepted);

#ifdef _WIN32
// Applies the bytes to a small folder index over a fake file system; what went wrong, empty when
// the application kept its rules (no more records taken than the bytes can hold, a gap for damage).
std::string ApplyKeepsItsRules(const NotifyBytes& bytes, bool& accepted);
#endif

}  // namespace quorl::index::testing
