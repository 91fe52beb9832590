#pragma once

// A folder listing that the system refused, with the Win32 code it gave: the window tells a
// refused sign-in from a server that does not answer by it.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace quorl::fs {

class ListingError : public std::runtime_error {
public:
    ListingError(uint32_t code, const std::string& what) : std::runtime_error(what), code_(code) {}

    uint32_t code() const noexcept { return code_; }

private:
    uint32_t code_;
};

}  // namespace quorl::fs
