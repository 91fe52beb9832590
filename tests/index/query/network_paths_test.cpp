/*
 * Checks how paths are sorted into local and network ones, put into long form, turned from typed
 * text into a share path, and matched against index roots. The tests that resolve a mapped drive
 * do not depend on the drives of the machine: a UniversalNames object puts a fake in place of the
 * Windows name query for one scope and then restores the earlier one. The fakes follow the size
 * protocol of WNetGetUniversalNameW, and two of them answer in ways the reader must refuse. The
 * root tests work on plain values built by Root.
 */
#include "index/query/network_paths.h"

#include <windows.h>
#include <winnetwk.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "index/query/network_root.h"
#include "tests/fs/remote_drives.h"

namespace quorl {
namespace {

TEST(IsNetworkPath, SharesAndMappedNetworkDrivesLieOnTheNetwork) {
    // Has to outlive the loop, since the rows on drive N: expect a network drive while C: stays
    // local.
    const test::RemoteDrives mapped(L"N");
    struct Case {
        const char* name;
        std::wstring path;
        bool network;
    };
    // The short rows guard the length checks. The long prefix with one unit after it is five
    // units, so there is no colon to read at index 5, and a lone pair of backslashes names no
    // server.
    const Case cases[] = {
        {"share", L"\\\\s\\x", true},
        {"share in long form", L"\\\\?\\UNC\\s\\x", true},
        {"share in long form, lower case", L"\\\\?\\unc\\s\\x", true},
        {"a server alone", L"\\\\s", true},
        {"share with forward slashes", L"//s/x", true},
        {"share behind the device prefix", L"\\\\.\\UNC\\s\\x", true},
        {"mapped network drive", L"N:\\docs", true},
        {"mapped network drive in long form", L"\\\\?\\n:\\docs", true},
        {"local drive in long form", L"\\\\?\\C:\\x", false},
        {"local drive", L"C:\\x", false},
        {"a lone pair of backslashes", L"\\\\", false},
        {"the long prefix with one unit after it", L"\\\\?\\C", false},
        {"a local device", L"\\\\.\\pipe\\x", false},
        {"relative path", L"x\\y", false},
        {"one unit", L"\\", false},
        {"empty", L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNetworkPath(c.path), c.network) << c.name;
        // The fs module answers the same question, and the two must agree on each row, so a change
        // to one rule has to be made in both.
        EXPECT_EQ(IsNetworkPath(c.path), fs::IsRemotePath(c.path)) << c.name << ": one rule";
    }
}

// A drive path gets the prefix in front, while a share trades its two leading backslashes for
// \\?\UNC\. A path already in long form comes back as it is, so converting twice does no harm.
TEST(LongPathForm, GivesThePrefixedFormOfEveryKindOfPath) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"C:\\x", L"\\\\?\\C:\\x"},
        {L"C:\\", L"\\\\?\\C:\\"},
        {L"\\\\srv\\share\\x", L"\\\\?\\UNC\\srv\\share\\x"},
        {L"\\\\?\\C:\\x", L"\\\\?\\C:\\x"},
        {L"\\\\?\\UNC\\srv\\share", L"\\\\?\\UNC\\srv\\share"},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(LongPathForm(path), expected);
}

// WNetGetUniversalNameW for a machine where Y: is mapped to \\srv\share: the record, then the name
// behind it in the same buffer.
DWORD MappedY(const wchar_t* localPath, DWORD infoLevel, void* buffer, DWORD* bufferSize) {
    const std::wstring_view local(localPath);
    // The length is tested before the first unit is read. Any drive but Y: gets the error of an
    // unmapped one, which is how the C: row of the folder test ends up empty.
    if (infoLevel != UNIVERSAL_NAME_INFO_LEVEL || local.size() < 2 || (local[0] != L'Y' && local[0] != L'y')) {
        return ERROR_NOT_CONNECTED;
    }
    // Drops the drive letter and colon and keeps the rest, so Y:\docs becomes \\srv\share\docs.
    const std::wstring universal = L"\\\\srv\\share" + std::wstring(local.substr(2));
    // The size is in bytes and includes the closing null. For \\srv\share\docs, 16 units, that is
    // 17 * 2 = 34 bytes plus the record, 8 bytes in a 64-bit build, so 42.
    const DWORD needed = static_cast<DWORD>(sizeof(UNIVERSAL_NAME_INFOW) + (universal.size() + 1) * sizeof(wchar_t));
    // A buffer that is too small is left untouched and the size needed is reported, so the caller
    // can grow it and ask again.
    if (*bufferSize < needed) {
        *bufferSize = needed;
        return ERROR_MORE_DATA;
    }
    auto* info = static_cast<UNIVERSAL_NAME_INFOW*>(buffer);
    // Adding 1 steps over one whole record, which puts the name directly behind it and inside the
    // caller's buffer.
    auto* name = reinterpret_cast<wchar_t*>(info + 1);
    std::memcpy(name, universal.c_str(), (universal.size() + 1) * sizeof(wchar_t));
    info->lpUniversalName = name;
    return NO_ERROR;
}

