// A DLL of no use but to be found or not: the process hardening test puts a copy of it in a folder
// and asks the loader for it by name.

extern "C" __declspec(dllexport) int QuorlDllSearchProbe() { return 42; }
