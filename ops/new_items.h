#pragma once

// Making a new folder or a new document where a request names it.

#include <string>

#include "ops/op_request.h"

namespace quorl::ops {

// Creates the item the request's first source names: a folder for NewFolder; for NewTextDocument a
// copy of the template file (writable, dated now) or a file holding the request's content. Never
// over an existing item; a document that could not be written whole is removed again. False with
// the reason in `message` when nothing was made.
bool CreateNewItemInFolder(const OpRequest& request, std::wstring* message);

}  // namespace quorl::ops
