// The kind colour of extensions.

#include "ui/view_model/file_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace quorl::ui {
namespace {

// The table pins down three rules: matching ignores case, covers the whole string, and falls back
// to 0x64748B. A leading dot, a trailing space or one extra letter therefore loses the kind, as
// with ".pdf", "pdf " and "xlsxx". The plain text extensions expect that same colour, so for them
// this test cannot tell a known extension from an unmatched one.
TEST(KindColorForExtensionTest, WholeExtensionsInAnyCaseNameTheirKind) {
    struct Case {
        const wchar_t* extension;
        uint32_t color;
    };
    const Case cases[] = {
        {L"PDF", 0xDC2626},  {L"Pdf", 0xDC2626},   {L"pdf", 0xDC2626},   {L"jpeg", 0xA855F7}, {L"jpe", 0x64748B},
        {L"", 0x64748B},     {L"txt", 0x64748B},   {L"md", 0x64748B},    {L"log", 0x64748B},  {L"H", 0xD97706},
        {L"c", 0xD97706},    {L"dwg", 0x0891B2},   {L"DGN", 0x0891B2},   {L"iges", 0x6366F1}, {L"STL", 0x6366F1},
        {L"docx", 0x2563EB}, {L"wps", 0x2563EB},   {L"XLSX", 0x16A34A},  {L"et", 0x16A34A},   {L"pptx", 0xEA580C},
        {L"heic", 0xA855F7}, {L"raw", 0xA855F7},   {L"m4v", 0xDB2777},   {L"wma", 0x0D9488},  {L"zst", 0xCA8A04},
        {L"7Z", 0xCA8A04},   {L"lnk", 0x65A30D},   {L"msix", 0x65A30D},  {L"efi", 0x3B82F6},  {L"dll", 0x3B82F6},
        {L"reg", 0xD97706},  {L"cmake", 0xD97706}, {L".pdf", 0x64748B},  {L"pdf ", 0x64748B}, {L"xlsxx", 0x64748B},
        {L"tar.gz", 0x64748B},
    };
    for (const Case& c : cases) {
        // The message narrows the extension one character at a time, which keeps its text because
        // the table's extensions are all ASCII.
        EXPECT_EQ(KindColorForExtension(c.extension), c.color)
            << std::string(c.extension, c.extension + std::char_traits<wchar_t>::length(c.extension));
    }
}

}  // namespace
}  // namespace quorl::ui
