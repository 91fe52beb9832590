// What a copy of 10,000 selected files to the clipboard costs and what reading them back costs,
// against bare system calls on the same paths in the same run.
//
// The paths name 10,000 empty files made in a folder under %TEMP% for the run. Timed, in rounds
// whose order rotates:
//   staging        a new tray group of the extended paths (Tray::AddGroup, one attribute query per
//                  item) and PutFilesOnClipboard of their display forms with the clipboard sequence
//                  number read after it: the work of a Ctrl+C besides the repaint
//   list write     PutFilesOnClipboard of the display forms alone
//   bare write     a CF_HDROP block filled by hand and set on the clipboard, nothing else
//   read           ReadClipboardFileList of the list
//   bare read      DragQueryFileW for the count, then for each index its length and its name
// and prints the median and the fastest of each and the ratios of the program's work to the bare
// calls. Run by hand under Wine; it never fails on speed.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/commands/clipboard_files.h"
#include "app/panes/tray.h"
#include "bench/bench_clock.h"
#include "common/path_text.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kFiles = 10000;
constexpr int kRounds = 7;

std::wstring BenchFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"quorl_clipboard_bench";
}

// The extended paths of the files, made when missing.
std::vector<std::wstring> MakeFiles() {
    const std::wstring folder = BenchFolder();
    CreateDirectoryW(folder.c_str(), nullptr);
    std::vector<std::wstring> paths;
    paths.reserve(kFiles);
    for (int i = 0; i < kFiles; ++i) {
        wchar_t name[64];
        std::swprintf(name, 64, L"\\report %05d.txt", i);
        const std::wstring path = folder + name;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
        paths.push_back(L"\\\\?\\" + path);
    }
    return paths;
}

bool BareHdropWrite(const std::vector<std::wstring>& paths) {
    size_t units = 1;
    for (const std::wstring& path : paths) units += path.size() + 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + units * sizeof(wchar_t));
    if (block == nullptr) return false;
    auto* files = static_cast<DROPFILES*>(GlobalLock(block));
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* text = reinterpret_cast<wchar_t*>(files + 1);
    for (const std::wstring& path : paths) {
        std::memcpy(text, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
        text += path.size() + 1;
    }
    GlobalUnlock(block);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(block);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_HDROP, block) != nullptr;
    if (!set) GlobalFree(block);
    CloseClipboard();
    return set;
}

size_t BareDragQueryRead() {
    if (!OpenClipboard(nullptr)) return 0;
    size_t read = 0;
    if (auto* drop = static_cast<HDROP>(GetClipboardData(CF_HDROP))) {
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        std::vector<std::wstring> names;
        names.reserve(count);
        for (UINT i = 0; i < count; ++i) {
            std::wstring name(DragQueryFileW(drop, i, nullptr, 0), L'\0');
            const UINT copied = DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
            if (copied > 0) names.push_back(std::move(name));
        }
        read = names.size();
    }
    CloseClipboard();
    return read;
}

void Print(const char* name, const Timing& timing) {
    std::printf("%-12s median %8.2f ms   fastest %8.2f ms\n", name, timing.median_ms, timing.min_ms);
}

}  // namespace

int main() {
    const std::vector<std::wstring> extended = MakeFiles();
    std::vector<std::wstring> shown;
    shown.reserve(extended.size());
    for (const std::wstring& path : extended) shown.push_back(quorl::StripLongPathPrefix(path));

    std::vector<double> staging, write, bare_write, read, bare_read;
    size_t read_count = 0, bare_count = 0;
    bool failed = false;
    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step < 5; ++step) {
            switch ((step + round) % 5) {
                case 0: {
                    quorl::app::Tray tray;
                    const double start = NowMs();
                    tray.AddGroup(extended, false);
                    std::vector<std::wstring> display;
                    display.reserve(tray.groups.back().items.size());
                    for (const quorl::app::TrayItem& item : tray.groups.back().items) {
                        display.push_back(quorl::StripLongPathPrefix(item.path));
                    }
                    const bool put = quorl::PutFilesOnClipboard(display, false);
                    const DWORD sequence = put ? GetClipboardSequenceNumber() : 0;
                    staging.push_back(NowMs() - start);
                    failed |= sequence == 0;
                    break;
                }
                case 1: {
                    const double start = NowMs();
                    failed |= !quorl::PutFilesOnClipboard(shown, false);
                    write.push_back(NowMs() - start);
                    break;
                }
                case 2: {
                    const double start = NowMs();
                    failed |= !BareHdropWrite(shown);
                    bare_write.push_back(NowMs() - start);
                    break;
                }
                case 3: {
                    quorl::ClipboardFileList list;
                    const double start = NowMs();
                    quorl::ReadClipboardFileList(list);
                    read.push_back(NowMs() - start);
                    read_count = list.paths.size();
                    break;
                }
                case 4: {
                    const double start = NowMs();
                    bare_count = BareDragQueryRead();
                    bare_read.push_back(NowMs() - start);
                    break;
                }
            }
        }
    }
    std::printf("%d files, %d rounds; last read %zu paths, bare read %zu%s\n", kFiles, kRounds, read_count, bare_count,
                failed ? "; a clipboard write failed" : "");
    const Timing staged = Summary(staging), written = Summary(write), bare_written = Summary(bare_write);
    const Timing was_read = Summary(read), bare_was_read = Summary(bare_read);
    Print("staging", staged);
    Print("list write", written);
    Print("bare write", bare_written);
    Print("read", was_read);
    Print("bare read", bare_was_read);
    std::printf("staging / bare write     %.2fx (fastest %.2fx)\n", staged.median_ms / bare_written.median_ms,
                staged.min_ms / bare_written.min_ms);
    std::printf("list write / bare write  %.2fx (fastest %.2fx)\n", written.median_ms / bare_written.median_ms,
                written.min_ms / bare_written.min_ms);
    std::printf("read / bare read         %.2fx (fastest %.2fx)\n", was_read.median_ms / bare_was_read.median_ms,
                was_read.min_ms / bare_was_read.min_ms);
    return 0;
}
