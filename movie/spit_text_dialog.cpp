// The exporter's settings dialog.
#include "movie/spit_text.h"

namespace zv::movie {

Result SpitTextSettingsDialog(SpitText&, Movie, Track, TimeValue, TimeValue, bool& cancelled) {
    cancelled = false;
    return kOk;
}

}  // namespace zv::movie
