// The target of a shell shortcut (.lnk), read through the shell link object on the calling thread.

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <vector>

#include "fs/link_targets.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

using Microsoft::WRL::ComPtr;

constexpr int kTargetBufferChars = 32768;

// COM for the thread that reads shortcuts: initialised on first use and released when the thread
// ends, only when the initialisation succeeded.
class ThreadCom {
public:
    ThreadCom() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ThreadCom() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ThreadCom(const ThreadCom&) = delete;
    ThreadCom& operator=(const ThreadCom&) = delete;

    bool Ready() const { return SUCCEEDED(result_); }

private:
    HRESULT result_;
};

bool ComReadyOnThisThread() {
    thread_local ThreadCom com;
    return com.Ready();
}

}  // namespace

bool ResolveShortcutTarget(const std::wstring& lnk_path, DirEntry& entry) {
    entry.link_target.clear();
    entry.link_target_path.clear();
    entry.link_target_size = 0;
    entry.link_target_modified = FILETIME{};
    entry.link_target_is_directory = false;

    if (!ComReadyOnThisThread()) return false;

    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link)))) return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link.As(&file))) return false;
    if (FAILED(file->Load(lnk_path.c_str(), STGM_READ))) return false;

    // The raw path keeps environment variables as the shortcut stores them.
    std::vector<wchar_t> target(kTargetBufferChars, L'\0');
    if (FAILED(link->GetPath(target.data(), kTargetBufferChars, nullptr, SLGP_RAWPATH)) || target[0] == L'\0') {
        return false;
    }
    entry.link_target = target.data();

    const std::wstring extended = ToExtendedPath(entry.link_target);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (extended.empty() || !GetFileAttributesExW(extended.c_str(), GetFileExInfoStandard, &data)) return false;
    entry.link_target_path = extended;
    entry.link_target_is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.link_target_size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.link_target_modified = data.ftLastWriteTime;
    return true;
}

}  // namespace quorl::fs
