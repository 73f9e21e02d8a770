#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/ipc_dispatch.hpp"
#include "util/file_io.hpp"

namespace vl {
namespace {

// The command names the dashboard invokes, as its own list of commands spells them.
std::set<std::string> dashboard_commands() {
    auto source = read_file(std::string(VELMORA_FIXTURES) + "/../../ui/src/native/commands.ts");
    EXPECT_TRUE(source) << "ui/src/native/commands.ts";
    std::set<std::string> names;
    if (!source) return names;
    static const std::regex call(R"(invoke\s*(?:<[^(]*>)?\s*\(\s*'([^']+)')");
    for (std::sregex_iterator it(source->begin(), source->end(), call), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// The dashboard calls every command of the joined tables but one, and nothing
// else; no name is declared by two tables (the first would hide the second).
TEST(CommandList, TheDashboardsCommandsAreTheTablesCommands) {
    std::set<std::string> table;
    for (const IpcCommand& command : ipc_commands()) {
        EXPECT_TRUE(table.insert(std::string(command.name)).second) << "twice in the tables: " << command.name;
    }
    table.erase("set_android_orientation");  // the pads' platform calls it, not the dashboard
    EXPECT_EQ(dashboard_commands(), table);
}

}  // namespace
}  // namespace vl
