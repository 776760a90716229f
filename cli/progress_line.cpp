#include "cli/progress_line.h"

#include <cstdio>

#include <unistd.h>

namespace zv::cli {

ProgressLine::ProgressLine(const char* activity) : activity_(activity) {
    if (isatty(STDERR_FILENO)) hook_ = {Report, this};
}

Result ProgressLine::Report(ProgressMessage message, Fixed fraction, void* refCon) {
    constexpr std::chrono::milliseconds kQuietTime{300};
    auto& self = *static_cast<ProgressLine*>(refCon);
    const int percent = std::clamp(fraction, 0, kFixedOne) * 100 / kFixedOne;
    if (message == ProgressMessage::kEnd) {
        self.Clear();
    } else if (percent != self.shownPercent_ && std::chrono::steady_clock::now() - self.start_ > kQuietTime) {
        std::fprintf(stderr, "\r%s: %3d%%", self.activity_, percent);
        self.shownPercent_ = percent;
    }
    return kOk;
}

void ProgressLine::Clear() {
    if (std::exchange(shownPercent_, -1) >= 0) std::fputs("\r\033[K", stderr);
}

}  // namespace zv::cli
