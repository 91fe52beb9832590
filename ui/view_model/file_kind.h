#pragma once

// The kind of a file by its extension, told by the kind's accent colour: the tile behind a card's
// icon, the type labels of the details rows and the extension badges of archive listings are
// tinted with it. There is no kind enumeration beside the colour.

#include <cstdint>
#include <string_view>

namespace quorl::ui {

// The colour of everything the kind table does not name, the empty extension included.
inline constexpr uint32_t kOtherKindColor = 0x64748B;

// The kind colour 0xRRGGBB of an extension given without its dot, in any case ("PDF", "pdf" and
// "Pdf" alike); kOtherKindColor for an extension the table does not hold. Only whole extensions
// match: "jpe" is not "jpeg".
uint32_t KindColorForExtension(std::wstring_view extension);

}  // namespace quorl::ui
