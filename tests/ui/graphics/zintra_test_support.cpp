#include "tests/ui/graphics/zintra_test_support.h"

#include "ui/graphics/zintra_engine.h"

#include <cstdio>

namespace quorl::ui::zintra_test {
namespace {

using Microsoft::WRL::ComPtr;

using JournalFunction = uint32_t (*)(char*, uint32_t, uint32_t);
using FailFunction = void (*)(const char*, uint32_t);

// GetModuleHandleW only finds a module that is already loaded, so asking does not itself load the
// library.
template <typename Function>
Function StandInExport(const char* name) {
    HMODULE module = GetModuleHandleW(L"zintra.dll");
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

void WriteFont(const std::wstring& path, FontFile state) {
    if (state == FontFile::Missing) return;
    // A collection tag for .ttc files, the TrueType version for the others; the stand-in reads no
    // further than the tag.
    const bool collection = path.size() > 4 && path.compare(path.size() - 4, 4, L".ttc") == 0;
    // The length of 8 is needed because the bytes contain zeros; without it the second string
    // would be empty.
    const std::string header = collection ? std::string("ttcf\0\1\0\0", 8) : std::string("\0\1\0\0\0\0\0\0", 8);
    test::WriteBytes(path, state == FontFile::Present ? header : std::string());
}

}  // namespace

FontFolder::FontFolder(const FontFiles& files) {
    WriteFont(dir_.Child(L"msyh.ttc"), files.yahei);
    WriteFont(dir_.Child(L"msyhbd.ttc"), files.yaheiBold);
    WriteFont(dir_.Child(L"SegUIVar.ttf"), files.segoeVariable);
    WriteFont(dir_.Child(L"segoeui.ttf"), files.segoe);
    WriteFont(dir_.Child(L"segoeuib.ttf"), files.segoeBold);
    SetZintraFontFolder(dir_.Path());
}

// This body runs before dir_ is destroyed, so the engine lets go of the folder first.
FontFolder::~FontFolder() { SetZintraFontFolder({}); }

ComPtr<IDWriteTextFormat> MakeFormat(IDWriteFactory* factory, const wchar_t* family, float size,
                                     DWRITE_FONT_WEIGHT weight, DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch) {
    ComPtr<IDWriteTextFormat> format;
    if (factory) factory->CreateTextFormat(family, nullptr, weight, style, stretch, size, L"en-us", &format);
    return format;
}

bool StandInLoaded() { return StandInExport<JournalFunction>("zt_standin_journal") != nullptr; }

std::vector<std::string> ReadJournal(bool clear) {
    std::vector<std::string> lines;
    auto journal = StandInExport<JournalFunction>("zt_standin_journal");
    if (!journal) return lines;
    std::string text;
    // The journal may grow between measuring and copying. A buffer that is too small is neither
    // filled nor cleared from, so the retry loses nothing.
    for (uint32_t needed = journal(nullptr, 0, 0);;) {
        text.assign(needed, '\0');
        const uint32_t again = journal(text.data(), needed, clear ? 1 : 0);
        if (again <= needed) break;
        needed = again;
    }
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        // After the last newline only the terminator is left, which ends the loop here.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int LiveObjects() {
    const std::vector<std::string> journal = ReadJournal();
    if (journal.empty()) return -1;
    return std::stoi(Field(journal.back(), "count"));
}

void FailEntryPoint(const char* entry, uint32_t status) {
    if (auto fail = StandInExport<FailFunction>("zt_standin_fail")) fail(entry, status);
}

std::vector<std::string> LinesOf(const std::vector<std::string>& journal, const std::string& entry) {
    std::vector<std::string> lines;
    for (const std::string& line : journal) {
        // The added space stops a longer entry name with the same beginning from matching.
        if (line.compare(0, entry.size() + 1, entry + " ") == 0) lines.push_back(line);
    }
    return lines;
}

std::string Field(const std::string& line, const std::string& name) {
    // The leading space keeps "width" from matching inside "maxwidth=". The first match wins.
    const std::string key = " " + name + "=";
    const size_t at = line.find(key);
    if (at == std::string::npos) return {};
    size_t start = at + key.size();
    if (start < line.size() && line[start] == '"') {
        const size_t end = line.find('"', start + 1);
        return line.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1);
    }
    const size_t end = line.find(' ', start);
    return line.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Uses the journal's own pointer format, so the result can be compared with a Field value as text.
std::string HexPointer(const void* pointer) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
    return buffer;
}

}  // namespace quorl::ui::zintra_test
