/*
 * Bridges the engine's ops::ShellHostLink to the process-wide ipc::ShellClient. ShellClientLink
 * fills the link with lambdas that forward to the client, so calls go from the engine to the
 * client unchanged apart from the reader's callbacks. Answers travel the other way through the
 * wrappers made by ClientProgress and ClientMenuItems, which reorder arguments and turn the
 * client's records into the engine's before the engine's own callback runs.
 */
#include "app/shell_menus/client_link.h"

#include <utility>

namespace quorl::app {

ops::ShellMenuItem ToShellMenuItem(const ipc::CtxMenuItem& item) {
    ops::ShellMenuItem converted;
    converted.commandId = item.commandId;
    converted.enabled = item.enabled;
    converted.separatorFollows = item.separatorFollows;
    converted.submenuHeader = item.submenuHeader;
    converted.childOfHeader = item.childOfHeader;
    converted.verb = item.verb;
    converted.text = item.text;
    converted.handlerIdentity = item.handlerIdentity;
    converted.handlerName = item.handlerName;
    converted.flagsHigh = item.accessKey;
    converted.icon = item.icon;
    return converted;
}

ops::ShellMenuAnswer ToShellMenuAnswer(const ipc::CtxItemsExtra& extra) {
    ops::ShellMenuAnswer answer;
    answer.texts = extra.unfinishedHandlers;
    answer.entries.reserve(extra.handlerReports.size());
    for (const ipc::CtxHandlerReport& report : extra.handlerReports) {
        ops::ShellMenuAnswer::Entry entry;
        entry.text = report.identity;
        // Bits 0 and 1 of the flags become two separate booleans and higher bits are dropped:
        // flags 3 sets both, flags 2 sets flag1 alone.
        entry.flag0 = (report.flags & 1u) != 0;
        entry.flag1 = (report.flags & 2u) != 0;
        entry.value1 = report.milliseconds;
        entry.value2 = report.rows;
        answer.entries.push_back(std::move(entry));
    }
    return answer;
}

ipc::ShellClient::ProgressCallback ClientProgress(ops::ShellHostLink::ProgressCallback progress) {
    return [progress = std::move(progress)](uint32_t id, float percent, const std::wstring& item, uint32_t done,
                                            uint32_t total) {
        // The last two arguments change places: a client report of 3 done out of 10 is passed on
        // as 10, 3. The test is needed because calling an empty std::function throws.
        if (progress) progress(id, percent, item, total, done);
    };
}

ipc::ShellClient::MenuItemsCallback ClientMenuItems(ops::ShellHostLink::MenuItemsCallback menuItems) {
    return [menuItems = std::move(menuItems)](uint32_t id, std::vector<ipc::CtxMenuItem> items, bool partial,
                                              ipc::CtxItemsExtra extra) {
        // Without a receiver the answer is dropped before any entry is converted.
        if (!menuItems) return;
        std::vector<ops::ShellMenuItem> converted;
        converted.reserve(items.size());
        for (const ipc::CtxMenuItem& item : items) converted.push_back(ToShellMenuItem(item));
        menuItems(id, std::move(converted), partial, ToShellMenuAnswer(extra));
    };
}

ops::ShellHostLink ShellClientLink() {
    // The lambdas capture the client object itself, not this local name, so they stay valid after
    // the function returns for as long as the instance lives.
    ipc::ShellClient& client = ipc::ShellClient::Instance();
    ops::ShellHostLink link;
    link.startReader = [&client](ops::ShellHostLink::ProgressCallback progress,
                                 ops::ShellHostLink::RequestDoneCallback requestDone,
                                 ops::ShellHostLink::MenuItemsCallback menuItems) {
        // The request-done callback needs no wrapper and is handed over as it is; the other two go
        // through the converters above.
        client.StartReader(ClientProgress(std::move(progress)), std::move(requestDone),
                           ClientMenuItems(std::move(menuItems)));
    };
    link.startMenuQuery = [&client](const std::vector<std::wstring>& paths, uint32_t queryValue, bool flagA, bool flagB,
                                    const std::vector<std::wstring>& secondPaths,
                                    const ops::ShellHostLink::RequestIdCallback& onId) {
        return client.StartMenuQuery(paths, queryValue, flagA, flagB, secondPaths, onId);
    };
    link.invokeMenuCommand = [&client](uint32_t queryRequestId, uint32_t commandId, const std::wstring& text1,
                                       const std::wstring& text2, const ops::ShellHostLink::RequestIdCallback& onId) {
        return client.InvokeMenuCommand(queryRequestId, commandId, text1, text2, onId);
    };
    link.endMenuSession = [&client](uint32_t queryRequestId) { client.EndMenuSession(queryRequestId); };
    link.abandonRequest = [&client](uint32_t requestId) { client.AbandonRequest(requestId); };
    link.cancelRequest = [&client](uint32_t requestId) { client.CancelRequest(requestId); };
    link.disconnect = [&client] { client.Disconnect(); };
    return link;
}

}  // namespace quorl::app
