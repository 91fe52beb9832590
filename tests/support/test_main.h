#pragma once

namespace quorl::test {

// Printed by every test program after all of its tests ran and passed; the test runner requires it.
inline constexpr char kCompletionLine[] = "[quorl] all tests of this program ran and passed";

}  // namespace quorl::test
