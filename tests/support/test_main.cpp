#include <windows.h>

#include <gmock/gmock.h>

#include <cstdio>

#include "tests/support/test_main.h"

int main(int argc, char** argv) {
    // A test that crashes must fail at once instead of waiting on an error dialog nobody can close.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // A process that dies half-way can still end with exit code 0 (Wine's handler for a call into
    // an unimplemented function does), so the run only counts as passed when this line appears.
    if (result == 0) {
        std::printf("%s\n", quorl::test::kCompletionLine);
        std::fflush(stdout);
    }
    return result;
}
