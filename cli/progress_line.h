#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "frame/host/codec.h"

namespace zv::cli {

// Shows the components' progress on one line of a terminal, once the work has lasted a while: the stage, how
// far it has come where its codec tells, and the time so far, which moves on while a codec says nothing.
class ProgressLine {
public:
    // A part of the work, such as reading, whose components report through its hook.
    class Stage {
    public:
        Stage(ProgressLine& line, const char* name);
        Stage(const Stage&) = delete;
        Stage& operator=(const Stage&) = delete;

        // Null when the standard error is not a terminal.
        const ProgressHook* Hook() const { return hook_ ? &hook_ : nullptr; }

    private:
        static Result Report(ProgressMessage message, Fixed fraction, void* refCon);

        ProgressLine& line_;
        const char* name_;
        ProgressHook hook_;
    };

    ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;
    ~ProgressLine();

private:
    void Show(std::unique_lock<std::mutex>& lock);
    void Tick();

    bool isTerminal_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool isStopping_ = false;
    bool isShown_ = false;
    const char* stage_ = nullptr;
    std::optional<int> percent_;  // of the stage, when its codec tells
    std::thread ticker_;
};

}  // namespace zv::cli
