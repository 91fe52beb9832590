#pragma once

// The formats the program previews, in the groups the packs page lists, and what each needs: built
// in, a preview pack, or a pack or a Windows codec extension; with the layout of the page's
// supported-formats section.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::ui {

struct FormatGroup {
    std::wstring title;
    std::wstring note;
    // Lower case, without the dot.
    std::vector<std::wstring> extensions;
};

// The groups in display order, in the UI language; rebuilt when the language changes.
const std::vector<FormatGroup>& FormatCatalog();
// How many formats the catalogue lists: the extensions of all its groups.
uint64_t FormatCatalogExtensionCount();

enum class FormatRequirement : int32_t {
    BuiltIn = 0,
    PreviewPack = 1,
    PackOrSystemExtension = 2,
};

struct FormatSupport {
    FormatRequirement requirement = FormatRequirement::BuiltIn;
    bool available = true;
};

// What is installed and switched on that provides the formats which are not built in: the presence
// bits of the codec extensions (ui/preview/system_extensions.h) and the preview packs as the packs
// page shows them. A default record stands for "nothing installed".
struct FormatProviders {
    uint32_t system_extensions = 0;
    // The media engine in use: 0 none, 1 the media pack, 2 the user's FFmpeg.
    uint32_t media_engine_state = 0;
    bool ffmpeg_enabled = true;
    bool ffmpeg_use_custom = false;
    bool media_pack_present = false;
    bool image_pack_present = false;
    bool images_enabled = true;
    bool raw_pack_present = false;
    bool raw_enabled = true;
    bool archive_pack_present = false;
    bool archive_enabled = true;
};

// What extension `index` of group `group` needs and whether the packs and codec extensions in
// `providers` provide it; built in and available for an index outside the catalogue.
FormatSupport FormatSupportState(const FormatProviders& providers, uint64_t group, uint64_t index);

struct FormatChip {
    float left = 0, top = 0, right = 0, bottom = 0;
    uint64_t group = 0;
    uint64_t extension = 0;
};

struct FormatGroupBand {
    float title[4] = {};
    // All zero when the group has no note.
    float note[4] = {};
    float band[4] = {};
};

// The height of a text wrapped to a width, in the page's coordinates.
using FormatTextHeight = std::function<float(std::wstring_view text, float width)>;

// Lays the supported-formats section out from the rectangle's left, top and right at `scale` and
// returns its height: a band per group with its title, its note (measured with `measure`, else
// estimated) and its chips, the built-in formats first and the others on a line of their own.
// Appends to `chips` and `bands` when given.
float LayoutFormatSupport(float left, float top, float right, float scale, std::vector<FormatChip>* chips,
                          std::vector<FormatGroupBand>* bands, const FormatTextHeight& measure);

}  // namespace quorl::ui
