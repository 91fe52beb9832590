/*
 * Joins the file name to the machine data folder; an empty folder must not turn into a path at the
 * current drive's root.
 */
#include "app/index_clients/index_config_path.h"

#include "common/data_folder.h"

namespace quorl::index {

std::wstring IndexConfigPath() {
    const std::wstring folder = app::GetMachineDataDirectory();
    if (folder.empty()) return {};
    return folder + L"\\index-config.json";
}

}  // namespace quorl::index
