/*
 * Checks the adapters between the ipc types the shell host's client uses and the ops types the
 * engine uses. The first two tests convert plain values and compare the results. The next two wrap
 * an engine callback, call the wrapper with the client's arguments and look at what arrived in
 * locals captured by reference. The last test drives the whole link in order: two requests that
 * are refused, then the reader with its callbacks, then an abandoned request that one of those
 * callbacks reports.
 */
#include "app/shell_menus/client_link.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace quorl::app {
namespace {

TEST(ShellClientLinkTest, AnEntryIsCarriedOverFieldByField) {
    ipc::CtxMenuItem item;
    item.commandId = 0x7F03;
    item.enabled = true;
    item.separatorFollows = true;
    item.submenuHeader = false;
    item.childOfHeader = true;
    item.verb = L"openas";
    item.text = L"Open &with";
    item.handlerIdentity = L"{09799AFB-AD67-11D1-ABCD-00C04FC30936}";
    item.handlerName = L"Open With";
    // The access key has no member of the same name after the conversion: it arrives in flagsHigh,
    // checked below as 0x57.
    item.accessKey = 0x57;
    auto icon = std::make_shared<common::MenuIconPixels>();
    item.icon = icon;

    const ops::ShellMenuItem converted = ToShellMenuItem(item);
    EXPECT_EQ(converted.commandId, 0x7F03u);
    EXPECT_TRUE(converted.enabled);
    EXPECT_TRUE(converted.separatorFollows);
    EXPECT_FALSE(converted.submenuHeader);
    EXPECT_TRUE(converted.childOfHeader);
    EXPECT_EQ(converted.verb, L"openas");
    EXPECT_EQ(converted.text, L"Open &with");
    EXPECT_EQ(converted.handlerIdentity, item.handlerIdentity);
    EXPECT_EQ(converted.handlerName, L"Open With");
    EXPECT_EQ(converted.flagsHigh, 0x57u);
    EXPECT_EQ(converted.icon.get(), icon.get()) << "the icon's pixels are shared, not copied";
}

TEST(ShellClientLinkTest, TheExtrasKeepTheUnfinishedHandlersAndEachReportsFlags) {
    ipc::CtxItemsExtra extra;
    extra.unfinishedHandlers = {L"{slow}"};
    // Bit 0 of a report's flags becomes flag0 and bit 1 becomes flag1. The last row is 3 | 4 = 7,
    // whose extra bit 2 must change neither.
    const struct {
        uint32_t flags;
        bool flag0;
        bool flag1;
    } rows[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3 | 4, true, true}};
    for (const auto& row : rows) extra.handlerReports.push_back({L"{h}", row.flags, 120, 4});

    const ops::ShellMenuAnswer answer = ToShellMenuAnswer(extra);
    EXPECT_EQ(answer.texts, std::vector<std::wstring>{L"{slow}"});
    // Stops the test on a wrong count, because the loop indexes the entries by row.
    ASSERT_EQ(answer.entries.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].flags);
        EXPECT_EQ(answer.entries[i].text, L"{h}");
        EXPECT_EQ(answer.entries[i].flag0, rows[i].flag0);
        EXPECT_EQ(answer.entries[i].flag1, rows[i].flag1);
        EXPECT_EQ(answer.entries[i].value1, 120u);
        EXPECT_EQ(answer.entries[i].value2, 4u);
    }
}

TEST(ShellClientLinkTest, ProgressReachesTheEngineWithItsTotalBeforeItsDone) {
    // The members stand in the order of the engine callback's arguments, total before done, so the
    // braced assignment in the lambda fills them one to one.
    struct Seen {
        uint32_t id = 0;
        float percent = 0;
        std::wstring item;
        uint32_t total = 0;
        uint32_t done = 0;
    } seen;
    const ipc::ShellClient::ProgressCallback client =
        ClientProgress([&seen](uint32_t id, float percent, const std::wstring& item, uint32_t total, uint32_t done) {
            seen = {id, percent, item, total, done};
        });
    // The client's order: id, percent, item, done, total.
    client(7, 40.0f, L"a.txt", 3, 9);
    EXPECT_EQ(seen.id, 7u);
    EXPECT_EQ(seen.percent, 40.0f);
    EXPECT_EQ(seen.item, L"a.txt");
    // The client passed 3 done, then 9 total. The wrapper swaps the two, and unequal numbers make
    // a lost swap visible.
    EXPECT_EQ(seen.total, 9u);
    EXPECT_EQ(seen.done, 3u);
    // An engine without a progress callback makes the client's calls do nothing.
    ClientProgress({})(7, 40.0f, L"a.txt", 3, 9);
}

