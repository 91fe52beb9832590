#pragma once

// Reads the good bytes an input was given with --seed-file.

#include <fstream>
#include <iterator>
#include <string>

namespace quorl::index::fuzz {

inline bool ReadSeedFile(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (bytes.empty()) error = path + " is empty";
    return !bytes.empty();
}

}  // namespace quorl::index::fuzz
