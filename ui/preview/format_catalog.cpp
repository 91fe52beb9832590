/*
 * Answers what each previewable file format depends on and lays the formats out as chips in titled
 * bands. A constant table is split into groups in the UI language on first use and kept until the
 * language changes. The support rule finds an extension by group and index and tests it against
 * the lists in a fixed order, where the first match decides. The layout asks that rule with a
 * default provider record, so the placing of the chips does not depend on what is installed.
 */
#include "ui/preview/format_catalog.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>

#include "core/ui_language.h"
#include "ui/preview/system_extensions.h"
#include "ui/graphics/text_formats.h"

namespace quorl::ui {

namespace {

struct GroupSource {
    const wchar_t* title_zh;
    const wchar_t* title_en;
    const wchar_t* note_zh;
    const wchar_t* note_en;
    // Space-separated, each extension in the first group that lists it.
    const wchar_t* extensions;
};

// In display order.
constexpr GroupSource kGroups[] = {
    {L"图片", L"Images",
     L"动图受预览限额限制；TIFF 可翻页；SVG 不支持的内容显示源码；图像增强包补充格式支持",
     L"Animation has preview limits; TIFF supports pages; unsupported SVG shows source; the image pack adds formats",
     L"jpg jpeg png gif bmp tif tiff webp heic heif hif avif ico cur svg psd psb wmf emf jxl exr hdr qoi"},
    {L"音视频", L"Audio & video",
     L"由系统解码器播放；媒体增强包或已有 FFmpeg 补充解码支持",
     L"Playback uses system codecs; the media pack or your FFmpeg adds decoding support",
     L"mp4 m4v mov wmv avi mkv webm mpg mpeg m2ts mts 3gp mp3 wav flac m4a aac wma ogg oga opus aif aiff flv f4v m2v m2t vob 3g2 asf ogv rm rmvb mxf divx dv y4m mjpeg hevc h264 264 265 ape wv tta dsf dff mka ac3 dts amr caf mpc"},
    {L"RAW 相机照片", L"Camera RAW",
     L"优先使用系统解码；RAW 增强包补充支持，列表只读取内嵌预览，兼容性取决于相机型号",
     L"System codecs first; the RAW pack adds support. Grid previews use embedded images; compatibility depends on the camera model",
     L"cr2 cr3 crw nef nrw arw sr2 dng raf orf rw2 pef srw rwl"},
    {L"文档", L"Documents",
     L"PDF 分页显示；DOCX 为正文阅读转换，非原版排版；EPUB 保留无法读取的章节及原因",
     L"PDF pages; DOCX is a reading conversion, not original layout; unavailable EPUB chapters keep their place and explanation",
     L"pdf ai md docx epub ipynb"},
    {L"表格与数据", L"Tables & data",
     L"CSV / TSV 为表格；XLSX / XLSM 按需读取所选工作表；JSON / XML 为树",
     L"CSV / TSV tables; XLSX / XLSM load the selected worksheet on demand; JSON / XML trees",
     L"csv tsv xlsx xlsm json xml yaml yml toml ini cfg conf properties"},
    {L"代码与文本", L"Code & text",
     L"语法高亮",
     L"Syntax highlighting",
     L"txt log cpp c h hpp cc cxx cs java js jsx ts tsx py rs go php html htm css scss sql ps1 bat cmd sh qml cmake lpm"},
    {L"压缩包与镜像", L"Archives & images",
     L"内置读取优先；7-Zip 增强包补充格式支持；加密、分卷缺失或读取不完整时明确提示",
     L"Built-in readers first; the 7-Zip pack adds formats; encrypted, missing-volume or incomplete previews are explicitly marked",
     L"zip 7z rar tar tgz gz txz xz tbz2 bz2 cab iso wim swm esd 001 zipx vhd vhdx vdi vmdk dmg xar rpm deb arj lzh lha chm udf"},
    {L"字体", L"Fonts",
     L"显示样张，无需安装",
     L"Specimen page without installing",
     L"ttf otf ttc otc"},
};

// The groups whose extensions are the categories the support rule asks about.
constexpr uint64_t kGroupRaw = 2;
// These numbers are positions in kGroups counted from zero, so adding or moving a group there
// means changing them too.
constexpr uint64_t kGroupCode = 5;
constexpr uint64_t kGroupArchives = 6;

constexpr std::wstring_view kCodecImages[] = {L"heic", L"heif", L"hif", L"avif", L"jxl", L"exr", L"hdr", L"qoi"};
// Consulted only for extensions that are also in kPackMedia, where it turns the answer into built
// in.
constexpr std::wstring_view kSystemMedia[] = {L"mp4", L"m4v", L"mov", L"wmv", L"avi", L"mkv", L"webm", L"mpg",
                                              L"mpeg", L"m2ts", L"mts", L"3gp", L"mp3", L"wav", L"flac", L"m4a",
                                              L"aac", L"wma", L"ogg", L"oga", L"opus", L"aif", L"aiff"};
// "ts" has no effect here for the catalogue: it is listed under code, and that test comes first.
constexpr std::wstring_view kPackMedia[] = {
    L"mp4",  L"m4v",  L"mov",  L"mkv", L"webm", L"avi",  L"wmv",   L"flv",  L"f4v",  L"mpg",  L"mpeg", L"m2v",
    L"ts",   L"m2t",  L"mts",  L"m2ts", L"vob", L"3gp",  L"3g2",   L"asf",  L"ogv",  L"rm",   L"rmvb", L"mxf",
    L"divx", L"dv",   L"y4m",  L"mjpeg", L"hevc", L"h264", L"264", L"265",  L"mp3",  L"wav",  L"flac", L"m4a",
    L"aac",  L"wma",  L"ogg",  L"oga", L"opus", L"aif",  L"aiff",  L"ape",  L"wv",   L"tta",  L"dsf",  L"dff",
    L"mka",  L"ac3",  L"dts",  L"amr", L"caf",  L"mpc"};
constexpr std::wstring_view kArchivesWithoutPack[] = {L"zip", L"tar", L"iso", L"udf"};

template <size_t N>
bool In(const std::wstring_view (&list)[N], std::wstring_view extension) {
    return std::find(std::begin(list), std::end(list), extension) != std::end(list);
}

// Guards the cached catalogue and its language. It is not recursive, so BuildFormatCatalog, which
// runs under it, must not call FormatCatalog.
std::mutex g_catalog_mutex;
std::vector<FormatGroup> g_catalog;
UiLanguage g_catalog_language = UiLanguage::kSystem;

std::vector<FormatGroup> BuildFormatCatalog() {
    std::vector<FormatGroup> groups;
    for (const GroupSource& source : kGroups) {
        FormatGroup group;
        group.title = PickLocalized(source.title_zh, source.title_en);
        group.note = PickLocalized(source.note_zh, source.note_en);
        std::wistringstream words(source.extensions);
        // The position of a word in the table becomes the extension index that chips and
        // FormatSupportState use: "png" is index 2 of group 0.
        for (std::wstring word; words >> word;) group.extensions.push_back(word);
        groups.push_back(std::move(group));
    }
    return groups;
}

bool InGroup(uint64_t group, std::wstring_view extension) {
    const std::vector<FormatGroup>& groups = FormatCatalog();
    if (group >= groups.size()) return false;
    const std::vector<std::wstring>& list = groups[group].extensions;
    return std::find(list.begin(), list.end(), extension) != list.end();
}

}  // namespace

const std::vector<FormatGroup>& FormatCatalog() {
    std::lock_guard lock(g_catalog_mutex);
    const UiLanguage language = CurrentUiLanguage();
    // The empty test comes first because the stored language means nothing before the first build.
    if (g_catalog.empty() || g_catalog_language != language) {
        g_catalog = BuildFormatCatalog();
        g_catalog_language = language;
    }
    return g_catalog;
}

uint64_t FormatCatalogExtensionCount() {
    uint64_t count = 0;
    for (const FormatGroup& group : FormatCatalog()) count += group.extensions.size();
    return count;
}

// The order of the tests matters: code, codec images, RAW, archives, then media. What matches none
// of them, such as "pdf" or "ttf", is built in. With a default record "heic" gives
// PackOrSystemExtension and not available.
FormatSupport FormatSupportState(const FormatProviders& providers, uint64_t group, uint64_t index) {
    const std::vector<FormatGroup>& groups = FormatCatalog();
    if (group >= groups.size() || index >= groups[group].extensions.size()) return {};
    const std::wstring& extension = groups[group].extensions[index];
    if (InGroup(kGroupCode, extension)) return {};
    if (In(kCodecImages, extension)) {
        const bool heif = extension == L"heic" || extension == L"heif" || extension == L"hif";
        const bool codec = heif || extension == L"avif";
        const uint32_t bits = providers.system_extensions;
        // Without the checked bit the other extension bits are ignored, and only the image pack
        // can make the format available.
        const bool checked = (bits & kExtensionsChecked) != 0;
        bool available = providers.image_pack_present && providers.images_enabled;
        // The HEIF family needs both the HEIF and the HEVC bit; one alone is not enough.
        if (checked && heif) available = available || ((bits & kExtensionHeif) != 0 && (bits & kExtensionHevc) != 0);
        if (checked && extension == L"avif") available = available || (bits & kExtensionAv1) != 0;
        return {codec ? FormatRequirement::PackOrSystemExtension : FormatRequirement::PreviewPack, available};
    }
    if (InGroup(kGroupRaw, extension)) {
        // Only the pack and its switch count here; the system extension bits are not consulted,
        // although the requirement names them.
        return {FormatRequirement::PackOrSystemExtension, providers.raw_pack_present && providers.raw_enabled};
    }
    if (InGroup(kGroupArchives, extension) && !In(kArchivesWithoutPack, extension)) {
        return {FormatRequirement::PackOrSystemExtension, providers.archive_pack_present && providers.archive_enabled};
    }
    if (In(kPackMedia, extension)) {
        if (In(kSystemMedia, extension)) return {};
        // With a custom FFmpeg chosen, the media pack does not count: the engine state must be 2.
        // Switching FFmpeg off makes the format unavailable either way.
        const bool playable = providers.ffmpeg_enabled && (providers.ffmpeg_use_custom ? providers.media_engine_state == 2
                                                                                      : providers.media_pack_present);
        return {FormatRequirement::PreviewPack, playable};
    }
    return {};
}

float LayoutFormatSupport(float left, float top, float right, float scale, std::vector<FormatChip>* chips,
                          std::vector<FormatGroupBand>* bands, const FormatTextHeight& measure) {
    const float s = scale * TextScale();
    const float inner_left = left + (right - left >= 608.0f * s ? 54.0f : 24.0f) * s;
    const float inner_right = right - 24.0f * s;
    // Narrow puts the chips below the text instead of beside it. At s = 1 a width of 638 leaves
    // 638 - 54 - 24 = 560 and is the first wide one.
    const bool narrow = inner_right - inner_left < 560.0f * s;
    const float title_right = narrow ? inner_right : inner_left + 210.0f * s;
    const float chip_start = narrow ? inner_left : inner_left + 234.0f * s;
    const float line = 6.0f * s + 22.0f * s;
    // Requirements only: nothing installed.
    const FormatProviders nothing;
    const std::vector<FormatGroup>& groups = FormatCatalog();
    float y = top;
    for (uint64_t g = 0; g < groups.size(); ++g) {
        const FormatGroup& group = groups[g];
        FormatGroupBand band;
        const float band_top = y;
        y += 14.0f * s;
        band.title[0] = inner_left;
        band.title[1] = y;
        band.title[2] = title_right;
        band.title[3] = y + 22.0f * s;
        float bottom = y + 22.0f * s;
        if (!group.note.empty()) {
            const float width = std::max(1.0f, title_right - inner_left);
            float height = 0.0f;
            if (measure) {
                height = measure(group.note, width);
            } else {
                float units = 0.0f;
                // Characters from 0x2E80 on count as nearly twice as wide. At s = 1, 100 Latin
                // letters make 660 units, which in a width of 210 gives 4 lines and a height of
                // 72.
                for (const wchar_t c : group.note) units += (c < 0x2E80 ? 6.6f : 12.5f) * s;
                height = std::max(1.0f, std::ceil(units / width)) * 18.0f * s;
            }
            band.note[0] = inner_left;
            band.note[1] = bottom + 3.0f * s;
            band.note[2] = title_right;
            band.note[3] = bottom + 3.0f * s + height;
            bottom += 3.0f * s + height;
        }
        // Beside the text the chips start level with the title; in the narrow form they start
        // below the note.
        float row = narrow ? bottom + 10.0f * s : y;
        bool placed_built_in = false;
        // The first pass places the built-in formats and the second the rest. Each chip keeps its
        // index i from the catalogue, so the order on screen does not change what it refers to.
        for (int pass = 0; pass < 2; ++pass) {
            float x = chip_start;
            bool first_of_pass = true;
            for (uint64_t i = 0; i < group.extensions.size(); ++i) {
                const bool built_in = FormatSupportState(nothing, g, i).requirement == FormatRequirement::BuiltIn;
                if (built_in != (pass == 0)) continue;
                // The break comes only when built-in chips were placed, so a group without any,
                // such as RAW, starts on its first row.
                if (pass == 1 && first_of_pass && placed_built_in) row += line;
                first_of_pass = false;
                if (pass == 0) placed_built_in = true;
                // The width is estimated from the letter count: "jpg" takes 3 * 6.6 + 16 = 35.8 at
                // s = 1. The cap keeps a chip within the chip column.
                const float width = std::min(inner_right - chip_start,
                                             static_cast<float>(group.extensions[i].size()) * 6.6f * s + 16.0f * s);
                // A chip at the start of a row never wraps, which would leave an empty row above
                // it.
                if (x > chip_start && x + width > inner_right) {
                    x = chip_start;
                    row += line;
                }
                if (chips != nullptr) chips->push_back({x, row, x + width, row + 22.0f * s, g, i});
                x += width + 6.0f * s;
            }
        }
        // The band ends below the taller of the two columns, chips or text, and the next band
        // starts exactly there.
        y = std::max(row + 22.0f * s, bottom) + 14.0f * s;
        band.band[0] = left;
        band.band[1] = band_top;
        band.band[2] = right;
        band.band[3] = y;
        if (bands != nullptr) bands->push_back(band);
    }
    // The result is a height relative to top, with a small margin after the last band that belongs
    // to no band.
    return y + 4.0f * s - top;
}

}  // namespace quorl::ui
