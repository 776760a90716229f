/*
 * Holds the process's single set of test controls and of live counts.
 */
#include "host/test_controls.h"

namespace zv {

TestControls& HostTestControls() {
    static constinit TestControls controls;
    return controls;
}

LiveCounts& HostLiveCounts() {
    static constinit LiveCounts counts;
    return counts;
}

}  // namespace zv
