#include "app/places/tag_stream.h"

#include <windows.h>

#include <cwchar>
#include <iterator>
#include <vector>

#include "app/places/places_catalog.h"
#include "common/unique_handle.h"
#include "fs/path_forms.h"

namespace quorl::app {

namespace {

constexpr size_t kHeaderLength = 15;
constexpr LONGLONG kLargestStreamBytes = 65536;

// A field of a record line, with the separators of the stream form replaced.
std::wstring StreamLineField(const std::wstring& text) {
    std::wstring field = text;
    for (wchar_t& unit : field) {
        if (unit == L'\t' || unit == L'\r' || unit == L'\n') unit = L' ';
    }
    return field;
}

}  // namespace

bool VolumeHasNamedStreams(const std::wstring& path) {
    std::vector<wchar_t> root(path.size() + 2, L'\0');
    if (!GetVolumePathNameW(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) return false;
    DWORD flags = 0;
    if (!GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)) return false;
    return (flags & FILE_NAMED_STREAMS) != 0;
}

std::wstring ReadTagStreamText(const std::wstring& path) {
    const std::wstring file = CatalogPath(path);
    if (file.empty() || fs::IsVirtualPath(file)) return std::wstring();
    if (!VolumeHasNamedStreams(file)) return std::wstring();
    const std::wstring stream = file + kTagStreamSuffix;
    common::UniqueFile handle(CreateFileW(stream.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return std::wstring();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > kLargestStreamBytes ||
        (size.QuadPart & 1) != 0) {
        return std::wstring();
    }
    std::wstring text(static_cast<size_t>(size.QuadPart / 2), L'\0');
    DWORD read = 0;
    if (!ReadFile(handle.Get(), text.data(), static_cast<DWORD>(size.QuadPart), &read, nullptr)) return std::wstring();
    text.resize(read / 2);
    return text;
}

std::vector<TagStreamRecord> ParseTagStreamText(const std::wstring& text) {
    std::vector<TagStreamRecord> records;
    if (text.size() < kHeaderLength || text.compare(0, kHeaderLength, kTagStreamHeader) != 0) return records;
    size_t position = kHeaderLength;
    while (position < text.size()) {
        const size_t end_of_line = text.find(L"\r\n", position);
        const size_t end = end_of_line == std::wstring::npos ? text.size() : end_of_line;
        const std::wstring line = text.substr(position, end - position);
        const size_t first_tab = line.find(L'\t');
        const size_t second_tab = first_tab == std::wstring::npos ? first_tab : line.find(L'\t', first_tab + 1);
        if (second_tab != std::wstring::npos) {
            TagStreamRecord record;
            record.id = line.substr(0, first_tab);
            const std::wstring colour = line.substr(first_tab + 1, second_tab - first_tab - 1);
            record.rgb = static_cast<uint32_t>(std::wcstoul(colour.c_str(), nullptr, 16));
            record.name = line.substr(second_tab + 1);
            if (!record.id.empty()) records.push_back(std::move(record));
        }
        if (end_of_line == std::wstring::npos) break;
        position = end_of_line + 2;
    }
    return records;
}

std::vector<std::wstring> TagNamesOfStreamText(const std::wstring& text) {
    std::vector<std::wstring> names;
    const std::vector<TagStreamRecord> records = ParseTagStreamText(text);
    if (!records.empty()) {
        for (const TagStreamRecord& record : records) names.push_back(record.name);
        return names;
    }
    std::wstring piece;
    for (const wchar_t unit : text) {
        if (unit == L'\0') continue;
        if (unit == L',') {
            if (!piece.empty()) names.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += unit;
        }
    }
    if (!piece.empty()) names.push_back(std::move(piece));
    return names;
}

std::vector<TagStreamRecord> ParseTagStream(const std::wstring& path) {
    return ParseTagStreamText(ReadTagStreamText(path));
}

std::vector<std::wstring> ReadFileTags(const std::wstring& path) { return TagNamesOfStreamText(ReadTagStreamText(path)); }

std::wstring TagStreamText(const std::vector<TagStreamRecord>& records) {
    std::wstring text = kTagStreamHeader;
    for (const TagStreamRecord& record : records) {
        wchar_t colour[8] = {};
        std::swprintf(colour, std::size(colour), L"%06X", static_cast<unsigned>(record.rgb & 0xFFFFFF));
        text += StreamLineField(record.id);
        text += L'\t';
        text += colour;
        text += L'\t';
        text += StreamLineField(record.name);
        text += L"\r\n";
    }
    return text;
}

bool WriteTagStream(const std::wstring& path, const std::vector<TagStreamRecord>& records) {
    const std::wstring file = CatalogPath(path);
    if (file.empty() || fs::IsVirtualPath(file) || !VolumeHasNamedStreams(file)) return false;
    const std::wstring stream = file + kTagStreamSuffix;
    if (records.empty()) return DeleteFileW(stream.c_str()) != FALSE || GetLastError() == ERROR_FILE_NOT_FOUND;
    const std::wstring text = TagStreamText(records);
    common::UniqueFile handle(
        CreateFileW(stream.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle) return false;
    const DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(handle.Get(), text.data(), bytes, &written, nullptr) != FALSE && written == bytes;
}

}  // namespace quorl::app
