// The target of a shell shortcut (.lnk), read through the shell link object on the calling thread.

#include <windows.h>
#include <objbase.h>
#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "fs/drive_type.h"
#include "fs/link_targets.h"
#include "fs/path_forms.h"

namespace quorl::fs {

namespace {

using Microsoft::WRL::ComPtr;

constexpr int kTargetBufferChars = 32768;

HRESULT InitialiseCom() { return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE); }

// What the first shortcut read on a thread did to COM, kept until the thread ends.
struct ThreadCom {
    HRESULT result = E_FAIL;
};

// Each thread's record hangs in a fiber-local slot whose callback balances the initialisation when the
// thread ends. A thread_local object would not do: under mingw's emulated TLS its storage can be freed
// before its destructor runs.
void WINAPI ReleaseThreadCom(void* record) {
    const std::unique_ptr<ThreadCom> com(static_cast<ThreadCom*>(record));
    if (com && SUCCEEDED(com->result)) CoUninitialize();
}

void ReleaseExitingThreadCom();

DWORD ThreadComSlot() {
    static const DWORD slot = [] {
        const DWORD allocated = FlsAlloc(&ReleaseThreadCom);
        // The thread that ends the process gives its COM back from the run time's exit handlers: slot
        // callbacks that run inside ExitProcess can hang there.
        if (allocated != FLS_OUT_OF_INDEXES) std::atexit(&ReleaseExitingThreadCom);
        return allocated;
    }();
    return slot;
}

void ReleaseExitingThreadCom() {
    const DWORD slot = ThreadComSlot();
    void* record = FlsGetValue(slot);
    if (record == nullptr) return;
    FlsSetValue(slot, nullptr);
    ReleaseThreadCom(record);
}

// COM for one shortcut read: the thread's own initialisation, made on its first read and kept until
// the thread ends. Should the thread have no slot for it, this read initialises COM for itself and
// gives it back when it is done.
class ComForRead {
public:
    ComForRead() {
        const DWORD slot = ThreadComSlot();
        if (slot != FLS_OUT_OF_INDEXES) {
            if (const auto* kept = static_cast<const ThreadCom*>(FlsGetValue(slot))) {
                ready_ = SUCCEEDED(kept->result);
                return;
            }
            std::unique_ptr<ThreadCom> com(new (std::nothrow) ThreadCom());
            if (com) {
                com->result = InitialiseCom();
                ready_ = SUCCEEDED(com->result);
                if (FlsSetValue(slot, com.get())) {
                    com.release();  // owned by the slot from here on
                    return;
                }
                own_ = com->result;
                return;
            }
        }
        own_ = InitialiseCom();
        ready_ = SUCCEEDED(own_);
    }
    ~ComForRead() {
        if (SUCCEEDED(own_)) CoUninitialize();
    }
    ComForRead(const ComForRead&) = delete;
    ComForRead& operator=(const ComForRead&) = delete;

    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    // The result of an initialisation this read made for itself alone; a failure code otherwise.
    HRESULT own_ = E_FAIL;
};

}  // namespace

bool ResolveShortcutTarget(const std::wstring& lnk_path, DirEntry& entry) {
    entry.link_target.clear();
    entry.link_target_path.clear();
    entry.link_target_size = 0;
    entry.link_target_modified = FILETIME{};
    entry.link_target_is_directory = false;

    const ComForRead com;
    if (!com.Ready()) return false;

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
    if (extended.empty()) return false;
    // Anyone can hand the user a shortcut to a server. Looking at its target while a folder is listed
    // would connect to that server, offer it the user's credentials, and hold the worker for the
    // network's time-out when the server is gone; such a target's size and time stay unknown.
    if (IsRemotePath(extended)) return false;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(extended.c_str(), GetFileExInfoStandard, &data)) return false;
    entry.link_target_path = extended;
    entry.link_target_is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.link_target_size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    entry.link_target_modified = data.ftLastWriteTime;
    return true;
}

}  // namespace quorl::fs
