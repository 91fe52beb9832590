#include "app/open_routing.h"

#include "app/app_state.h"
#include "app/open_path.h"

namespace quorl {

AppState* RouteOpenRequest(AppState& state, const std::wstring& path) {
    // Until several windows choose among themselves, the receiving window opens every request.
    OpenForwardedPath(state, path);
    return &state;
}

void PreTranslateAppMessage(AppState&, const MSG&) {}

}  // namespace quorl
