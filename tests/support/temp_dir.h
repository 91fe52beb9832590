#pragma once

#include <string>

namespace quorl::test {

// A fresh folder under the system temporary folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::wstring& Path() const { return path_; }
    // Path of a child, joined with a backslash.
    std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }

private:
    std::wstring path_;
};

// Writes bytes to a file, replacing it; returns false on any failure.
bool WriteBytes(const std::wstring& path, const std::string& bytes);
// Reads a whole file; returns false when it cannot be opened or read.
bool ReadBytes(const std::wstring& path, std::string& bytes);
bool FileExists(const std::wstring& path);
// Makes `link` a new folder that is a junction to `target`; false where the file system cannot
// hold one (Wine's cannot).
bool MakeJunction(const std::wstring& link, const std::wstring& target);

}  // namespace quorl::test
