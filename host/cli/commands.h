// The host's three commands, each from a checked command line to an exit
// status: run (filter files with the module), options (its dialog), title.
#ifndef QUARVELTON_HOST_CLI_COMMANDS_H
#define QUARVELTON_HOST_CLI_COMMANDS_H

#include "host/cli/command_line.h"

int RunCommand(const CommandLine& line);
int OptionsCommand(const CommandLine& line);
int TitleCommand(const CommandLine& line);

#endif
