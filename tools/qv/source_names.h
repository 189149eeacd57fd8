// The variable names a source program mentions, as the compiler sees them:
// letters folded to upper case and blanks removed outside apostrophes. The
// tool warns when a --set or --init names a variable the program never
// mentions (a lower-case name, since the compiler folds the program's own).
#pragma once

#include <set>
#include <string>

namespace qvtool {

// Every name-like word outside apostrophes and comments of the source at
// path, keywords included; empty when the file cannot be read.
std::set<std::string> names_in_source(const std::string& path);

}  // namespace qvtool
