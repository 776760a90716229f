// Separate instances on separate threads at once make the same bytes as one instance alone: nothing that a
// component shares between its instances is written while another reads it.
#include <thread>

#include "tests/failures/jobs.h"

namespace zv::test {
namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 3;

class Threads : public testing::TestWithParam<JobRow> {
protected:
    Threads() { LoadLibrary(); }
};

TEST_P(Threads, MakeWhatOneThreadMakes) {
    std::vector<Job> jobs;
    jobs.reserve(kThreads);
    for (int i = 0; i < kThreads; ++i) jobs.push_back(GetParam().prepare());
    Data wanted;
    ASSERT_OK(jobs.front()(&wanted));

    const LiveSnapshot before;
    std::vector<std::vector<Data>> made(kThreads, std::vector<Data>(kRounds));
    std::vector<std::vector<Result>> results(kThreads, std::vector<Result>(kRounds, kOk));
    {
        std::vector<std::jthread> threads;
        threads.reserve(kThreads);
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&jobs, &made, &results, i] {
                for (int round = 0; round < kRounds; ++round) results[i][round] = jobs[i](&made[i][round]);
            });
        }
    }
    for (int i = 0; i < kThreads; ++i) {
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_OK(results[i][round]) << "thread " << i << ", round " << round;
            EXPECT_EQ(made[i][round], wanted) << "thread " << i << ", round " << round;
        }
    }
    EXPECT_EQ(LiveSnapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Threads, testing::ValuesIn(JobRows()), TestNameOf);

}  // namespace
}  // namespace zv::test
