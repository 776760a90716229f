#pragma once

#include "tests/support/fixture.h"

namespace zv::test {

// Runs zvimage in a folder of the test's own.
class CommandTest : public HostTest {
protected:
    struct Outcome {
        int status;
        std::string output;
        std::string errors;
    };

    // `arguments` go through the shell; `prefix` comes before the command, to run it as another user.
    Outcome Run(const std::string& arguments, const std::string& prefix = "");
    // With the standard error on a terminal, whose output the errors then are.
    Outcome RunOnTerminal(const std::string& arguments);

    void Put(const std::string& name, Bytes contents) { WriteFile(TempPath(name), contents); }
    Data Get(const std::string& name) { return ReadFile(TempPath(name)); }
    std::vector<std::string> Files();

private:
    Outcome RunWithErrorsTo(const std::string& arguments, const std::string& prefix,
                            const std::string& errors);
};

}  // namespace zv::test
