/*
 * Fills the compare card for two tray files from facts that arrive step by step.
 * BuildTrayCompareTexts first asks for the metadata of the pair; until that is ready it shows only
 * names, folders and the sizes the tray already knows. With metadata it adds dates, the newer side
 * and a content verdict, and for files known to differ CheckText looks at a text probe. The probe
 * and its thread share one object through a shared_ptr, and the thread requests a repaint after
 * storing its verdict, so a later build can pick it up.
 */
#include "ui/view_model/builder/tray_compare_texts.h"

#include <cwchar>
#include <system_error>
#include <utility>

#include "common/file_time.h"
#include "app/window/app_state.h"
#include "app/file_tools/file_tools.h"
#include "common/size_and_date_text.h"
#include "app/commands/command_availability.h"
#include "app/file_tools/tray_compare_job.h"
#include "common/path_text.h"
#include "common/worker_thread.h"
#include "ui/viewers/text_file.h"

namespace quorl {

namespace {

// Modification times closer than 2 s count as equal: FAT keeps times in 2 s steps.
constexpr uint64_t kNewerTolerance = 20'000'000;

uint64_t SizeValue(const WIN32_FILE_ATTRIBUTE_DATA& data) {
    // The high part is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 0 give 4294967296 bytes.
    return static_cast<uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
}

size_t LastSeparator(const std::wstring& text) { return text.find_last_of(L"\\/"); }

std::wstring SizeText(uint64_t bytes) { return FormatByteSize(bytes, false, kByteSizeSpaced); }

// The verdict of the text probe for the pair; starts one when there is none for it.
void CheckText(AppState& state, const std::wstring& left, const std::wstring& right, ui::TrayCompareView& out,
               TrayProbeThreadStart start) {
    const std::shared_ptr<TrayTextProbe>& current = state.tray_text_probe;
    // The probe is matched by both paths in order, so swapping the two files starts a new one.
    if (current && current->left == left && current->right == right) {
        const int32_t verdict = current->verdict.load();
        // Two text files offer their differences only while the text compare window can open;
        // until then the card just says they differ.
        const bool viewable = verdict == 1 && CommandAvailable(CommandKind::TextCompare);
        // Verdict 1 gives 1 only with the command available and otherwise -1; verdict 2 gives 0,
        // and a pending 0 gives -1.
        out.text_verdict = viewable ? 1 : verdict == 2 ? 0 : -1;
        return;
    }
    // The paths are set before the thread starts, because it reads them without a lock. Replacing
    // an older probe here does not pull it away from its thread, whose launch record holds its own
    // reference.
    auto probe = std::make_shared<TrayTextProbe>();
    probe->left = left;
    probe->right = right;
    state.tray_text_probe = probe;
    auto record = std::make_unique<TrayTextProbeLaunch>(TrayTextProbeLaunch{std::move(probe), state.hwnd});
    try {
        start(TrayTextProbeThread, record.get());
        // Ownership is given up only after start has returned, so a throw still frees the record.
        // The thread may already have deleted it by now; release() just forgets the pointer and
        // does not touch the object.
        record.release();
    } catch (const std::system_error&) {
        // Out of threads: the record goes with `record`, and without a probe the next build tries
        // again. The card stays undecided meanwhile.
        state.tray_text_probe.reset();
    }
}

}  // namespace

void TrayTextProbeThread(TrayTextProbeLaunch* raw) {
    std::unique_ptr<TrayTextProbeLaunch> record(raw);
    const bool text = text::IsTextFile(record->probe->left) && text::IsTextFile(record->probe->right);
    // Stored before the repaint is requested, so that the build it causes finds the verdict
    // instead of a pending probe.
    record->probe->verdict.exchange(text ? 1 : 2);
    if (record->window != nullptr) InvalidateRect(record->window, nullptr, FALSE);
    record.reset();
}

void StartDetachedProbeThread(void (*body)(TrayTextProbeLaunch*), TrayTextProbeLaunch* record) {
    if (!common::StartDetachedThread([body, record] { body(record); })) {
        throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), "CreateThread");
    }
}