// An answer that asks for more than the largest universal name can need, and gives a name when
// it gets that much.
DWORD OversizedAnswer(const wchar_t*, DWORD, void* buffer, DWORD* bufferSize) {
    // A caller that grew its buffer to whatever was asked would get past this check and read
    // \\big\share. The test expects an empty result, so the reader has to stop at a limit below
    // 65545 bytes.
    if (*bufferSize < 65545) {
        *bufferSize = 65545;
        return ERROR_MORE_DATA;
    }
    auto* info = static_cast<UNIVERSAL_NAME_INFOW*>(buffer);
    auto* name = reinterpret_cast<wchar_t*>(info + 1);
    std::memcpy(name, L"\\\\big\\share", sizeof(L"\\\\big\\share"));
    info->lpUniversalName = name;
    return NO_ERROR;
}

// An answer whose name points outside the buffer it was given.
DWORD StrayPointer(const wchar_t*, DWORD, void* buffer, DWORD* bufferSize) {
    // Static, so the pointer still leads to a real string after the return. A reader that followed
    // it would give a wrong share and fail the comparison, not read dead memory.
    static wchar_t elsewhere[] = L"\\\\evil\\share";
    if (*bufferSize < 64) {
        *bufferSize = 64;
        return ERROR_MORE_DATA;
    }
    static_cast<UNIVERSAL_NAME_INFOW*>(buffer)->lpUniversalName = elsewhere;
    return NO_ERROR;
}

// Holds a fake name query in force for one scope. The constructor keeps the query it replaced and
// the destructor puts it back, so nested objects must end in reverse order. Copying is deleted
// because a second destructor would restore the old query a second time, perhaps over a newer one.
class UniversalNames {
public:
    explicit UniversalNames(UniversalNameQuery query) : previous_(ReplaceUniversalNameQuery(query)) {}
    ~UniversalNames() { ReplaceUniversalNameQuery(previous_); }
    UniversalNames(const UniversalNames&) = delete;
    UniversalNames& operator=(const UniversalNames&) = delete;

private:
    UniversalNameQuery previous_;
};

TEST(NormalizeNetworkFolder, GivesTheShareFormOfATypedNetworkFolder) {
    const UniversalNames mapped(&MappedY);
    struct Case {
        const char* name;
        std::wstring text;
        std::wstring expected;
    };
    const Case cases[] = {
        {"quoted with a trailing backslash", L"\"\\\\server\\share\\\"", L"\\\\server\\share"},
        {"white space around the quotes", L"  \"\\\\server\\share\"\t", L"\\\\server\\share"},
        {"a folder below the share", L"\\\\server\\share\\a\\b\\\\", L"\\\\server\\share\\a\\b"},
        {"forward slashes", L"//server/share/a", L"\\\\server\\share\\a"},
        {"long form", L"\\\\?\\UNC\\server\\share", L"\\\\server\\share"},
        {"long form in lower case", L"\\\\?\\unc\\server\\share\\", L"\\\\server\\share"},
        {"a mapped drive", L"Y:\\docs\\", L"\\\\srv\\share\\docs"},
        {"a mapped drive's root", L"y:\\", L"\\\\srv\\share"},
        {"a server without a share", L"\\\\server", L""},
        {"a server and a backslash", L"\\\\server\\", L""},
        {"no server", L"\\\\\\share", L""},
        {"a local drive", L"C:\\Users", L""},
        {"a local drive in long form", L"\\\\?\\C:\\Users", L""},
        {"a device path", L"\\\\.\\pipe\\x", L""},
        {"a relative path", L"docs\\x", L""},
        {"only a quote", L"\"", L""},
        {"empty", L"", L""},
    };
    for (const Case& c : cases) EXPECT_EQ(NormalizeNetworkFolder(c.text), c.expected) << c.name;
}

