/*
 * Maps a file extension to an accent colour by lowering a copy of it and scanning a constant table
 * for an equal entry. The groups in the table exist only as runs of entries with the same colour,
 * so recolouring a group means changing each of its entries. Nothing is cached or changed between
 * calls; the table is fixed at compile time.
 */
#include "ui/view_model/file_kind.h"

#include <cwctype>
#include <string>

namespace quorl::ui {

namespace {

// One row of the table. The view points at a string literal, which lives as long as the program,
// so a row owns nothing.
struct KindEntry {
    // Must be lower case and without a dot: only the caller's text is lowered before the
    // comparison, so an entry written "PDF" would never match.
    std::wstring_view extension;
    uint32_t color;
};

// In the order of the kind groups; no extension stands in two groups, so the first match is the
// only one.
constexpr KindEntry kKindTable[] = {
    // CAD drawings
    {L"dwg", 0x0891B2}, {L"dxf", 0x0891B2}, {L"dwf", 0x0891B2}, {L"dwfx", 0x0891B2}, {L"dwt", 0x0891B2},
    {L"dws", 0x0891B2}, {L"dgn", 0x0891B2},
    // 3D and BIM models
    {L"rvt", 0x6366F1}, {L"rfa", 0x6366F1}, {L"rte", 0x6366F1}, {L"skp", 0x6366F1}, {L"3dm", 0x6366F1},
    {L"ifc", 0x6366F1}, {L"nwd", 0x6366F1}, {L"nwc", 0x6366F1}, {L"max", 0x6366F1}, {L"fbx", 0x6366F1},
    {L"obj", 0x6366F1}, {L"stp", 0x6366F1}, {L"step", 0x6366F1}, {L"igs", 0x6366F1}, {L"iges", 0x6366F1},
    {L"stl", 0x6366F1},
    // PDF
    {L"pdf", 0xDC2626},
    // Word processing
    {L"doc", 0x2563EB}, {L"docx", 0x2563EB}, {L"docm", 0x2563EB}, {L"rtf", 0x2563EB}, {L"odt", 0x2563EB},
    {L"wps", 0x2563EB},
    // Spreadsheets
    {L"xls", 0x16A34A}, {L"xlsx", 0x16A34A}, {L"xlsm", 0x16A34A}, {L"xlsb", 0x16A34A}, {L"ods", 0x16A34A},
    {L"csv", 0x16A34A}, {L"et", 0x16A34A},
    // Presentations
    {L"ppt", 0xEA580C}, {L"pptx", 0xEA580C}, {L"pptm", 0xEA580C}, {L"odp", 0xEA580C}, {L"dps", 0xEA580C},
    // Images
    {L"png", 0xA855F7}, {L"jpg", 0xA855F7}, {L"jpeg", 0xA855F7}, {L"gif", 0xA855F7}, {L"bmp", 0xA855F7},
    {L"webp", 0xA855F7}, {L"svg", 0xA855F7}, {L"ico", 0xA855F7}, {L"heic", 0xA855F7}, {L"tif", 0xA855F7},
    {L"tiff", 0xA855F7}, {L"psd", 0xA855F7}, {L"ai", 0xA855F7}, {L"raw", 0xA855F7},
    // Video
    {L"mp4", 0xDB2777}, {L"mkv", 0xDB2777}, {L"avi", 0xDB2777}, {L"mov", 0xDB2777}, {L"wmv", 0xDB2777},
    {L"webm", 0xDB2777}, {L"flv", 0xDB2777}, {L"m4v", 0xDB2777},
    // Audio
    {L"mp3", 0x0D9488}, {L"wav", 0x0D9488}, {L"flac", 0x0D9488}, {L"aac", 0x0D9488}, {L"ogg", 0x0D9488},
    {L"m4a", 0x0D9488}, {L"wma", 0x0D9488},
    // Archives and disc images
    {L"zip", 0xCA8A04}, {L"rar", 0xCA8A04}, {L"7z", 0xCA8A04}, {L"tar", 0xCA8A04}, {L"gz", 0xCA8A04},
    {L"xz", 0xCA8A04}, {L"cab", 0xCA8A04}, {L"iso", 0xCA8A04}, {L"zst", 0xCA8A04},
    // Programs
    {L"exe", 0x65A30D}, {L"msi", 0x65A30D}, {L"appx", 0x65A30D}, {L"msix", 0x65A30D}, {L"bat", 0x65A30D},
    {L"cmd", 0x65A30D}, {L"com", 0x65A30D}, {L"lnk", 0x65A30D},
    // Libraries and drivers
    {L"dll", 0x3B82F6}, {L"sys", 0x3B82F6}, {L"ocx", 0x3B82F6}, {L"drv", 0x3B82F6}, {L"cpl", 0x3B82F6},
    {L"mui", 0x3B82F6}, {L"efi", 0x3B82F6},
    // Code and configuration
    {L"ps1", 0xD97706}, {L"py", 0xD97706}, {L"js", 0xD97706}, {L"ts", 0xD97706}, {L"cpp", 0xD97706}, {L"c", 0xD97706},
    {L"h", 0xD97706}, {L"hpp", 0xD97706}, {L"cs", 0xD97706}, {L"java", 0xD97706}, {L"go", 0xD97706},
    {L"rs", 0xD97706}, {L"sh", 0xD97706}, {L"json", 0xD97706}, {L"xml", 0xD97706}, {L"yaml", 0xD97706},
    {L"yml", 0xD97706}, {L"ini", 0xD97706}, {L"toml", 0xD97706}, {L"cmake", 0xD97706}, {L"html", 0xD97706},
    {L"css", 0xD97706}, {L"inf", 0xD97706}, {L"reg", 0xD97706},
};

}  // namespace

// For "PDF" the copy becomes "pdf" and the scan returns 0xDC2626; ".pdf" equals no entry because
// of its dot and gets kOtherKindColor.
uint32_t KindColorForExtension(std::wstring_view extension) {
    // The view is read-only and may point into a longer name, so the lowering works on an owned
    // copy.
    std::wstring lower(extension);
    for (wchar_t& c : lower) c = static_cast<wchar_t>(std::towlower(c));
    for (const KindEntry& entry : kKindTable) {
        // The comparison covers length as well as characters, so "doc" does not stop at "docx" or
        // the other way round, and the order of the entries does not affect the result.
        if (entry.extension == lower) return entry.color;
    }
    // An empty extension also ends here, after a full scan, since no entry is empty.
    return kOtherKindColor;
}

}  // namespace quorl::ui
