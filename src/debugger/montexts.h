// The monitor's command table and help texts.
#pragma once

#include <string_view>

namespace monitor {

enum CommandId {
    CMD_HELP = 1,
    CMD_GO,
    CMD_TRACE,
    CMD_STEP,
    CMD_STEP_ALL,
    CMD_BREAK,
    CMD_READ,
    CMD_WRITE,
    CMD_FILL,
    CMD_MOVE,
    CMD_SEARCH,
    CMD_OUT,
    CMD_LOADMEM,
    CMD_SAVEMEM,
    CMD_RESET,
    CMD_REG,
    CMD_DISASM,
    CMD_SYMBOLS,
};

struct CommandEntry {
    int id;
    const char* name;
    const char* description;  // what the command list shows
};

constexpr int kCommandCount = 23;
extern const CommandEntry kCommands[kCommandCount];

// Exact comparison, letter case included; null when no command has the name.
const CommandEntry* FindCommand(std::string_view name);
const char* DetailedHelp(int id);

}  // namespace monitor
