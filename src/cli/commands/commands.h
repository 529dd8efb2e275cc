// The subcommands of the usipost command. Each takes the arguments after its name and returns
// the process exit status: 0 success, 1 the work failed, 2 bad arguments or input. Each has its
// command line spec beside it, a row of the command table (command_table.cpp).
#pragma once

#include "cli/options/command_line.h"

namespace usipost::cli {

int RunExportCommand(int argc, char** argv);
int RunToolsCommand(int argc, char** argv);
int RunDecodeCommand(int argc, char** argv);
int RunPlotCommand(int argc, char** argv);
int RunViewCommand(int argc, char** argv);
int RunCheckCommand(int argc, char** argv);
int RunKeysCommand(int argc, char** argv);
int RunCodesCommand(int argc, char** argv);
int RunMessagesCommand(int argc, char** argv);
int RunImportCommand(int argc, char** argv);
int RunHelpCommand(int argc, char** argv);

extern const CommandSpec kExportCommand;
extern const CommandSpec kImportCommand;
extern const CommandSpec kToolsCommand;
extern const CommandSpec kDecodeCommand;
extern const CommandSpec kPlotCommand;
extern const CommandSpec kViewCommand;
extern const CommandSpec kCheckCommand;
extern const CommandSpec kKeysCommand;
extern const CommandSpec kCodesCommand;
extern const CommandSpec kMessagesCommand;
extern const CommandSpec kHelpCommand;

}  // namespace usipost::cli
