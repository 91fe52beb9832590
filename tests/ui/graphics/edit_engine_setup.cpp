// The engine of the EDIT tests is the product's, made ready by the stand-in library that sits
// beside this program and by a folder of font files.

#include "tests/ui/graphics/edit_fixture.h"
#include "tests/ui/graphics/zintra_test_support.h"

namespace quorl::ui::edit_test {

bool InitializeEngine(ZintraTextEngine& engine, IDWriteFactory* factory, ID2D1DeviceContext* context) {
    // The engine looks for its font files only while it is made ready.
    const zintra_test::FontFolder fonts;
    return engine.Initialize(factory, context) && engine.IsReady();
}

}  // namespace quorl::ui::edit_test
