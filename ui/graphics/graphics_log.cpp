// The plain-text graphics log "%LOCALAPPDATA%\Quorl\quorl_graphics.log": one line per failed
// graphics call, so that a report of a blank window tells which step failed.

#include "ui/graphics/compositor.h"

#include <shlobj.h>

#include <cstdio>
#include <cwchar>
#include <memory>

namespace quorl::ui {
namespace {

// Formats like "%s failed (HRESULT 0x%08X)" into a 256-character buffer: longer text is cut.
std::wstring FormatFailure(HRESULT result, const wchar_t* step) {
    wchar_t hex[16] = {};
    swprintf(hex, 16, L"0x%08X", static_cast<unsigned>(result));
    std::wstring text = step ? std::wstring(step) : std::wstring();
    text += L" failed (HRESULT ";
    text += hex;
    text += L")";
    if (text.size() > 255) text.resize(255);
    return text;
}

// Appends the line; when the folder or the file cannot be reached it is dropped.
bool AppendGraphicsLogLine(const std::wstring& line) {
    PWSTR base = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base);
    std::wstring folder = SUCCEEDED(hr) && base ? std::wstring(base) : std::wstring();
    CoTaskMemFree(base);
    if (FAILED(hr) || folder.empty()) return false;
    folder += L"\\Quorl";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring path = folder + L"\\quorl_graphics.log";
    const std::unique_ptr<FILE, decltype(&fclose)> file(_wfopen(path.c_str(), L"a, ccs=UTF-8"), &fclose);
    if (!file) return false;
    fputws(line.c_str(), file.get());
    fputwc(L'\n', file.get());
    return true;
}

}  // namespace

bool Compositor::LogFailure(HRESULT result, const wchar_t* step) {
    if (SUCCEEDED(result)) return true;
    lastError = FormatFailure(result, step);
    AppendGraphicsLogLine(lastError);
    return false;
}

}  // namespace quorl::ui
