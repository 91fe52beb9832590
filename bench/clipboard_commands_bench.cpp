// What a Ctrl+C of 10,000 selected files costs and what reading them back from the clipboard
// costs, against bare system calls on the same paths in the same run.
//
// The paths name 10,000 empty files made in a folder under %TEMP% for the run; the pane's listing
// of them is read once with the program's own folder listing, as a pane holds it. Timed, in rounds
// whose order rotates:
//   ctrl+c         CollectToTray (copy) on a window state whose active pane lists the folder with
//                  every row selected: the tray group with the facts the listing read, the cut
//                  marks, PutFilesOnClipboard of the display forms and the stamp; the tray is
//                  emptied before each run, untimed, so that every run adds its group
//   asked staging  the same group made from the bare paths, one attribute query per item, and the
//                  clipboard write: what a Ctrl+C cost while the tray asked for every item's facts
//   list write     PutFilesOnClipboard of the display forms alone (CF_HDROP and the drop effect)
//   bare write     a CF_HDROP block filled by hand and set on the clipboard, nothing else
//   bare + effect  the bare write followed by a hand-made "Preferred DropEffect" block: the same
//                  two formats the program writes
//   read           ReadClipboardFileList of the list
//   bare read      DragQueryFileW for the count, then for each index its length and its name
// and prints the median and the fastest of each and the ratios of the program's work to the bare
// calls. Goal: Ctrl+C within 1.5x of the bare write, the read within 1.5x of the bare read. Run by
// hand under Wine; it never fails on speed.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/clipboard_files.h"
#include "app/commands/file_operation_commands.h"
#include "app/panes/tray.h"
#include "app/window/app_state.h"
#include "bench/bench_clock.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/enumerate.h"
#include "fs/path_forms.h"

namespace {

using quorl::bench::NowMs;
using quorl::bench::Summary;
using quorl::bench::Timing;

constexpr int kFiles = 10000;
constexpr int kRounds = 9;
constexpr int kSteps = 7;

std::wstring BenchFolder() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"quorl_clipboard_bench";
}

// Makes the files that are missing.
void MakeFiles(const std::wstring& folder) {
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < kFiles; ++i) {
        wchar_t name[64];
        std::swprintf(name, 64, L"\\report %05d.txt", i);
        const std::wstring path = folder + name;
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        }
    }
}

HGLOBAL DwordBlock(DWORD value) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DWORD));
    if (block == nullptr) return nullptr;
    std::memcpy(GlobalLock(block), &value, sizeof(value));
    GlobalUnlock(block);
    return block;
}

bool BareHdropWrite(const std::vector<std::wstring>& paths, bool with_effect) {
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
    bool set = SetClipboardData(CF_HDROP, block) != nullptr;
    if (!set) GlobalFree(block);
    if (set && with_effect) {
        HGLOBAL effect = DwordBlock(DROPEFFECT_COPY);
        set = effect != nullptr && SetClipboardData(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT), effect) != nullptr;
        if (!set && effect != nullptr) GlobalFree(effect);
    }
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
    std::printf("%-14s median %8.2f ms   fastest %8.2f ms\n", name, timing.median_ms, timing.min_ms);
}

void PrintRatio(const char* name, const Timing& work, const Timing& bare) {
    std::printf("%-30s %6.2fx (fastest %.2fx)\n", name, work.median_ms / bare.median_ms, work.min_ms / bare.min_ms);
}

}  // namespace

