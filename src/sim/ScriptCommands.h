#pragma once

#include <string_view>
#include <vector>

namespace varnel::sim {

// Where in a script a command may come.
enum class Phase { beforeStart, any, afterStart };

struct CommandName {
    std::string_view name;
    Phase when;
};

// Every command the script runner knows, read from the table it dispatches by.
std::vector<CommandName> scriptCommands();

} // namespace varnel::sim
