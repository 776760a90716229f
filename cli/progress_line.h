#pragma once

#include <chrono>

#include "frame/host/codec.h"

namespace zv::cli {

// Shows a component's progress on one line of a terminal, once the work has lasted a while.
class ProgressLine {
public:
    explicit ProgressLine(const char* activity);
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine() { Clear(); }

    // Null when the standard error is not a terminal.
    const ProgressHook* Hook() const { return hook_ ? &hook_ : nullptr; }

private:
    static Result Report(ProgressMessage message, Fixed fraction, void* refCon);
    void Clear();

    const char* activity_;
    ProgressHook hook_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    int shownPercent_ = -1;
};

}  // namespace zv::cli
