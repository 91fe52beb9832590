#pragma once

// Shell links and internet shortcuts made in a test folder, the way Windows keeps them in the
// network shortcuts folder.

#include <windows.h>
#include <objbase.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace quorl::test {

// Saves a shell link at `link` whose target is `target`, with `arguments`; false when any step
// fails. The calling thread must have entered COM.
inline bool MakeShellLink(const std::wstring& link, const std::wstring& target, const std::wstring& arguments = {}) {
    Microsoft::WRL::ComPtr<IShellLinkW> shell_link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shell_link)))) {
        return false;
    }
    if (FAILED(shell_link->SetPath(target.c_str()))) return false;
    if (!arguments.empty() && FAILED(shell_link->SetArguments(arguments.c_str()))) return false;
    Microsoft::WRL::ComPtr<IPersistFile> file;
    if (FAILED(shell_link.As(&file))) return false;
    return SUCCEEDED(file->Save(link.c_str(), TRUE));
}

// An internet shortcut to `url`.
inline bool MakeInternetShortcut(const std::wstring& path, const std::string& url) {
    return WriteBytes(path, "[InternetShortcut]\r\nURL=" + url + "\r\n");
}

}  // namespace quorl::test
