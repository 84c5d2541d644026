// The inputs of a batch run as a user names them: files; patterns with * or
// ? in their last name, which the host expands itself (Windows shells do
// not), sorted as Explorer sorts; @LIST, a text file of one path a line
// (UTF-8 with or without its byte-order mark, or UTF-16 with one, as
// PowerShell writes), for scripts and for more files than a command line
// holds; folders, for the images in it, and with --recursive the folders
// below them too, whose outputs go into the same subfolders of --out-dir.
// Each folder is taken once, by its identity, so a link back up ends; the
// output folder is never taken as input.
#ifndef QUARVELTON_HOST_PLAN_INPUT_FILES_H
#define QUARVELTON_HOST_PLAN_INPUT_FILES_H

#include <string>
#include <vector>

#include "host/system/report.h"

struct InputFile {
    std::wstring path;       // as the user typed it, or the folder typed and the names found in it
    std::wstring subfolder;  // under --out-dir: "" or "a\\b\\", from a folder given with --recursive
};

// Every input named by `arguments`, in order; lines for what was left out
// (a file of a folder whose extension names no format the host reads, a
// folder reached again) into *notes. False, with the failure in *failure,
// for a pattern that matches nothing or a list that cannot be read.
bool ExpandInputs(const std::vector<std::wstring>& arguments, bool recursive, const std::wstring& outDirectory,
                  std::vector<InputFile>* inputs, std::vector<Diagnostic>* notes, Diagnostic* failure);

// The lines of a list file's bytes, decoded: UTF-8 (a byte-order mark
// skipped) or UTF-16 with its byte-order mark; blank lines (spaces too) left
// out. False when the bytes are neither.
bool ListLines(const std::string& bytes, std::vector<std::wstring>* lines);

#endif
