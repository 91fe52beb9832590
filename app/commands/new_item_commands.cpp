#include "app/commands/file_operation_commands.h"

#include <functional>
#include <utility>

#include "app/settings/settings_store.h"
#include "app/window/app_state.h"
#include "common/fill_text.h"
#include "common/path_text.h"
#include "core/ui_language.h"
#include "fs/drive_type.h"
#include "fs/path_forms.h"

namespace quorl {

namespace {

// "New %s" and the kind of item it names.
constexpr int32_t kNewItemFormat = 2668;
constexpr int32_t kMarkdownDocument = 2667;

// Where a new item can be made: a real folder the pane reached, not a "quorl:" view, not an
// offline folder and not a bare server.
bool ShowsFolderForNewItems(const app::Tab& pane) {
    return !pane.path.empty() && !fs::IsVirtualPath(pane.path) && !pane.offline && !IsUncServerPath(pane.path);
}

std::wstring JoinNewItemPath(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
    return folder + L'\\' + name;
}

std::wstring FirstFreeNewItemName(const std::function<bool(const std::wstring&)>& taken, const std::wstring& base,
                                  const std::wstring& extension) {
    std::wstring name = base + extension;
    for (uint32_t n = 2; taken(name) && n < 100000; ++n) name = base + L" (" + std::to_wstring(n) + L")" + extension;
    return name;
}

// A folder on a share or a removable drive is not asked from the UI thread, which a server that
// does not answer would hold: its names come from the pane's listing, and the worker, which never
// makes an item over an existing one, reports a name taken since.
std::wstring FreeNameInPane(const app::Tab& pane, const std::wstring& base, const std::wstring& extension) {
    if (!fs::IsRemoteOrRemovablePath(pane.path)) return UniqueNewItemName(pane.path, base, extension);
    const uint64_t count = pane.RowCount();
    return FirstFreeNewItemName(
        [&pane, count](const std::wstring& name) {
            for (uint64_t row = 0; row < count; ++row) {
                const std::wstring shown = pane.EntryAt(row).name;
                if (CompareStringOrdinal(shown.c_str(), static_cast<int>(shown.size()), name.c_str(),
                                         static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
                    return true;
                }
            }
            return false;
        },
        base, extension);
}

void SubmitNewItem(AppState& state, app::Tab& pane, ops::OpRequest request) {
    uint64_t sequence = 0;
    SubmitFileOperation(state, std::move(request), &sequence);
    // The new item is selected once the listing after the operation shows it.
    pane.pending_selections.Add(sequence, pane.path, pane.view_serial);
}

}  // namespace

std::wstring UniqueNewItemName(const std::wstring& folder, const std::wstring& base, const std::wstring& extension) {
    return FirstFreeNewItemName(
        [&folder](const std::wstring& name) {
            return GetFileAttributesW(JoinNewItemPath(folder, name).c_str()) != INVALID_FILE_ATTRIBUTES;
        },
        base, extension);
}

void CreateNewItem(AppState& state, bool folder) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !ShowsFolderForNewItems(*pane)) return;
    const int32_t kind = folder ? 0 : 1;
    if (state.settings.toolbar_last_new != kind) {
        state.settings.toolbar_last_new = kind;
        if (!state.testInstance) app::SaveAppSettings(state.settings);
    }
    const std::wstring name = folder ? FreeNameInPane(*pane, ui::LocalizedString(1099), std::wstring())
                                     : FreeNameInPane(*pane, ui::LocalizedString(1226), L".txt");
    ops::OpRequest request;
    request.type = folder ? ops::OpType::NewFolder : ops::OpType::NewTextDocument;
    request.sources.push_back(JoinNewItemPath(pane->path, name));
    SubmitNewItem(state, *pane, std::move(request));
}

void CreateTemplateFile(AppState& state, const std::wstring& name, const std::wstring& extension,
                        const std::wstring& template_file, const std::vector<uint8_t>& data) {
    app::Tab* pane = state.activePane;
    if (pane == nullptr || !ShowsFolderForNewItems(*pane)) return;
    ops::OpRequest request;
    request.type = ops::OpType::NewTextDocument;
    request.sources.push_back(JoinNewItemPath(pane->path, FreeNameInPane(*pane, name, extension)));
    request.templatePath = template_file;
    request.content = data;
    SubmitNewItem(state, *pane, std::move(request));
}

void NewMarkdownDocument(AppState& state) {
    const std::wstring base = FillText(ui::LocalizedString(kNewItemFormat), {ui::LocalizedString(kMarkdownDocument)}, 0);
    CreateTemplateFile(state, base, L".md", std::wstring(), {});
}

}  // namespace quorl
