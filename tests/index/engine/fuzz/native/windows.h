#pragma once

// Stand-ins for the few Windows declarations that the master file table's byte-level readers use,
// so that the native fuzz build (scripts/fuzz_native.sh) compiles them unchanged. Only that build
// puts this folder on its include path; the real programs use the system's headers.

#include <cstdint>

using BOOL = int;
using DWORD = uint32_t;
using LONGLONG = int64_t;
using HANDLE = void*;

#define TRUE 1
#define FALSE 0

union LARGE_INTEGER {
    LONGLONG QuadPart;
};

#define FILE_ATTRIBUTE_DIRECTORY 0x00000010

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// Ordinal comparison of UTF-16 units (held in wchar_t); with `ignoreCase`, units fold to upper case
// as Windows folds them for the Basic Latin and Latin-1 letters, and stay as they are otherwise.
int CompareStringOrdinal(const wchar_t* first, int firstLength, const wchar_t* second, int secondLength,
                         BOOL ignoreCase);
