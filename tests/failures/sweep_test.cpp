// Each component's main job, with the n-th allocation of the host failing, then the n-th read and the n-th
// write of a data handler, for every n until the job needs no more. Each run ends with an error or with what
// the job makes when nothing fails, and leaves nothing of the host's behind.
#include "tests/failures/jobs.h"

namespace zv::test {
namespace {

// No job here needs more operations of one kind; one that does has grown, and would make the sweep slow.
constexpr uint64_t kMostOperations = 20000;

struct Control {
    const char* name;
    FailureCountdown TestControls::*countdown;
};

class Sweep : public testing::TestWithParam<JobRow> {
protected:
    Sweep() { LoadLibrary(); }
};

TEST_P(Sweep, EveryFailureEndsCleanly) {
    const Job job = GetParam().prepare();
    Data wanted;
    ASSERT_OK(job(&wanted));
    // Once more, so that what the component builds once for all its instances is there before counting.
    ASSERT_OK(job(&wanted));

    for (const Control control :
         {Control{"allocation", &TestControls::failedAllocation}, Control{"read", &TestControls::failedRead},
          Control{"write", &TestControls::failedWrite}}) {
        FailureCountdown& countdown = HostTestControls().*control.countdown;
        for (uint64_t n = 1;; ++n) {
            ASSERT_LT(n, kMostOperations) << control.name;
            SCOPED_TRACE(testing::Message() << "failing " << control.name << " " << n);
            const LiveSnapshot before;
            countdown.Arm(n);
            Data made;
            const Result result = job(&made);
            const bool struck = !countdown.IsArmed();
            ResetTestControls();
            ASSERT_EQ(LiveSnapshot(), before);
            if (result == kOk) {
                ASSERT_EQ(made, wanted);
            }
            if (!struck) {
                ASSERT_OK(result);
                break;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, Sweep, testing::ValuesIn(JobRows()), TestNameOf);

}  // namespace
}  // namespace zv::test
