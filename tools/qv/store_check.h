// The library's verdict on a store file: whether it attaches it as an
// existing store. The tool lists a store only when the library would use
// it, so that the two never disagree about what a store file is.
#pragma once

#include <optional>
#include <string>

namespace qvtool {

// Nothing when the library attaches the file at path as an existing store
// (opened read-only, detached again without writing); otherwise why not,
// in the library's words with its routine and status.
std::optional<std::string> store_refusal(const std::string& path);

}  // namespace qvtool
