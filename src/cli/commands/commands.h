// The subcommands of the usipost command. Each takes the arguments after its name and returns
// the process exit status: 0 success, 1 the work failed, 2 bad arguments or input.
#pragma once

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

}  // namespace usipost::cli
