#pragma once

// The routines of the catalog's two save threads; the catalog starts them on its first save.

namespace quorl::app {

class PlacesCatalog;

// Writes the places snapshots handed over by PostPlacesSnapshot until the catalog stops it; a
// snapshot overtaken by a newer change is dropped unwritten.
void PlacesSaveThread(PlacesCatalog& catalog);
// Writes the pending tags, trying a failed generation again after 250 and then 500 ms, until the
// catalog stops it; when stopped it makes one last attempt at tags still pending.
void TagsSaveThread(PlacesCatalog& catalog);

}  // namespace quorl::app
