#pragma once

// What a text committed in the omnibar means before it is taken as a path: a terminal to open in
// the pane's folder, or one of the shell's own location forms ("shell:" folders, class ids and
// environment variables). Everything here runs on the UI thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorl {

// A terminal named by typed text: kind 0 none, 1 command prompt, 2 Windows PowerShell,
// 3 PowerShell 7, 4 Windows Terminal, with the words typed after its name.
struct TerminalCommand {
    int32_t kind = 0;
    std::wstring arguments;
};

// The result of interpreting typed text as a location. With `resolved` set, `text` is where to go:
// a path, the empty text for This PC, or "quorl:recycle". Without it, `text` is the cleaned input,
// which the caller does not use as a location; it completes what was typed as a path instead.
struct TypedLocation {
    bool resolved = false;
    std::wstring text;
};

// The terminal that the first word of the text names ("cmd", "powershell", "pwsh" or "wt", in any
// letter case, also with ".exe"); kind 0 when it names none.
TerminalCommand ParseTerminalCommand(std::wstring_view text);

// "cmd.exe", "powershell.exe", "pwsh.exe" or "wt.exe" for kinds 1 to 4; null for any other kind.
const wchar_t* TerminalProgramName(int32_t kind);

// Interprets environment variables and "shell:" names in typed text.
TypedLocation ResolveTypedLocation(std::wstring_view text);

// The file-system path of a shell parsing name (one that begins with "shell:"), or an empty text
// when the shell does not know the name or the item has no file-system path. Needs COM on the
// calling thread, as the UI thread has.
std::wstring ShellFolderPath(const std::wstring& name);

}  // namespace quorl
