// Output for the host: texts are in the system's code page (the module's
// title is code page 932). On a console they go through the wide-character
// API, so they show correctly whatever the console's own code page.
#ifndef QUARVELTON_HOST_CONSOLE_H
#define QUARVELTON_HOST_CONSOLE_H

#include <string>

// `codePage` is that of `text`: the system's by default; the module's own
// texts are code page 932.
void PrintOut(const std::string& text, unsigned codePage = 0 /* CP_ACP */);
void PrintError(const std::string& text);
bool ErrorIsConsole();

#endif
