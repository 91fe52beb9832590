/*
 * Looks up an ntdll export by name at run time, so the program needs no import that Windows lacks;
 * a null pointer from the lookup stands for Windows in both public functions.
 */
#include "tests/support/wine.h"

#include <windows.h>

namespace quorl::test {

namespace {
using WineGetVersionFn = const char*(__cdecl*)();

WineGetVersionFn WineGetVersion() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return nullptr;
    return reinterpret_cast<WineGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
}
}  // namespace

bool IsRunningUnderWine() { return WineGetVersion() != nullptr; }

std::string WineVersion() {
    auto fn = WineGetVersion();
    return fn ? std::string(fn()) : std::string();
}

}  // namespace quorl::test
