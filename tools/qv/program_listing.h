// Intermediate records decoded for a person: the tag and what the body
// means, with value texts shown item by item.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats.h"

namespace qvtool {

using ProgramRecord = std::array<unsigned char, format::kRecordLength>;

// The records of the intermediate file at path (a last partial record is
// dropped), or nothing when it cannot be read.
std::optional<std::vector<ProgramRecord>> read_program_file(const std::string& path);

// The record's three-character tag.
std::string record_tag(const ProgramRecord& record);

// Whether the tag is one that a running program accepts.
bool is_known_tag(const std::string& tag);

// The jump target of a jump record.
std::int32_t jump_target(const ProgramRecord& record);

// The record as one line: its tag and decoded body, e.g.
// "ZU: I = [I 1:integer +]".
std::string describe_record(const ProgramRecord& record);

}  // namespace qvtool
