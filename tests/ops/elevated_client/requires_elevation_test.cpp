/*
 * Checks when a transfer or delete needs administrator rights, by asking about real files through
 * a probe that can refuse. LockedTree builds the files and supplies that probe, which also records
 * each question. Some tests look only at the decision, others also at which rights were asked for
 * and in what order. The last test leaves the probe out and uses the default one.
 */
#include "ops/elevated_client/requires_elevation.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"

namespace quorl::ops {
namespace {

// A real tree, and a probe that opens it for real except that whatever exists in or below its
// "locked" folder refuses every right, as a protected folder's DACL does. The tests run as an
// administrator, whom no file's permissions stop, so the refusal has to come from the probe.
class LockedTree {
public:
    LockedTree() {
        // Parents come before their children, because CreateDirectoryW makes only the last folder
        // of a path.
        for (const wchar_t* folder : {L"open", L"src", L"src\\photos", L"locked", L"locked\\photos"}) {
            ::CreateDirectoryW(dir_.Child(folder).c_str(), nullptr);
        }
        test::WriteBytes(dir_.Child(L"src\\a.txt"), "a");
        test::WriteBytes(dir_.Child(L"locked\\inside.txt"), "b");
        // A file inside the locked folder for the case where a folder is to take the name of an
        // existing file.
        test::WriteBytes(dir_.Child(L"locked\\photos.txt"), "c");
    }

    std::wstring Path(const wchar_t* child) const { return dir_.Child(child); }

    // The returned probe points to this tree, which must outlive it. Questions from all probes of
    // one tree collect in the same list.
    AccessProbe Probe() {
        return [this](const std::wstring& path, DWORD access) -> DWORD {
            asked.emplace_back(path, access);
            const std::wstring locked = Path(L"locked");
            // The added backslash keeps out a sibling whose name merely begins with "locked".
            const bool inside = path == locked || path.starts_with(locked + L"\\");
            // A missing path is passed on to the real open instead, so it is reported as missing
            // and not as refused. The search for the nearest existing folder depends on that
            // difference.
            if (inside && ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return ERROR_ACCESS_DENIED;
            return OpenWithAccess(path, access);
        };
    }

    // In the order of the calls, repeats included.
    std::vector<std::pair<std::wstring, DWORD>> asked;

private:
    test::TempDir dir_;
};

// The pairs differ in one point each. A folder that meets a folder of its name in the locked one
// needs no rights, but over a file or under a new name it does. Moving out of the locked folder
// needs them because the source must go; copying out does not.
TEST(NeedsAdministratorRightsTest, DecidesByTheRightsTheTransferNeeds) {
    LockedTree tree;
    struct Case {
        const char* name;
        std::wstring source;
        std::wstring destination;
        bool is_move;
        std::wstring explicit_name;
        bool required;
    };
    const Case cases[] = {
        {"a file into an open folder", tree.Path(L"src\\a.txt"), tree.Path(L"open"), false, L"", false},
        {"a file into a folder still to be made", tree.Path(L"src\\a.txt"), tree.Path(L"open\\new\\deeper"), false,
         L"", false},
        {"a file into the locked folder", tree.Path(L"src\\a.txt"), tree.Path(L"locked"), false, L"", true},
        {"into a folder to be made in the locked one", tree.Path(L"src\\a.txt"), tree.Path(L"locked\\new\\deeper"),
         false, L"", true},
        {"a folder merged into its namesake", tree.Path(L"src\\photos"), tree.Path(L"locked"), true, L"", false},
        {"a folder over a file of that name", tree.Path(L"src\\photos"), tree.Path(L"locked"), true, L"photos.txt",
         true},
        {"a folder under a new name", tree.Path(L"src\\photos"), tree.Path(L"locked"), true, L"albums", true},
        {"a source that cannot be read", tree.Path(L"src\\missing.txt"), tree.Path(L"open"), false, L"", false},
        {"a source that cannot be read, into the locked folder", tree.Path(L"src\\missing.txt"), tree.Path(L"locked"),
         false, L"", true},
        {"a move out of the locked folder", tree.Path(L"locked\\inside.txt"), tree.Path(L"open"), true, L"", true},
        {"a copy out of the locked folder", tree.Path(L"locked\\inside.txt"), tree.Path(L"open"), false, L"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NeedsAdministratorRights({c.source}, c.destination, c.is_move, c.explicit_name, tree.Probe()), c.required)
            << c.name;
    }
}

// An empty destination together with is_move stands for a delete. Windows lets an item go if it
// grants DELETE itself or its folder grants FILE_DELETE_CHILD, so the locked folder can be deleted
// through its open parent, while inside.txt is refused both ways.
TEST(NeedsAdministratorRightsTest, ADeleteAsksOnlyForTheRightsToTakeTheItemAway) {
    LockedTree tree;
    const struct {
        const char* name;
        std::wstring path;
        bool required;
    } cases[] = {
        {"an item of an open folder", tree.Path(L"src\\a.txt"), false},
        {"an item the locked folder holds", tree.Path(L"locked\\inside.txt"), true},
        {"the locked folder, whose own folder lets its children go", tree.Path(L"locked"), false},
    };
    for (const auto& c : cases) {
        // The list grows across cases, so it is emptied to tie the rights below to this case
        // alone.
        tree.asked.clear();
        EXPECT_EQ(NeedsAdministratorRights({c.path}, L"", true, L"", tree.Probe()), c.required) << c.name;
        for (const auto& [path, access] : tree.asked) {
            EXPECT_TRUE(access == DELETE || access == FILE_DELETE_CHILD) << c.name << ": a delete writes nowhere";
        }
    }
}

// The full path is asked for the wanted right. Each step up then asks for FILE_ADD_SUBDIRECTORY,
// since the missing folder would have to be made there. The climb stops at the first folder that
// exists, here the locked one, and its refusal is the answer.
TEST(NeedsAdministratorRightsTest, AMissingDestinationIsJudgedByItsNearestExistingFolder) {
    LockedTree tree;
    EXPECT_TRUE(DestinationAccessDenied(tree.Path(L"locked\\new\\deeper"), FILE_ADD_FILE, tree.Probe()));
    const std::vector<std::pair<std::wstring, DWORD>> expected = {
        {tree.Path(L"locked\\new\\deeper"), FILE_ADD_FILE},
        {tree.Path(L"locked\\new"), FILE_ADD_SUBDIRECTORY},
        {tree.Path(L"locked"), FILE_ADD_SUBDIRECTORY},
    };
    EXPECT_EQ(tree.asked, expected);
}

TEST(NeedsAdministratorRightsTest, TheRealProbeAdmitsWhatTheUserMayWrite) {
    LockedTree tree;
    EXPECT_FALSE(DestinationAccessDenied(tree.Path(L"open"), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY));
    // Neither not nor yet exists, so the answer comes from the open folder above them.
    EXPECT_FALSE(DestinationAccessDenied(tree.Path(L"open\\not\\yet"), FILE_ADD_FILE));
    EXPECT_FALSE(NeedsAdministratorRights({tree.Path(L"src\\a.txt"), tree.Path(L"src\\photos")}, tree.Path(L"open"), true, L""));
}

}  // namespace
}  // namespace quorl::ops
