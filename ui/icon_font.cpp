#include "ui/icon_font.h"

#include <wrl/client.h>

namespace quorl::ui {

namespace {

bool HasFamily(IDWriteFontCollection* collection, const wchar_t* family) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    return SUCCEEDED(collection->FindFamilyName(family, &index, &exists)) && exists;
}

bool ProbeIconFont(IDWriteFactory* factory) {
    if (!factory) return false;
    Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
    if (FAILED(factory->GetSystemFontCollection(&collection, FALSE)) || !collection) return false;
    return HasFamily(collection.Get(), L"Segoe Fluent Icons") || HasFamily(collection.Get(), L"Segoe MDL2 Assets");
}

}  // namespace

bool IconFontAvailable(IDWriteFactory* factory) {
    // Fonts installed while the program runs do not change how its icons are drawn; asking once keeps the text
    // path free of collection look-ups.
    static const bool available = ProbeIconFont(factory);
    return available;
}

}  // namespace quorl::ui
