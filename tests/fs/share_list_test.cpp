/*
 * Checks how share records from NetShareEnum become folder rows. Two tests feed AppendShareRows
 * hand-made SHARE_INFO_1 arrays, so the filter and the row fields are checked without a server.
 * The last one calls ListShares with a host name that should not exist and reads the error code
 * out of the exception text.
 */
#include <windows.h>
#include <lm.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "fs/dir_entry.h"
#include "fs/enumerate.h"
#include "fs/enumerate_internal.h"

namespace {

using quorl::fs::DirEntry;

TEST(AppendShareRows, KeepsOnlyVisibleDiskShares) {
    struct Share {
        const wchar_t* name;
        DWORD type;
        bool kept;
        const char* why;
    };
    // STYPE_DISKTREE is 0, so a share is kept when nothing but the special and temporary bits is
    // set and the name is neither empty nor ends in a dollar sign. Five of these pass.
    const Share shares[] = {
        {L"docs", STYPE_DISKTREE, true, "plain disk share"},
        {L"ADMIN$", STYPE_DISKTREE | STYPE_SPECIAL, false, "administrative share"},
        {L"hidden$", STYPE_DISKTREE, false, "hidden share"},
        {L"IPC$", STYPE_IPC | STYPE_SPECIAL, false, "inter-process share"},
        {L"LaserJet", STYPE_PRINTQ, false, "printer"},
        {L"COM1", STYPE_DEVICE, false, "device"},
        {L"", STYPE_DISKTREE, false, "empty name"},
        {nullptr, STYPE_DISKTREE, false, "no name"},
        {L"Special Disk", STYPE_DISKTREE | STYPE_SPECIAL, true, "special bit is ignored"},
        {L"temp", STYPE_DISKTREE | STYPE_TEMPORARY, true, "temporary bit is ignored"},
        {L"clustered", 0x02000000, false, "other kind bits"},
        {L"\u5171\u4eab", STYPE_DISKTREE, true, "non-ASCII name"},
        {L"d$x", STYPE_DISKTREE, true, "dollar inside the name"},
    };
    std::vector<std::wstring> names;
    std::vector<SHARE_INFO_1> records;
    // All names are stored before any pointer is taken, because a growing vector moves its strings
    // and would leave shi1_netname dangling.
    for (const Share& s : shares) names.push_back(s.name ? s.name : L"");
    for (size_t i = 0; i < std::size(shares); ++i) {
        SHARE_INFO_1 record{};
        record.shi1_netname = shares[i].name ? names[i].data() : nullptr;
        record.shi1_type = shares[i].type;
        records.push_back(record);
    }

    std::vector<DirEntry> rows(1);
    rows[0].name = L"already there";
    quorl::fs::internal::AppendShareRows(L"srv", records.data(), static_cast<DWORD>(records.size()), rows);

    // Row 0 is the one that was there before, so the five kept shares fill rows 1 to 5 and next
    // ends at 6.
    size_t next = 1;
    for (const Share& s : shares) {
        if (!s.kept) continue;
        ASSERT_LT(next, rows.size()) << s.why;
        const DirEntry& row = rows[next++];
        EXPECT_EQ(row.name, s.name) << s.why;
        EXPECT_EQ(row.path, std::wstring(L"\\\\?\\UNC\\srv\\") + s.name) << s.why;
        EXPECT_EQ(row.attributes, static_cast<uint32_t>(FILE_ATTRIBUTE_DIRECTORY)) << s.why;
        EXPECT_TRUE(row.is_directory) << s.why;
        EXPECT_EQ(row.size, 0u) << s.why;
    }
    EXPECT_EQ(next, rows.size()) << "a share that should be hidden was listed";
    EXPECT_EQ(rows[0].name, L"already there");
}

TEST(AppendShareRows, AServerWithOnlyAdministrativeSharesGivesNoRows) {
    std::wstring admin = L"ADMIN$", c = L"C$", ipc = L"IPC$";
    SHARE_INFO_1 records[3] = {};
    records[0].shi1_netname = admin.data();
    records[0].shi1_type = STYPE_DISKTREE | STYPE_SPECIAL;
    // C$ carries the special bit, but the table above shows that this bit alone hides nothing; the
    // trailing dollar does.
    records[1].shi1_netname = c.data();
    records[1].shi1_type = STYPE_DISKTREE | STYPE_SPECIAL;
    records[2].shi1_netname = ipc.data();
    records[2].shi1_type = STYPE_IPC | STYPE_SPECIAL;
    std::vector<DirEntry> rows;
    quorl::fs::internal::AppendShareRows(L"srv", records, 3, rows);
    EXPECT_TRUE(rows.empty());
}

TEST(ListShares, AnUnreachableServerThrowsTheNetShareEnumResult) {
    std::vector<DirEntry> rows(1);
    try {
        quorl::fs::ListShares(L"quorl-no-such-server", rows);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        const std::string prefix = "NetShareEnum failed, error=";
        // rfind with position 0 matches only at the start, so the rest of the text is the code
        // alone.
        ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
        const std::string code = message.substr(prefix.size());
        ASSERT_FALSE(code.empty());
        EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << message;
        EXPECT_NE(code, "0");
    }
    // A failed call leaves the caller's rows as they were.
    EXPECT_EQ(rows.size(), 1u);
}

}  // namespace
