#pragma once

// Shared by the zintra engine's tests: a folder of font files in chosen states, environment
// variables set for one scope, text formats of a named family, and the stand-in library's journal.

#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

#include <windows.h>
#include <dwrite.h>
#include <wrl/client.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorl::ui::zintra_test {

using test::ScopedEnvironment;

enum class FontFile { Present, Empty, Missing };

// The five font files the engine looks for, each present (a valid font header), empty or missing.
struct FontFiles {
    FontFile yahei = FontFile::Present;          // msyh.ttc
    FontFile yaheiBold = FontFile::Present;      // msyhbd.ttc
    FontFile segoeVariable = FontFile::Present;  // SegUIVar.ttf
    FontFile segoe = FontFile::Present;          // segoeui.ttf
    FontFile segoeBold = FontFile::Present;      // segoeuib.ttf
};

// A fixture folder with the font files, to which the engine is pointed for the scope.
class FontFolder {
public:
    explicit FontFolder(const FontFiles& files = {});
    ~FontFolder();
    FontFolder(const FontFolder&) = delete;
    FontFolder& operator=(const FontFolder&) = delete;
    const std::wstring& Path() const { return dir_.Path(); }

private:
    test::TempDir dir_;
};

Microsoft::WRL::ComPtr<IDWriteTextFormat> MakeFormat(IDWriteFactory* factory, const wchar_t* family, float size,
                                                     DWRITE_FONT_WEIGHT weight = DWRITE_FONT_WEIGHT_NORMAL,
                                                     DWRITE_FONT_STYLE style = DWRITE_FONT_STYLE_NORMAL,
                                                     DWRITE_FONT_STRETCH stretch = DWRITE_FONT_STRETCH_NORMAL);

// Whether the stand-in library is loaded in this process (it has the journal export).
bool StandInLoaded();
// The stand-in's journal lines, the last one being "live count=N kinds=..."; empties the journal
// when `clear` is set.
std::vector<std::string> ReadJournal(bool clear = false);
inline void ClearJournal() { ReadJournal(true); }
// The number of live library objects, from the journal's last line; -1 without the stand-in.
int LiveObjects();
// Makes one entry point fail with `status`; an empty name stops the failures.
void FailEntryPoint(const char* entry, uint32_t status = 77);

// The journal lines of one entry point, in order.
std::vector<std::string> LinesOf(const std::vector<std::string>& journal, const std::string& entry);
// The value of "name=value" (or name="value") in a journal line; empty when absent.
std::string Field(const std::string& line, const std::string& name);
std::string HexPointer(const void* pointer);

}  // namespace quorl::ui::zintra_test
