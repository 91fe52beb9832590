#pragma once

// A folder of its own for each test that copies real files, with small helpers to make and read
// them; the folder and all in it are removed at the end.

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace quorl::test {

class TransferTree {
public:
    TransferTree() {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        static int counter = 0;
        root_ = std::wstring(temp) + L"quorl-transfer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++counter);
        std::error_code error;
        std::filesystem::remove_all(root_, error);
        std::filesystem::create_directories(root_);
    }
    ~TransferTree() {
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }
    TransferTree(const TransferTree&) = delete;
    TransferTree& operator=(const TransferTree&) = delete;

    const std::wstring& Root() const { return root_; }
    std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }

    void Folder(const std::wstring& relative) const { std::filesystem::create_directories(Path(relative)); }
    void Write(const std::wstring& relative, const std::string& content) const {
        const std::filesystem::path path(Path(relative));
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    std::string Read(const std::wstring& relative) const {
        std::ifstream in(std::filesystem::path(Path(relative)), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool Exists(const std::wstring& relative) const {
        return GetFileAttributesW(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }
    bool IsFolder(const std::wstring& relative) const {
        const DWORD attributes = GetFileAttributesW(Path(relative).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    }
    // Names in the folder that contain the text.
    std::vector<std::wstring> NamesContaining(const std::wstring& relative, const std::wstring& text) const {
        std::vector<std::wstring> names;
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator(Path(relative), error)) {
            const std::wstring name = item.path().filename().wstring();
            if (name.find(text) != std::wstring::npos) names.push_back(name);
        }
        return names;
    }

private:
    std::wstring root_;
};

// Bytes that differ from one position to the next, so that a chunk written at the wrong offset shows.
inline std::string PatternBytes(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    uint32_t value = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        value = value * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(value >> 24);
    }
    return bytes;
}

}  // namespace quorl::test
