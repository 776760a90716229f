/*
 * Runs the command through the shell in the test's folder and collects its exit status, output and
 * errors. Both ways of running share one function, which sends the errors to a file or to a
 * terminal.
 */
#include "tests/support/command.h"

#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zv::test {

CommandTest::Outcome CommandTest::Run(const std::string& arguments, const std::string& prefix) {
    return RunWithErrorsTo(arguments, prefix, ".errors");
}

CommandTest::Outcome CommandTest::RunOnTerminal(const std::string& arguments) {
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        throw std::runtime_error("no terminal");
    const std::string name = ptsname(terminal);
    // Held open until the command is done, so that reading waits for it rather than failing at once.
    const int side = open(name.c_str(), O_RDWR | O_NOCTTY);
    std::string shown;
    // Reads while the command runs, because a terminal holds little unread text and a command with
    // much to say would block.
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t count = 0; (count = read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, count);
    });
    Outcome outcome = RunWithErrorsTo(arguments, "", name);
    // Closing our side lets the reader's last read end, so this has to come before the join, which
    // would otherwise wait for ever.
    close(side);
    reader.join();
    close(terminal);
    outcome.errors = shown;
    return outcome;
}

CommandTest::Outcome CommandTest::RunWithErrorsTo(const std::string& arguments, const std::string& prefix,
                                                  const std::string& errors) {
    const std::string line = "cd '" + TempPath("") + "' && " + prefix + "'" ZV_COMMAND_PATH "' " + arguments +
                             " >.output 2>'" + errors + "'";
    const int status = std::system(line.c_str());
    const auto take = [&](const char* name) {
        std::string text(TextOf(Get(name)));
        // Removed once copied, so that Files lists only what the test and the command left.
        std::filesystem::remove(TempPath(name));
        return text;
    };
    return {WEXITSTATUS(status), take(".output"), errors == ".errors" ? take(".errors") : ""};
}

std::vector<std::string> CommandTest::Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TempPath("")))
        names.push_back(entry.path().filename());
    // The directory is iterated in no particular order.
    std::ranges::sort(names);
    return names;
}

}  // namespace zv::test
