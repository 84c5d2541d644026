// The inputs of a batch run as a user names them: files; patterns with * or
// ? in their last name, which the host expands itself (Windows shells do
// not), sorted as Explorer sorts; @LIST, a UTF-8 file of one path a line,
// for scripts and for more files than a command line holds; folders, for the
// images in them, and with --recursive the folders below them too, whose
// outputs go into the same subfolders of --out-dir.
#ifndef QUARVELTON_HOST_INPUT_FILES_H
#define QUARVELTON_HOST_INPUT_FILES_H

#include <string>
#include <vector>

struct InputFile {
    std::wstring path;
    std::wstring subfolder;  // under --out-dir: "" or "a\\b\\", from a folder given with --recursive
};

// Every input named by `arguments`, in order; the files of a folder whose
// extension names no format the host reads into *skipped. False, with one
// line in *error, for a pattern that matches nothing, a list that cannot be
// read or a name that is neither a file nor a folder.
bool ExpandInputs(const std::vector<std::wstring>& arguments, bool recursive, std::vector<InputFile>* inputs,
                  std::vector<std::wstring>* skipped, std::wstring* error);

#endif
