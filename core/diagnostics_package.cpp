// The main program's "Export diagnostics" command: one folder with the user's export, optionally
// the index host's, a short feedback summary and the archive of all of it.

#include <windows.h>

#include "common/path_text.h"
#include "common/data_folder.h"
#include "common/unique_handle.h"
#include "core/diag_path.h"
#include "core/diag_zip.h"
#include "core/diagnostics_export.h"

#include <string>

namespace quorl {

namespace {

using common::UniqueFile;
using common::UniqueFind;
using diag::JoinPath;
using diag::detail::LocalizedPair;

// When an exception ends the command, this pair replaces any error text set earlier. Files already
// written stay where they are.
constexpr wchar_t kIncompleteChinese[] = L"诊断包未完整生成，已导出的文件仍保留在所选文件夹。";
constexpr wchar_t kIncompleteEnglish[] =
    L"The diagnostic package is incomplete. Exported files remain in the selected folder.";
constexpr wchar_t kChooseEmptyChinese[] = L"请选择空文件夹保存诊断包。";
constexpr wchar_t kChooseEmptyEnglish[] = L"Choose an empty folder for the diagnostics package.";
// Needed although the folder has just been found empty, because a User entry can still appear
// between that check and the creation of the destination.
constexpr wchar_t kUserExistsChinese[] = L"所选文件夹中已有 User 文件夹，诊断包未导出。请选择空文件夹后重试。";
constexpr wchar_t kUserExistsEnglish[] =
    L"The chosen folder already contains a User folder, so the diagnostics package was not exported. Choose an "
    L"empty folder and try again.";
constexpr wchar_t kSummaryFailedText[] = L"Could not write feedback summary.";

// A query of the chosen folder failed for a reason other than the folder's absence. It ends the
// command like every other unexpected failure.
struct FolderQueryFailed {};

// With these codes the path names no usable folder, so the user is simply asked to choose another
// one. Any other code, such as ERROR_ACCESS_DENIED, does not prove absence and makes the caller
// throw FolderQueryFailed.
bool IsAbsent(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME ||
           error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH || error == ERROR_BAD_PATHNAME;
}

// An existing, empty directory that is not itself a junction or a link.
bool IsEmptyPlainFolder(const std::wstring& folder) {
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (IsAbsent(GetLastError())) return false;
        throw FolderQueryFailed{};
    }
    // GetFileAttributesW describes a link itself and not its target, so a junction that leads to
    // an empty folder is refused here as well.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    WIN32_FIND_DATAW data;
    UniqueFind find(FindFirstFileW(JoinPath(folder, L"*").c_str(), &data));
    if (!find) {
        // The root of a drive has no "." and ".." entries, so an empty root matches nothing at
        // all. An empty ordinary folder yields those two and is decided in the loop below.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        throw FolderQueryFailed{};
    }
    for (;;) {
        const std::wstring_view name = data.cFileName;
        // The first real name settles the answer: ".", "..", "a.txt" gives false at the third
        // entry. Only ERROR_NO_MORE_FILES proves that the listing was complete, so any other error
        // must not pass for an empty folder.
        if (name != L"." && name != L"..") return false;
        if (!FindNextFileW(find.Get(), &data)) {
            if (GetLastError() == ERROR_NO_MORE_FILES) return true;
            throw FolderQueryFailed{};
        }
    }
}

// Creates the folder; false when it already exists. Any other failure ends the command.
bool CreateNewFolder(const std::wstring& path) {
    // Creating first and reading the error afterwards leaves no gap between a check and the
    // creation, so true means that this very call made the folder.
    if (CreateDirectoryW(path.c_str(), nullptr)) return true;
    if (GetLastError() == ERROR_ALREADY_EXISTS) return false;
    throw FolderQueryFailed{};
}

std::string FeedbackSummary(bool user_ok, bool include_index_service, bool index_ok, bool include_dumps) {
    std::string text = "Quorl diagnostic feedback package\r\n\r\nUser logs: ";
    text += user_ok ? "exported" : "partial or unavailable";
    text += "\r\nIndex service logs: ";
    // index_ok has a meaning only when the index logs were requested. Its false value covers an
    // existing IndexService entry, an unset host function and a failed run alike, hence the broad
    // wording.
    text += !include_index_service ? "not requested"
                                   : (index_ok ? "exported" : "unavailable or administrator permission declined");
    text += "\r\nCrash dumps: ";
    text += include_dumps ? "explicitly included; may contain private information" : "excluded";
    text += "\r\n\r\nSend Quorl-diagnostics.zip after reviewing it.\r\n"
            "User/summary.txt and User/support-report.json describe recent failures, binaries and missing evidence.\r\n";
    text += "An exported file set does not guarantee every process or event was captured.\r\n";
    return text;
}

bool WriteFeedbackSummary(const std::wstring& path, const std::string& text) {
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // A write that stores fewer bytes than the text holds counts as a failure too, so a truncated
    // summary is never reported as written.
    DWORD written = 0;
    // Nothing is buffered, so a written text is a stored text: closing has nothing left to fail.
    return WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

}  // namespace

// Leaves after_folder_check unset, so the normal command runs nothing between the folder check and
// the export.
PackageEnvironment DefaultPackageEnvironment(const IndexHostExport& index_host) {
    PackageEnvironment environment;
    environment.source_root = app::GetUserDataDirectory();
    environment.program_folder = ExecutableFolder();
    environment.index_config_path = index_host.config_path;
    environment.run_index_host = index_host.run;
    return environment;
}

// Runs in a fixed order: folder check, user export, optional index host export, summary, archive.
// A failed user or index export does not stop it but is recorded in the summary; a failed folder
// check, summary or archive makes the result false.
bool ExportDiagnosticsPackageWith(const std::wstring& folder, bool include_index_service, bool include_dumps,
                                  std::wstring& error_text, const PackageEnvironment& environment) {
    error_text.clear();
    try {
        if (!IsEmptyPlainFolder(folder)) {
            error_text = LocalizedPair(kChooseEmptyChinese, kChooseEmptyEnglish);
            return false;
        }
        if (environment.after_folder_check) environment.after_folder_check(folder);

        diag::ExportOptions options;
        options.source_root = environment.source_root;
        options.destination = JoinPath(folder, L"User");
        options.include_dumps = include_dumps;
        options.collect_system_info = true;
        options.program_folder = environment.program_folder;
        // The report receives this path even when the index service export was not requested.
        options.index_config_path = environment.index_config_path;
        // ExportOptions demands a destination that exists and is empty, which a folder created at
        // this moment fulfils.
        if (!CreateNewFolder(options.destination)) {
            error_text = LocalizedPair(kUserExistsChinese, kUserExistsEnglish);
            return false;
        }
        const bool user_ok = diag::ExportDiagnostics(options, &error_text);

        bool index_ok = false;
        if (include_index_service) {
            const std::wstring index_folder = JoinPath(folder, L"IndexService");
            // The host runs only into a folder that was newly made here. If the name is taken or
            // no function is set, index_ok stays false and the package goes on without the host's
            // files.
            if (CreateNewFolder(index_folder) && environment.run_index_host) {
                index_ok = environment.run_index_host(index_folder, include_dumps);
            }
        }

        // Written after both exports because it states their results, and before the archive so
        // that the summary is already in the folder when that is zipped.
        if (!WriteFeedbackSummary(JoinPath(folder, L"feedback-summary.txt"),
                                  FeedbackSummary(user_ok, include_index_service, index_ok, include_dumps))) {
            error_text = kSummaryFailedText;
            return false;
        }
        const bool zip_ok = diag::ZipDiagnosticsFolder(folder, JoinPath(folder, L"Quorl-diagnostics.zip"), &error_text);
        // A partial user export may have left its message in error_text. If the archive then
        // succeeds, the command returns true with an empty text, and the summary alone tells of
        // the missing part.
        if (zip_ok) error_text.clear();
        return zip_ok;
    } catch (...) {
        error_text = LocalizedPair(kIncompleteChinese, kIncompleteEnglish);
        return false;
    }
}

bool ExportDiagnosticsPackage(const std::wstring& folder, bool include_index_service, bool include_dumps,
                              std::wstring& error_text, const IndexHostExport& index_host) {
    PackageEnvironment environment;
    // The environment is built before the other function's try block is entered, so an exception
    // from the folder lookups needs its own handler with the same message.
    try {
        environment = DefaultPackageEnvironment(index_host);
    } catch (...) {
        error_text = LocalizedPair(kIncompleteChinese, kIncompleteEnglish);
        return false;
    }
    return ExportDiagnosticsPackageWith(folder, include_index_service, include_dumps, error_text, environment);
}

}  // namespace quorl
