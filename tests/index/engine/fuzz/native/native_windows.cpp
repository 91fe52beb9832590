/*
 * Compares two wide strings unit by unit over their common length, folding each unit first when
 * case is ignored. The first difference decides.
 */
#include "windows.h"

namespace {

wchar_t FoldUnit(wchar_t unit) {
    // a-z, and the Latin-1 lower-case letters but the division sign; ÿ's capital lies outside Latin-1.
    if ((unit >= L'a' && unit <= L'z') || (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7)) return unit - 0x20;
    if (unit == 0xFF) return 0x178;
    return unit;
}

}  // namespace

int CompareStringOrdinal(const wchar_t* first, int firstLength, const wchar_t* second, int secondLength,
                         BOOL ignoreCase) {
    const int common = firstLength < secondLength ? firstLength : secondLength;
    for (int i = 0; i < common; ++i) {
        const wchar_t a = ignoreCase ? FoldUnit(first[i]) : first[i];
        const wchar_t b = ignoreCase ? FoldUnit(second[i]) : second[i];
        if (a != b) return a < b ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    // The common part is equal here, so a string that begins the other sorts first: "ab" comes
    // before "abc".
    if (firstLength == secondLength) return CSTR_EQUAL;
    return firstLength < secondLength ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
