#include "command.h"

namespace ab {

namespace {
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}
}  // namespace

bool register_command(const Command& cmd) {
    registry().push_back(cmd);
    return true;
}

const std::vector<Command>& commands() { return registry(); }

}  // namespace ab
