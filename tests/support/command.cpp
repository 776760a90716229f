#include "tests/support/command.h"

#include <sys/wait.h>

namespace zv::test {

CommandTest::Outcome CommandTest::Run(const std::string& arguments, const std::string& prefix) {
    const std::string line = "cd '" + TempPath("") + "' && " + prefix + "'" ZV_COMMAND_PATH "' " + arguments +
                             " >.output 2>.errors";
    const int status = std::system(line.c_str());
    const auto take = [&](const char* name) {
        std::string text(TextOf(Get(name)));
        std::filesystem::remove(TempPath(name));
        return text;
    };
    return {WEXITSTATUS(status), take(".output"), take(".errors")};
}

std::vector<std::string> CommandTest::Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(TempPath("")))
        names.push_back(entry.path().filename());
    std::ranges::sort(names);
    return names;
}

}  // namespace zv::test
