// The texts of the preview packs page: the pack states and buttons, the formats summary, the media
// source line and the fixed texts that the page measures and the settings drawing shows.

#include <bit>
#include <string>

#include "common/ordinal_text.h"
#include "core/ui_language.h"
#include "ui/preview/format_catalog.h"
#include "ui/view_model/settings_packs_layout.h"
#include "ui/preview/system_extensions.h"
#include "ui/view_model/window_view_model.h"

namespace quorl::ui {

namespace {

// Turns the state in the window view model into display strings and yes/no answers, in Chinese or
// English as PickLocalized chooses. PackCard copies one pack's fields into a common record, which
// PackMainButtonText reads whole, while PackStateText and PackUpdateButtonText take the same facts
// as separate arguments. The codec functions share one bit set, system_extensions, whose low four
// bits count as an answer only once kExtensionsChecked is set beside them. Nothing is cached here:
// each call builds its string anew, so the measured text and the drawn one agree as long as both
// passes see the same state and language.
std::wstring Pick(const wchar_t* chinese, const wchar_t* english) { return PickLocalized(chinese, english); }

}  // namespace

// The tests run from the most pressing state down, so a busy pack shows its progress even when it
// is also installed or off. An installed pack that is switched off drops its version: installed,
// enabled and "1.2" gives "Installed 1.2" with kind 2, the same pack disabled gives "Off" with
// kind 0.
PackState PackStateText(bool published, bool installed, bool busy, bool enabled, const std::wstring& version) {
    if (busy) {
        // An install running over an existing pack counts as an update; the installed flag alone
        // tells the two apart.
        return {installed ? Pick(L"正在更新", L"Updating") : Pick(L"正在安装", L"Installing"), 1};
    }
    if (installed && enabled) {
        std::wstring text = Pick(L"已安装", L"Installed");
        // The space is added only together with a version, so an unknown version leaves no
        // trailing blank in the measured chip.
        if (!version.empty()) text += L" " + version;
        return {std::move(text), 2};
    }
    if (installed) return {Pick(L"已停用", L"Off"), 0};
    return {published ? Pick(L"未安装", L"Not installed") : Pick(L"尚未发布", L"Not published"), 0};
}

std::wstring PackUpdateButtonText(bool installed, bool busy, const std::wstring& version) {
    // The empty result is the signal for "no button", so a caller tests the text instead of
    // repeating these three conditions. The prefix below carries its own trailing space in both
    // languages.
    if (!installed || busy || version.empty()) return {};
    return Pick(L"更新到 ", L"Update to ") + version;
}

std::wstring PackFormatSummary(const WindowViewModel& vm) {
    const std::wstring formats = std::to_wstring(FormatCatalogExtensionCount());
    const std::wstring packs = std::to_wstring(vm.installed_pack_count);
    std::wstring summary = Pick(L"共 ", L"") + formats + Pick(L" 种格式 · 增强包 ", L" formats · Preview packs ") + packs + L"/4";
    // Until the check has ended, a cleared bit means "not known yet" and not "missing", so no
    // count is shown before that.
    if ((vm.system_extensions & kExtensionsChecked) != 0) {
        // The mask limits the count to the four extension bits, which keeps the result within 0 to
        // 4 whatever other flags the field holds. With bits 0 and 2 set the summary ends in "2/4".
        const int present = std::popcount(vm.system_extensions & 0xFu);
        summary += Pick(L" · 系统扩展 ", L" · System extensions ") + std::to_wstring(present) + L"/4";
    } else {
        summary += Pick(L" · 系统扩展检测中", L" · Checking system extensions");
    }
    return summary;
}

// Each case maps the differently named fields of one pack onto the same record, so the card code
// needs no knowledge of which pack it shows. A value outside the enum matches no case and returns
// the default card: not published, not installed, no switch.
PackCardState PackCard(const WindowViewModel& vm, PackKind pack) {
    PackCardState card;
    switch (pack) {
        case PackKind::kMedia:
            card.published = vm.media_flag_a;
            card.installed = vm.media_pack_present;
            card.busy = vm.media_installing;
            // The media pack's switch is the media source's, so its chip never says "Off".
            card.enabled = true;
            card.version = vm.media_status_text;
            card.message = vm.media_message;
            break;
        case PackKind::kImages:
            card.published = vm.media_flag_b;
            card.installed = vm.image_pack_present;
            card.busy = vm.image_installing;
            card.enabled = vm.images_enabled;
            card.version = vm.image_status_text;
            card.message = vm.image_message;
            break;
        case PackKind::kRaw:
            card.published = vm.raw_flag;
            card.installed = vm.raw_pack_present;
            card.busy = vm.raw_installing;
            card.enabled = vm.raw_enabled;
            card.version = vm.raw_status_text;
            card.message = vm.raw_message;
            break;
        case PackKind::kArchives:
            card.published = vm.archive_flag;
            card.installed = vm.archive_pack_present;
            card.busy = vm.archive_installing;
            card.enabled = vm.archive_enabled;
            card.version = vm.archive_status_text;
            card.message = vm.archive_message;
            break;
    }
    // Stands after the switch because it reads the installed flag filled in there. A pack that is
    // not installed has nothing to turn on or off.
    card.has_switch = pack != PackKind::kMedia && card.installed;
    return card;
}

// Follows the same order as PackStateText, so button and chip agree: an update in progress offers
// "Cancel" and not "Remove". Installed is tested before published, so a pack without a release can
// still be removed.
std::wstring PackMainButtonText(const PackCardState& card) {
    if (card.busy) return Pick(L"取消", L"Cancel");
    if (card.installed) return Pick(L"卸载", L"Remove");
    if (card.published) return Pick(L"下载并安装", L"Download and install");
    return Pick(L"尚未发布", L"Not published");
}

std::wstring PackDescriptionText(PackKind pack) {
    switch (pack) {
        case PackKind::kMedia:
            return Pick(L"系统缺少解码器的视频也能生成缩略图、显示时长和媒体信息：HEVC、AV1、VP9、ProRes、FLV、RMVB、MPEG-TS 等。",
                        L"Thumbnails, playing time and media details for videos Windows has no decoder for: HEVC, "
                        L"AV1, VP9, ProRes, FLV, RMVB, MPEG-TS and more.");
        case PackKind::kImages:
            return Pick(L"不依赖微软商店扩展，直接预览 iPhone 照片（HEIC）、AVIF、JPEG XL 和 HDR / EXR 图像，文件夹里也能看到缩略图。",
                        L"Preview iPhone photos (HEIC), AVIF, JPEG XL and HDR / EXR pictures without the Microsoft "
                        L"Store extensions, thumbnails included.");
        case PackKind::kRaw:
            return Pick(L"通过 LibRaw 为 CR2、CR3、NEF、ARW、DNG、RAF 等相机原片提供预览和缩略图。",
                        L"Use LibRaw for previews and thumbnails of camera originals such as CR2, CR3, NEF, ARW, DNG "
                        L"and RAF.");
        case PackKind::kArchives:
            return Pick(L"通过 7-Zip 扩展压缩包内容列表预览，支持 7z、RAR、ISO、CAB、WIM 等格式。",
                        L"Use 7-Zip to preview archive contents, including 7z, RAR, ISO, CAB and WIM.");
    }
    // Reached only by a value outside the enum; the cases above all return.
    return {};
}

std::wstring PacksIntroText() {
    return Pick(L"悬停或按空格键预览文件，在这里选择预览方式、查看格式支持并管理扩展。",
                L"Hover over or press Space to preview files. Choose how, explore format support and manage "
                L"extensions here.");
}

std::wstring PacksOpenFolderText() { return Pick(L"打开文件夹", L"Open folder"); }

std::wstring PacksLegendChipText(int32_t chip) {
    switch (chip) {
        case 0: return Pick(L"内置", L"Built in");
        case 1: return Pick(L"预览增强包", L"Preview pack");
        // Takes every number other than 0 and 1, so the third chip needs no case of its own and an
        // unexpected index still gets a text.
        default: return Pick(L"增强包或系统扩展", L"Pack or system extension");
    }
}

std::wstring PacksLegendNoteText() { return Pick(L"虚线：对应的增强支持尚未启用", L"Dashed: enhanced support is not enabled"); }

std::wstring PacksCustomFfmpegText() {
    return Pick(L"可选来源；关闭后使用 Quorl 管理的增强包", L"Optional source; turn off to use the Quorl-managed pack");
}

std::wstring PacksUseFoundText() { return Pick(L"使用检测到的", L"Use found"); }

std::wstring PacksBrowseText() { return Pick(L"浏览…", L"Browse…"); }

std::wstring PacksAutoUpdateText() {
    return Pick(L"随 Quorl 更新检查一起进行，在后台下载", L"Runs with the Quorl update check and downloads in the background");
}

std::wstring PacksKeepPacksText() {
    return Pick(L"否则保留，重新安装 Quorl 后可直接使用", L"Otherwise they stay and work again after reinstalling Quorl");
}

std::wstring PacksIsolationNoteText() {
    return Pick(L"预览增强包在隔离的预览进程中运行：崩溃或超时只影响当前预览，Quorl 会回退到内置的缩略图和文本视图。",
                L"Packs run in the isolated preview process: a crash or timeout only affects that preview, and Quorl "
                L"falls back to its built-in views.");
}

std::wstring CodecGetButtonText() { return Pick(L"获取", L"Get"); }

// The chosen source is settled first, then whether it can be used, and only then the on/off state.
// A source that is unusable is reported as such even while the feature is off, since switching it
// on would not help.
std::wstring MediaSourceStatusText(const WindowViewModel& vm) {
    const bool enabled = vm.ffmpeg_enabled;
    if (vm.ffmpeg_use_custom) {
        // State 2 is the only one in which the chosen path is accepted here; every other value
        // asks the user to choose again.
        if (vm.media_engine_state != 2) {
            return Pick(L"当前来源：已有 FFmpeg（路径无效，请重新选择）", L"Source: existing FFmpeg (invalid path; choose again)");
        }
        return enabled ? Pick(L"当前来源：已有 FFmpeg（用户文件，不做完整性校验）",
                              L"Source: existing FFmpeg (user file, not verified)")
                       : Pick(L"已停用；所选来源：已有 FFmpeg", L"Off; selected source: existing FFmpeg");
    }
    if (!vm.media_pack_present) {
        // The download is suggested only when there is a release to download; otherwise an
        // existing FFmpeg is the one way left.
        return vm.media_flag_a ? Pick(L"尚无可用媒体来源；可下载增强包或选择已有 FFmpeg",
                                      L"No media source available; download a pack or choose existing FFmpeg")
                               : Pick(L"尚无可用媒体来源；可选择已有 FFmpeg", L"No media source available; choose existing FFmpeg");
    }
    return enabled ? Pick(L"当前来源：Quorl 管理的增强包", L"Source: Quorl-managed pack")
                   : Pick(L"已停用；所选来源：Quorl 管理的增强包", L"Off; selected source: Quorl-managed pack");
}

// The second condition keeps the switch on the row when an own FFmpeg is chosen but the engine
// state is 0, so that choice can still be turned off.
bool MediaSourceHasSwitch(const WindowViewModel& vm) { return vm.media_engine_state != 0 || vm.ffmpeg_use_custom; }

std::wstring CodecExtensionsNoteText(const WindowViewModel& vm) {
    // Both conditions are needed: an installed pack that is switched off gets the other note,
    // which only says what it could do.
    if (vm.image_pack_present && vm.images_enabled) {
        return Pick(L"已启用现代图像格式增强包：HEIC / AVIF 可以由增强包解码，无需另装对应的系统扩展。",
                    L"The image pack is enabled: it decodes HEIC / AVIF without the corresponding system extensions.");
    }
    return Pick(L"HEIC / AVIF 也可通过现代图像格式增强包预览，无需微软账户。",
                L"The image pack also supports HEIC / AVIF without a Microsoft account.");
}

std::wstring CodecExtensionStateText(const WindowViewModel& vm, int32_t kind) {
    if ((vm.system_extensions & kExtensionsChecked) == 0) return Pick(L"检测中", L"Checking");
    // The range test comes first so that the shift is reached only with 0 to 3; shifting by a
    // negative or too large count is undefined. A kind outside the range reads as "Not installed".
    const bool present = kind >= 0 && kind < 4 && (vm.system_extensions & (1u << kind)) != 0;
    return present ? Pick(L"已安装", L"Installed") : Pick(L"未安装", L"Not installed");
}

bool CodecExtensionHasGet(const WindowViewModel& vm, int32_t kind) {
    // Guards the shift below and the lookup at the end, which both take the kind as it is.
    if (kind < 0 || kind >= 4) return false;
    if ((vm.system_extensions & kExtensionsChecked) == 0) return false;
    if ((vm.system_extensions & (1u << kind)) != 0) return false;
    // A null product id means there is no Store page to open, so the row shows its state without a
    // button.
    return DescribeSystemExtension(kind).store_product_id != nullptr;
}

bool FfmpegFoundDiffers(const WindowViewModel& vm) {
    // With nothing found there is nothing to offer. An empty chosen path differs from any found
    // one, so the offer also appears before the user has picked a file.
    return !vm.system_ffmpeg_path.empty() && !common::EqualsIgnoringCase(vm.system_ffmpeg_path, vm.ffmpeg_custom_path);
}

}  // namespace quorl::ui
