#pragma once

// The registry verbs and "Open with" programs of a file class, as the program's menus know them
// before the shell host answers: read from the class key itself, or from the machine-wide cache
// that the integration tool writes.

#include <string>
#include <unordered_map>
#include <vector>

namespace quorl::app {

struct ShellVerb {
    // The verb's key name ("open", "edit", "runas"), or the program's file name for an Open-with entry.
    std::wstring verb;
    // The menu text the class gives the verb; empty when it gives none.
    std::wstring text;
    // The verb's command line; empty when the verb has none of its own.
    std::wstring command;
    // The entry is a program of the class's Open-with list rather than a verb.
    bool openWith = false;

    bool operator==(const ShellVerb&) const = default;
};

// Verbs by context-menu key (".txt", ":folder", ...).
using ShellVerbMap = std::unordered_map<std::wstring, std::vector<ShellVerb>>;

// The verbs of a key from the classes view (the user's Software\Classes, then the machine's): the
// "shell" verbs of the key and of the class its default value names, then the programs of its
// "OpenWithList" and "OpenWithProgids"; verbs first, each group sorted by name ignoring case, each
// name once (the first met wins). Empty for an empty key and an unknown one; the program's own keys
// ":bg", ":folder" and ":drive" read "Directory\Background", "Directory" and "Drive", any other key
// beginning with ":" gives nothing. Reads the registry only, so any thread may call it.
std::vector<ShellVerb> EnumerateShellVerbs(const std::wstring& key);

// Reads the machine-wide verb cache into `out`. No build writes that cache yet, so there is none
// to read: false, and `out` is left empty.
bool ReadShellVerbCache(ShellVerbMap& out);

}  // namespace quorl::app
