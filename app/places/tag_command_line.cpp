/*
 * Turns a tag switch of the command line into a TagBatch and marks a process that was started for
 * tags alone. Each batch gets its own id here, by which TagBatchStore::Add can tell a second
 * delivery from a new request.
 */
#include "app/places/tag_command_line.h"

#include <objbase.h>

namespace quorl::app {

namespace {

// How long a process COM started for the tag verb waits for its first call.
constexpr uint64_t kTagOnlyFirstCallMs = 30000;

// A line break inside a field would shift the lines of the batch text.
bool HasLineBreak(const std::wstring& text) { return text.find_first_of(L"\r\n") != std::wstring::npos; }

}  // namespace

bool IsTagSwitch(const std::wstring& argument) {
    return argument == L"--tag" || argument == L"--tag-add" || argument == L"--tag-remove";
}

std::optional<TagBatch> HandleTagCommandLine(const std::vector<std::wstring>& arguments) {
    // Begins behind the program name; the bound guarantees that both operands exist.
    for (size_t i = 1; i + 2 < arguments.size(); ++i) {
        if (!IsTagSwitch(arguments[i])) continue;
        TagBatch batch;
        batch.tag = arguments[i + 1];
        batch.path = arguments[i + 2];
        batch.remove = arguments[i] == L"--tag-remove" ? 1 : 0;
        if (batch.tag.empty() || batch.path.empty() || HasLineBreak(batch.tag) || HasLineBreak(batch.path)) {
            // An unusable first switch ends the search; later switches are not tried.
            return std::nullopt;
        }
        GUID id{};
        wchar_t text[39] = {};
        // A braced GUID has 38 characters, 39 with its NUL.
        if (FAILED(CoCreateGuid(&id)) || StringFromGUID2(id, text, 39) != 39) return std::nullopt;
        batch.batch_id = text;
        return batch;
    }
    return std::nullopt;
}

void EnterTagOnlyRun() { EnterTagOnlyRun(GetTickCount64()); }

void EnterTagOnlyRun(uint64_t now) {
    ShellTagRunState& run = GetShellTagRunState();
    run.tag_only = true;
    run.exit_deadline = now + kTagOnlyFirstCallMs;
}

bool IsTagOnlyRun() { return GetShellTagRunState().tag_only; }

}  // namespace quorl::app