TEST(NormalizeNetworkFolder, ReadsOnlyAUniversalNameThatFitsTheBufferItGave) {
    const std::pair<const char*, UniversalNameQuery> cases[] = {
        {"an answer larger than any name", &OversizedAnswer},
        {"a name outside the buffer", &StrayPointer},
    };
    for (const auto& [name, query] : cases) {
        // Made inside the loop, so each fake is taken out again before the next one goes in.
        const UniversalNames answers(query);
        EXPECT_EQ(NormalizeNetworkFolder(L"Y:\\docs"), L"") << name;
    }
}

// The defaults describe a root that can serve: bit 0 set, bit 1 clear and a value other than 0.
// Tests that care about the path alone can leave them out.
index::NetworkIndexRoot Root(std::wstring path, uint32_t stateFlags = 1, uint64_t value64 = 1) {
    index::NetworkIndexRoot root;
    root.path = std::move(path);
    root.stateFlags = stateFlags;
    root.value64 = value64;
    return root;
}

// A match must end at a backslash or at the end of the path. \\srv\shared starts with the root's
// text, but the next unit is d, so it is not covered.
TEST(IsPathUnderRoots, ARootCoversItselfAndThePathsBelowIt) {
    const std::vector<index::NetworkIndexRoot> roots = {Root(L"\\\\srv\\share")};
    struct Case {
        const char* name;
        std::wstring path;
        bool covered;
    };
    const Case cases[] = {
        {"the root", L"\\\\srv\\share", true},
        {"the root with a backslash", L"\\\\srv\\share\\", true},
        {"the root with backslashes", L"\\\\srv\\share\\\\", true},
        {"a folder below", L"\\\\srv\\share\\a", true},
        {"in another letter case", L"\\\\SRV\\Share\\a", true},
        {"a share whose name begins alike", L"\\\\srv\\shared", false},
        {"the server only", L"\\\\srv", false},
        {"another server", L"\\\\other\\share\\a", false},
        {"empty", L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathUnderRoots(roots, c.path, false), c.covered) << c.name;
}

TEST(IsPathUnderRoots, UsableOnlyCountsTheRootsThatCanServe) {
    struct Case {
        const char* name;
        index::NetworkIndexRoot root;
        bool anyRoot;
        bool usableRoot;
    };
    // Usable takes bit 0 set, bit 1 clear and a nonzero 64-bit value; other bits are ignored. So 5
    // (binary 101) passes and 3 (binary 011) does not.
    const Case cases[] = {
        {"ready", Root(L"\\\\srv\\share", 1, 9), true, true},
        {"ready with bit 2", Root(L"\\\\srv\\share", 5, 9), true, true},
        {"bit 0 clear", Root(L"\\\\srv\\share", 0, 9), true, false},
        {"bit 1 set", Root(L"\\\\srv\\share", 3, 9), true, false},
        {"64-bit value 0", Root(L"\\\\srv\\share", 1, 0), true, false},
        {"a root ending in a backslash", Root(L"\\\\srv\\share\\", 1, 9), true, true},
        {"an empty root covers nothing", Root(L"", 1, 9), false, false},
    };
    for (const Case& c : cases) {
        // The first root is usable but lies elsewhere. The search must go on past it, and its good
        // state must not count for the root that covers the path.
        const std::vector<index::NetworkIndexRoot> roots = {Root(L"\\\\other\\x"), c.root};
        EXPECT_EQ(IsPathUnderRoots(roots, L"\\\\srv\\share\\docs", false), c.anyRoot) << c.name;
        EXPECT_EQ(IsPathUnderRoots(roots, L"\\\\srv\\share\\docs", true), c.usableRoot) << c.name;
    }
}

}  // namespace
}  // namespace quorl