std::wstring TrayCompareDateText(const FILETIME& utc) {
    SYSTEMTIME universal{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
        return {};
    }
    SYSTEMTIME today{};
    GetLocalTime(&today);
    wchar_t buffer[32];
    // The years are compared after conversion to local time. At UTC+1, a file from 2023-12-31
    // 23:30 UTC counts as 2024 and, during 2024, shows as "01-01 00:30".
    if (local.wYear == today.wYear) {
        std::swprintf(buffer, 32, L"%02u-%02u %02u:%02u", unsigned{local.wMonth}, unsigned{local.wDay},
                      unsigned{local.wHour}, unsigned{local.wMinute});
    } else {
        std::swprintf(buffer, 32, L"%04u-%02u-%02u", unsigned{local.wYear}, unsigned{local.wMonth},
                      unsigned{local.wDay});
    }
    return buffer;
}

void BuildTrayCompareTexts(AppState& state, const std::array<const app::TrayItem*, 2>& items,
                           ui::TrayCompareView& out, TrayProbeThreadStart start) {
    if (items[0] == nullptr || items[1] == nullptr) return;
    if (!state.tray_compare_metadata) state.tray_compare_metadata = std::make_unique<app::TrayCompareMetadata>();
    const std::wstring& path0 = items[0]->path;
    const std::wstring& path1 = items[1]->path;
    // Asked again on each build with the ids and paths of the current pair; the window handle goes
    // along with the request.
    const app::TrayCompareSnapshot meta =
        state.tray_compare_metadata->Request(items[0]->id, items[1]->id, path0, path1, state.hwnd);
    const bool ready = meta.state == 1;

    std::array<std::wstring, 2> parents;
    for (size_t i = 0; i < 2; ++i) {
        const std::wstring display = StripLongPathPrefix(items[i]->path);
        // For "C:\work\a.txt" the name is "a.txt", the parent "C:\work" and the folder "work". For
        // "C:\a.txt" the parent "C:" has no separator left and serves as the folder whole.
        const size_t cut = LastSeparator(display);
        out.names[i] = cut == std::wstring::npos ? display : display.substr(cut + 1);
        parents[i] = cut == std::wstring::npos ? std::wstring() : display.substr(0, cut);
        const size_t folder_cut = LastSeparator(parents[i]);
        out.folders[i] = folder_cut == std::wstring::npos ? parents[i] : parents[i].substr(folder_cut + 1);
        // The size held by the tray item is only a first value; the one from the metadata replaces
        // it once ready.
        out.sizes[i] = SizeText(items[i]->size);
        if (ready) {
            out.dates[i] = TrayCompareDateText(meta.data[i].ftLastWriteTime);
            out.sizes[i] = SizeText(SizeValue(meta.data[i]));
        }
    }
    // Two folders of the same name in different places are told apart by their full paths.
    if (out.folders[0] == out.folders[1] && parents[0] != parents[1]) out.folders = parents;

    if (!ready) {
        out.newer = -1;
        // Metadata state 2 becomes content state 4, and any other state that is not ready becomes
        // 1. The comparison and the text probe are not consulted in either case.
        out.content_state = meta.state == 2 ? 4 : 1;
        return;
    }
    const uint64_t time0 = FileTimeValue(meta.data[0].ftLastWriteTime);
    const uint64_t time1 = FileTimeValue(meta.data[1].ftLastWriteTime);
    // The tolerance is added to one side because subtracting unsigned times could wrap. The times
    // count 100 ns units, so files 3 s apart have a newer one, while exactly 2 s apart gives -1.
    out.newer = time0 > time1 + kNewerTolerance ? 0 : time1 > time0 + kNewerTolerance ? 1 : -1;
    out.sizes_differ = SizeValue(meta.data[0]) != SizeValue(meta.data[1]);
    // Different sizes already prove different contents, so no comparison job is needed for such a
    // pair.
    if (out.sizes_differ) {
        out.content_state = kTrayCompareDifferent;
    } else {
        const std::shared_ptr<TrayCompareJob>& job = state.tray_compare_job;
        // A job for another pair, or for this pair in the other order, does not count and leaves
        // the state at 0.
        out.content_state = job && job->left == path0 && job->right == path1 ? job->verdict.load() : 0;
    }
    // Two different files that are both text can be compared line by line.
    if (out.content_state == kTrayCompareDifferent) CheckText(state, path0, path1, out, start);
}

}  // namespace quorl
