// The parts of the search box at the widths where they appear, shrink or vanish, in pixels at two
// scales. A vanished part keeps its place with zero width.

#include "ui/view_model/address_bar_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/ui/renderer/renderer_geometry_fixture.h"

namespace quorl::ui {
namespace {

// Compares the rectangles and label flags that LayoutAddressBar returns for one box and scale with
// rows of expected values. Each row holds the input box in pixels, the parts in pixels and whether
// the two chips have room for their text. The widths sit at and just below the points where a part
// changes, such as 199 and 200 DIP for the scope chip. A part without room is expected as a
// rectangle whose left and right are equal, so its position is still checked.
struct Row {
    const char* name;
    float scale;
    D2D1_RECT_F box;
    ExpectedRect scope, mode, text_end, edit, clear_slot, options, last_button;
    bool scope_label, mode_label;
};

TEST(AddressBarLayoutTest, PartsByWidth) {
    // Scale 1: a box from x 100, y 50 to 86, `w` DIP wide. Chips and buttons run from 53 to 83, the
    // text box from 52 to 84.
    const Row rows[] = {
        {"139 DIP: 14 DIP buttons, the last one without width",
         1, {100, 50, 239, 86},
         {104, 53, 104, 83}, {221, 53, 233, 83}, {233, 53, 233, 83}, {104, 52, 217, 84},
         {235, 53, 235, 83}, {235, 53, 235, 83}, {235, 53, 235, 83}, false, false},
        {"199 DIP: no scope chip yet",
         1, {100, 50, 299, 86},
         {104, 53, 104, 83}, {243, 53, 269, 83}, {269, 53, 269, 83}, {104, 52, 239, 84},
         {271, 53, 271, 83}, {271, 53, 271, 83}, {271, 53, 295, 83}, false, false},
        {"200 DIP: the scope chip as an icon",
         1, {100, 50, 300, 86},
         {104, 53, 132, 83}, {244, 53, 270, 83}, {270, 53, 270, 83}, {138, 52, 240, 84},
         {272, 53, 272, 83}, {272, 53, 272, 83}, {272, 53, 296, 83}, false, false},
        {"280 DIP: the scope chip with its text, and the options button",
         1, {100, 50, 380, 86},
         {104, 53, 192, 83}, {300, 53, 326, 83}, {326, 53, 326, 83}, {198, 52, 296, 84},
         {352, 53, 352, 83}, {328, 53, 352, 83}, {352, 53, 376, 83}, true, false},
        {"340 DIP: the widest scope chip",
         1, {100, 50, 440, 86},
         {104, 53, 208, 83}, {360, 53, 386, 83}, {386, 53, 386, 83}, {214, 52, 356, 84},
         {412, 53, 412, 83}, {388, 53, 412, 83}, {412, 53, 436, 83}, true, false},
        {"400 DIP: the mode chip with its text",
         1, {100, 50, 500, 86},
         {104, 53, 208, 83}, {354, 53, 446, 83}, {446, 53, 446, 83}, {214, 52, 350, 84},
         {472, 53, 472, 83}, {448, 53, 472, 83}, {472, 53, 496, 83}, true, true},
        {"20 DIP: no room left for text",
         1, {100, 50, 120, 86},
         {104, 53, 104, 83}, {102, 53, 114, 83}, {114, 53, 114, 83}, {104, 52, 104, 84},
         {116, 53, 116, 83}, {116, 53, 116, 83}, {116, 53, 116, 83}, false, false},
        // Scale 1.5: every length in DIP times 1.5; 400 DIP are 600 pixels.
        {"400 DIP at 150 %",
         1.5f, {0, 0, 600, 54},
         {6, 4.5f, 162, 49.5f}, {381, 4.5f, 519, 49.5f}, {519, 4.5f, 519, 49.5f}, {171, 3, 375, 51},
         {558, 4.5f, 558, 49.5f}, {522, 4.5f, 558, 49.5f}, {558, 4.5f, 594, 49.5f}, true, true},
        {"the widths go by DIP, not by pixels: 399 DIP at 150 %",
         1.5f, {0, 0, 598.5f, 54},
         {6, 4.5f, 162, 49.5f}, {478.5f, 4.5f, 517.5f, 49.5f}, {517.5f, 4.5f, 517.5f, 49.5f},
         {171, 3, 472.5f, 51}, {556.5f, 4.5f, 556.5f, 49.5f}, {520.5f, 4.5f, 556.5f, 49.5f},
         {556.5f, 4.5f, 592.5f, 49.5f}, true, false},
    };
    for (const Row& row : rows) {
        // The scale divides the box width before it is compared with the limits: 598.5 pixels at
        // 1.5 are 399 DIP, so the mode chip stays an icon of 26 DIP (39 pixels), although 598.5 is
        // well above 400.
        const AddressBarLayout parts = LayoutAddressBar(row.box, row.scale);
        const std::string name = row.name;
        ExpectRect(parts.scope, row.scope, (name + ": scope chip").c_str());
        ExpectRect(parts.mode, row.mode, (name + ": mode chip").c_str());
        // The layout returns the mode rectangle twice, and both must agree in each row; a change
        // to one has to move the other.
        ExpectRect(parts.mode_copy, row.mode, (name + ": mode chip, second copy").c_str());
        ExpectRect(parts.text_end, row.text_end, (name + ": text end").c_str());
        ExpectRect(parts.edit, row.edit, (name + ": text box").c_str());
        ExpectRect(parts.clear_slot, row.clear_slot, (name + ": clear slot").c_str());
        ExpectRect(parts.options, row.options, (name + ": options button").c_str());
        ExpectRect(parts.last_button, row.last_button, (name + ": last button").c_str());
        EXPECT_EQ(parts.scope_label, row.scope_label) << name;
        EXPECT_EQ(parts.mode_label, row.mode_label) << name;
    }
}

}  // namespace
}  // namespace quorl::ui