TEST(ShellClientLinkTest, MenuAnswersReachTheEngineConverted) {
    uint32_t id = 0;
    std::vector<ops::ShellMenuItem> items;
    bool partial = false;
    ops::ShellMenuAnswer answer;
    const ipc::ShellClient::MenuItemsCallback client =
        ClientMenuItems([&](uint32_t got, std::vector<ops::ShellMenuItem> entries, bool flag, ops::ShellMenuAnswer extra) {
            id = got;
            items = std::move(entries);
            partial = flag;
            answer = std::move(extra);
        });
    ipc::CtxMenuItem first;
    first.commandId = 1;
    first.text = L"Scan";
    ipc::CtxMenuItem second;
    second.commandId = 2;
    // Only the second entry has an access key and only the first a text, so the checks below also
    // prove that the order is kept.
    second.accessKey = 0x53;
    ipc::CtxItemsExtra extra;
    extra.unfinishedHandlers = {L"{late}"};
    client(12, {first, second}, true, extra);
    EXPECT_EQ(id, 12u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, L"Scan");
    EXPECT_EQ(items[1].flagsHigh, 0x53u);
    EXPECT_TRUE(partial);
    EXPECT_EQ(answer.texts, std::vector<std::wstring>{L"{late}"});
    // An empty engine callback must still give a callable wrapper.
    ClientMenuItems({})(12, {first}, false, {});
}

// With no shell host program, the process's client refuses every request, and an abandoned request
// is still reported done to whoever installed the callbacks through the link.
TEST(ShellClientLinkTest, TheLinkToTheDisabledClientRefusesRequestsAndReportsAnAbandonedOneDone) {
    const ops::ShellHostLink link = ShellClientLink();
    ASSERT_TRUE(link.startReader && link.startMenuQuery && link.invokeMenuCommand && link.endMenuSession &&
                link.abandonRequest && link.cancelRequest && link.disconnect);
    // Collects each id the link announces; it has to stay empty, since both requests are refused
    // and return 0.
    std::vector<uint32_t> ids;
    const auto onId = [&ids](uint32_t id) { ids.push_back(id); };
    EXPECT_EQ(link.startMenuQuery({L"C:\\a.txt"}, 0, false, false, {}, onId), 0u);
    EXPECT_EQ(link.invokeMenuCommand(1, 0x7F00, L"", L"", onId), 0u);
    EXPECT_TRUE(ids.empty()) << "a refused request gets no id";

    uint32_t doneId = 0;
    uint32_t code = 0;
    std::wstring message;
    // Only the done callback is given here. The reader's other two arguments are left empty.
    link.startReader({}, [&](uint32_t id, uint32_t hr, bool, const std::wstring& text) {
        doneId = id;
        code = hr;
        message = text;
    }, {});
    link.abandonRequest(5);
    // Id 5 was never handed out, yet abandoning it runs the done callback, so whoever waits for
    // that id gets an end.
    EXPECT_EQ(doneId, 5u);
    // ERROR_TIMEOUT is 1460, or 0x5B4, which the macro turns into 0x800705B4. The cast is needed
    // because HRESULT is signed.
    EXPECT_EQ(code, static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_TIMEOUT)));
    EXPECT_EQ(message, L"shell host timed out");
    // These three have nothing to act on and need only return.
    link.cancelRequest(5);
    link.endMenuSession(1);
    link.disconnect();
}

}  // namespace
}  // namespace quorl::app
