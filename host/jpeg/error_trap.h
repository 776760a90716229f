#pragma once

#include <csetjmp>
#include <cstdio>

// jerror.h needs jpeglib.h, which needs <cstdio>.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "frame/host/result.h"

namespace zv::host {

// Turns libjpeg's errors, which must not return to it, into results. It shows no messages.
class JPEGErrorTrap : public jpeg_error_mgr {
public:
    // `failure` is the result of an error that has no better one.
    explicit JPEGErrorTrap(Result failure) : jpeg_error_mgr(), failure_(failure) {
        jpeg_std_error(this);
        emit_message = [](j_common_ptr, int) {};
        error_exit = [](j_common_ptr state) {
            auto& trap = *static_cast<JPEGErrorTrap*>(state->err);
            trap.Raise(trap.msg_code == JERR_OUT_OF_MEMORY ? kOutOfMemory : trap.failure_);
        };
    }

    // Runs calls into libjpeg. An error jumps out of `work`, which therefore owns nothing with a destructor.
    template <class Work>
    Result Run(Work work) {
        if (setjmp(jump_) != 0) return raised_;
        return work();
    }

    // For libjpeg's callbacks.
    [[noreturn]] void Raise(Result result) {
        raised_ = result;
        std::longjmp(jump_, 1);
    }

private:
    Result failure_;
    Result raised_ = kOk;
    std::jmp_buf jump_{};
};

}  // namespace zv::host
