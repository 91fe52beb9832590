/*
 * Keeps the catalog's network places and workspaces in two vectors and looks entries up by path,
 * with CatalogPath applied to both sides of the comparison. Adding or removing an entry ends in
 * SavePlaces, while probe results, layout updates and visit counts change memory and leave the
 * saving to a later call. active_workspace is an index into workspaces, so code that erases an
 * entry has to keep it in step.
 */
#include "app/places/places_catalog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "fs/path_forms.h"

namespace quorl::app {

namespace {

// The view a pane without a saved one shows: details.
constexpr uint8_t kDetailsViewMode = 5;

// Pads a short list so that a pane has a view at its own index: one saved view for three panes
// gives {view, 5, 5}. A longer list is not cut.
std::vector<uint8_t> ViewsForPanes(const std::vector<uint8_t>& views, size_t panes) {
    std::vector<uint8_t> filled = views;
    if (filled.size() < panes) filled.resize(panes, kDetailsViewMode);
    return filled;
}

bool ValidIndex(int32_t index, size_t count) { return index >= 0 && static_cast<size_t>(index) < count; }

}  // namespace

std::wstring DefaultPlaceName(const std::wstring& path) {
    std::wstring text = path;
    if (text.starts_with(L"\\\\?\\UNC\\")) {
        text.replace(0, 8, L"\\\\");
    } else if (text.starts_with(L"\\\\?\\")) {
        text.erase(0, 4);
    }
    while (text.size() >= 2 && text.back() == L'\\') text.pop_back();
    if (text.empty()) return L"Workspace";
    const size_t separator = text.find_last_of(L"\\/");
    if (separator != std::wstring::npos && separator + 1 < text.size()) return text.substr(separator + 1);
    return text;
}

int32_t PlacesCatalog::FindNetworkPlace(const std::wstring& path) const {
    const std::wstring wanted = CatalogPath(path);
    for (size_t i = 0; i < network_places.size(); ++i) {
        // The stored spelling is normalised again here, so an entry matches even if it was not
        // stored in CatalogPath form.
        if (CatalogPath(network_places[i].unc) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t PlacesCatalog::AddNetworkPlace(const std::wstring& path, const std::wstring& name) {
    const std::wstring stored = CatalogPath(path);
    // A path that names nothing would only ever show as an empty row.
    if (stored.empty()) return -1;
    // Adding a known path is harmless: its index comes back, the given name is ignored and nothing
    // is saved.
    const int32_t known = FindNetworkPlace(stored);
    if (known >= 0) return known;
    NetworkPlace place;
    place.name = name.empty() ? DefaultPlaceName(stored) : name;
    place.unc = stored;
    network_places.push_back(std::move(place));
    SavePlaces();
    return static_cast<int32_t>(network_places.size() - 1);
}

bool PlacesCatalog::RemoveNetworkPlace(const std::wstring& path) {
    const int32_t index = FindNetworkPlace(path);
    if (index < 0) return false;
    network_places.erase(network_places.begin() + index);
    SavePlaces();
    return true;
}

// Does not save. A result for a place that has since been removed finds no entry and is dropped.
void PlacesCatalog::SetNetworkPlaceStatus(const std::wstring& path, uint32_t probe_state, uint32_t probe_time) {
    const int32_t index = FindNetworkPlace(path);
    if (index < 0) return;
    NetworkPlace& place = network_places[static_cast<size_t>(index)];
    place.probe_state = probe_state;
    place.probe_time = probe_time;
}

int32_t PlacesCatalog::FindWorkspace(const std::wstring& root) const {
    const std::wstring wanted = CatalogPath(root);
    for (size_t i = 0; i < workspaces.size(); ++i) {
        if (CatalogPath(workspaces[i].root) == wanted) return static_cast<int32_t>(i);
    }
    return -1;
}

// Creates the workspace or updates the one with the same root, then makes it active. An update
// leaves the frequent folders alone, and an empty name keeps the present one.
int32_t PlacesCatalog::SaveWorkspace(const std::wstring& root, const std::wstring& name, int32_t layout,
                                     const std::vector<std::wstring>& panes, const std::vector<uint8_t>& views) {
    const std::wstring stored = CatalogPath(root);
    // A workspace is known by its root; one without could never be found again.
    if (stored.empty()) return -1;
    int32_t index = FindWorkspace(stored);
    if (index < 0) {
        Workspace workspace;
        workspace.name = name.empty() ? DefaultPlaceName(stored) : name;
        workspace.root = stored;
        workspaces.push_back(std::move(workspace));
        index = static_cast<int32_t>(workspaces.size() - 1);
    } else if (!name.empty()) {
        workspaces[static_cast<size_t>(index)].name = name;
    }
    // The reference is taken after the push_back above, which may move the vector's elements.
    Workspace& saved = workspaces[static_cast<size_t>(index)];
    saved.layout = layout;
    saved.panes = panes;
    saved.views = ViewsForPanes(views, panes.size());
    active_workspace = index;
    SavePlaces();
    return index;
}

bool PlacesCatalog::RemoveWorkspace(const std::wstring& root) {
    const int32_t index = FindWorkspace(root);
    return index >= 0 && RemoveWorkspaceAt(index);
}

bool PlacesCatalog::RemoveWorkspaceAt(int32_t index) {
    if (!ValidIndex(index, workspaces.size())) return false;
    workspaces.erase(workspaces.begin() + index);
    // Entries behind the erased one move down by one. With 3 active, removing 1 makes it 2,
    // removing 3 leaves none active (-1), and removing 4 changes nothing.
    if (active_workspace == index) {
        active_workspace = -1;
    } else if (active_workspace > index) {
        --active_workspace;
    }
    SavePlaces();
    return true;
}

// Unlike SaveWorkspace, this neither saves nor changes the active workspace.
void PlacesCatalog::UpdateWorkspaceLayout(int32_t index, int32_t layout, const std::vector<std::wstring>& panes,
                                          const std::vector<uint8_t>& views) {
    if (!ValidIndex(index, workspaces.size())) return;
    Workspace& workspace = workspaces[static_cast<size_t>(index)];
    workspace.layout = layout;
    workspace.panes = panes;
    workspace.views = ViewsForPanes(views, panes.size());
}

// Takes paths from the front of the list, where CountWorkspaceVisit places higher counts; an
// invalid index gives an empty list.
std::vector<std::wstring> PlacesCatalog::WorkspaceFrequentPaths(int32_t index, size_t count) const {
    std::vector<std::wstring> paths;
    if (!ValidIndex(index, workspaces.size())) return paths;
    for (const FrequentFolder& folder : workspaces[static_cast<size_t>(index)].frequent_folders) {
        if (paths.size() >= count) break;
        paths.push_back(folder.path);
    }
    return paths;
}

void PlacesCatalog::CountWorkspaceVisit(const std::wstring& path) {
    const std::wstring folder = CatalogPath(path);
    if (folder.empty() || fs::IsVirtualPath(folder)) return;
    // There is no break on a match: with nested roots, a visit counts for each workspace that
    // contains the folder.
    for (Workspace& workspace : workspaces) {
        const std::wstring root = CatalogPath(workspace.root);
        // The size test leaves out the root itself and also keeps the folder[root.size()] below
        // within the string.
        if (root.empty() || root.size() >= folder.size() || folder.compare(0, root.size(), root) != 0) continue;
        if (folder[root.size()] != L'\\' && root.back() != L'\\') continue;
        std::vector<FrequentFolder>& folders = workspace.frequent_folders;
        auto counted = std::find_if(folders.begin(), folders.end(),
                                    [&folder](const FrequentFolder& f) { return f.path == folder; });
        if (counted != folders.end()) {
            ++counted->count;
        } else {
            folders.push_back(FrequentFolder{folder, 1});
            // push_back may reallocate, so the iterator from the search is replaced.
            counted = folders.end() - 1;
        }
        // The folder just counted goes before the others of its count: in a full list a folder
        // visited for the first time then takes the place of the least visited one instead of
        // falling off again at once.
        const auto place = std::find_if(folders.begin(), counted,
                                        [&counted](const FrequentFolder& f) { return f.count <= counted->count; });
        // Moves the counted folder forward and shifts those between back by one. With counts 5, 3,
        // 3, 2, a visit to the last makes it 3 and puts it second, right after the 5.
        std::rotate(place, counted, counted + 1);
        if (folders.size() > Workspace::kFrequentFolderLimit) folders.resize(Workspace::kFrequentFolderLimit);
    }
}

}  // namespace quorl::app
