#pragma once

// The operations manager's link to the process's shell-host client: the engine is built into the
// elevated helper too and knows no client of another process, so the program hands it the client's
// operations, with the client's menu entries carried over into the engine's own records.

#include <vector>

#include "ipc/ctx_menu_item.h"
#include "ipc/shell_client.h"
#include "ops/shell_host_link.h"
#include "ops/shell_menu_item.h"

namespace quorl::app {

// The link to ipc::ShellClient::Instance(), for OpsManager::SetShellHostLink before Start.
ops::ShellHostLink ShellClientLink();

// One entry and the extras of an answer, field by field.
ops::ShellMenuItem ToShellMenuItem(const ipc::CtxMenuItem& item);
ops::ShellMenuAnswer ToShellMenuAnswer(const ipc::CtxItemsExtra& extra);

// The engine's callbacks as the client calls them: the client reports items done before items total,
// the engine takes them the other way round; menu entries are converted. An empty callback stays a
// call that does nothing.
ipc::ShellClient::ProgressCallback ClientProgress(ops::ShellHostLink::ProgressCallback progress);
ipc::ShellClient::MenuItemsCallback ClientMenuItems(ops::ShellHostLink::MenuItemsCallback menuItems);

}  // namespace quorl::app