int main() {
    quorl::ui::InitUiLanguage(GetModuleHandleW(nullptr), L"en-US");
    const std::wstring folder = quorl::fs::ToExtendedPath(BenchFolder());
    MakeFiles(quorl::StripLongPathPrefix(folder));

    // The pane as a listing leaves it: every file of the folder, all selected.
    auto rows = std::make_shared<std::vector<quorl::fs::DirEntry>>();
    quorl::fs::ListDirectory(folder, *rows, nullptr);
    std::sort(rows->begin(), rows->end(),
              [](const quorl::fs::DirEntry& a, const quorl::fs::DirEntry& b) { return a.name < b.name; });
    auto state = std::make_unique<quorl::AppState>();
    state->testInstance = true;
    auto pane = std::make_unique<quorl::app::Tab>();
    pane->path = folder;
    pane->SetListing(rows);
    pane->listing_path = pane->path;
    std::vector<int32_t> selected;
    for (size_t i = 0; i < rows->size(); ++i) selected.push_back(static_cast<int32_t>(i));
    pane->SetSelectedRows(selected);
    state->activePane = pane.get();

    std::vector<std::wstring> extended;
    std::vector<std::wstring> shown;
    for (const quorl::fs::DirEntry& row : *rows) {
        extended.push_back(folder + L"\\" + row.name);
        shown.push_back(quorl::StripLongPathPrefix(extended.back()));
    }

    std::vector<double> copy, asked, write, bare_write, bare_effect, read, bare_read;
    size_t staged = 0, read_count = 0, bare_count = 0;
    bool failed = false;
    for (int round = 0; round < kRounds; ++round) {
        for (int step = 0; step < kSteps; ++step) {
            switch ((step + round) % kSteps) {
                case 0: {
                    state->tray.Clear();
                    const double start = NowMs();
                    quorl::CollectToTray(*state, false);
                    copy.push_back(NowMs() - start);
                    staged = state->tray.groups.empty() ? 0 : state->tray.groups.back().items.size();
                    failed |= state->clipboard.stamp.sequence == 0;
                    break;
                }
                case 1: {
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
                    asked.push_back(NowMs() - start);
                    failed |= sequence == 0;
                    break;
                }
                case 2: {
                    const double start = NowMs();
                    failed |= !quorl::PutFilesOnClipboard(shown, false);
                    write.push_back(NowMs() - start);
                    break;
                }
                case 3: {
                    const double start = NowMs();
                    failed |= !BareHdropWrite(shown, false);
                    bare_write.push_back(NowMs() - start);
                    break;
                }
                case 4: {
                    const double start = NowMs();
                    failed |= !BareHdropWrite(shown, true);
                    bare_effect.push_back(NowMs() - start);
                    break;
                }
                case 5: {
                    quorl::ClipboardFileList list;
                    const double start = NowMs();
                    quorl::ReadClipboardFileList(list);
                    read.push_back(NowMs() - start);
                    read_count = list.paths.size();
                    break;
                }
                case 6: {
                    const double start = NowMs();
                    bare_count = BareDragQueryRead();
                    bare_read.push_back(NowMs() - start);
                    break;
                }
            }
        }
    }
    std::printf("%zu files listed, %d rounds; last Ctrl+C staged %zu items, read %zu paths, bare read %zu%s\n",
                rows->size(), kRounds, staged, read_count, bare_count, failed ? "; a clipboard write failed" : "");
    const Timing copied = Summary(copy), asked_staged = Summary(asked), written = Summary(write);
    const Timing bare_written = Summary(bare_write), bare_with_effect = Summary(bare_effect);
    const Timing was_read = Summary(read), bare_was_read = Summary(bare_read);
    Print("ctrl+c", copied);
    Print("asked staging", asked_staged);
    Print("list write", written);
    Print("bare write", bare_written);
    Print("bare + effect", bare_with_effect);
    Print("read", was_read);
    Print("bare read", bare_was_read);
    PrintRatio("ctrl+c / bare write", copied, bare_written);
    PrintRatio("ctrl+c / bare + effect", copied, bare_with_effect);
    PrintRatio("asked staging / bare write", asked_staged, bare_written);
    PrintRatio("list write / bare write", written, bare_written);
    PrintRatio("list write / bare + effect", written, bare_with_effect);
    PrintRatio("read / bare read", was_read, bare_was_read);
    return 0;
}
