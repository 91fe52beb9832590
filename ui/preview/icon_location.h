#pragma once

// Where the shell reads an item's own icon from, for the items that name it themselves, so that an
// icon that lives on a server is never fetched just because a folder holding the item is shown.

#include <windows.h>

#include <string>

namespace quorl::ui {

// True when the shell, asked for the item's own icon, would read it from the network: a shortcut
// (".lnk") whose icon location is remote, or which has none and points at a remote target (the icon
// then comes from there); an Internet shortcut (".url") whose "IconFile" is remote; a folder marked
// read-only or system whose "desktop.ini" names a remote "IconResource" or "IconFile". Environment
// variables in a location are expanded first. `attributes` are the item's file attributes
// (INVALID_FILE_ATTRIBUTES when unknown). The item's own file is read, never the location it names.
// A shortcut is read through COM, which the calling thread has initialised.
bool IconComesFromNetwork(const std::wstring& path, DWORD attributes);

}  // namespace quorl::ui
