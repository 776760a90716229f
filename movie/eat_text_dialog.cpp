// The importer's settings dialog.
#include "movie/eat_text.h"

namespace zv::movie {

Result EatTextSettingsDialog(EatText&, const FileSpec*, Handle, bool& cancelled) {
    cancelled = false;
    return kOk;
}

}  // namespace zv::movie
