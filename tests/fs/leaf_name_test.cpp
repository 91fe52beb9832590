/*
 * Checks the code ValidateLeafName returns for a single name: 0 for a usable one, 1 for empty, 2
 * for a forbidden character, 3 for a period or space at the end and 4 for a reserved device name.
 * Where a name has two problems the lower code wins, as a?. gives 2 and not 3.
 */
#include "fs/leaf_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using quorl::fs::ValidateLeafName;

TEST(ValidateLeafName, GivesTheCodeOfTheFirstProblem) {
    struct Case {
        const char* name;
        std::wstring leaf;
        int expected;
    };
    // Device names are compared without regard to case, using the text before the first dot less
    // its trailing blanks. So "nul  .txt" comes down to nul and gives 4, while a.con comes down to
    // a and passes. COM0 and COM10 pass too, whereas a superscript one, two or three counts like
    // the digit.
    const Case cases[] = {
        {"plain name", L"report.txt", 0},
        {"dot file", L".gitignore", 0},
        {"Chinese name", L"报告 副本.docx", 0},
        {"empty", L"", 1},
        {"question mark", L"a?.txt", 2},
        {"each forbidden character: backslash", L"a\\b", 2},
        {"slash", L"a/b", 2},
        {"colon", L"a:b", 2},
        {"asterisk", L"*", 2},
        {"double quote", L"\"q\"", 2},
        {"less-than", L"a<b", 2},
        {"greater-than", L"a>b", 2},
        {"vertical bar", L"a|b", 2},
        {"tab below 32", L"a\tb", 2},
        {"unit 31", std::wstring(L"a") + wchar_t(31), 2},
        {"unit 32 is a blank and allowed inside", L"a b", 0},
        {"forbidden character wins over a bad ending", L"a?.", 2},
        {"ends with a period", L"name.", 3},
        {"ends with a space", L"name ", 3},
        {"a lone period", L".", 3},
        {"con", L"con", 4},
        {"CON with an extension", L"CON.txt", 4},
        {"nul with blanks before the dot", L"nul  .txt", 4},
        {"conin$", L"CONIN$", 4},
        {"conout$ any case", L"ConOut$.log", 4},
        {"prn", L"Prn", 4},
        {"aux", L"aux.tar.gz", 4},
        {"com1", L"COM1", 4},
        {"lpt9", L"lpt9.doc", 4},
        {"com superscript one", L"COM\u00B9", 4},
        {"lpt superscript two", L"LPT\u00B2.txt", 4},
        {"com superscript three", L"com\u00B3", 4},
        {"com0 is a plain name", L"COM0", 0},
        {"com10 is a plain name", L"COM10", 0},
        {"console is a plain name", L"console.txt", 0},
        {"con behind a blank is a plain name", L" con", 0},
        {"a reserved name after the first dot is plain", L"a.con", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ValidateLeafName(c.leaf), c.expected) << c.name;
    }
}

}  // namespace
