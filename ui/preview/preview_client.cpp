#include "ui/preview/preview_client.h"

namespace quorl::preview {

void PreviewClient::Shutdown() {
    running.store(false);
    if (worker.joinable()) worker.join();
    // The host has no work of value once its client is gone, and a host stuck in a bad decoder
    // would otherwise outlive the program.
    if (hostProcess) {
        TerminateProcess(hostProcess.Get(), 0);
        WaitForSingleObject(hostProcess.Get(), 1000);
        hostProcess.Reset();
    }
    std::lock_guard guard(lock);
    binding.Bind(nullptr);
    drawContext = nullptr;
}

void PreviewClient::SetDeviceContext(ID2D1DeviceContext* context) {
    std::lock_guard guard(lock);
    if (binding.Bind(context)) drawContext = binding.Context();
}

ID2D1DeviceContext* PreviewClient::DrawContext() const {
    std::lock_guard guard(lock);
    return drawContext;
}

int PreviewClient::DrawThumbnail(ID2D1DeviceContext*, const D2D1_RECT_F& rect, std::wstring_view, uint32_t,
                                 int32_t, uint64_t, uint64_t, uint64_t, float, bool, D2D1_RECT_F* covered,
                                 uint32_t* mediaMs) {
    if (covered) *covered = rect;
    if (mediaMs) *mediaMs = 0;
    return kThumbnailNotApplicable;
}

int PreviewClient::DrawPreview(ID2D1DeviceContext*, const D2D1_RECT_F&, std::wstring_view, int32_t, int32_t) {
    return kThumbnailNotApplicable;
}

}  // namespace quorl::preview
