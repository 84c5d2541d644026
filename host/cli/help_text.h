// What the host says of itself: the usage lines, the options' help and the
// whole of --help, each made from the command, option, mode and format
// tables, wrapped to fit an 80-column console.
#ifndef QUARVELTON_HOST_CLI_HELP_TEXT_H
#define QUARVELTON_HOST_CLI_HELP_TEXT_H

#include <stddef.h>

#include <string>

// The width the help and the usage keep to: they fit an 80-column console.
constexpr size_t kHelpWidth = 79;

// `text`'s words in lines of at most `width` characters, each after the
// first begun with `indent`, each ended with a line end.
std::wstring Wrapped(const std::wstring& text, size_t width, const std::wstring& indent);

// "usage: quarvelton-host run IN OUT [--mode MODE] ..." for every form.
std::wstring UsageText();

// The options of the table with their help, "--jobs N       decodes ...".
std::wstring OptionHelp();

// All of --help: the usage, the commands, the modes, the options, the formats.
std::wstring HelpText();

// A refused command line's one line: "ERROR; see quarvelton-host --help".
std::wstring Refusal(const std::wstring& error);

// "quarvelton-host 1.2.0": what --version prints.
std::wstring VersionText();

#endif
