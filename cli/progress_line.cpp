/*
 * Draws one status line on the terminal from two sides: the hooks of the stages, called by the
 * components, and a ticker thread that keeps the time moving. Both hold the mutex while they touch
 * the stage, the percentage and the flags.
 */
#include "cli/progress_line.h"

#include <cstdio>

#include <unistd.h>

namespace zv::cli {
namespace {

constexpr std::chrono::milliseconds kQuietTime{300};
constexpr std::chrono::milliseconds kTickTime{100};

}  // namespace

// The first stage is shown from the start, so that a component that reports nothing, as it reads a file
// for a while, still leaves the time moving on.
ProgressLine::Stage::Stage(ProgressLine& line, const char* name) : line_(line), name_(name) {
    if (!line.isTerminal_) return;
    hook_ = {Report, this};
    const std::scoped_lock lock(line.mutex_);
    if (!line.stage_) line.stage_ = name;
}

Result ProgressLine::Stage::Report(ProgressMessage message, Fixed fraction, void* refCon) {
    const auto& self = *static_cast<Stage*>(refCon);
    ProgressLine& line = self.line_;
    std::unique_lock lock(line.mutex_);
    // A new stage must not inherit the last one's percentage. The names are compared as pointers,
    // not as text.
    if (message == ProgressMessage::kBegin || line.stage_ != self.name_) line.percent_.reset();
    line.stage_ = self.name_;
    if (message == ProgressMessage::kUpdate) {
        // Half of kFixedOne gives 50; clamping first keeps the result within 0 to 100.
        line.percent_ = std::clamp(fraction, 0, kFixedOne) * 100 / kFixedOne;
    } else if (message == ProgressMessage::kEnd && line.percent_) {
        line.percent_ = 100;
    }
    line.Show(lock);
    return kOk;
}

ProgressLine::ProgressLine() : isTerminal_(isatty(STDERR_FILENO) != 0) {
    if (isTerminal_) ticker_ = std::thread([this] { Tick(); });
}

ProgressLine::~ProgressLine() {
    {
        // Setting the flag under the lock keeps the ticker from missing it between its test and
        // its wait.
        const std::scoped_lock lock(mutex_);
        isStopping_ = true;
    }
    stopped_.notify_one();
    // Joining before the line is erased ensures that the ticker draws nothing afterwards.
    if (ticker_.joinable()) ticker_.join();
    if (isShown_) std::fputs("\r\033[K", stderr);
}

void ProgressLine::Show(std::unique_lock<std::mutex>&) {
    const auto elapsed = std::chrono::steady_clock::now() - start_;
    if (!stage_ || elapsed < kQuietTime) return;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    if (percent_) {
        std::fprintf(stderr, "\r%s: %d%%, %.1f s\033[K", stage_, *percent_, seconds);
    } else {
        std::fprintf(stderr, "\r%s, %.1f s\033[K", stage_, seconds);
    }
    std::fflush(stderr);
    isShown_ = true;
}

void ProgressLine::Tick() {
    // The wait releases the mutex, which lets Report in between two ticks.
    std::unique_lock lock(mutex_);
    while (!stopped_.wait_for(lock, kTickTime, [this] { return isStopping_; })) Show(lock);
}

}  // namespace zv::cli
