#include <windows.h>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    // A test that crashes must fail at once instead of waiting on an error dialog nobody can close.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
