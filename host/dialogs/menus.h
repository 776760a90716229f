// Menus that the host makes for dialogs of its own.
#pragma once

#include <span>
#include <string>

#include "frame/host/dialogs.h"

namespace zv::host {

Result NewMenu(std::span<const std::string> entries, Menu* out);

// A dialog of those items, in the form of a 'DLOG' resource.
Result NewDialogFromItems(Bytes items, Dialog* out);

}  // namespace zv::host
