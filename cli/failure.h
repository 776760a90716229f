// How the command fails. These exceptions never pass through a component.
#pragma once

#include <stdexcept>
#include <string>

#include "frame/host/result.h"

namespace zv::cli {

// Exit status 1.
struct WorkFailed : std::runtime_error {
    using runtime_error::runtime_error;
};

// Exit status 2.
struct WrongUsage : std::runtime_error {
    using runtime_error::runtime_error;
};

// Throws WorkFailed with one line: the file that `subject` names, the reason in words, and the code.
[[noreturn]] void Fail(const std::string& subject, const std::string& reason, Result code);

// Fails, with the usual words for its code, unless the result is kOk.
void Check(Result result, const std::string& subject);

// Says on the standard error, as a warning about the file that `subject` names.
void Warn(const std::string& subject, const std::string& words);

// Says on the standard error that `what` was left out, if it was.
void CheckOrWarn(Result result, const std::string& subject, const std::string& what);

}  // namespace zv::cli
