// Checks the tool makes on the files it is given before it reads or writes
// them: whether two names are one file, and whether a file is a regular one.
#pragma once

#include <optional>
#include <string>

#include "system_files.h"

namespace qvtool {

// Whether the two names lead to the same file: the same device and inode
// when both exist (through symbolic and hard links alike), the same place
// otherwise.
bool same_file(const std::string& a, const std::string& b);

// Whether the name leads to the file the tool's standard input reads.
bool is_standard_input(const std::string& path);

// Why a file of that kind at path cannot be read as a file of the tool
// ("PATH is a directory", ...), or "" for a regular file.
std::string kind_problem(const std::string& path, FileKind kind);

// Why the file at path cannot be read as a file of the tool, or nothing
// when it is a regular file: it is missing, a directory, a device or a FIFO.
std::optional<std::string> not_a_regular_file(const std::string& path);

// Opens path for reading into file without blocking on a FIFO and without
// becoming its controlling terminal; false, with the reason in error, when
// the file cannot be opened or is no regular file.
bool open_regular_file(const std::string& path, SystemFile& file, std::string& error);

}  // namespace qvtool
